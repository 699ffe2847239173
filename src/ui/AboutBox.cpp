/*
 * Builds the about dialog: a picture painted at run time on the left, and to its right the name,
 * the version, a framed description, a clickable address label and an OK button, all at fixed
 * coordinates in a fixed-size window. AboutPicture paints a gradient, a grid, the network diagram
 * and then the candle chart, each layer over the one before. The dialog filters its own address
 * label's events: entering and leaving switch the label's colour, and a left-button release inside
 * it runs Label4Click through RunCommand, which asks the shell services to open the label's text.
 */
#include "ui/AboutBox.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <cstddef>

#include "app/Version.h"
#include "rtl/AppServices.h"
#include "ui/Commands.h"

namespace qv {

namespace {

// Logical pixels. The picture takes the left 331 of the 536, and the text column lies to its
// right.
constexpr int kClientWidth = 536;
constexpr int kClientHeight = 404;
constexpr int kPictureWidth = 331;
constexpr int kPictureHeight = 403;
const QColor kBoxColour(231, 255, 255);  // the colour value 16777191
const QColor kLinkColour(0, 0, 255);
const QColor kHoverColour(255, 0, 0);
const QColor kTitleColour(0, 0, 255);

const char* const kSiteAddress = "https://quorvane.example";
const char* const kDescription =
    "Quorvane generates \"Buy\", \"Sell\" and \"No trade\" signals for trading on the Forex "
    "market and other financial markets, and recommends stop-loss and take-profit limits for "
    "every signal. Prices can be entered manually or loaded from popular trading platforms such "
    "as Metatrader4.";

// Sized in points, while ArialBlackFont below is sized in pixels.
QFont ArialFont(int PointSize, bool Bold) {
  QFont Font(QStringLiteral("Arial"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPointSize(PointSize);
  Font.setBold(Bold);
  return Font;
}

// "Arial Black", or the heaviest sans the system has in its place.
QFont ArialBlackFont(int PixelSize) {
  QFont Font;
  // The families are tried in order, so the first one installed is used.
  Font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans")});
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(PixelSize);
  Font.setWeight(QFont::Black);
  return Font;
}

// Changes only WindowText, the role a QLabel draws its text with, on a copy of the palette, which
// is then set back.
void SetTextColour(QWidget* Widget, const QColor& Colour) {
  QPalette Colours = Widget->palette();
  Colours.setColor(QPalette::WindowText, Colour);
  Widget->setPalette(Colours);
}

// One candle of the picture, in chart units from 0 (bottom) to 1 (top).
struct TCandle {
  double Open, High, Low, Close;
};

// A rising market with pullbacks; the close of one candle is the open of the next.
constexpr std::array<TCandle, 14> kCandles = {{
    {0.34, 0.38, 0.25, 0.29}, {0.29, 0.37, 0.27, 0.35}, {0.35, 0.44, 0.33, 0.42},
    {0.42, 0.45, 0.34, 0.37}, {0.37, 0.49, 0.36, 0.47}, {0.47, 0.55, 0.45, 0.53},
    {0.53, 0.56, 0.46, 0.49}, {0.49, 0.60, 0.48, 0.58}, {0.58, 0.66, 0.56, 0.63},
    {0.63, 0.65, 0.55, 0.58}, {0.58, 0.69, 0.57, 0.67}, {0.67, 0.75, 0.65, 0.73},
    {0.73, 0.76, 0.67, 0.70}, {0.70, 0.80, 0.69, 0.78},
}};
// Above every candle's high (the highest is 0.80), so the dashed line rises past the chart.
constexpr double kPredicted = 0.88;  // where the dashed prediction ends

void PaintNetwork(QPainter& P) {
  // Layers of 4, 4, 4 and 1 neurons, as the calculator's networks have.
  const std::array<int, 4> Sizes = {4, 4, 4, 1};
  const std::array<qreal, 4> Xs = {62.0, 134.0, 206.0, 278.0};
  const qreal Top = 34.0, Bottom = 166.0;
  // Spreads a layer's nodes evenly from Top to Bottom: for 4 nodes, y = 34, 78, 122, 166. A single
  // node sits at 100, and that case also avoids dividing by Count - 1 = 0.
  const auto NodeAt = [&](std::size_t Layer, int Index) {
    const int Count = Sizes[Layer];
    const qreal Y = Count == 1 ? (Top + Bottom) / 2.0
                               : Top + (Bottom - Top) * Index / static_cast<qreal>(Count - 1);
    return QPointF(Xs[Layer], Y);
  };
  // Save and restore keep these pen and brush changes from reaching PaintChart.
  P.save();
  P.setPen(QPen(QColor(255, 255, 255, 60), 1.2));
  // Connections are drawn before the nodes so that the nodes cover the line ends. Each adjacent
  // pair of layers is fully connected, which gives 16 + 16 + 4 = 36 lines.
  for (std::size_t Layer = 0; Layer + 1 < Sizes.size(); ++Layer)
    for (int From = 0; From < Sizes[Layer]; ++From)
      for (int To = 0; To < Sizes[Layer + 1]; ++To)
        P.drawLine(NodeAt(Layer, From), NodeAt(Layer + 1, To));
  for (std::size_t Layer = 0; Layer < Sizes.size(); ++Layer)
    for (int Index = 0; Index < Sizes[Layer]; ++Index) {
      const QPointF At = NodeAt(Layer, Index);
      const bool Output = Layer + 1 == Sizes.size();
      // The glow's radius equals the ellipse's, so the gradient fades to nothing exactly at its
      // rim.
      QRadialGradient Glow(At, Output ? 22.0 : 16.0);
      Glow.setColorAt(0.0, QColor(255, 255, 255, 90));
      Glow.setColorAt(1.0, QColor(255, 255, 255, 0));
      P.setPen(Qt::NoPen);
      P.setBrush(Glow);
      P.drawEllipse(At, Output ? 22.0 : 16.0, Output ? 22.0 : 16.0);
      P.setPen(QPen(Qt::white, 2.0));
      P.setBrush(Output ? QColor(94, 190, 52) : QColor(110, 191, 255));
      const qreal Radius = Output ? 10.0 : 7.5;
      P.drawEllipse(At, Radius, Radius);
    }
  P.restore();
}

void PaintChart(QPainter& P) {
  const qreal Left = 28.0, Step = 20.0, Base = 392.0, Span = 220.0;
  const auto Y = [&](double Value) { return Base - Value * Span; };
  const auto X = [&](std::size_t I) { return Left + Step * static_cast<qreal>(I); };

  P.save();
  // Candles: green bodies for rising ones, pale blue for falling ones.
  for (std::size_t I = 0; I < kCandles.size(); ++I) {
    const TCandle& C = kCandles[I];
    // A candle whose close equals its open counts as rising. The wick is drawn first and the body
    // over it.
    const bool Rising = C.Close >= C.Open;
    const QColor Body = Rising ? QColor(94, 190, 52) : QColor(196, 228, 255);
    const QColor Edge = Rising ? QColor(40, 110, 20) : QColor(30, 90, 170);
    P.setPen(QPen(QColor(235, 245, 255), 1.6));
    P.drawLine(QPointF(X(I), Y(C.High)), QPointF(X(I), Y(C.Low)));
    P.setPen(QPen(Edge, 1.0));
    P.setBrush(Body);
    const qreal Top = Y(std::max(C.Open, C.Close)), Bottom = Y(std::min(C.Open, C.Close));
    // The body is 12 wide and centred on the wick. Its height is at least 2, so a candle with open
    // equal to close still shows a body.
    P.drawRoundedRect(QRectF(X(I) - 6.0, Top, 12.0, std::max(Bottom - Top, 2.0)), 1.5, 1.5);
  }

  // The closing prices as one line with a soft shadow, then the prediction, dashed.
  QPainterPath Closes;
  for (std::size_t I = 0; I < kCandles.size(); ++I) {
    const QPointF At(X(I), Y(kCandles[I].Close));
    if (I == 0)
      Closes.moveTo(At);
    else
      Closes.lineTo(At);
  }
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(QColor(0, 30, 90, 80), 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The shadow copy goes 2 pixels lower and is painted first, so the white line lies on top of it.
  P.drawPath(Closes.translated(0.0, 2.0));
  P.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawPath(Closes);

  const QPointF Last(X(kCandles.size() - 1), Y(kCandles.back().Close));
  // One step past the last candle plus 6: x = 28 + 20 × 14 + 6 = 314, y = 392 − 0.88 × 220 =
  // 198.4. The dash starts at the last close (288, 220.4).
  const QPointF Next(X(kCandles.size()) + 6.0, Y(kPredicted));
  P.setPen(QPen(Qt::white, 2.6, Qt::DashLine, Qt::RoundCap));
  P.drawLine(Last, Next);
  P.setPen(QPen(Qt::white, 2.0));
  P.setBrush(QColor(94, 190, 52));
  P.drawEllipse(Next, 6.5, 6.5);
  P.restore();
}

}  // namespace

QPixmap AboutPicture(qreal DevicePixelRatio) {
  // Sized in device pixels and rounded up. At ratio 1.5 this is 497 × 605. Setting the ratio lets
  // the painter below work in 331 × 403 logical units.
  QPixmap Pixmap(qCeil(kPictureWidth * DevicePixelRatio), qCeil(kPictureHeight * DevicePixelRatio));
  Pixmap.setDevicePixelRatio(DevicePixelRatio);
  Pixmap.fill(Qt::transparent);
  QPainter P(&Pixmap);
  P.setRenderHint(QPainter::Antialiasing);
  const QRectF Area(0, 0, kPictureWidth, kPictureHeight);

  QLinearGradient Sky(Area.topLeft(), Area.bottomLeft());
  Sky.setColorAt(0.0, QColor(14, 60, 150));
  Sky.setColorAt(0.55, QColor(34, 112, 214));
  Sky.setColorAt(1.0, QColor(84, 168, 246));
  P.fillRect(Area, Sky);

  // A faint grid, like the calculator's charts.
  P.save();
  P.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
  // The +0.5 puts each 1-pixel line on pixel centres, so antialiasing does not smear it over two
  // columns.
  for (int X = 20; X < kPictureWidth; X += 30) P.drawLine(QPointF(X + 0.5, 0), QPointF(X + 0.5, kPictureHeight));
  for (int Y = 17; Y < kPictureHeight; Y += 30) P.drawLine(QPointF(0, Y + 0.5), QPointF(kPictureWidth, Y + 0.5));
  P.restore();

  PaintNetwork(P);
  PaintChart(P);

  // A light edge on the side that meets the text.
  P.setPen(QPen(QColor(255, 255, 255, 120), 1.0));
  // The -0.5 puts the line on the centre of the last pixel column.
  P.drawLine(QPointF(kPictureWidth - 0.5, 0), QPointF(kPictureWidth - 0.5, kPictureHeight));
  return Pixmap;
}

TFrmAbout::TFrmAbout(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FrmAbout"));
  setWindowTitle(QStringLiteral("Copyrights"));
  setFixedSize(kClientWidth, kClientHeight);
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, kBoxColour);
  setPalette(Colours);
  // Without this the Window colour set above would not be painted behind the children.
  setAutoFillBackground(true);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, kPictureWidth, kPictureHeight);
  Image1->setScaledContents(true);
  // Painted once, for the dialog's ratio at construction.
  Image1->setPixmap(AboutPicture(devicePixelRatioF()));

  // Right = 341 and Width = 536 − 341 − 10 = 185, leaving 10 pixels on each side of the text
  // column.
  const int Right = kPictureWidth + 10, Width = kClientWidth - Right - 10;
  Label1 = new QLabel(QStringLiteral("Quorvane"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(ArialBlackFont(30));
  SetTextColour(Label1, kTitleColour);
  Label1->setGeometry(Right, 12, Width, 42);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

  // The version is converted from its data and size, so exactly ProgramVersion.size() bytes are
  // read.
  Label2 = new QLabel(QStringLiteral("v.") + QString::fromUtf8(ProgramVersion.data(), qsizetype(ProgramVersion.size())), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setFont(ArialBlackFont(14));
  SetTextColour(Label2, kTitleColour);
  Label2->setGeometry(Right, 54, Width, 22);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setGeometry(Right, 86, Width, 206);

  // A child of Panel1, so its geometry is in the panel's coordinates. The 9-pixel inset below
  // leaves 167 × 188 inside the 185 × 206 panel.
  Label3 = new QLabel(QString::fromUtf8(kDescription), Panel1);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setFont(ArialFont(9, true));
  SetTextColour(Label3, Qt::black);
  Label3->setWordWrap(true);
  Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label3->setGeometry(Panel1->rect().adjusted(9, 9, -9, -9));

  Label5 = new QLabel(QStringLiteral("Web-site:"), this);
  Label5->setObjectName(QStringLiteral("Label5"));
  Label5->setFont(ArialFont(8, true));
  SetTextColour(Label5, Qt::black);
  Label5->setGeometry(Right, 304, Width, 18);

  Label4 = new QLabel(QString::fromUtf8(kSiteAddress), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  QFont LinkFont = ArialFont(8, true);
  LinkFont.setUnderline(true);
  Label4->setFont(LinkFont);
  Label4->setCursor(Qt::PointingHandCursor);
  Label4->adjustSize();  // the link reacts over its text only
  Label4->move(Right, 322);
  // Lets eventFilter see the label's enter, leave and mouse events, since a QLabel emits no click
  // signal.
  Label4->installEventFilter(this);
  // Sets the starting colour, which the hover handlers later switch.
  SetLinkColour(kLinkColour);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // In the bottom-right corner with 10-pixel margins, at (451, 369).
  Button1->setGeometry(kClientWidth - 10 - 75, kClientHeight - 10 - 25, 75, 25);
  Button1->setDefault(true);
  // accept closes the dialog.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::Label4MouseEnter() { SetLinkColour(kHoverColour); }

void TFrmAbout::Label4MouseLeave() { SetLinkColour(kLinkColour); }

// The address opened is the label's displayed text, so changing that text changes what opens.
void TFrmAbout::Label4Click() {
  // The shell's answer is not examined: without a browser nothing happens.
  Services().ShellOpen(Label4->text().toStdString());
}

void TFrmAbout::SetLinkColour(const QColor& Colour) { SetTextColour(Label4, Colour); }

bool TFrmAbout::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Label4) {
    switch (Event->type()) {
      case QEvent::Enter:
        Label4MouseEnter();
        break;
      case QEvent::Leave:
        Label4MouseLeave();
        break;
      case QEvent::MouseButtonRelease: {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        // Checking the position means a press that is dragged off the label and released elsewhere
        // opens nothing.
        if (Mouse->button() == Qt::LeftButton && Label4->rect().contains(Mouse->position().toPoint()))
          RunCommand([this] { Label4Click(); });
        break;
      }
      default:
        break;
    }
  }
  // Every event, including the label's, is passed on, so the label keeps its normal handling.
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace qv
