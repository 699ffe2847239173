// The calculator window as the user meets it: controls where the layout puts them, typing
// and choosing reach the model and the model's results reach the widgets, the charts paint
// the model's geometry, leaving the option fields stores them, errors end in the error box,
// and closing asks its question but never pulls the window from under a calculation.
#include "ui/CalculatorWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "UiTest.h"
#include "files/Options.h"
#include "calculator/ChartGeometry.h"
#include "calculator/ChartScale.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "support/ScriptedServices.h"
#include "rtl/Random.h"
#include "backtest/Record.h"
#include "backtest/Report.h"
#include "backtest/Verdict.h"
#include "ui/ChartBox.h"
#include "ui/PictureButton.h"
#include "ui/RecordRun.h"
#include "ui/ResultText.h"
#include "ui/WindowLayout.h"

using qv::TCalculatorWindow;

namespace {

// Every picture that starts a command of the window, and whether it stays usable while
// a calculation runs.
const std::map<QString, bool> kCommandPictures = {
    {"LoadImage", false}, {"SaveImage", false}, {"Image9", false},  {"Image10", false},
    {"Image12", false},   {"Image13", false},   {"Image14", false}, {"Image32", false},
    {"Image33", false},   {"Image11", true},    {"Image15", true},  {"BacktestImage", false},
};

const char* const kShort[] = {"1.3011", "1.3024", "1.3019", "1.3032", "1.3040",
                              "1.3037", "1.3046", "1.3052", "1.3049", "1.3061"};
const char* const kLong[] = {"1.2950", "1.2987", "1.2969", "1.3005", "1.2991",
                             "1.3022", "1.3013", "1.3040", "1.3031", "1.3061"};

// Sets the alpha byte, so a 0xRRGGBB constant becomes an opaque QColor that compares equal to a
// painted pixel's rgb().
QColor ColourOf(std::uint32_t Rgb) { return QColor::fromRgb(Rgb | 0xFF000000u); }

// The contrast ratio of two colours as WCAG defines it, from 1:1 to 21:1.
double Contrast(const QColor& A, const QColor& B) {
  // Relative luminance: each channel is made linear, then weighted. White gives 1, since 0.2126 +
  // 0.7152 + 0.0722 = 1.
  const auto Luminance = [](const QColor& C) {
    const auto Linear = [](double V) { return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4); };
    return 0.2126 * Linear(C.redF()) + 0.7152 * Linear(C.greenF()) + 0.0722 * Linear(C.blueF());
  };
  const double La = Luminance(A), Lb = Luminance(B);
  // With white and black, (1 + 0.05) / (0 + 0.05) = 21, which the first check of
  // resultTextsReadWellOnTheWindow depends on.
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// Distance from P to the segment A-B.
double Distance(QPointF P, QPointF A, QPointF B) {
  const QPointF D = B - A;
  const double Length2 = QPointF::dotProduct(D, D);
  // T is where P projects onto A-B, clamped to the segment. With P (1,1), A (0,0) and B (2,0), T =
  // 2/4 = 0.5 and the distance is 1. When A equals B, T is 0 and the result is the distance to A.
  const double T =
      Length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(P - A, D) / Length2, 0.0, 1.0);
  const QPointF Q = A + T * D - P;
  return std::sqrt(QPointF::dotProduct(Q, Q));
}

}  // namespace

// Checks the shown window against its layout table and its model: geometry, widget kinds, hints,
// two-way binding, painted charts, stored options, errors and closing.
class CalculatorWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void controlsSitWhereTheLayoutPutsThem_data();
  void controlsSitWhereTheLayoutPutsThem();
  void everyRowOfTheLayoutTableIsAWidgetOfItsKind();
  void picturesShowHintsAndTheHandCursor();
  void aNewWindowShowsNoResults();
  void typingAndChoosingReachTheModel();
  void modelChangesReachTheWidgets();
  void addAndClearWorkOnTheFields();
  void calculateFillsTheResultDisplays();
  void resultTextsReadWellOnTheWindow();
  void longPricesAreShownWhole();
  void whileCalculatingTheBarFollowsAndCommandsAreRefused();
  void loadingAnExportSwitchesToFromFile();
  void chartPaintsTheModelsSegments_data();
  void chartPaintsTheModelsSegments();
  void chartShowsLevelsAndValues();
  void leavingAnOptionFieldStoresTheOptions_data();
  void leavingAnOptionFieldStoresTheOptions();
  void errorsEndInTheErrorBox();
  void closingAsksToSaveOnlyAfterACalculation();
  void closingDuringACalculationIsRefused();
  void theSourceChoiceStaysDuringACalculation();
  void theRecordOfTheLoadedFileFollowsCalculate();

private:
  void Type(const char* Name, const QString& Text);
  void TypeBothSeries();
  void Click(const char* Name);
  template <class T>
  T* Child(const char* Name) {
    return FWindow->findChild<T*>(QLatin1String(Name));
  }

  std::unique_ptr<QTemporaryDir> FFolder;
  std::unique_ptr<qv::TScriptedServices> FScript;
  std::unique_ptr<qv::TServicesGuard> FGuard;
  // Reset first in cleanup, before the guard and the script it calls into.
  std::unique_ptr<TCalculatorWindow> FWindow;
  // Full path of the "SYS" options file in the temporary folder. Tests read it back with
  // LoadOptions.
  std::string FOptions;
};

void CalculatorWindowTest::init() {
  FFolder = std::make_unique<QTemporaryDir>();
  FOptions = QDir(FFolder->path()).absolutePath().toStdString() + "/SYS";
  FScript = std::make_unique<qv::TScriptedServices>();
  FGuard = std::make_unique<qv::TServicesGuard>(*FScript);
  // A fixed seed, so calculations and call counts repeat on each run.
  qv::SetRepeatableSeed(17);
  FWindow = std::make_unique<TCalculatorWindow>(FOptions);
  // This init does not wait for activation. Tests that need focus, such as
  // leavingAnOptionFieldStoresTheOptions, activate the window themselves.
  FWindow->show();
}

void CalculatorWindowTest::cleanup() {
  FWindow.reset();
  FGuard.reset();
  FScript.reset();
  qv::SetRepeatableSeed(std::nullopt);
}

// A missing field fails the test with its name instead of crashing on a null pointer. selectAll
// makes the typed text replace the old one.
void CalculatorWindowTest::Type(const char* Name, const QString& Text) {
  auto* Edit = Child<QLineEdit>(Name);
  QVERIFY2(Edit, Name);
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
}

void CalculatorWindowTest::TypeBothSeries() {
  // Short and long prices are typed in turns, so after the loop Edit1 to Edit10 hold kShort and
  // Edit11 to Edit20 hold kLong.
  for (int I = 0; I < 10; ++I) {
    Type(qPrintable(QStringLiteral("Edit%1").arg(I + 1)), kShort[I]);
    Type(qPrintable(QStringLiteral("Edit%1").arg(I + 11)), kLong[I]);
  }
}

void CalculatorWindowTest::Click(const char* Name) {
  auto* Button = Child<QAbstractButton>(Name);
  QVERIFY2(Button, Name);
  // A real mouse click, so the button's own click handling runs as it does for a user.
  QTest::mouseClick(Button, Qt::LeftButton);
}

void CalculatorWindowTest::controlsSitWhereTheLayoutPutsThem_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<QRect>("Geometry");
  // Expected geometry per control, in window coordinates, and never derived from the layout code.
  // A change to either side shows here.
  const struct {
    const char* Name;
    QRect Geometry;
  } Rows[] = {
      {"Edit1", {16, 88, 73, 21}},        {"Edit10", {664, 88, 73, 21}},
      {"Edit11", {16, 136, 73, 21}},      {"Edit20", {664, 136, 73, 21}},
      {"ShortTermAddEdit", {784, 88, 90, 21}}, {"LongTermAddEdit", {784, 136, 90, 21}},
      {"ComboBox1", {304, 112, 120, 21}}, {"TimeFrameComboBox", {120, 208, 140, 21}},
      {"MarketComboBox", {120, 256, 140, 21}}, {"StopLossEdit", {296, 218, 60, 21}},
      {"TakeProfitEdit", {392, 218, 60, 21}}, {"DecimalComboBox", {490, 218, 60, 21}},
      {"ProgressBar1", {312, 280, 174, 17}}, {"Image12", {344, 240, 148, 37}}, {"CancelButton", {490, 277, 62, 21}},
      {"LoadImage", {288, 16, 121, 38}},  {"Image11", {772, 16, 121, 38}},
      {"Image13", {882, 87, 36, 20}},     {"Image33", {249, 113, 40, 18}},
      {"Image29", {648, 184, 40, 18}},    {"Image31", {912, 618, 40, 18}},
      {"StopLossShortStaticText", {641, 234, 90, 18}},
      {"TakeProfitLongStaticText", {857, 256, 82, 18}},
      {"PredictedPriceShortStaticText", {656, 278, 75, 18}}, {"Image4", {735, 254, 48, 43}},
      {"LevelNoticeText", {296, 64, 366, 18}},
      {"PaintBox1", {30, 360, 425, 249}}, {"PaintBox2", {544, 360, 425, 249}},
      {"BacktestImage", {488, 280, 62, 20}},
      {"ShortTermConsensusText", {220, 325, 240, 17}}, {"LongTermConsensusText", {734, 325, 240, 17}},
  };
  // Each row is named after its control, so a failure names the misplaced widget.
  for (const auto& Row : Rows) QTest::newRow(Row.Name) << QString(Row.Name) << Row.Geometry;
}

void CalculatorWindowTest::controlsSitWhereTheLayoutPutsThem() {
  QFETCH(QString, Name);
  QFETCH(QRect, Geometry);
  const QWidget* Control = FWindow->findChild<QWidget*>(Name);
  QVERIFY(Control);
  // geometry() is relative to the window, the direct parent of each control.
  QCOMPARE(Control->geometry(), Geometry);
}

void CalculatorWindowTest::everyRowOfTheLayoutTableIsAWidgetOfItsKind() {
  using K = qv::TControlKind;
  // Maps each control kind to the class its widget must inherit. at() fails on a kind missing from
  // this map.
  const std::map<K, const char*> WidgetClass = {
      {K::PriceField, "QLineEdit"},      {K::AddField, "QLineEdit"},       {K::OptionField, "QLineEdit"},
      {K::Choice, "QComboBox"},          {K::OptionChoice, "QComboBox"},   {K::LevelText, "QLabel"},
      {K::ResultText, "QLabel"},         {K::NoticeText, "QLabel"},        {K::SignalPicture, "qv::TPictureView"},
      {K::SignalMark, "qv::TPictureView"}, {K::Chart, "qv::TChartBox"},  {K::ProgressBar, "QProgressBar"},
      {K::Command, "qv::TPictureButton"}, {K::HelpMark, "qv::TPictureButton"},
      {K::CancelButton, "QPushButton"},  {K::RecordText, "QLabel"},
  };
  QSet<QString> Names;
  for (const qv::TControlLayout& Row : qv::WindowLayout()) {
    const QString Name = QString::fromUtf8(Row.Name.data(), qsizetype(Row.Name.size()));
    // The set catches a name that appears twice in the table.
    QVERIFY2(!Names.contains(Name), qPrintable(Name));
    Names << Name;
    // FindDirectChildrenOnly: each table row must be a direct child of the window, not a widget
    // inside another.
    const QWidget* Widget = FWindow->findChild<QWidget*>(Name, Qt::FindDirectChildrenOnly);
    QVERIFY2(Widget, qPrintable(Name));
    QVERIFY2(Widget->inherits(WidgetClass.at(Row.Kind)), qPrintable(Name));
    // (A signal mark later takes the width of the arrow it shows.)
    QCOMPARE(Widget->geometry(), qv::ControlRect(Row));
    // Every control the model keeps state for is bound to it by name.
    const bool Stateless = Row.Kind == K::Command || Row.Kind == K::HelpMark || Row.Kind == K::CancelButton ||
                           Row.Kind == K::RecordText;
    QVERIFY2(Stateless || FWindow->Model().FindControl(Row.Name), qPrintable(Name));
    // FindLayout must return the table's own row, not a copy, for every name.
    QCOMPARE(qv::FindLayout(Row.Name), &Row);
  }
  // Every widget of the window has its row (the balloon comes later, and is a window).
  for (const QWidget* Widget : FWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    QVERIFY2(Names.contains(Widget->objectName()), qPrintable(Widget->objectName()));
  // The series end at Edit20, so Edit21 exists in neither the layout nor the model.
  QVERIFY(!qv::FindLayout("Edit21"));
  QVERIFY(!FWindow->Model().FindControl("Edit21"));
}

void CalculatorWindowTest::picturesShowHintsAndTheHandCursor() {
  const std::map<QString, QString> Hints = {
      {"LoadImage", "Load data from file"}, {"SaveImage", "Save data to file"},
      {"Image9", "Clear"},   {"Image10", "Options"}, {"Image11", "Help"},
      {"Image12", "Calculate"}, {"Image13", "Add"}, {"Image14", "Add"},
      {"Image15", "Help"},   {"Image16", "Help"},  {"Image25", "Help"},
      {"Image26", "Help"},   {"Image27", "Help"},  {"Image28", "Help"},
      {"Image29", "Help"},   {"Image30", "Help"},  {"Image31", "Help"},
      {"BacktestImage", "Backtest the signals on the loaded prices"},
  };
  // Every picture has its tooltip and the pointing-hand cursor, including the help marks.
  for (const auto& [Name, Hint] : Hints) {
    const auto* Picture = FWindow->findChild<QAbstractButton*>(Name);
    QVERIFY2(Picture, qPrintable(Name));
    QCOMPARE(Picture->toolTip(), Hint);
    QCOMPARE(Picture->cursor().shape(), Qt::PointingHandCursor);
  }
}

void CalculatorWindowTest::aNewWindowShowsNoResults() {
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("EUR/USD 15 Min"));
  // The window opens at a fixed 1000 by 649 on its light blue background.
  QCOMPARE(FWindow->size(), QSize(1000, 649));
  QCOMPARE(FWindow->palette().color(QPalette::Window), QColor(110, 191, 255));
  for (const char* Hidden : {"ProgressBar1", "CancelButton", "PaintBox1", "PaintBox2", "Image4", "Image5",
                             "Image20", "Image21", "Image30", "Image31"})
    QVERIFY2(Child<QWidget>(Hidden)->isHidden(), Hidden);
  for (const char* Shown : {"Image15", "Image29", "Edit1", "CurrencyComboBox"})
    QVERIFY2(!Child<QWidget>(Shown)->isHidden(), Shown);
  // findChild returns null for names the window never creates.
  for (const char* Absent : {"CheckBox1", "Memo5", "DataMemo"})
    QVERIFY2(!Child<QWidget>(Absent), Absent);
  QCOMPARE(Child<QComboBox>("TimeFrameComboBox")->currentText(), QStringLiteral("15 Min"));
  QCOMPARE(Child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("Manual"));
  // The source list can only be chosen from, not typed in.
  QVERIFY(!Child<QComboBox>("ComboBox1")->isEditable());
  // DefaultStopLoss takes the time-frame index. Index 1 is the "15 Min" the window starts with.
  QCOMPARE(Child<QLineEdit>("StopLossEdit")->text(), QString::number(qv::DefaultStopLoss(1)));
  QCOMPARE(Child<QComboBox>("DecimalComboBox")->currentText(), QStringLiteral("4"));
}

void CalculatorWindowTest::typingAndChoosingReachTheModel() {
  // NotCalculated is cleared first, so seeing it true after typing proves the model's Edit1
  // reaction ran.
  FWindow->Model().NotCalculated = false;
  Type("Edit1", "1.5");
  Type("LongTermAddEdit", "2.25");
  QCOMPARE(FWindow->Model().Edit(1).Text(), std::string("1.5"));
  QCOMPARE(FWindow->Model().LongTermAddEdit.Text(), std::string("2.25"));
  QVERIFY(FWindow->Model().NotCalculated);  // the model's own reaction to Edit1 ran

  // Choosing a market runs the model's reaction, whose result comes back to the view.
  Child<QComboBox>("MarketComboBox")->setCurrentIndex(3);  // Futures
  // The widget's index reaches the model before the model's reaction hides or shows
  // CurrencyComboBox.
  QCOMPARE(FWindow->Model().MarketComboBox.ItemIndex(), 3);
  QVERIFY(Child<QComboBox>("CurrencyComboBox")->isHidden());
  Child<QComboBox>("MarketComboBox")->setCurrentIndex(5);  // Emini
  QVERIFY(!Child<QComboBox>("CurrencyComboBox")->isHidden());

  Child<QComboBox>("DecimalComboBox")->setCurrentIndex(1);
  // Index 1 of DecimalComboBox sets the model's PipFactor to 100.
  QCOMPARE(FWindow->Model().PipFactor, 100);
}

void CalculatorWindowTest::modelChangesReachTheWidgets() {
  qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  Model.Edit(5).SetText("2.5");
  QCOMPARE(Child<QLineEdit>("Edit5")->text(), QStringLiteral("2.5"));
  // The binding works from model to view as well: text, enabled state, index and captions set on
  // the model show up in the widgets.
  Model.Edit(12).SetEnabled(false);
  QVERIFY(!Child<QLineEdit>("Edit12")->isEnabled());
  Model.TimeFrameComboBox.SetItemIndex(5);  // "1 Day": its stored options come with it
  QCOMPARE(Child<QComboBox>("TimeFrameComboBox")->currentIndex(), 5);
  QCOMPARE(Child<QLineEdit>("StopLossEdit")->text(), QString::number(qv::DefaultStopLoss(5)));
  QCOMPARE(Child<QLineEdit>("TakeProfitEdit")->text(),
           QString::number(qv::DefaultTakeProfit(5)));
  Model.Label2.SetCaption("Buy 60.00% Sell 40.00%");
  QCOMPARE(Child<QLabel>("Label2")->text(), QStringLiteral("Buy 60.00% Sell 40.00%"));
  // The title keeps "EUR/USD 1 Day" and takes only the file part from the model's caption.
  Model.SetCaption("Calculate - deal.SAV");
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("EUR/USD 1 Day - deal.SAV"));
}

void CalculatorWindowTest::addAndClearWorkOnTheFields() {
  // Edit1 to Edit10 get "1" to "10". After Add each field shows the next one's value, Edit1 "2" up
  // to Edit9 "10", and Edit10 gets the new "1.4".
  for (int I = 1; I <= 10; ++I) Type(qPrintable(QStringLiteral("Edit%1").arg(I)), QString::number(I));
  Type("ShortTermAddEdit", "1.4");
  Click("Image13");
  for (int I = 1; I <= 9; ++I)
    QCOMPARE(Child<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(I)))->text(),
             QString::number(I + 1));
  QCOMPARE(Child<QLineEdit>("Edit10")->text(), QStringLiteral("1.4"));
  QCOMPARE(Child<QLineEdit>("ShortTermAddEdit")->text(), QString());

  // New is now empty, so Add shows one message and leaves the series as it was.
  Click("Image13");  // nothing to add
  QCOMPARE(FScript->Messages.size(), std::size_t(1));
  QCOMPARE(FScript->Messages[0].Text, std::string("No data entered!"));
  QCOMPARE(Child<QLineEdit>("Edit10")->text(), QStringLiteral("1.4"));

  Type("Edit11", "7");
  // Image32 clears only the short series, so Edit11 keeps "7". Image9 then clears the long one
  // too.
  Click("Image32");
  for (int I = 1; I <= 10; ++I)
    QVERIFY(Child<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(I)))->text().isEmpty());
  QCOMPARE(Child<QLineEdit>("Edit11")->text(), QStringLiteral("7"));
  Click("Image9");
  QVERIFY(Child<QLineEdit>("Edit11")->text().isEmpty());
}

void CalculatorWindowTest::calculateFillsTheResultDisplays() {
  TypeBothSeries();
  Click("Image12");
  const qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  QVERIFY(!FWindow->Model().NotCalculated);
  // The count is twice LearningEpochs, one run of teaching for each series.
  QCOMPARE(FScript->ProcessMessagesCalls, 2 * qv::LearningEpochs);  // once per epoch
  QVERIFY(Child<QProgressBar>("ProgressBar1")->isHidden());
  for (const char* Shown : {"PaintBox1", "PaintBox2", "Image4", "Image5", "Image20", "Image21",
                            "Image30", "Image31"})
    QVERIFY2(!Child<QWidget>(Shown)->isHidden(), Shown);
  const std::pair<const char*, const qv::TLabelState*> Texts[] = {
      {"Label1", &Model.Label1},
      {"Label2", &Model.Label2},
      {"PredictedPriceShortStaticText", &Model.PredictedPriceShortStaticText},
      {"PredictedPriceLongStaticText", &Model.PredictedPriceLongStaticText},
      {"StopLossShortStaticText", &Model.StopLossShortStaticText},
      {"TakeProfitLongStaticText", &Model.TakeProfitLongStaticText},
  };
  // Every result label shows exactly its model state's caption.
  for (const auto& [Name, State] : Texts)
    QCOMPARE(Child<QLabel>(Name)->text(), QString::fromStdString(State->Caption()));
  QVERIFY(Child<QLabel>("Label1")->text().startsWith("Buy "));
  // ArtOf turns the model's picture into the art for each role: Signal for Image4 and Image5, Mark
  // for Image20 and Image21. A result with no art fails has_value.
  const std::pair<const char*, std::optional<qv::TArtPicture>> Pictures[] = {
      {"Image4", qv::ArtOf(Model.Image4.Picture(), qv::TSignalArt::Signal)},
      {"Image5", qv::ArtOf(Model.Image5.Picture(), qv::TSignalArt::Signal)},
      {"Image20", qv::ArtOf(Model.Image20.Picture(), qv::TSignalArt::Mark)},
      {"Image21", qv::ArtOf(Model.Image21.Picture(), qv::TSignalArt::Mark)},
  };
  for (const auto& [Name, Art] : Pictures) {
    QVERIFY2(Art.has_value(), Name);
    QCOMPARE(Child<qv::TPictureView>(Name)->Which(), Art);
  }
  const auto* Label = Child<QLabel>("Label1");
  // Results are white italic at 13 px, and the predicted long price is smaller, at 11 px.
  QVERIFY(Label->font().italic());
  QCOMPARE(Label->font().pixelSize(), 13);
  QCOMPARE(Label->palette().color(QPalette::WindowText), QColor(Qt::white));
  QCOMPARE(Child<QLabel>("PredictedPriceLongStaticText")->font().pixelSize(), 11);
}

void CalculatorWindowTest::longPricesAreShownWhole() {
  // Seven digits and two decimals, or five and five: every level and predicted price is shown
  // whole and readable beside its signal picture.
  qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  // Captions are set straight on the model, so the test needs no calculation to produce long
  // prices, including a negative one.
  for (const char* Price : {"1234567.89", "12345.12345", "-12345.1234"}) {
    for (qv::TLabelState* State : {&Model.StopLossShortStaticText, &Model.TakeProfitShortStaticText,
                                   &Model.StopLossLongStaticText, &Model.TakeProfitLongStaticText,
                                   &Model.PredictedPriceShortStaticText, &Model.PredictedPriceLongStaticText}) {
      State->SetCaption(Price);
      State->SetVisible(true);
    }
    for (const char* Name : {"StopLossShortStaticText", "TakeProfitShortStaticText", "StopLossLongStaticText",
                             "TakeProfitLongStaticText", "PredictedPriceShortStaticText", "PredictedPriceLongStaticText"}) {
      const auto* Label = Child<QLabel>(Name);
      const auto* Result = qobject_cast<const qv::TResultText*>(Label);
      // A TResultText paints with its own TextFont, which may differ from the label's font. The
      // width check measures with the font that is painted.
      const QFont Font = Result ? Result->TextFont() : Label->font();
      const QString Why = QStringLiteral("%1 in %2 at %3 px").arg(QLatin1String(Price), QLatin1String(Name)).arg(Font.pixelSize());
      // The whole text must fit the label width at a readable size, at least 9 px.
      QVERIFY2(QFontMetrics(Font).horizontalAdvance(Label->text()) <= Label->width(), qPrintable(Why));
      QVERIFY2(Font.pixelSize() >= 9, qPrintable(Why));
      // Each result label stays clear of both signal pictures.
      for (const char* Picture : {"Image4", "Image5"})
        QVERIFY2(!Label->geometry().intersects(Child<QWidget>(Picture)->geometry()), qPrintable(Why));
    }
  }
}

void CalculatorWindowTest::resultTextsReadWellOnTheWindow() {
  // The white italic results keep at least the 4.5:1 contrast that small text needs, against
  // what is painted behind them on the window.
  QCOMPARE(Contrast(Qt::white, Qt::black), 21.0);
  qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  const struct {
    const char* Name;
    qv::TLabelState* State;
    const char* Text;
  } Texts[] = {
      {"PredictedPriceShortStaticText", &Model.PredictedPriceShortStaticText, "1.30712"},
      {"PredictedPriceLongStaticText", &Model.PredictedPriceLongStaticText, "1.2987"},
      {"Label1", &Model.Label1, "Buy 61.25% Sell 38.75%"},
      {"Label2", &Model.Label2, "Buy 12.50% Sell 87.50%"},
  };
  for (const auto& [Name, State, Text] : Texts) {
    State->SetCaption(Text);
    State->SetVisible(true);
  }
  // The whole window is grabbed after the captions are set, so the pixels are what the user sees
  // behind and in each plate.
  const QImage Shown = FWindow->grab().toImage();
  for (const auto& [Name, State, Text] : Texts) {
    const auto* Label = FWindow->findChild<qv::TResultText*>(Name);
    QVERIFY(Label);
    // PlateRect is in label coordinates. Translating by the label's position puts it in window
    // coordinates to match the grab.
    const QRect Plate = Label->PlateRect().translated(Label->pos());
    QVERIFY2(Plate.width() > 20 && Plate.width() <= Label->width(), Text);
    // The pixel 2 px in from the plate's left edge, at mid height, is taken as the background the
    // text sits on.
    const QColor Behind = Shown.pixelColor(Plate.left() + 2, Plate.center().y());
    QVERIFY2(Contrast(Qt::white, Behind) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                              .arg(Text, Behind.name())
                                                              .arg(Contrast(Qt::white, Behind))));
    // The text itself is white: its lightest pixel is.
    int Lightest = 0;
    // The lightest grey inside the plate must be near white, which shows the text itself is
    // painted white.
    for (int Y = Plate.top(); Y <= Plate.bottom(); ++Y)
      for (int X = Plate.left(); X <= Plate.right(); ++X)
        Lightest = std::max(Lightest, qGray(Shown.pixel(X, Y)));
    QVERIFY2(Lightest >= 250, Text);
  }
  // An empty text shows no plate.
  Model.Label1.SetCaption("");
  // An empty caption leaves no plate at all.
  QVERIFY(Child<qv::TResultText>("Label1")->PlateRect().isEmpty());
}

void CalculatorWindowTest::whileCalculatingTheBarFollowsAndCommandsAreRefused() {
  TypeBothSeries();
  std::map<QString, bool> EnabledDuringRun;
  bool ProgressShown = false;
  // Bar value paired with the model's position at the same moment. Every pair must be equal.
  std::vector<std::pair<int, int>> Progress;  // bar value and model position, as events run
  auto* Bar = Child<QProgressBar>("ProgressBar1");
  FScript->OnProcessMessages = [&] {
    // At the first call of the run, the test records each command picture's enabled state, and
    // whether the bar is shown while BacktestImage is hidden.
    if (FScript->ProcessMessagesCalls == 1) {
      for (const auto& [Name, Usable] : kCommandPictures)
        EnabledDuringRun[Name] = FWindow->findChild<QWidget*>(Name)->isEnabled();
      ProgressShown = !Bar->isHidden() && Child<QWidget>("BacktestImage")->isHidden();
    }
    // Every 4000th call processes events, so the bar repaints before it is read. Five samples mean
    // the run makes between 20000 and 23999 calls.
    if (FScript->ProcessMessagesCalls % 4000 == 0) {
      QCoreApplication::processEvents();
      Progress.emplace_back(Bar->value(), FWindow->Model().ProgressBar1.Position());
    }
  };
  Click("Image12");
  QVERIFY(ProgressShown);
  QCOMPARE(Progress.size(), std::size_t(5));
  for (const auto& [Shown, Position] : Progress) QCOMPARE(Shown, Position);
  QCOMPARE(Bar->maximum(), qv::LearningEpochs);
  // During the run only Image11 and Image15, the help pictures, stay enabled. After it, every
  // command picture is enabled again.
  for (const auto& [Name, Usable] : kCommandPictures) {
    QCOMPARE(EnabledDuringRun[Name], Usable);
    QVERIFY(FWindow->findChild<QWidget*>(Name)->isEnabled());
  }
}

void CalculatorWindowTest::loadingAnExportSwitchesToFromFile() {
  // Twelve Metatrader lines; the last ten closes go to both series.
  const QString Path = QDir(FFolder->path()).filePath("prices.csv");
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  for (int I = 1; I <= 12; ++I)
    File.write(QStringLiteral("2024.01.02,10:%1,1.1,1.2,1.0,1.%2,100\n")
                   .arg(I, 2, 10, QLatin1Char('0'))
                   .arg(I, 2, 10, QLatin1Char('0'))
                   .toLatin1());
  File.close();
  // The path goes onto the script's Files before the click, and the title then names that file.
  FScript->Files.push_back(Path.toStdString());
  Click("LoadImage");
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("prices 15 Min - prices.csv"));  // the file names its instrument
  QCOMPARE(Child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("From File"));
  QCOMPARE(Child<QLineEdit>("Edit1")->text(), QStringLiteral("1.03"));  // quoted in two decimals
  QCOMPARE(Child<QLineEdit>("Edit10")->text(), QStringLiteral("1.12"));
  QCOMPARE(Child<QLineEdit>("Edit11")->text(), QStringLiteral("1.03"));
  // While the source is "From File", the long-term fields and their New field cannot be typed in.
  QVERIFY(!Child<QLineEdit>("Edit11")->isEnabled());
  QVERIFY(!Child<QLineEdit>("LongTermAddEdit")->isEnabled());

  // Back to "Manual" by hand: the long-term fields can be typed in again.
  Child<QComboBox>("ComboBox1")->setCurrentIndex(0);
  QVERIFY(Child<QLineEdit>("Edit11")->isEnabled());
}

void CalculatorWindowTest::chartPaintsTheModelsSegments_data() {
  // The last value of Series is the predicted point and the rest are prices. 11 values give 10
  // prices and 9 segments, which the size-2 check below uses.
  QTest::addColumn<bool>("LongTerm");
  QTest::addColumn<QList<double>>("Series");
  QTest::addColumn<int>("Badge");
  QTest::newRow("short term, buy") << false
                                   << QList<double>{1.10, 1.12, 1.11, 1.15, 1.14, 1.16, 1.13,
                                                    1.17, 1.18, 1.16, 1.20}
                                   << int(qv::TPicture::Buy);
  QTest::newRow("short term, no badge")
      << false << QList<double>{5, 4, 4, 3, 6, 7, 2, 3, 3, 1, 0} << int(qv::TPicture::Empty);
  QList<double> Long;
  // 31 values: 30 long-term prices on a slow rise with a wave, plus the prediction.
  for (int I = 0; I < 31; ++I) Long << 1.3 + 0.01 * std::sin(I * 0.7) + 0.001 * I;
  QTest::newRow("long term, sell") << true << Long << int(qv::TPicture::Sell);
}

void CalculatorWindowTest::chartPaintsTheModelsSegments() {
  QFETCH(bool, LongTerm);
  QFETCH(QList<double>, Series);
  QFETCH(int, Badge);
  qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  qv::TVector& Target = LongTerm ? Model.SumSignal_2 : Model.SumSignal;
  Target.assign(Series.begin(), Series.end());
  (LongTerm ? Model.Image8 : Model.Image7).SetPicture(qv::TPicture(Badge));
  (LongTerm ? Model.PaintBox2 : Model.PaintBox1).SetVisible(true);
  // ChartsChanged makes the view repaint from the changed model.
  Model.ChartsChanged.Emit();

  auto* Chart = Child<qv::TChartBox>(LongTerm ? "PaintBox2" : "PaintBox1");
  QVERIFY(!Chart->isHidden());
  // Rendering onto a transparent image leaves every unpainted pixel at alpha 0, which the
  // stray-pixel scan depends on.
  QImage Image(Chart->size(), QImage::Format_ARGB32);
  Image.fill(Qt::transparent);
  Chart->render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);

  // Geometry and scale are computed again from the same inputs and size the chart uses, so pixels
  // can be checked against exact positions.
  const qv::TChartGeometry Geometry =
      qv::ChartGeometry(Target, Chart->width(), Chart->height(), LongTerm);
  const auto Art = qv::ArtOf(qv::TPicture(Badge), qv::TSignalArt::Badge);
  // With no art for the badge, the size is 0 by 0 and BadgeBox stays empty, so it excludes no
  // pixels.
  const QSize BadgeSize = Art ? qv::PictureSize(*Art) : QSize(0, 0);
  const qv::TChartScale Scale = qv::ChartScale(Target, Chart->width(), Chart->height(), LongTerm,
                                               qv::ChartLevelsOf(Model, LongTerm), BadgeSize.width(),
                                               BadgeSize.height());
  QCOMPARE(Geometry.Segments.size(), std::size_t(Series.size() - 2));
  QRect BadgeBox;
  if (Art) {
    BadgeBox = QRect(Scale.Badge.X, Scale.Badge.Y, Scale.Badge.W, Scale.Badge.H);
    const QImage Picture = qv::Picture(*Art, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint Middle(BadgeBox.width() / 2, BadgeBox.height() / 2);
    // The badge's middle pixel must match the middle of its picture drawn at scale 1.0.
    QCOMPARE(Image.pixelColor(BadgeBox.topLeft() + Middle), Picture.pixelColor(Middle));
  }

  // Each segment has its colour at its middle (where no badge or text covers it)...
  QList<QRect> Texts;
  for (const qv::TChartLevel& Level : Scale.Levels) Texts << QRect(Level.Box.X, Level.Box.Y, Level.Box.W, Level.Box.H);
  for (const qv::TBarNumber& Bar : Scale.Bars) Texts << QRect(Bar.Box.X, Bar.Box.Y, Bar.Box.W, Bar.Box.H);
  const auto InText = [&](QPoint P) {
    // A 3 px margin around each text box keeps antialiased glyph edges out of the colour checks.
    return std::any_of(Texts.begin(), Texts.end(), [&](const QRect& R) { return R.adjusted(-3, -3, 3, 3).contains(P); });
  };
  QPointF From(Geometry.Start.X, Geometry.Start.Y);
  for (const qv::TChartSegment& Segment : Geometry.Segments) {
    const QPointF To(Segment.To.X, Segment.To.Y);
    const QPoint Middle = ((From + To) / 2).toPoint();
    if (!BadgeBox.adjusted(-3, -3, 3, 3).contains(Middle) && !InText(Middle)) {
      // Smoothed edges may leave the middle pixel a shade short of opaque.
      const QColor Shown = Image.pixelColor(Middle);
      QVERIFY2(Shown.alpha() >= 200, qPrintable(Shown.name(QColor::HexArgb)));
      // A falling segment has FallingColour and any other has RisingColour.
      QCOMPARE(Shown.rgb(), ColourOf(Segment.Falling ? qv::FallingColour : qv::RisingColour).rgb());
    }
    From = To;
  }
  // ...every level and bar number has its text...
  for (const QRect& Box : Texts) {
    bool Painted = false;
    // Any pixel that is not fully transparent counts as painted text.
    for (int Y = Box.top(); Y <= Box.bottom() && !Painted; ++Y)
      for (int X = Box.left(); X <= Box.right() && !Painted; ++X) Painted = qAlpha(Image.pixel(X, Y)) > 0;
    QVERIFY2(Painted, qPrintable(QStringLiteral("no text at %1,%2").arg(Box.x()).arg(Box.y())));
  }
  // ...the price line passes under the level texts, never over them...
  for (const qv::TChartLevel& Level : Scale.Levels) {
    const QRect Plate = Chart->LevelTextRect(Level);
    for (int Y = Plate.top(); Y <= Plate.bottom(); ++Y)
      for (int X = Plate.left(); X <= Plate.right(); ++X) {
        const QRgb Shown = Image.pixel(X, Y);
        // Inside a level's text plate, no fully opaque pixel may have either line colour. The line
        // may show through only below full opacity.
        QVERIFY2(qAlpha(Shown) < 255 || (qRgb(qRed(Shown), qGreen(Shown), qBlue(Shown)) != ColourOf(qv::FallingColour).rgb() &&
                                         qRgb(qRed(Shown), qGreen(Shown), qBlue(Shown)) != ColourOf(qv::RisingColour).rgb()),
                 qPrintable(QStringLiteral("the line over the text %1 at %2,%3").arg(QString::fromStdString(Level.Text)).arg(X).arg(Y)));
      }
  }
  // ...the predicted point is ringed after the last price...
  QVERIFY(Scale.Prediction);
  const QPointF Predicted(Scale.Prediction->X, Scale.Prediction->Y);
  // The predicted point's centre is white, and a painted pixel 4 px to the right belongs to the
  // ring around it.
  QCOMPARE(Image.pixelColor(Predicted.toPoint()).rgb(), QColor(Qt::white).rgb());
  QVERIFY(qAlpha(Image.pixel(Predicted.toPoint() + QPoint(4, 0))) > 0);
  // ...and nothing is painted anywhere else: no fill, no stray lines.
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      if (qAlpha(Image.pixel(X, Y)) == 0 || BadgeBox.contains(X, Y) || InText(QPoint(X, Y))) continue;
      if (std::any_of(Scale.Levels.begin(), Scale.Levels.end(), [&](const qv::TChartLevel& L) {
            // A level's tick is at most 7 px from the left edge and within one row of the level's
            // Y.
            return X <= 6 && std::abs(Y - L.Y) <= 1;
          }))
        continue;  // a level's tick
      // Distances are measured from the pixel's centre, half a pixel in from its corner.
      const QPointF P(X + 0.5, Y + 0.5);
      QPointF A(Geometry.Start.X, Geometry.Start.Y);
      double Nearest = 1e9;
      for (const qv::TChartSegment& Segment : Geometry.Segments) {
        const QPointF B(Segment.To.X, Segment.To.Y);
        Nearest = std::min(Nearest, Distance(P, A, B));
        A = B;
      }
      // The dotted step from the last price to the prediction gets 1 px less tolerance: the check
      // passes within 1.5 px of it.
      Nearest = std::min(Nearest, Distance(P, A, Predicted) + 1.0);  // the dotted step, thinner
      // A zero-length segment is the distance to the point itself. Minus 3 lets the ring pass up
      // to 5.5 px from the predicted centre.
      Nearest = std::min(Nearest, Distance(P, Predicted, Predicted) - 3.0);  // the ring
      // A painted pixel farther than 2.5 px from every line, step and ring is a stray.
      QVERIFY2(Nearest <= 2.5, qPrintable(QStringLiteral("stray pixel at %1,%2").arg(X).arg(Y)));
    }
}

void CalculatorWindowTest::chartShowsLevelsAndValues() {
  // A calculated window with a Buy signal: its stop loss and take profit are dashed lines
  // in their colours, and the tooltip names what lies under the mouse.
  qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  // Ten prices and the predicted 1.3070 as the eleventh value.
  Model.SumSignal = {1.3011, 1.3024, 1.3019, 1.3032, 1.3040, 1.3037, 1.3046, 1.3052, 1.3049, 1.3061, 1.3070};
  Model.StopLossShortStaticText.SetCaption("1.3031");
  Model.TakeProfitShortStaticText.SetCaption("1.3066");
  Model.Image7.SetPicture(qv::TPicture::Buy);
  Model.PaintBox1.SetVisible(true);
  Model.ChartsChanged.Emit();
  auto* Chart = Child<qv::TChartBox>("PaintBox1");
  QImage Image(Chart->size(), QImage::Format_ARGB32);
  Image.fill(Qt::transparent);
  Chart->render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);

  const qv::TChartScale Scale = qv::ChartScale(Model.SumSignal, Chart->width(), Chart->height(), false,
                                               qv::ChartLevelsOf(Model, false), 100, 41);
  // One line for the stop loss and one for the take profit.
  QCOMPARE(Scale.Lines.size(), std::size_t(2));
  for (const qv::TChartLine& Line : Scale.Lines) {
    // Dashes: along the row, painted runs alternate with gaps, away from the price line.
    int Painted = 0, Gaps = 0;
    for (int X = 0; X < Chart->width(); ++X) {
      const QColor Shown = Image.pixelColor(X, Line.Y);
      // Transparent pixels along the row count as gaps between dashes.
      if (Shown.alpha() == 0) {
        ++Gaps;
        continue;
      }
      ++Painted;
      // A fully opaque, strongly red pixel on the row may only come from the stop-loss line.
      if (Shown.alpha() == 255 && Shown.red() > 150 && Shown.green() < 80)
        QCOMPARE(Line.Kind, qv::TChartLineKind::StopLoss);
    }
    QVERIFY2(Painted > 100 && Gaps > 50, qPrintable(QString::fromStdString(Line.Text)));
  }
  // One pixel below the stop loss line still counts as the line, as the tooltip shows.
  QCOMPARE(Chart->ToolTipAt(QPoint(170, Scale.Lines[0].Y + 1)), QStringLiteral("Stop loss: 1.3031"));
  QCOMPARE(Chart->ToolTipAt(QPoint(50, 5)), QStringLiteral("Bar 2 of 10: 1.3024"));
  QCOMPARE(Chart->ToolTipAt(QPoint(410, 5)), QStringLiteral("Predicted: 1.3070"));

  // The tooltip event shows that text where the mouse is.
  const QPoint At(50, 5);
  QHelpEvent Help(QEvent::ToolTip, At, Chart->mapToGlobal(At));
  QApplication::sendEvent(Chart, &Help);
  // QTRY_COMPARE waits for the tooltip the event shows, and hideText keeps it from staying up into
  // the next test.
  QTRY_COMPARE(QToolTip::text(), QStringLiteral("Bar 2 of 10: 1.3024"));
  QToolTip::hideText();
}

void CalculatorWindowTest::leavingAnOptionFieldStoresTheOptions_data() {
  QTest::addColumn<QString>("Field");
  QTest::addColumn<QString>("Entry");
  QTest::addColumn<int>("StopLoss");
  QTest::addColumn<int>("TakeProfit");
  QTest::addColumn<int>("Decimals");
  // Time frame 1's defaults are what the two fields left untouched must still hold when stored.
  const int SL = qv::DefaultStopLoss(1), TP = qv::DefaultTakeProfit(1);
  QTest::newRow("stop loss") << "StopLossEdit" << "45" << 45 << TP << 4;
  QTest::newRow("take profit") << "TakeProfitEdit" << "70" << SL << 70 << 4;
  // The decimals are chosen from the list instead of typed, and stored as 2.
  QTest::newRow("decimals") << "DecimalComboBox" << "2" << SL << TP << 2;
}

void CalculatorWindowTest::leavingAnOptionFieldStoresTheOptions() {
  QFETCH(QString, Field);
  QFETCH(QString, Entry);
  QFETCH(int, StopLoss);
  QFETCH(int, TakeProfit);
  QFETCH(int, Decimals);
  // Focus out only happens in an active window, so the window is activated and waited for before
  // the store on leaving is tried.
  FWindow->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  QWidget* Widget = FWindow->findChild<QWidget*>(Field);
  Widget->setFocus(Qt::TabFocusReason);
  QVERIFY(Widget->hasFocus());
  if (auto* Edit = qobject_cast<QLineEdit*>(Widget)) {
    Edit->selectAll();
    QTest::keyClicks(Edit, Entry);
  } else {
    auto* Box = qobject_cast<QComboBox*>(Widget);
    Box->setCurrentIndex(Box->findText(Entry));
  }
  // No options file exists before leaving the field, so the file read below comes from the store
  // on leaving.
  QVERIFY(!QFile::exists(QString::fromStdString(FOptions)));
  Child<QWidget>("Edit1")->setFocus(Qt::TabFocusReason);  // leave the field
  int Stored[3] = {0, 0, 0};
  // QTRY_VERIFY waits, since the store may come after the focus change has been handled.
  QTRY_VERIFY(QFile::exists(QString::fromStdString(FOptions)));
  // Reads back the options of time frame 1, the one in use.
  qv::LoadOptions(1, Stored[0], Stored[1], Stored[2], FOptions);
  QCOMPARE(Stored[0], StopLoss);
  QCOMPARE(Stored[1], TakeProfit);
  QCOMPARE(Stored[2], Decimals);
}

void CalculatorWindowTest::errorsEndInTheErrorBox() {
  TypeBothSeries();
  Type("StopLossEdit", "abc");
  // A click runs Calculate from a slot. The bad stop loss must end as one error box, with no
  // result shown.
  Click("Image12");  // the error must not leave the slot
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
  QCOMPARE(FScript->Errors[0], std::string("'abc' is not a valid integer value."));
  QVERIFY(Child<QWidget>("PaintBox1")->isHidden());
  QVERIFY(FWindow->Model().NotCalculated);
}

void CalculatorWindowTest::closingAsksToSaveOnlyAfterACalculation() {
  // Nothing was calculated yet, so close succeeds without asking.
  QVERIFY(FWindow->close());  // nothing calculated: no question
  QVERIFY(FScript->Messages.empty());

  FWindow->show();
  TypeBothSeries();
  Click("Image12");
  // The scripted "Yes" leads to the save dialog. Closing it without a file keeps the window open,
  // and close() returns false.
  FScript->Answers = {qv::TModalResult::Yes};  // then cancel the save dialog: the window stays
  QVERIFY(!FWindow->close());
  QCOMPARE(FScript->Messages.size(), std::size_t(1));
  QCOMPARE(FScript->Messages[0].Text, std::string("Do you want to save the data of \"EUR/USD 15 Min\"?"));
  QCOMPARE(FScript->Messages[0].Caption, std::string("Information"));
  QCOMPARE(FScript->Messages[0].Buttons, qv::TMsgDlgButtons::YesNoCancel);
  QCOMPARE(FScript->SaveDialogs.size(), std::size_t(1));
}

void CalculatorWindowTest::closingDuringACalculationIsRefused() {
  TypeBothSeries();
  std::optional<bool> Closed;
  FScript->OnProcessMessages = [&] {
    // close() is called in the middle of the run and must return false.
    if (FScript->ProcessMessagesCalls == 5000) Closed = FWindow->close();
  };
  Click("Image12");
  QCOMPARE(Closed, std::optional<bool>(false));
  QVERIFY(FWindow->isVisible());
  // The run went on to its end and its results are all there.
  const qv::TfrmNeuralNetExtend& Model = FWindow->Model();
  QVERIFY(!Model.Calculating());
  QVERIFY(!FWindow->Model().NotCalculated);
  QVERIFY(!Model.Label2.Caption().empty());
  QVERIFY(!Child<QWidget>("PaintBox2")->isHidden());
  // No close question was asked during the run.
  QVERIFY(FScript->Messages.empty());  // no close question was asked in the middle
}

void CalculatorWindowTest::theSourceChoiceStaysDuringACalculation() {
  TypeBothSeries();
  auto* Source = Child<QComboBox>("ComboBox1");
  std::optional<int> Shown;
  FScript->OnProcessMessages = [&] {
    if (FScript->ProcessMessagesCalls != 5000) return;
    // Choosing "From File" in the middle of the run is undone at once: the box still shows index
    // 0.
    Source->setCurrentIndex(1);  // "From File", chosen in the middle of the run
    Shown = Source->currentIndex();
  };
  Click("Image12");
  QCOMPARE(Shown, std::optional<int>(0));
  QCOMPARE(FWindow->Model().ComboBox1.ItemIndex(), 0);
  // Edit15 stays enabled and no open dialog was asked for, so the choice had no effect.
  QVERIFY(Child<QLineEdit>("Edit15")->isEnabled());
  QVERIFY(FScript->OpenDialogs.empty());
}

void CalculatorWindowTest::theRecordOfTheLoadedFileFollowsCalculate() {
  // Forty bars rising 20 pips each: every next close rose, so the record of the same signals
  // on the last 20 bars is known: right every time, like the last move and always Buy.
  qv::SaveRecordBars(20, FOptions);
  const QString Path = QDir(FFolder->path()).filePath("RISE-M15.csv");
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  for (int I = 0; I < 40; ++I) {
    const QString Close = QString::number(1.1 + 0.002 * I, 'f', 5);
    File.write(QStringLiteral("2024.01.02,10:00,%1,%1,%1,%1,100\n").arg(Close).toLatin1());
  }
  File.close();
  qv::TRecordBook Book(5);
  // The window takes a pointer to the book, so Book must outlive every record run started here.
  FWindow->Records = &Book;
  FScript->Files.push_back(Path.toStdString());
  Click("LoadImage");
  auto* Short = Child<QLabel>("ShortTermRecordText");
  auto* Long = Child<QLabel>("LongTermRecordText");
  QVERIFY(Short && Long);
  // Loading alone writes no record text.
  QVERIFY(Short->text().isEmpty());

  // Calculate: the record follows off the GUI thread, then stands under each chart's title.
  Click("Image12");
  qv::TRecordRun* Run = FWindow->RunningRecord();
  QVERIFY(Run);
  // Right after the click, the text says the record is still being taught.
  QVERIFY(Short->text().startsWith(QStringLiteral("Record of the last 20 bars: teaching")));
  QSignalSpy Ended(Run, &qv::TRecordRun::ended);
  // Waits up to 60 s for the run's ended signal.
  QVERIFY(Ended.wait(60000));
  const QString Known = QStringLiteral("Right 100% of 20 - last move 100% - beats chance, not the baselines");
  QCOMPARE(Short->text(), Known);
  QCOMPARE(Long->text(), Known);
  QVERIFY(Short->toolTip().startsWith(
      QStringLiteral("Last 20 bars: Beats chance, not the last move or always Buy: right 100.0% of 20")));
  // The window drops its run once it ends, so no run is left behind.
  QTRY_VERIFY(!FWindow->RunningRecord());
  // The widest line a record of up to 5000 bars writes fits, whole, in either label.
  qv::TSeriesReport Worse;
  // A signal right on 2399 of 4999 bars shows as 48%, and a baseline right on 2999 as 60%. This is
  // the widest line the record writes.
  Worse.Signal.Stats.Hits = 2399;
  Worse.Signal.Stats.Directions = 4999;
  qv::TPairedStats Better;  // the baseline right on 600 bars more than the signal
  Better.Bars = 4999;
  Better.SignalHits = 2399;
  Better.BaselineHits = 2999;
  Better.OnlyBaseline = 600;
  // Both baselines get the same stats, so the verdict names both the last move and always Buy.
  Worse.Verdict = qv::VerdictOf(Worse.Signal.Stats, Better, Better);
  const QString Widest = QString::fromStdString(qv::RecordText(Worse));
  QCOMPARE(Widest, QStringLiteral("Right 48% of 4999 - last move 60% - worse than the last move or always Buy"));
  for (const QLabel* Label : {Short, Long})
    QVERIFY2(Label->fontMetrics().horizontalAdvance(Widest) <= Label->width(), qPrintable(Label->objectName()));

  // Its Cancel stops the next one and leaves no line; Clear and Load take the line away.
  Click("Image12");
  QVERIFY(FWindow->RunningRecord());
  // The label's "cancel" link stops the running record at once and clears both lines.
  emit Short->linkActivated(QStringLiteral("cancel"));
  QVERIFY(!FWindow->RunningRecord());
  QVERIFY(Short->text().isEmpty() && Long->text().isEmpty());
  Click("Image12");
  QSignalSpy Again(FWindow->RunningRecord(), &qv::TRecordRun::ended);
  QVERIFY(Again.wait(60000));
  // The same prices and seed give the same record again.
  QCOMPARE(Short->text(), Known);  // the same record again
  // Clear also empties both record lines, and no error box came up during any of it.
  Click("Image9");
  QVERIFY(Short->text().isEmpty() && Long->text().isEmpty());
  QVERIFY(FScript->Errors.empty());
}

QV_UI_TEST(CalculatorWindowTest);
#include "CalculatorWindowTest.moc"
