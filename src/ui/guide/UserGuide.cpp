#include "ui/guide/UserGuide.h"

#include <algorithm>
#include <vector>

#include <QTextTable>

#include <QTextLayout>

#include <QTextCursor>

#include <QTextBlock>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <string>

#include "app/Version.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "rtl/Random.h"
#include "ui/Artwork.h"
#include "ui/CalculatorWindow.h"
#include "ui/Commands.h"

namespace qv {

namespace {

constexpr qreal kLayoutDpi = 96.0;
constexpr qreal kMillimetre = kLayoutDpi / 25.4;
constexpr qreal kMargin = 18.0 * kMillimetre;       // on every side of the text
constexpr qreal kFooterBaseline = 9.0 * kMillimetre;  // page number, above the bottom edge

// EUR/USD on one hour, oldest first: ten closes and ten peaks.
const char* const kShortPrices[] = {"1.0842", "1.0839", "1.0847", "1.0851", "1.0849",
                                    "1.0858", "1.0862", "1.0860", "1.0869", "1.0878"};
const char* const kLongPrices[] = {"1.0931", "1.0946", "1.0912", "1.0921", "1.0894",
                                   "1.0902", "1.0871", "1.0879", "1.0853", "1.0829"};

QSizeF TextArea() {
  const QSizeF Page = TUserGuide::PageSize();
  return {Page.width() - 2 * kMargin, Page.height() - 2 * kMargin};
}

// The page a point of the document lies on.
int PageOf(qreal Y, qreal PageHeight) { return static_cast<int>(Y / PageHeight); }

// Whether the block stands in a table's cell, where no page break of its own applies.
bool InTable(const QTextBlock& Block) { return QTextCursor(Block).currentTable() != nullptr; }

// The pages of the lines of a block, in order.
std::vector<int> LinePages(const QTextDocument& Document, const QTextBlock& Block) {
  const qreal PageHeight = Document.pageSize().height();
  const QRectF Box = Document.documentLayout()->blockBoundingRect(Block);
  std::vector<int> Pages;
  const QTextLayout* Layout = Block.layout();
  for (int i = 0; Layout && i < Layout->lineCount(); ++i)
    Pages.push_back(PageOf(Box.top() + Layout->lineAt(i).y() + 1, PageHeight));
  return Pages;
}

// Headings stay on the page of the text after them, and no page begins or ends with a single
// line of a paragraph: such a heading or paragraph starts the next page. Repeated until the
// layout holds still, since each move shifts what follows.
void KeepBlocksTogether(QTextDocument& Document) {
  const qreal PageHeight = Document.pageSize().height();
  for (int Round = 0; Round < 100; ++Round) {
    bool Moved = false;
    for (QTextBlock Block = Document.begin(); Block.isValid() && !Moved; Block = Block.next()) {
      if (InTable(Block) || Block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
      const std::vector<int> Pages = LinePages(Document, Block);
      if (Pages.empty()) continue;
      bool Move = false;
      if (Block.blockFormat().headingLevel() > 0) {
        QTextBlock Next = Block.next();
        while (Next.isValid() && Next.text().trimmed().isEmpty() && !InTable(Next)) Next = Next.next();
        // The next block's first line, which the layout may have put on the next page.
        const std::vector<int> After = Next.isValid() ? LinePages(Document, Next) : std::vector<int>();
        Move = !After.empty() && After.front() > Pages.back();
      } else if (Pages.front() != Pages.back() &&
                 Document.documentLayout()->blockBoundingRect(Block).height() < PageHeight / 2) {
        const auto First = std::count(Pages.begin(), Pages.end(), Pages.front());
        const auto Last = std::count(Pages.begin(), Pages.end(), Pages.back());
        Move = First == 1 || Last == 1;
      }
      if (!Move) continue;
      QTextBlockFormat Format = Block.blockFormat();
      Format.setPageBreakPolicy(Format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(Block).setBlockFormat(Format);
      // The layout after a changed format is redone whole: done in part, it keeps places of
      // the blocks that followed.
      Document.markContentsDirty(0, Document.characterCount());
      Moved = true;
    }
    if (!Moved) return;
  }
}

}  // namespace

QImage CalculatorExamplePicture() {
  QTemporaryDir Options;  // the example neither reads nor changes the user's options
  const std::string OptionsFile = QDir(Options.path()).absolutePath().toStdString() + "/SYS";
  const TServicesGuard Installed(SilentServices());  // no dialog may stop the build
  SetRepeatableSeed(2014);
  QImage Picture;
  {
    TCalculatorWindow Window(OptionsFile);
    TfrmNeuralNetExtend& Model = Window.Model();
    Model.TimeFrameComboBox.SetItemIndex(3);  // "1 Hour"
    for (int I = 0; I < 10; ++I) {
      Model.Edit(I + 1).SetText(kShortPrices[I]);
      Model.Edit(I + 11).SetText(kLongPrices[I]);
    }
    RunCommand([&Model] { Model.CalculateButtonClick(); });
    Picture = Window.grab().toImage();
  }
  SetRepeatableSeed(std::nullopt);
  return Picture;
}

TUserGuide::TUserGuide(const QString& Html)
    : FLayoutDevice(1, 1, QImage::Format_RGB32), FDocument(std::make_unique<QTextDocument>()) {
  const int DotsPerMetre = qRound(kLayoutDpi / 0.0254);
  FLayoutDevice.setDotsPerMeterX(DotsPerMetre);
  FLayoutDevice.setDotsPerMeterY(DotsPerMetre);
  FDocument->documentLayout()->setPaintDevice(&FLayoutDevice);
  FDocument->setDocumentMargin(0);
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPointSizeF(10.0);
  FDocument->setDefaultFont(Font);

  for (const TArtPicture Which : AllArtPictures)
    FDocument->addResource(QTextDocument::ImageResource,
                           QUrl(QStringLiteral("art:") + QLatin1String(PictureName(Which))),
                           Picture(Which, 3.0).toImage());
  if (Html.contains(QLatin1String("shot:calculator")))
    FDocument->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("shot:calculator")),
                           CalculatorExamplePicture());

  FDocument->setPageSize(TextArea());
  // The version is the program's own, not one written into the guide's text.
  FDocument->setHtml(QString(Html).replace(QLatin1String("{version}"),
                                           QString::fromUtf8(ProgramVersion.data(), qsizetype(ProgramVersion.size()))));
  KeepBlocksTogether(*FDocument);
}

TUserGuide::~TUserGuide() = default;

QSizeF TUserGuide::PageSize() { return QPageSize(QPageSize::A4).sizePixels(96); }

int TUserGuide::PageCount() const { return FDocument->pageCount(); }

void TUserGuide::PaintPage(QPainter& P, int Page) const {
  const QSizeF Area = TextArea();
  P.save();
  P.translate(kMargin, kMargin - Page * Area.height());
  FDocument->drawContents(&P, QRectF(QPointF(0, Page * Area.height()), Area));
  P.restore();

  P.save();
  // In layout units, whatever device the painter draws on: 8 points at 96 to the inch.
  QFont Footer = FDocument->defaultFont();
  Footer.setPixelSize(11);
  P.setFont(Footer);
  P.setPen(QColor(74, 90, 120));
  const QSizeF Size = PageSize();
  P.drawText(QRectF(kMargin, Size.height() - kFooterBaseline - 16.0, Size.width() - 2 * kMargin,
                    16.0),
             Qt::AlignHCenter | Qt::AlignBottom,
             QStringLiteral("Quorvane user guide  \u2013  page %1 of %2")
                 .arg(Page + 1)
                 .arg(PageCount()));
  P.restore();
}

QImage TUserGuide::PageImage(int Page, qreal Scale) const {
  const QSizeF Size = PageSize() * Scale;
  QImage Image(qCeil(Size.width()), qCeil(Size.height()), QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter P(&Image);
  P.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
  P.scale(Scale, Scale);
  PaintPage(P, Page);
  return Image;
}

bool TUserGuide::WritePdf(const QString& FileName) const {
  QPdfWriter Writer(FileName);
  Writer.setPageSize(QPageSize(QPageSize::A4));
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  Writer.setResolution(1200);
  Writer.setTitle(QStringLiteral("Quorvane user guide"));
  Writer.setCreator(QStringLiteral("quorvane-guide"));
  QPainter P;
  if (!P.begin(&Writer)) return false;
  P.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const qreal Scale = Writer.resolution() / kLayoutDpi;
  for (int Page = 0; Page < PageCount(); ++Page) {
    if (Page > 0 && !Writer.newPage()) return false;
    P.save();
    P.scale(Scale, Scale);
    PaintPage(P, Page);
    P.restore();
  }
  return P.end() && QFileInfo(FileName).size() > 0;
}

}  // namespace qv
