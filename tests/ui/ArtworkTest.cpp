// The painted artwork: sizes at both pixel ratios, where the background puts its frames and
// chart grids, the colours and directions of the signal pictures, and caption placement.
#include "ui/Artwork.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QTest>

#include <cmath>
#include <vector>

#include "UiTest.h"

// Registering the enum lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(qv::TArtPicture)

namespace {

using qv::TArtPicture;

// Each ratio test runs once at 1.0 and once at 2.0, so every size and position check is made at
// both pixel densities.
constexpr qreal kRatios[] = {1.0, 2.0};

// Converting to ARGB32 makes pixel() and pixelColor() read alpha the same way, whatever format the
// pixmap's image came in.
QImage BackgroundImage(qreal Ratio) {
  return qv::BackgroundPicture(Ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage PictureImage(TArtPicture Which, qreal Ratio) {
  return qv::Picture(Which, Ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The device pixel that covers the middle of logical pixel X, Y.
QColor At(const QImage& Image, int X, int Y, qreal Ratio) {
  // Maps a logical coordinate to the first device pixel of its span. At ratio 2, logical 3 gives
  // floor(3.5*2-0.5)=6, one of device pixels 6 and 7. At ratio 1 it gives 3 itself. Logical 999 at
  // ratio 2 gives 1998, still inside the 2000-pixel width.
  const auto Device = [Ratio](int Logical) {
    return static_cast<int>(std::floor((Logical + 0.5) * Ratio - 0.5));
  };
  return Image.pixelColor(Device(X), Device(Y));
}

// Mean colour of the pixels that are at least mostly opaque.
QColor MeanOpaqueColour(const QImage& Image) {
  double R = 0, G = 0, B = 0;
  int Count = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      const QColor C = Image.pixelColor(X, Y);
      // Pixels below alpha 200 are left out, so faint edge pixels do not pull the mean toward
      // their colour.
      if (C.alpha() < 200) continue;
      R += C.red();
      G += C.green();
      B += C.blue();
      ++Count;
    }
  // A picture with no such pixel gives transparent, whose saturation of zero fails the caller's
  // saturation check.
  if (Count == 0) return QColor(Qt::transparent);
  // Each sum divided by the count is a mean from 0 to 255; dividing again by 255 gives the 0 to 1
  // range fromRgbF takes.
  return QColor::fromRgbF(static_cast<float>(R / Count / 255), static_cast<float>(G / Count / 255),
                          static_cast<float>(B / Count / 255));
}

// Every channel must be at least 220, so a light blue with any channel under 220 does not count.
bool IsWhitish(const QColor& C) { return C.red() >= 220 && C.green() >= 220 && C.blue() >= 220; }

}  // namespace

class ArtworkTest : public QObject {
  Q_OBJECT

 private slots:
  void picturesHaveTheirSizeAtEachRatio_data();
  void picturesHaveTheirSizeAtEachRatio();
  void backgroundIsTheWindowSize();
  void chartGridsAreWhite_data();
  void chartGridsAreWhite();
  void frameLinesLieOnTheirCoordinates_data();
  void frameLinesLieOnTheirCoordinates();
  void signalPicturesHaveTheirColour_data();
  void signalPicturesHaveTheirColour();
  void marksPointTheirWay_data();
  void marksPointTheirWay();
  void whiteCaptionsAreCentredAndWhole_data();
  void whiteCaptionsAreCentredAndWhole();
  void picturesArePaintedOncePerRatio();
};

void ArtworkTest::picturesHaveTheirSizeAtEachRatio_data() {
  QTest::addColumn<TArtPicture>("Which");
  QTest::addColumn<QSize>("Size");
  const struct {
    TArtPicture Which;
    QSize Size;
  } Rows[] = {
      {TArtPicture::Load, {121, 38}},         {TArtPicture::Save, {121, 38}},
      {TArtPicture::Clear, {121, 38}},        {TArtPicture::Options, {121, 38}},
      {TArtPicture::Help, {121, 38}},         {TArtPicture::Calculate, {148, 37}},
      {TArtPicture::Add, {36, 20}},           {TArtPicture::HelpMark, {40, 18}},
      {TArtPicture::ClearSeries, {40, 18}},   {TArtPicture::SignalBuy, {63, 56}},
      {TArtPicture::SignalSell, {63, 56}},    {TArtPicture::SignalNoTrade, {63, 56}},
      {TArtPicture::BadgeBuy, {100, 41}},     {TArtPicture::BadgeSell, {100, 41}},
      {TArtPicture::BadgeNoTrade, {100, 41}}, {TArtPicture::MarkBuy, {33, 35}},
      {TArtPicture::MarkSell, {33, 35}},      {TArtPicture::MarkNoTrade, {39, 35}},
      {TArtPicture::AppIcon, {256, 256}},     {TArtPicture::Backtest, {62, 20}},
  };
  // The table must have one row per entry of AllArtPictures, so adding a picture without giving
  // its size fails here.
  QCOMPARE(std::size(Rows), qv::AllArtPictures.size());
  for (const auto& Row : Rows) QTest::newRow(qv::PictureName(Row.Which)) << Row.Which << Row.Size;
}

void ArtworkTest::picturesHaveTheirSizeAtEachRatio() {
  QFETCH(TArtPicture, Which);
  QFETCH(QSize, Size);
  QCOMPARE(qv::PictureSize(Which), Size);
  for (const qreal Ratio : kRatios) {
    const QPixmap Pixmap = qv::Picture(Which, Ratio);
    QCOMPARE(Pixmap.devicePixelRatio(), Ratio);
    // The logical size stays the same while the device size scales: Load at ratio 2 is 242x76
    // device pixels for a 121x38 box.
    QCOMPARE(Pixmap.deviceIndependentSize(), QSizeF(Size));
    QCOMPARE(Pixmap.size(), Size * Ratio);
    // Something is painted: every picture covers a good part of its box.
    const QImage Image = PictureImage(Which, Ratio);
    int Opaque = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X) Opaque += qAlpha(Image.pixel(X, Y)) >= 128;
    QVERIFY2(Opaque > Image.width() * Image.height() / 3, qPrintable(QString::number(Opaque)));
  }
}

void ArtworkTest::backgroundIsTheWindowSize() {
  // The background is checked at 1000x649 logical pixels, and at ratio 2 its device size is
  // 2000x1298.
  QCOMPARE(qv::BackgroundSize(), QSize(1000, 649));
  for (const qreal Ratio : kRatios) {
    const QPixmap Pixmap = qv::BackgroundPicture(Ratio);
    QCOMPARE(Pixmap.deviceIndependentSize(), QSizeF(1000, 649));
    QCOMPARE(Pixmap.size(), QSize(1000, 649) * Ratio);
    // The window shows nothing through it.
    const QImage Image = BackgroundImage(Ratio);
    // The four corners are the last logical pixels, 999 and 648, read through At so the same
    // points are tested at both ratios.
    for (const QPoint Corner : {QPoint(0, 0), QPoint(999, 0), QPoint(0, 648), QPoint(999, 648)})
      QCOMPARE(At(Image, Corner.x(), Corner.y(), Ratio).alpha(), 255);
  }
}

void ArtworkTest::chartGridsAreWhite_data() {
  QTest::addColumn<QRect>("Grid");
  QTest::newRow("short term") << QRect(QPoint(22, 357), QPoint(455, 612));
  QTest::newRow("long term") << QRect(QPoint(536, 357), QPoint(969, 612));
}

void ArtworkTest::chartGridsAreWhite() {
  QFETCH(QRect, Grid);
  for (const qreal Ratio : kRatios) {
    const QImage Image = BackgroundImage(Ratio);
    // Samples stay six logical pixels inside the grid's edges. The short-term grid
    // (22,357)-(455,612) is sampled over (28,363)-(449,606).
    const QRect Inner = Grid.adjusted(6, 6, -6, -6);
    for (const QPoint P : {Inner.topLeft(), Inner.topRight(), Inner.bottomLeft(),
                           Inner.bottomRight(), Inner.center()})
      QVERIFY2(IsWhitish(At(Image, P.x(), P.y(), Ratio)),
               qPrintable(QStringLiteral("%1,%2 at ratio %3").arg(P.x()).arg(P.y()).arg(Ratio)));
    // The white stops at the grid: the group around it is blue.
    const int Middle = Grid.center().y();
    // Six pixels outside the left and right edges, at the grid's middle row, must not be whitish.
    // For the short-term grid the row is (357+612)/2=484, at x 16 and 461.
    QVERIFY(!IsWhitish(At(Image, Grid.left() - 6, Middle, Ratio)));
    QVERIFY(!IsWhitish(At(Image, Grid.right() + 6, Middle, Ratio)));
  }
}

void ArtworkTest::frameLinesLieOnTheirCoordinates_data() {
  QTest::addColumn<QRect>("Frame");
  QTest::newRow("step 1") << QRect(QPoint(5, 8), QPoint(993, 170));
  QTest::newRow("step 2") << QRect(QPoint(5, 178), QPoint(273, 305));
  QTest::newRow("step 3") << QRect(QPoint(280, 178), QPoint(558, 305));
  QTest::newRow("result signals") << QRect(QPoint(565, 178), QPoint(993, 305));
  QTest::newRow("short-term chart") << QRect(QPoint(5, 312), QPoint(476, 641));
  QTest::newRow("long-term chart") << QRect(QPoint(510, 312), QPoint(993, 641));
}

void ArtworkTest::frameLinesLieOnTheirCoordinates() {
  QFETCH(QRect, Frame);
  // On each edge, a third of the way along, the frame's pixel is clearly lighter than the
  // pixels three steps to either side of it.
  const int X = Frame.left() + Frame.width() * 3 / 10;
  // The sample points sit three tenths along each edge. For step 1, (5,8)-(993,170), the width 989
  // gives X=5+296=301 and the height 163 gives Y=8+48=56.
  const int Y = Frame.top() + Frame.height() * 3 / 10;
  const struct {
    QPoint On;
    QPoint Across;
  } Samples[] = {
      {{Frame.left(), Y}, {3, 0}},
      {{Frame.right(), Y}, {3, 0}},
      {{X, Frame.top()}, {0, 3}},
      {{X, Frame.bottom()}, {0, 3}},
  };
  for (const qreal Ratio : kRatios) {
    const QImage Image = BackgroundImage(Ratio);
    for (const auto& S : Samples) {
      // Reads the lightness at a logical point through At, at the ratio of the current loop.
      const auto Lightness = [&](QPoint P) { return At(Image, P.x(), P.y(), Ratio).lightness(); };
      const int Line = Lightness(S.On);
      // The edge pixel must be at least 25 lighter than both pixels three logical steps across the
      // line, on the inside and the outside.
      QVERIFY2(
          Line >= Lightness(S.On - S.Across) + 25 && Line >= Lightness(S.On + S.Across) + 25,
          qPrintable(QStringLiteral("%1,%2 at ratio %3").arg(S.On.x()).arg(S.On.y()).arg(Ratio)));
    }
  }
}

void ArtworkTest::signalPicturesHaveTheirColour_data() {
  QTest::addColumn<TArtPicture>("Which");
  QTest::addColumn<int>("LowHue");
  QTest::addColumn<int>("HighHue");
  // Hue bounds are in degrees, as hsvHue returns them; Yellow and Orange both allow 40.
  constexpr int Green[] = {80, 150}, Blue[] = {190, 230}, Yellow[] = {40, 62}, Orange[] = {15, 40};
  QTest::newRow("BUY badge green") << TArtPicture::BadgeBuy << Green[0] << Green[1];
  QTest::newRow("SELL badge blue") << TArtPicture::BadgeSell << Blue[0] << Blue[1];
  QTest::newRow("No trade badge yellow") << TArtPicture::BadgeNoTrade << Yellow[0] << Yellow[1];
  QTest::newRow("up mark green") << TArtPicture::MarkBuy << Green[0] << Green[1];
  QTest::newRow("down mark blue") << TArtPicture::MarkSell << Blue[0] << Blue[1];
  QTest::newRow("right mark orange") << TArtPicture::MarkNoTrade << Orange[0] << Orange[1];
  QTest::newRow("BUY button blue") << TArtPicture::SignalBuy << Blue[0] << Blue[1];
  QTest::newRow("Calculate orange") << TArtPicture::Calculate << Orange[0] << Orange[1];
}

void ArtworkTest::signalPicturesHaveTheirColour() {
  QFETCH(TArtPicture, Which);
  QFETCH(int, LowHue);
  QFETCH(int, HighHue);
  // Only ratio 1 is sampled, since the mean colour does not depend on the ratio.
  const QColor Mean = MeanOpaqueColour(PictureImage(Which, 1.0));
  // Saturation is on the 0 to 255 scale; above 80 rules out a grey or white mean, and a
  // transparent one.
  QVERIFY2(Mean.hsvSaturation() > 80, qPrintable(Mean.name()));
  QVERIFY2(Mean.hsvHue() >= LowHue && Mean.hsvHue() <= HighHue, qPrintable(Mean.name()));
}

void ArtworkTest::marksPointTheirWay_data() {
  QTest::addColumn<TArtPicture>("Which");
  QTest::addColumn<Qt::Orientation>("Along");
  QTest::addColumn<bool>("TowardEnd");
  QTest::newRow("buy points up") << TArtPicture::MarkBuy << Qt::Vertical << false;
  QTest::newRow("sell points down") << TArtPicture::MarkSell << Qt::Vertical << true;
  QTest::newRow("no trade points right") << TArtPicture::MarkNoTrade << Qt::Horizontal << true;
}

void ArtworkTest::marksPointTheirWay() {
  QFETCH(TArtPicture, Which);
  QFETCH(Qt::Orientation, Along);
  QFETCH(bool, TowardEnd);
  // An arrow is widest across the base of its head, which lies on the side it points to.
  for (const qreal Ratio : kRatios) {
    const QImage Image = PictureImage(Which, Ratio);
    const bool Vertical = Along == Qt::Vertical;
    const int Length = Vertical ? Image.height() : Image.width();
    const int Across = Vertical ? Image.width() : Image.height();
    // Starting WidestCount at -1 lets the first row win even if it is empty. The strict comparison
    // below keeps the earliest row when several rows tie.
    int Widest = -1, WidestCount = -1;
    for (int I = 0; I < Length; ++I) {
      int Count = 0;
      for (int J = 0; J < Across; ++J)
        Count += qAlpha(Vertical ? Image.pixel(J, I) : Image.pixel(I, J)) >= 128;
      if (Count > WidestCount) {
        Widest = I;
        WidestCount = Count;
      }
    }
    // For MarkBuy at ratio 1 the vertical length is 35, so Centre is 17 and the widest row must
    // lie above 17. At ratio 2 the length is 70 and Centre is 34.5.
    const qreal Centre = (Length - 1) / 2.0;
    // A row exactly at Centre fails both directions, so a symmetric picture never passes.
    QVERIFY2(TowardEnd ? Widest > Centre : Widest < Centre,
             qPrintable(QStringLiteral("widest at %1 of %2").arg(Widest).arg(Length)));
  }
}

void ArtworkTest::whiteCaptionsAreCentredAndWhole_data() {
  QTest::addColumn<TArtPicture>("Which");
  for (const TArtPicture Which :
       {TArtPicture::Load, TArtPicture::Save, TArtPicture::Clear, TArtPicture::Options,
        TArtPicture::Help, TArtPicture::Calculate, TArtPicture::Add, TArtPicture::HelpMark,
        TArtPicture::ClearSeries, TArtPicture::SignalBuy, TArtPicture::SignalSell,
        TArtPicture::SignalNoTrade, TArtPicture::BadgeBuy, TArtPicture::BadgeSell})
    QTest::newRow(qv::PictureName(Which)) << Which;
}

void ArtworkTest::whiteCaptionsAreCentredAndWhole() {
  QFETCH(TArtPicture, Which);
  // The caption is the only white on these pictures; its box is found from its white pixels.
  const QImage Image = PictureImage(Which, 1.0);
  QRect Text;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      const QColor C = Image.pixelColor(X, Y);
      // A pixel counts as caption when it is mostly opaque and its weakest channel is at least
      // 232, stricter than IsWhitish. Text starts as a null rectangle, and each union grows it
      // into the bounding box of those pixels.
      if (C.alpha() >= 200 && qMin(C.red(), qMin(C.green(), C.blue())) >= 232)
        Text |= QRect(X, Y, 1, 1);
    }
  // Text stays invalid when no pixel passed the threshold, so a picture with no white caption
  // fails here.
  QVERIFY(Text.isValid());
  // Each margin is the count of clear columns or rows between the text box and the picture's edge.
  // For a 121-wide picture whose text ends at column 100, Right is 20.
  const int Left = Text.left(), Right = Image.width() - 1 - Text.right();
  const int Top = Text.top(), Bottom = Image.height() - 1 - Text.bottom();
  const QString Margins =
      QStringLiteral("margins %1 %2 %3 %4").arg(Left).arg(Top).arg(Right).arg(Bottom);
  // No part of the caption may come within two pixels of any edge, which catches a clipped
  // caption.
  QVERIFY2(qMin(qMin(Left, Right), qMin(Top, Bottom)) >= 2, qPrintable(Margins));
  // Horizontal centring allows two pixels of difference between left and right; the vertical check
  // below allows four.
  QVERIFY2(std::abs(Left - Right) <= 2, qPrintable(Margins));
  QVERIFY2(std::abs(Top - Bottom) <= 4, qPrintable(Margins));
}

void ArtworkTest::picturesArePaintedOncePerRatio() {
  // Equal cache keys from two calls show the same painted pixmap is returned again rather than
  // painted anew.
  QCOMPARE(qv::Picture(TArtPicture::Load, 1.0).cacheKey(),
           qv::Picture(TArtPicture::Load, 1.0).cacheKey());
  // A different ratio gives a different key, so each ratio has its own painting.
  QVERIFY(qv::Picture(TArtPicture::Load, 1.0).cacheKey() !=
          qv::Picture(TArtPicture::Load, 2.0).cacheKey());
  // The background keeps one painting per ratio as well, checked here at ratio 2.
  QCOMPARE(qv::BackgroundPicture(2.0).cacheKey(), qv::BackgroundPicture(2.0).cacheKey());
}

QV_UI_TEST(ArtworkTest);
#include "ArtworkTest.moc"
