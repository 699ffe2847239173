// quorvane-art: writes every picture of the calculator window, its background and a
// composite of the whole window to PNG files, so the artwork can be looked at without the
// program. Usage: quorvane-art FOLDER
#include "ui/Artwork.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

// A picture and where the calculator window shows it.
struct TPlacement {
  qv::TArtPicture Which;
  QPoint At;
};

// The picture controls at their places, with sample results: a buy on the short term and a
// sell on the long term, their marks, and the chart badges at the top right of the charts.
const std::vector<TPlacement> kPlacements = {
    {qv::TArtPicture::Load, {288, 16}},
    {qv::TArtPicture::Save, {410, 16}},
    {qv::TArtPicture::Clear, {530, 16}},
    {qv::TArtPicture::Options, {650, 16}},
    {qv::TArtPicture::Help, {772, 16}},
    {qv::TArtPicture::Calculate, {344, 240}},
    {qv::TArtPicture::Add, {882, 87}},
    {qv::TArtPicture::Add, {882, 135}},
    {qv::TArtPicture::ClearSeries, {249, 63}},
    {qv::TArtPicture::ClearSeries, {249, 113}},
    {qv::TArtPicture::HelpMark, {201, 63}},
    {qv::TArtPicture::HelpMark, {201, 113}},
    {qv::TArtPicture::HelpMark, {145, 281}},
    {qv::TArtPicture::HelpMark, {297, 249}},
    {qv::TArtPicture::HelpMark, {500, 249}},
    {qv::TArtPicture::HelpMark, {880, 112}},
    {qv::TArtPicture::HelpMark, {648, 184}},
    {qv::TArtPicture::HelpMark, {400, 618}},
    {qv::TArtPicture::HelpMark, {912, 618}},
    {qv::TArtPicture::SignalBuy, {710, 246}},
    {qv::TArtPicture::MarkBuy, {720, 209}},
    {qv::TArtPicture::SignalSell, {927, 246}},
    {qv::TArtPicture::MarkSell, {936, 209}},
    {qv::TArtPicture::BadgeBuy, {30 + 425 - 100, 365}},
    {qv::TArtPicture::BadgeSell, {544 + 425 - 100, 365}},
};

// Outlines of the edit fields and choices, to judge the captions against them.
const std::vector<QRect> kFields = [] {
  std::vector<QRect> Fields;
  for (int I = 0; I < 10; ++I) {
    Fields.emplace_back(16 + 72 * I, 88, 73, 21);
    Fields.emplace_back(16 + 72 * I, 136, 73, 21);
  }
  Fields.emplace_back(784, 88, 90, 21);
  Fields.emplace_back(784, 136, 90, 21);
  Fields.emplace_back(304, 112, 120, 21);
  for (const int Top : {208, 232, 256}) Fields.emplace_back(120, Top, 140, 21);
  for (const int Left : {296, 392, 490}) Fields.emplace_back(Left, 218, 60, 21);
  Fields.emplace_back(312, 280, 209, 17);
  return Fields;
}();

bool Save(const QPixmap& Pixmap, const QDir& Folder, const QString& Name) {
  const QString Path = Folder.filePath(Name);
  if (Pixmap.save(Path, "PNG")) return true;
  std::fprintf(stderr, "quorvane-art: cannot write %s\n", qPrintable(Path));
  return false;
}

QPixmap Composite(qreal Ratio, bool WithFields) {
  QPixmap Window = qv::BackgroundPicture(Ratio).copy();
  Window.setDevicePixelRatio(Ratio);
  QPainter P(&Window);
  if (WithFields) {
    P.setPen(QColor(120, 140, 170));
    P.setBrush(Qt::white);
    for (const QRect& Field : kFields) P.drawRect(Field.adjusted(0, 0, -1, -1));
  }
  for (const TPlacement& Place : kPlacements)
    P.drawPixmap(Place.At, qv::Picture(Place.Which, Ratio));
  return Window;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is shown, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication Application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane-art FOLDER\n");
    return 2;
  }
  QDir Folder(QString::fromLocal8Bit(argv[1]));
  if (!Folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "quorvane-art: cannot create %s\n", argv[1]);
    return 1;
  }
  bool Ok = true;
  for (const qreal Ratio : {1.0, 2.0}) {
    const QString Suffix = Ratio == 1.0 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
    for (const qv::TArtPicture Which : qv::AllArtPictures)
      Ok = Save(qv::Picture(Which, Ratio), Folder,
                QString::fromLatin1(qv::PictureName(Which)) + Suffix) &&
           Ok;
    Ok = Save(qv::BackgroundPicture(Ratio), Folder, QStringLiteral("background") + Suffix) && Ok;
    Ok = Save(Composite(Ratio, false), Folder, QStringLiteral("composite") + Suffix) && Ok;
    Ok = Save(Composite(Ratio, true), Folder, QStringLiteral("composite-fields") + Suffix) && Ok;
  }
  return Ok ? 0 : 1;
}
