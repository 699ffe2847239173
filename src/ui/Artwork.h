// The calculator window's artwork: its background and every picture it shows, painted
// by code at any device pixel ratio.
#pragma once

#include <QtGlobal>
#include <array>

class QColor;
class QPixmap;
class QSize;

namespace qv {

/// The pictures of the calculator window and of the program.
enum class TArtPicture {
  Load,           ///< LoadImage: blue tool button "Load", 121 x 38
  Save,           ///< SaveImage: blue tool button "Save", 121 x 38
  Clear,          ///< Image9: blue tool button "Clear", 121 x 38
  Options,        ///< Image10: blue tool button "Options", 121 x 38
  Help,           ///< Image11: blue tool button "Help", 121 x 38
  Calculate,      ///< Image12: orange button "Calculate", 148 x 37
  Add,            ///< Image13, Image14: small blue button "Add", 36 x 20
  HelpMark,       ///< Image15, Image16, Image25 to Image31: small button "Help", 40 x 18
  ClearSeries,    ///< Image32, Image33: small button "Clear", 40 x 18
  SignalBuy,      ///< Image1: square signal button "BUY", 63 x 56
  SignalSell,     ///< Image2: square signal button "SELL", 63 x 56
  SignalNoTrade,  ///< Image3: square signal button "No Trade", 63 x 56
  BadgeBuy,       ///< Image17: green chart badge "BUY", 100 x 41
  BadgeSell,      ///< Image18: light blue chart badge "SELL", 100 x 41
  BadgeNoTrade,   ///< Image19: yellow chart badge "No trade", 100 x 41
  MarkBuy,        ///< Image22: green arrow pointing up, 33 x 35
  MarkSell,       ///< Image23: blue arrow pointing down, 33 x 35
  MarkNoTrade,    ///< Image24: orange arrow pointing right, 39 x 35
  AppIcon,        ///< the program's icon, 256 x 256
  Backtest,       ///< the Backtest command beside Calculate: small orange button "Backtest", 62 x 20
};

/// Every picture, in the order of the enumeration.
inline constexpr std::array<TArtPicture, 20> AllArtPictures = {
    TArtPicture::Load,      TArtPicture::Save,       TArtPicture::Clear,
    TArtPicture::Options,   TArtPicture::Help,       TArtPicture::Calculate,
    TArtPicture::Add,       TArtPicture::HelpMark,   TArtPicture::ClearSeries,
    TArtPicture::SignalBuy, TArtPicture::SignalSell, TArtPicture::SignalNoTrade,
    TArtPicture::BadgeBuy,  TArtPicture::BadgeSell,  TArtPicture::BadgeNoTrade,
    TArtPicture::MarkBuy,   TArtPicture::MarkSell,   TArtPicture::MarkNoTrade,
    TArtPicture::AppIcon,   TArtPicture::Backtest,
};

/// A short lower-case name of the picture ("load", "badge-buy"), for file names and messages.
const char* PictureName(TArtPicture Which);

/// The size of the picture in logical pixels.
QSize PictureSize(TArtPicture Which);

/// The picture at its logical size, painted for DevicePixelRatio (its pixel size is the
/// logical size times the ratio, rounded up); transparent around its shape. Pictures are
/// painted once per ratio and kept for the life of the program. Needs a QGuiApplication.
QPixmap Picture(TArtPicture Which, qreal DevicePixelRatio);

/// The size of the background picture in logical pixels: the client size of the window.
QSize BackgroundSize();

/// The calculator window's background picture, 1000 x 649 logical pixels: the light blue
/// window with its framed groups, their captions, the chart grids and the shapes the picture
/// buttons sit on. Painted once per ratio and kept. Needs a QGuiApplication.
QPixmap BackgroundPicture(qreal DevicePixelRatio);

/// The colour of a signal kind's chart badge (Buy green, Sell light blue, No trade yellow), for
/// places that show the signal in a colour rather than a picture; SignalKind values.
QColor SignalColour(int Kind);

}  // namespace qv
