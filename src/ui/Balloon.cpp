#include "ui/Balloon.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "app/HelpTexts.h"

namespace qv {

namespace {

constexpr int kPadding = 10;       // space between the body's edge and its contents
constexpr int kHeaderGap = 6;      // space between the header and the text
constexpr int kCloseSize = 18;     // the close button is square
constexpr int kRadius = 8;         // corner radius of the body
constexpr int kStemBase = 14;      // width of the stem where it meets the body
const QColor kBodyColour(255, 255, 225);
const QColor kEdgeColour(90, 90, 90);
const QColor kTextColour(0, 0, 0);

const char* const kBalloonName = "JvBalloonHint1";

// The balloon showing in the program, if any.
QPointer<TBalloonHint>& Showing() {
  static QPointer<TBalloonHint> Balloon;
  return Balloon;
}

QStringList TextLines(const QString& Text) { return Text.split(QStringLiteral("\r\n")); }

// Whether the windowing system blends a window's transparent pixels with what lies beneath.
// Wayland always does; an X11 desktop only with a compositor, which a program cannot rely on,
// and without one the transparent corners and the room around the stem turn black.
bool TranslucencyAvailable() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QFont HeaderFont(QFont Font) {
  Font.setBold(true);
  return Font;
}

}  // namespace

TBalloonPlacement PlaceBalloon(QPoint Anchor, QSize Body, const QRect& Screen) {
  TBalloonPlacement Place;
  const int Width = Body.width();
  const int Height = Body.height() + TBalloonHint::StemHeight;
  // Left of the anchor: the tip sits StemInset from the body's right side.
  const bool FitsLeft = Anchor.x() - (Width - TBalloonHint::StemInset) >= Screen.left();
  const bool FitsRight = Anchor.x() - TBalloonHint::StemInset + Width - 1 <= Screen.right();
  Place.Left = FitsLeft || !FitsRight;
  const bool FitsBelow = Anchor.y() + Height - 1 <= Screen.bottom();
  const bool FitsAbove = Anchor.y() - Height + 1 >= Screen.top();
  Place.Below = FitsBelow || !FitsAbove;

  Place.Tip = QPoint(Place.Left ? Width - TBalloonHint::StemInset : TBalloonHint::StemInset,
                     Place.Below ? 0 : Height - 1);
  Place.Geometry = QRect(Anchor - Place.Tip, QSize(Width, Height));

  // Neither side fits: push the balloon onto the screen, keeping the stem on the body's edge.
  const int Left = std::clamp(Place.Geometry.left(), Screen.left(),
                              std::max(Screen.left(), Screen.right() - Width + 1));
  const int Top = std::clamp(Place.Geometry.top(), Screen.top(),
                             std::max(Screen.top(), Screen.bottom() - Height + 1));
  if (Left != Place.Geometry.left()) {
    const int Lowest = kRadius + kStemBase, Highest = Width - kRadius - kStemBase;
    Place.Tip.setX(std::clamp(Anchor.x() - Left, Lowest, std::max(Lowest, Highest)));
  }
  Place.Geometry.moveTo(Left, Top);
  return Place;
}

TBalloonHint::TBalloonHint(QWidget* Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  FHeader = QStringLiteral("Help");

  FTimer = new QTimer(this);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TBalloonHint::CancelHint);

  FCloseButton = new QToolButton(this);
  FCloseButton->setObjectName(QStringLiteral("CloseButton"));
  FCloseButton->setText(QString(QChar(0x00D7)));  // the multiplication sign
  FCloseButton->setToolTip(QStringLiteral("Close"));
  FCloseButton->setAutoRaise(true);
  FCloseButton->setFocusPolicy(Qt::NoFocus);
  FCloseButton->setCursor(Qt::PointingHandCursor);
  FCloseButton->resize(kCloseSize, kCloseSize);
  connect(FCloseButton, &QToolButton::clicked, this, &TBalloonHint::CancelHint);
  if (Owner) Owner->installEventFilter(this);
}

TBalloonHint::~TBalloonHint() = default;

void TBalloonHint::ShowBalloon(QWidget* Mark, const QString& Text, int VisibleTime) {
  if (TBalloonHint* Other = Showing()) Other->CancelHint();
  FText = Text;
  FAnchor = Mark->mapToGlobal(QPoint(Mark->width() / 2, Mark->height()));

  const QScreen* Screen = Mark->screen();
  if (!Screen) Screen = QGuiApplication::primaryScreen();
  const QRect Area = Screen ? Screen->availableGeometry() : QRect(FAnchor, QSize(1, 1));
  FPlacement = PlaceBalloon(FAnchor, BodySize(), Area);
  setGeometry(FPlacement.Geometry);
  const QRect Body = BodyRect();
  FCloseButton->move(Body.right() - kPadding / 2 - kCloseSize + 1, Body.top() + kPadding / 2);

  // Where translucency is not available, the window itself takes the balloon's shape.
  if (TranslucencyAvailable())
    clearMask();
  else
    setMask(ShapeMask());

  Showing() = this;
  // Escape and a click anywhere else close the balloon.
  qApp->installEventFilter(this);
  show();
  raise();
  update();
  FTimer->start(VisibleTime);
}

void TBalloonHint::CancelHint() {
  qApp->removeEventFilter(this);
  FTimer->stop();
  hide();
  if (Showing() == this) Showing() = nullptr;
}

QSize TBalloonHint::BodySize() const {
  const QFontMetrics Header(HeaderFont(font()));
  const QFontMetrics Plain(font());
  int Width = Header.horizontalAdvance(FHeader) + kHeaderGap + kCloseSize;
  const QStringList Lines = TextLines(FText);
  for (const QString& Line : Lines) Width = std::max(Width, Plain.horizontalAdvance(Line));
  const int Height = std::max(Header.height(), kCloseSize) + kHeaderGap +
                     static_cast<int>(Lines.size()) * Plain.lineSpacing();
  return QSize(Width + 2 * kPadding, Height + 2 * kPadding);
}

QRect TBalloonHint::BodyRect() const {
  const QSize Body(width(), height() - StemHeight);
  return QRect(QPoint(0, FPlacement.Below ? StemHeight : 0), Body);
}

QPainterPath TBalloonHint::Outline() const {
  const QRectF Body = QRectF(BodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);

  // The stem: its tip at the anchor, its base on the body's edge towards the body's middle.
  const QPointF Tip(FPlacement.Tip.x() + 0.5, FPlacement.Below ? 0.5 : height() - 0.5);
  const qreal Edge = FPlacement.Below ? Body.top() + 1.0 : Body.bottom() - 1.0;
  const qreal Towards = FPlacement.Left ? -1.0 : 1.0;
  QPolygonF Stem;
  Stem << Tip << QPointF(Tip.x(), Edge) << QPointF(Tip.x() + Towards * kStemBase, Edge);
  QPainterPath Outline;
  Outline.addRoundedRect(Body, kRadius, kRadius);
  QPainterPath StemPath;
  StemPath.addPolygon(Stem);
  StemPath.closeSubpath();
  return Outline.united(StemPath);
}

QBitmap TBalloonHint::ShapeMask() const {
  QBitmap Shape(size());
  Shape.fill(Qt::color0);
  QPainter P(&Shape);
  P.setPen(QPen(Qt::color1, 1.0));  // the edge line belongs to the shape
  P.setBrush(Qt::color1);
  P.drawPath(Outline());
  return Shape;
}

void TBalloonHint::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  const QPainterPath Outline = this->Outline();

  P.save();
  P.setPen(QPen(kEdgeColour, 1.0));
  P.setBrush(kBodyColour);
  P.drawPath(Outline);
  P.restore();

  // Header, then the text line by line; an empty line keeps its height.
  const QRect Inside = BodyRect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QFont Bold = HeaderFont(font());
  const int HeaderHeight = std::max(QFontMetrics(Bold).height(), kCloseSize);
  P.save();
  P.setPen(kTextColour);
  P.setFont(Bold);
  P.drawText(QRect(Inside.left(), Inside.top(), Inside.width(), HeaderHeight),
             Qt::AlignLeft | Qt::AlignVCenter, FHeader);
  P.setFont(font());
  const QFontMetrics Plain(font());
  int Top = Inside.top() + HeaderHeight + kHeaderGap;
  for (const QString& Line : TextLines(FText)) {
    P.drawText(QPoint(Inside.left(), Top + Plain.ascent()), Line);
    Top += Plain.lineSpacing();
  }
  P.restore();
}

bool TBalloonHint::eventFilter(QObject* Watched, QEvent* Event) {
  if (!isVisible()) return QWidget::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::Hide:
      if (Watched == parent()) CancelHint();
      break;
    case QEvent::ShortcutOverride:  // where a shortcut of the window waits for Escape
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        CancelHint();
        Event->accept();
        return true;  // the Escape was the balloon's, not the window's
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      // A press inside the balloon (its close button) is its own.
      if (auto* Widget = qobject_cast<QWidget*>(Watched); Widget && Widget != this && !isAncestorOf(Widget))
        CancelHint();
      break;
    default: break;
  }
  return QWidget::eventFilter(Watched, Event);
}

TBalloonHint* BalloonOf(const QWidget& Window) {
  return Window.findChild<TBalloonHint*>(QLatin1String(kBalloonName),
                                         Qt::FindDirectChildrenOnly);
}

void Image15Click(QWidget& Window, int Tag, QWidget* Mark) {
  if (Tag < 0 || Tag >= HelpTextCount || !Mark) return;
  TBalloonHint* Balloon = BalloonOf(Window);
  if (!Balloon) {
    Balloon = new TBalloonHint(&Window);
    Balloon->setObjectName(QLatin1String(kBalloonName));
  }
  Balloon->ShowBalloon(Mark, QString::fromStdString(HelpTexts[static_cast<std::size_t>(Tag)]),
                       TBalloonHint::HelpVisibleTime);
}

}  // namespace qv
