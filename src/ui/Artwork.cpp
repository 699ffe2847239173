#include "ui/Artwork.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>
#include <QRect>
#include <QRadialGradient>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

#include "calculator/NeuralNetExtend.h"
#include "ui/WindowLayout.h"

namespace qv {
namespace {

// ---------------------------------------------------------------------------------------------
// Sizes and names

struct TPictureInfo {
  const char* Name;  // file-friendly name
  int Width;         // logical width
  int Height;        // logical height
};

constexpr std::array<TPictureInfo, AllArtPictures.size()> kPictureInfo = {{
    {"load", 121, 38},      {"save", 121, 38},       {"clear", 121, 38},
    {"options", 121, 38},   {"help", 121, 38},       {"calculate", 148, 37},
    {"add", 36, 20},        {"help-mark", 40, 18},   {"clear-series", 40, 18},
    {"signal-buy", 63, 56}, {"signal-sell", 63, 56}, {"signal-no-trade", 63, 56},
    {"badge-buy", 100, 41}, {"badge-sell", 100, 41}, {"badge-no-trade", 100, 41},
    {"mark-buy", 33, 35},   {"mark-sell", 33, 35},   {"mark-no-trade", 39, 35},
    {"app-icon", 256, 256}, {"backtest", 62, 20},
}};

const TPictureInfo& Info(TArtPicture Which) {
  return kPictureInfo[static_cast<std::size_t>(Which)];
}

// ---------------------------------------------------------------------------------------------
// Palette

// The window colour; the background gradient runs around it.
const QColor kWindowColor = QColor::fromRgb(WindowColour);
// Soft dark-blue shadow under white text, so it reads on the light blue.
const QColor kTextShadow(0, 40, 104, 190);
// The dark blue of the texts in the results group.
const QColor kDarkBlueText(8, 42, 112);
// The recesses the picture buttons sit in.
const QColor kBlueSocket(22, 92, 186);
const QColor kOrangeSocket(240, 140, 30);

// Colours of one glossy shape.
struct TGloss {
  QColor Top;     // body colour at the top edge
  QColor Bottom;  // body colour at the bottom edge
  QColor Edge;    // outline
  QColor Shadow;  // shadow under the caption
};

const TGloss kBlueGloss{QColor(72, 150, 232), QColor(18, 82, 178), QColor(10, 52, 128),
                        QColor(0, 30, 90, 170)};
const TGloss kOrangeGloss{QColor(255, 172, 52), QColor(226, 104, 6), QColor(156, 66, 0),
                          QColor(110, 40, 0, 170)};
const TGloss kGreenGloss{QColor(112, 196, 64), QColor(46, 134, 26), QColor(28, 92, 16),
                         QColor(10, 60, 0, 170)};
const TGloss kLightBlueGloss{QColor(112, 196, 255), QColor(36, 138, 230), QColor(20, 92, 170),
                             QColor(0, 50, 120, 170)};
const TGloss kYellowGloss{QColor(255, 222, 70), QColor(238, 176, 0), QColor(166, 118, 0),
                          QColor(255, 246, 190, 200)};

// ---------------------------------------------------------------------------------------------
// Text

// A sans font of the given pixel size; DejaVu Sans where present, else a close relative.
QFont ArtFont(int PixelSize, bool Bold) {
  QFont Font;
  Font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica")});
  Font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
  Font.setPixelSize(PixelSize);
  Font.setBold(Bold);
  return Font;
}

// Font narrowed a little, then made smaller a pixel at a time, until Text fits in MaxWidth.
// Narrowing stops at 88 % so that letters keep their shape.
QFont FittedFont(QFont Font, const QString& Text, qreal MaxWidth) {
  const auto Fits = [&] { return QFontMetricsF(Font).horizontalAdvance(Text) <= MaxWidth; };
  for (;;) {
    for (const int Stretch : {100, 94, 88}) {
      Font.setStretch(Stretch);
      if (Fits()) return Font;
    }
    if (Font.pixelSize() <= 7) return Font;
    Font.setPixelSize(Font.pixelSize() - 1);
  }
}

// Draws one line of text whose line box has its top left corner at TopLeft.
void DrawLabel(QPainter& P, QPointF TopLeft, const QString& Text, const QFont& BaseFont,
               const QColor& Color, qreal MaxWidth, bool Shadow) {
  const QFont Font = FittedFont(BaseFont, Text, MaxWidth);
  const QPointF Baseline(TopLeft.x(), TopLeft.y() + QFontMetricsF(Font).ascent());
  P.save();
  P.setFont(Font);
  if (Shadow) {
    P.setPen(kTextShadow);
    P.drawText(Baseline + QPointF(0.0, 1.0), Text);
  }
  P.setPen(Color);
  P.drawText(Baseline, Text);
  P.restore();
}

// Draws the lines of Text centred in Box, centred on their capital height so that words
// without descenders sit in the optical middle.
void DrawCentred(QPainter& P, const QRectF& Box, const QString& Text, const QFont& BaseFont,
                 const QColor& Color, const QColor& Shadow) {
  const QStringList Lines = Text.split(QLatin1Char('\n'));
  QFont Font = BaseFont;
  for (const QString& Line : Lines) Font = FittedFont(Font, Line, Box.width() - 4.0);
  const QFontMetricsF Metrics(Font);
  const qreal LineStep = Metrics.capHeight() + Metrics.descent() + 3.0;
  const qreal Block = Metrics.capHeight() + LineStep * static_cast<qreal>(Lines.size() - 1);
  qreal Baseline = Box.center().y() - Block / 2.0 + Metrics.capHeight();
  P.save();
  P.setFont(Font);
  for (const QString& Line : Lines) {
    const qreal Left = Box.center().x() - Metrics.horizontalAdvance(Line) / 2.0;
    P.setPen(Shadow);
    P.drawText(QPointF(Left, Baseline + 1.0), Line);
    P.setPen(Color);
    P.drawText(QPointF(Left, Baseline), Line);
    Baseline += LineStep;
  }
  P.restore();
}

// ---------------------------------------------------------------------------------------------
// Glossy shapes

// Paints a glossy rounded body filling a picture of Size: a vertical gradient, a bright
// reflection over the upper half, a soft glow along the bottom and a dark outline.
void PaintGlossyBody(QPainter& P, QSizeF Size, qreal Radius, const TGloss& Colors) {
  const QRectF Body(0.5, 0.5, Size.width() - 1.0, Size.height() - 1.0);
  QPainterPath Shape;
  Shape.addRoundedRect(Body, Radius, Radius);

  QLinearGradient Fill(Body.topLeft(), Body.bottomLeft());
  Fill.setColorAt(0.0, Colors.Top);
  Fill.setColorAt(0.55, Colors.Bottom);
  Fill.setColorAt(1.0, Colors.Bottom.lighter(118));
  P.fillPath(Shape, Fill);

  // Glow rising from the bottom edge, as light passing through the button.
  QRadialGradient Glow(QPointF(Body.center().x(), Body.bottom()), Body.width() * 0.55);
  Glow.setColorAt(0.0, QColor(255, 255, 255, 70));
  Glow.setColorAt(1.0, QColor(255, 255, 255, 0));
  P.save();
  P.setClipPath(Shape);
  P.scale(1.0, Body.height() / Body.width());
  P.fillRect(QRectF(0, 0, Size.width(), Size.width() * 2.0), Glow);
  P.restore();

  // Reflection over the upper half.
  const qreal Inset = qMax(1.5, Radius * 0.2);
  const QRectF Upper(Body.left() + Inset, Body.top() + 1.0, Body.width() - 2.0 * Inset,
                     Body.height() * 0.48);
  QPainterPath Reflection;
  const qreal UpperRadius = qMax(1.0, Radius - Inset);
  Reflection.addRoundedRect(Upper, UpperRadius, UpperRadius);
  QLinearGradient Shine(Upper.topLeft(), Upper.bottomLeft());
  Shine.setColorAt(0.0, QColor(255, 255, 255, 165));
  Shine.setColorAt(1.0, QColor(255, 255, 255, 28));
  P.fillPath(Reflection, Shine);

  P.setPen(QPen(Colors.Edge, 1.0));
  P.setBrush(Qt::NoBrush);
  P.drawPath(Shape);
}

// A glossy button with a white caption.
void PaintButton(QPainter& P, QSizeF Size, qreal Radius, const TGloss& Colors,
                 const QString& Caption, int FontPixels) {
  PaintGlossyBody(P, Size, Radius, Colors);
  DrawCentred(P, QRectF(QPointF(0, 0), Size), Caption, ArtFont(FontPixels, true), Qt::white,
              Colors.Shadow);
}

// The yellow badge: dark caption with a light rim, since white does not read on yellow.
void PaintYellowBadge(QPainter& P, QSizeF Size, qreal Radius, const QString& Caption) {
  PaintGlossyBody(P, Size, Radius, kYellowGloss);
  DrawCentred(P, QRectF(QPointF(0, 0), Size), Caption, ArtFont(16, true), QColor(92, 56, 0),
              kYellowGloss.Shadow);
}

// An arrow pointing up inside a box of Size, to be rotated into the other directions: a
// triangular head over the upper half and a shaft below it.
QPainterPath UpArrow(QSizeF Size) {
  const qreal W = Size.width();
  const qreal H = Size.height();
  const qreal Mid = W / 2.0;
  const qreal HeadBase = H * 0.46;
  const qreal Shaft = W * 0.21;
  QPolygonF Outline;
  Outline << QPointF(Mid, 1.0) << QPointF(W - 1.0, HeadBase) << QPointF(Mid + Shaft, HeadBase)
          << QPointF(Mid + Shaft, H - 1.5) << QPointF(Mid - Shaft, H - 1.5)
          << QPointF(Mid - Shaft, HeadBase) << QPointF(1.0, HeadBase);
  QPainterPath Path;
  Path.addPolygon(Outline);
  Path.closeSubpath();
  return Path;
}

// A glossy arrow of Size pointing up (0), right (90) or down (180 degrees).
void PaintArrow(QPainter& P, QSizeF Size, int Degrees, const TGloss& Colors) {
  // Drawn upright in a box whose height runs along the arrow, then turned into place; the
  // fill is laid in the picture's own coordinates so light comes from above in every direction.
  const bool Sideways = Degrees == 90 || Degrees == 270;
  const QSizeF Upright = Sideways ? QSizeF(Size.height(), Size.width()) : Size;
  QTransform Turn;
  Turn.translate(Size.width() / 2.0, Size.height() / 2.0);
  Turn.rotate(Degrees);
  Turn.translate(-Upright.width() / 2.0, -Upright.height() / 2.0);
  const QPainterPath Placed = Turn.map(UpArrow(Upright));

  P.save();
  P.translate(0.8, 1.2);
  P.fillPath(Placed, QColor(0, 30, 70, 60));
  P.restore();

  QLinearGradient Fill(QPointF(0, 0), QPointF(Size.width(), Size.height()));
  Fill.setColorAt(0.0, Colors.Top);
  Fill.setColorAt(1.0, Colors.Bottom);
  P.fillPath(Placed, Fill);

  QLinearGradient Shine(QPointF(0, 0), QPointF(0, Size.height()));
  Shine.setColorAt(0.0, QColor(255, 255, 255, 120));
  Shine.setColorAt(0.5, QColor(255, 255, 255, 20));
  Shine.setColorAt(0.51, QColor(255, 255, 255, 0));
  P.fillPath(Placed, Shine);

  P.setPen(QPen(Colors.Edge, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.setBrush(Qt::NoBrush);
  P.drawPath(Placed);
}

// The program's icon: a blue tile with a rising price line through three nodes, ending in an
// arrow head, over a faint grid.
void PaintAppIcon(QPainter& P, QSizeF Size) {
  const qreal S = Size.width() / 256.0;
  P.save();
  P.scale(S, S);
  const QRectF Tile(8, 8, 240, 240);
  QPainterPath TileShape;
  TileShape.addRoundedRect(Tile, 52, 52);
  QLinearGradient Fill(Tile.topLeft(), Tile.bottomLeft());
  Fill.setColorAt(0.0, QColor(64, 158, 246));
  Fill.setColorAt(1.0, QColor(14, 66, 160));
  P.fillPath(TileShape, Fill);

  P.save();
  P.setClipPath(TileShape);
  P.setPen(QPen(QColor(255, 255, 255, 36), 2.0));
  for (int Line = 1; Line < 4; ++Line) {
    const qreal At = 8.0 + 60.0 * Line;
    P.drawLine(QPointF(8, At), QPointF(248, At));
    P.drawLine(QPointF(At, 8), QPointF(At, 248));
  }
  QLinearGradient Shine(Tile.topLeft(), QPointF(Tile.left(), Tile.center().y()));
  Shine.setColorAt(0.0, QColor(255, 255, 255, 70));
  Shine.setColorAt(1.0, QColor(255, 255, 255, 0));
  P.fillRect(QRectF(Tile.left(), Tile.top(), Tile.width(), Tile.height() / 2.0), Shine);
  P.restore();

  const std::array<QPointF, 4> Points = {QPointF(52, 184), QPointF(104, 132), QPointF(144, 160),
                                         QPointF(196, 84)};
  const QPointF Tip(214, 58);
  QPainterPath Line;
  Line.moveTo(Points[0]);
  for (std::size_t I = 1; I < Points.size(); ++I) Line.lineTo(Points[I]);
  Line.lineTo(Tip);
  P.setPen(QPen(QColor(0, 30, 80, 70), 20.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawPath(Line.translated(0, 4));
  P.setPen(QPen(Qt::white, 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawPath(Line);

  // Arrow head along the last segment.
  const QPointF Along = Tip - Points[3];
  const qreal Length = std::hypot(Along.x(), Along.y());
  const QPointF Unit = Along / Length;
  const QPointF Normal(-Unit.y(), Unit.x());
  QPolygonF Head;
  Head << Tip + Unit * 18.0 << Tip - Unit * 26.0 + Normal * 28.0
       << Tip - Unit * 26.0 - Normal * 28.0;
  P.setPen(QPen(Qt::white, 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.setBrush(Qt::white);
  P.drawPolygon(Head);

  P.setPen(QPen(Qt::white, 6.0));
  P.setBrush(QColor(94, 190, 52));
  for (std::size_t I = 0; I < 3; ++I) P.drawEllipse(Points[I], 15.0, 15.0);
  P.restore();
}

// The corner radius of a glossy picture, also of the socket it sits in.
qreal CornerRadius(TArtPicture Which) {
  switch (Which) {
    case TArtPicture::Add:
    case TArtPicture::HelpMark:
    case TArtPicture::ClearSeries:
    case TArtPicture::Backtest:
      return 5.0;
    case TArtPicture::SignalBuy:
    case TArtPicture::SignalSell:
    case TArtPicture::SignalNoTrade:
      return 10.0;
    default:
      return 9.0;
  }
}

void PaintPicture(QPainter& P, TArtPicture Which, QSizeF Size) {
  const qreal Radius = CornerRadius(Which);
  switch (Which) {
    case TArtPicture::Load:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Load"), 16);
      break;
    case TArtPicture::Save:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Save"), 16);
      break;
    case TArtPicture::Clear:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Clear"), 16);
      break;
    case TArtPicture::Options:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Options"), 16);
      break;
    case TArtPicture::Help:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Help"), 16);
      break;
    case TArtPicture::Calculate:
      PaintButton(P, Size, Radius, kOrangeGloss, QStringLiteral("Calculate"), 17);
      break;
    case TArtPicture::Add:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Add"), 11);
      break;
    case TArtPicture::HelpMark:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Help"), 10);
      break;
    case TArtPicture::ClearSeries:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("Clear"), 10);
      break;
    case TArtPicture::SignalBuy:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("BUY"), 17);
      break;
    case TArtPicture::SignalSell:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("SELL"), 17);
      break;
    case TArtPicture::SignalNoTrade:
      PaintButton(P, Size, Radius, kBlueGloss, QStringLiteral("No\nTrade"), 13);
      break;
    case TArtPicture::BadgeBuy:
      PaintButton(P, Size, Radius, kGreenGloss, QStringLiteral("BUY"), 19);
      break;
    case TArtPicture::BadgeSell:
      PaintButton(P, Size, Radius, kLightBlueGloss, QStringLiteral("SELL"), 19);
      break;
    case TArtPicture::BadgeNoTrade:
      PaintYellowBadge(P, Size, Radius, QStringLiteral("No trade"));
      break;
    case TArtPicture::MarkBuy:
      PaintArrow(P, Size, 0, kGreenGloss);
      break;
    case TArtPicture::MarkSell:
      PaintArrow(P, Size, 180, kLightBlueGloss);
      break;
    case TArtPicture::MarkNoTrade:
      PaintArrow(P, Size, 90, kOrangeGloss);
      break;
    case TArtPicture::AppIcon:
      PaintAppIcon(P, Size);
      break;
    case TArtPicture::Backtest:
      PaintButton(P, Size, Radius, kOrangeGloss, QStringLiteral("Backtest"), 11);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Background

// A frame given by its outermost pixels, left, top, right and bottom inclusive.
struct TFrame {
  int Left, Top, Right, Bottom;
};

constexpr std::array<TFrame, 6> kFrames = {{
    {5, 8, 993, 170},      // Step 1: the two price series
    {5, 178, 273, 305},    // Step 2: parameters
    {280, 178, 558, 305},  // Step 3: calculate
    {565, 178, 993, 305},  // result signals
    {5, 312, 476, 641},    // short-term chart
    {510, 312, 993, 641},  // long-term chart
}};

// The rectangle through the centres of a frame's outermost pixels.
QRectF LineRect(const TFrame& F) {
  return QRectF(F.Left + 0.5, F.Top + 0.5, F.Right - F.Left, F.Bottom - F.Top);
}

// A group frame: a faint panel inside, a white rounded line on the frame's pixels and a dark
// line just outside it, so the frame looks etched into the window.
void PaintFrame(QPainter& P, const TFrame& F, const QColor& Panel) {
  const QRectF Line = LineRect(F);
  P.save();
  P.setBrush(Panel);
  P.setPen(Qt::NoPen);
  P.drawRoundedRect(Line, 7, 7);
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(QColor(20, 80, 160, 90), 1.0));
  P.drawRoundedRect(Line.translated(1, 1), 7, 7);
  P.setPen(QPen(QColor(255, 255, 255, 235), 1.0));
  P.drawRoundedRect(Line, 7, 7);
  P.restore();
}

// The recess a picture button sits in: a darker rounded shape a little larger than the
// picture, lit along its lower edge.
void PaintSocket(QPainter& P, const QRectF& Picture, qreal Radius, const QColor& Color) {
  const QRectF Shape = Picture.adjusted(-2.0, -2.0, 2.0, 2.0);
  P.save();
  QLinearGradient Fill(Shape.topLeft(), Shape.bottomLeft());
  Fill.setColorAt(0.0, Color.darker(135));
  Fill.setColorAt(1.0, Color);
  P.setBrush(Fill);
  P.setPen(Qt::NoPen);
  P.drawRoundedRect(Shape, Radius + 2.0, Radius + 2.0);
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
  P.drawRoundedRect(Shape.adjusted(0.5, 0.5, -0.5, -0.5), Radius + 1.5, Radius + 1.5);
  P.restore();
}

// A white chart area with a light grid, from Left, Top to Right, Bottom inclusive. The grid
// lines run through the chart's first point column (18 pixels in) every 40 pixels, and
// through the top and bottom of the plotted range (13 pixels in from each edge) in five bands.
void PaintChartGrid(QPainter& P, int Left, int Top, int Right, int Bottom) {
  const QRectF Area(Left, Top, Right - Left + 1, Bottom - Top + 1);
  P.save();
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0, 40, 100, 40));
  P.drawRoundedRect(Area.translated(1.5, 2.0), 4, 4);
  P.setBrush(Qt::white);
  P.drawRoundedRect(Area, 4, 4);

  P.setPen(QPen(QColor(226, 234, 244), 1.0));
  for (int X = Left + 18; X < Right - 2; X += 40)
    P.drawLine(QPointF(X + 0.5, Top + 3.0), QPointF(X + 0.5, Bottom - 2.0));
  const qreal First = Top + 13.0;
  const qreal Last = Bottom - 13.0;
  for (int Band = 0; Band <= 5; ++Band) {
    const qreal Y = std::round(First + (Last - First) * Band / 5.0) + 0.5;
    P.drawLine(QPointF(Left + 3.0, Y), QPointF(Right - 2.0, Y));
  }
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(QColor(150, 178, 214), 1.0));
  P.drawRoundedRect(Area.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  P.restore();
}

// A bold plus sign in the box at Left, Top.
void PaintPlus(QPainter& P, qreal Left, qreal Top, qreal Size) {
  QPainterPath Plus;
  const qreal Bar = Size * 0.3;
  Plus.addRect(Left, Top + (Size - Bar) / 2.0, Size, Bar);
  Plus.addRect(Left + (Size - Bar) / 2.0, Top, Bar, Size);
  Plus.setFillRule(Qt::WindingFill);
  P.fillPath(Plus.translated(0, 1), kTextShadow);
  P.fillPath(Plus, Qt::white);
}

// The framed group caption of the results: a small dark plate with a white caption.
void PaintFramedCaption(QPainter& P, QPointF TopLeft, const QString& Text) {
  const QFont Font = ArtFont(14, true);
  const QFontMetricsF Metrics(Font);
  const QRectF Plate(TopLeft.x() + 0.5, TopLeft.y() + 0.5,
                     std::ceil(Metrics.horizontalAdvance(Text)) + 17.0, 19.0);
  P.save();
  QLinearGradient Fill(Plate.topLeft(), Plate.bottomLeft());
  Fill.setColorAt(0.0, QColor(46, 120, 210));
  Fill.setColorAt(1.0, QColor(22, 84, 176));
  P.setBrush(Fill);
  P.setPen(QPen(QColor(255, 255, 255, 235), 1.0));
  P.drawRoundedRect(Plate, 6, 6);
  P.restore();
  DrawCentred(P, Plate, Text, Font, Qt::white, kTextShadow);
}

void PaintBackground(QPainter& P) {
  const QRectF All(0, 0, BackgroundWidth, BackgroundHeight);
  QLinearGradient Sky(All.topLeft(), All.bottomLeft());
  Sky.setColorAt(0.0, kWindowColor.lighter(112));
  Sky.setColorAt(0.45, kWindowColor);
  Sky.setColorAt(1.0, QColor(84, 168, 244));
  P.fillRect(All, Sky);
  QRadialGradient Light(QPointF(260, -80), 720);
  Light.setColorAt(0.0, QColor(255, 255, 255, 56));
  Light.setColorAt(1.0, QColor(255, 255, 255, 0));
  P.fillRect(All, Light);

  const QColor Panel(0, 62, 150, 44);
  const QColor ResultPanel(255, 255, 255, 110);
  for (std::size_t I = 0; I < kFrames.size(); ++I)
    PaintFrame(P, kFrames[I], I == 3 ? ResultPanel : Panel);

  const QFont Group = ArtFont(15, true);
  const QFont Caption = ArtFont(12, true);
  const QFont Small = ArtFont(11, true);
  const auto White = [&](qreal X, qreal Y, const char* Text, const QFont& Font, qreal MaxWidth) {
    DrawLabel(P, QPointF(X, Y), QString::fromLatin1(Text), Font, Qt::white, MaxWidth, true);
  };
  const auto Dark = [&](qreal X, qreal Y, const char* Text, const QFont& Font, qreal MaxWidth) {
    DrawLabel(P, QPointF(X, Y), QString::fromLatin1(Text), Font, kDarkBlueText, MaxWidth, false);
  };

  // Step 1: price series and the row of tool buttons.
  White(16, 25, "Step 1 : Input price data", Group, 262);
  // Captions of a row or column share one size: the one at which the longest fits.
  const QFont Series = FittedFont(Small, QStringLiteral("Short term data : Last 10 prices"), 182);
  White(15, 66, "Short term data : Last 10 prices", Series, 182);
  White(15, 116, "Long term data: Last 10 peaks", Series, 182);
  White(668, 74, "Current price", Small, 88);
  White(668, 123, "Current price", Small, 88);
  White(795, 70, "New", Small, 60);
  White(795, 119, "New", Small, 60);
  PaintPlus(P, 760, 97, 12);

  // Step 2.
  White(16, 183, "Step 2 : Set parameters", Group, 250);
  White(15, 213, "TimeFrame", Caption, 100);
  White(15, 236, "Currency", Caption, 100);
  White(15, 258, "Market", Caption, 100);

  // Step 3.
  White(291, 183, "Step 3 : Calculate signals", Group, 260);
  White(298, 207, "Stop Loss", Small, 90);
  White(395, 207, "Take Profit", Small, 92);
  White(493, 207, "Decimal", Small, 60);

  // Result signals.
  PaintFramedCaption(P, QPointF(706, 181), QStringLiteral("Result signals"));
  Dark(571, 210, "Short term signal :", Caption, 145);
  Dark(789, 210, "Long term signal :", Caption, 143);
  const QFont Levels = FittedFont(ArtFont(11, false), QStringLiteral("Predicted price:"), 81);
  for (const int Left : {571, 789}) {
    Dark(Left, 235, "Stop Loss :", Levels, 81);
    Dark(Left, 257, "Take Profit :", Levels, 81);
    Dark(Left, 279, "Predicted price:", Levels, 81);
  }

  // The two charts.
  White(22, 325, "Short Term Signal", Group, 440);
  const QFont Probability =
      FittedFont(Small, QStringLiteral("Short Term Signal : Probability :"), 200);
  White(25, 622, "Short Term Signal : Probability :", Probability, 200);
  White(536, 325, "Long Term Signal", Group, 440);
  White(537, 622, "Long Term Signal : Probability :", Probability, 200);

  // What the controls of the layout sit on.
  for (const TControlLayout& Control : WindowLayout()) {
    const QRect Rect = ControlRect(Control);
    switch (Control.Backdrop) {
      case TBackdrop::None: break;
      case TBackdrop::BlueSocket:
      case TBackdrop::OrangeSocket:
        PaintSocket(P, Rect, CornerRadius(*Control.Picture),
                    Control.Backdrop == TBackdrop::BlueSocket ? kBlueSocket : kOrangeSocket);
        break;
      case TBackdrop::ChartGrid:
        PaintChartGrid(P, Rect.left() - ChartGridMargins.Left, Rect.top() - ChartGridMargins.Top,
                       Rect.right() + ChartGridMargins.Right, Rect.bottom() + ChartGridMargins.Bottom);
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Painting and the cache

// A transparent pixmap of LogicalSize for Ratio, painted by Paint in logical pixels.
template <typename TPaint>
QPixmap Paint(QSize LogicalSize, qreal Ratio, TPaint&& Paint) {
  const QSize Pixels(static_cast<int>(std::ceil(LogicalSize.width() * Ratio - 1e-9)),
                     static_cast<int>(std::ceil(LogicalSize.height() * Ratio - 1e-9)));
  QPixmap Result(Pixels);
  Result.setDevicePixelRatio(Ratio);
  Result.fill(Qt::transparent);
  QPainter P(&Result);
  P.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
  Paint(P);
  P.end();
  return Result;
}

// Key of the cache: the picture (-1 for the background) and the ratio.
using TCacheKey = std::pair<int, qreal>;

// The painted pixmaps, used from the GUI thread only. They are released when the application
// object goes, since a pixmap must not outlive it.
std::map<TCacheKey, QPixmap>& Cache() {
  static std::map<TCacheKey, QPixmap> Pixmaps;
  static const bool Registered = [] {
    qAddPostRoutine([] { Cache().clear(); });
    return true;
  }();
  Q_UNUSED(Registered);
  return Pixmaps;
}

qreal ValidRatio(qreal Ratio) { return Ratio > 0.0 && std::isfinite(Ratio) ? Ratio : 1.0; }

}  // namespace

const char* PictureName(TArtPicture Which) { return Info(Which).Name; }

QSize PictureSize(TArtPicture Which) { return QSize(Info(Which).Width, Info(Which).Height); }

QPixmap Picture(TArtPicture Which, qreal DevicePixelRatio) {
  const qreal Ratio = ValidRatio(DevicePixelRatio);
  const TCacheKey Key(static_cast<int>(Which), Ratio);
  auto Found = Cache().find(Key);
  if (Found == Cache().end()) {
    const QSize Size = PictureSize(Which);
    Found = Cache()
                .emplace(Key, Paint(Size, Ratio,
                                    [&](QPainter& P) { PaintPicture(P, Which, QSizeF(Size)); }))
                .first;
  }
  return Found->second;
}

QSize BackgroundSize() { return QSize(BackgroundWidth, BackgroundHeight); }

QPixmap BackgroundPicture(qreal DevicePixelRatio) {
  const qreal Ratio = ValidRatio(DevicePixelRatio);
  const TCacheKey Key(-1, Ratio);
  auto Found = Cache().find(Key);
  if (Found == Cache().end())
    Found = Cache().emplace(Key, Paint(BackgroundSize(), Ratio, PaintBackground)).first;
  return Found->second;
}

QColor SignalColour(int Kind) {
  const TGloss& Gloss = Kind == SignalKind::Buy ? kGreenGloss : Kind == SignalKind::Sell ? kLightBlueGloss : kYellowGloss;
  return Gloss.Top;
}

}  // namespace qv
