#include "ui/WindowLayout.h"

#include <QRect>
#include <QSize>

#include <algorithm>
#include <array>

#include "calculator/NeuralNetExtend.h"

namespace qv {

namespace {

using K = TControlKind;
using A = TArtPicture;

constexpr int kFieldWidth = 73;   // a price field
constexpr int kFieldHeight = 21;  // every field and list
constexpr int kFieldPitch = 72;   // from one price field to the next: their borders overlap
constexpr int kShortRow = 88;     // top of the short-term prices
constexpr int kLongRow = 136;     // top of the long-term prices
constexpr int kShortLevels = 641;  // left of the short-term levels, just after their captions
constexpr int kLongLevels = 857;   // and of the long-term ones
constexpr int kShortPicture = 735;  // left of the short-term signal picture, beyond the widest price
constexpr int kLongPicture = 943;
constexpr int kLevelGap = 4;       // between a level's room and the picture
constexpr int kPredictedIndent = 15;  // "Predicted price:" is wider than the levels' captions
constexpr int kTextHeight = 18;   // a result text
constexpr int kRecordWidth = 440;  // a record line: the room of its chart group's title

constexpr TControlLayout Box(std::string_view Name, TControlKind Kind, int Left, int Top, int Width, int Height,
                             TBackdrop Backdrop = TBackdrop::None) {
  return {Name, Kind, Left, Top, Width, Height, std::nullopt, 0, {}, Backdrop};
}
constexpr TControlLayout Price(std::string_view Name, int Column, int Top) {
  return Box(Name, K::PriceField, 16 + kFieldPitch * Column, Top, kFieldWidth, kFieldHeight);
}
constexpr TControlLayout Field(std::string_view Name, TControlKind Kind, int Left, int Top, int Width) {
  return Box(Name, Kind, Left, Top, Width, kFieldHeight);
}
constexpr TControlLayout Text(std::string_view Name, TControlKind Kind, int Left, int Top, int Width,
                              int PixelSize = 0, int Height = kTextHeight, bool RightAligned = false) {
  return {Name, Kind, Left, Top, Width, Height, std::nullopt, PixelSize, {}, TBackdrop::None, RightAligned};
}
constexpr TControlLayout Picture(std::string_view Name, TControlKind Kind, int Left, int Top, TArtPicture Art,
                                 std::string_view Hint = {}, TBackdrop Backdrop = TBackdrop::None) {
  return {Name, Kind, Left, Top, 0, 0, Art, 0, Hint, Backdrop};
}
// A signal picture shown smaller than it is drawn, so the prices beside it have room.
constexpr TControlLayout SignalPicture(std::string_view Name, int Left) {
  return {Name, K::SignalPicture, Left, 254, 48, 43, A::SignalBuy, 0, {}, TBackdrop::BlueSocket};
}
constexpr TControlLayout HelpMark(std::string_view Name, int Left, int Top, int Tag) {
  return {Name, K::HelpMark, Left, Top, 0, 0, A::HelpMark, Tag, "Help"};
}

constexpr std::array kLayout = {
    // Step 1: the two series, each followed by its "New" field.
    Price("Edit1", 0, kShortRow), Price("Edit2", 1, kShortRow), Price("Edit3", 2, kShortRow),
    Price("Edit4", 3, kShortRow), Price("Edit5", 4, kShortRow), Price("Edit6", 5, kShortRow),
    Price("Edit7", 6, kShortRow), Price("Edit8", 7, kShortRow), Price("Edit9", 8, kShortRow),
    Price("Edit10", 9, kShortRow),
    Field("ShortTermAddEdit", K::AddField, 784, kShortRow, 90),
    Price("Edit11", 0, kLongRow), Price("Edit12", 1, kLongRow), Price("Edit13", 2, kLongRow),
    Price("Edit14", 3, kLongRow), Price("Edit15", 4, kLongRow), Price("Edit16", 5, kLongRow),
    Price("Edit17", 6, kLongRow), Price("Edit18", 7, kLongRow), Price("Edit19", 8, kLongRow),
    Price("Edit20", 9, kLongRow),
    Field("LongTermAddEdit", K::AddField, 784, kLongRow, 90),
    Field("ComboBox1", K::Choice, 304, 112, 120),

    // Steps 2 and 3: the parameters, then the commands.
    Field("TimeFrameComboBox", K::Choice, 120, 208, 140),
    Field("CurrencyComboBox", K::Choice, 120, 232, 140),
    Field("MarketComboBox", K::Choice, 120, 256, 140),
    Field("StopLossEdit", K::OptionField, 296, 218, 60),
    Field("TakeProfitEdit", K::OptionField, 392, 218, 60),
    Field("DecimalComboBox", K::OptionChoice, 490, 218, 60),
    Box("ProgressBar1", K::ProgressBar, 312, 280, 174, 17),  // narrower than 209: Cancel needs room for its text
    // Cancel beside the bar while Calculate runs, with room for its text.
    Box("CancelButton", K::CancelButton, 490, 277, 62, 21),
    Picture("Image12", K::Command, 344, 240, A::Calculate, "Calculate", TBackdrop::OrangeSocket),
    // Backtest sits under the right end of Calculate, where the progress bar shows during a
    // calculation (when it is refused anyway).
    Picture("BacktestImage", K::Command, 488, 280, A::Backtest, "Backtest the signals on the loaded prices"),

    // The tool row, the add and clear pictures of the series.
    Picture("LoadImage", K::Command, 288, 16, A::Load, "Load data from file", TBackdrop::BlueSocket),
    Picture("SaveImage", K::Command, 410, 16, A::Save, "Save data to file", TBackdrop::BlueSocket),
    Picture("Image9", K::Command, 530, 16, A::Clear, "Clear", TBackdrop::BlueSocket),
    Picture("Image10", K::Command, 650, 16, A::Options, "Options", TBackdrop::BlueSocket),
    Picture("Image11", K::Command, 772, 16, A::Help, "Help", TBackdrop::BlueSocket),
    Picture("Image13", K::Command, 882, 87, A::Add, "Add"),
    Picture("Image14", K::Command, 882, 135, A::Add, "Add"),
    Picture("Image32", K::Command, 249, 63, A::ClearSeries, "Clear"),
    Picture("Image33", K::Command, 249, 113, A::ClearSeries, "Clear"),

    // Help marks; each one's tag selects its help text.
    HelpMark("Image15", 201, 63, 0), HelpMark("Image16", 201, 113, 1), HelpMark("Image28", 880, 112, 5),
    HelpMark("Image25", 145, 281, 2), HelpMark("Image26", 297, 249, 3), HelpMark("Image27", 500, 249, 4),
    HelpMark("Image29", 648, 184, 6), HelpMark("Image30", 400, 618, 7), HelpMark("Image31", 912, 618, 7),

    // Results: the levels and predicted prices have room for seven digits and two decimals, or
    // five and five, between their captions and the signal pictures.
    Text("StopLossShortStaticText", K::LevelText, kShortLevels, 234, kShortPicture - kLevelGap - kShortLevels),
    Text("TakeProfitShortStaticText", K::LevelText, kShortLevels, 256, kShortPicture - kLevelGap - kShortLevels),
    Text("PredictedPriceShortStaticText", K::ResultText, kShortLevels + kPredictedIndent, 278,
         kShortPicture - kLevelGap - kShortLevels - kPredictedIndent, 11),
    Text("StopLossLongStaticText", K::LevelText, kLongLevels, 234, kLongPicture - kLevelGap - kLongLevels),
    Text("TakeProfitLongStaticText", K::LevelText, kLongLevels, 256, kLongPicture - kLevelGap - kLongLevels),
    Text("PredictedPriceLongStaticText", K::ResultText, kLongLevels + kPredictedIndent, 278,
         kLongPicture - kLevelGap - kLongLevels - kPredictedIndent, 11),
    // Above the short-term prices, between their captions and "Current price".
    Text("LevelNoticeText", K::NoticeText, 296, 64, 366, 0, 18),
    Text("Label1", K::ResultText, 228, 620, 170, 13),
    Text("Label2", K::ResultText, 740, 620, 170, 13),
    // The consensus of several trainings, in the title row of each chart's group: the fixed
    // client area has no room under the probability texts.
    Text("ShortTermConsensusText", K::ResultText, 220, 325, 240, 12, 17, true),
    Text("LongTermConsensusText", K::ResultText, 734, 325, 240, 12, 17, true),
    // The record of each signal on the loaded file, between the group's title and its chart,
    // as wide as that title's room: the longest verdict fits.
    Text("ShortTermRecordText", K::RecordText, 22, 342, kRecordWidth, 11, 15),
    Text("LongTermRecordText", K::RecordText, 536, 342, kRecordWidth, 11, 15),
    SignalPicture("Image4", kShortPicture), SignalPicture("Image5", kLongPicture),
    Picture("Image20", K::SignalMark, kShortPicture + 5, 209, A::MarkBuy),
    Picture("Image21", K::SignalMark, kLongPicture + 5, 209, A::MarkBuy),
    Box("PaintBox1", K::Chart, 30, 360, ChartWidth, ChartHeight, TBackdrop::ChartGrid),
    Box("PaintBox2", K::Chart, 544, 360, ChartWidth, ChartHeight, TBackdrop::ChartGrid),
};

}  // namespace

std::span<const TControlLayout> WindowLayout() { return kLayout; }

const TControlLayout* FindLayout(std::string_view Name) {
  const auto Found =
      std::find_if(kLayout.begin(), kLayout.end(), [Name](const TControlLayout& C) { return C.Name == Name; });
  return Found == kLayout.end() ? nullptr : &*Found;
}

QRect ControlRect(const TControlLayout& Control) {
  const QSize Size = Control.Width > 0 || !Control.Picture ? QSize(Control.Width, Control.Height)
                                                           : PictureSize(*Control.Picture);
  return QRect(Control.Left, Control.Top, Size.width(), Size.height());
}

}  // namespace qv
