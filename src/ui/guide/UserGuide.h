// The user guide "QuorvaneInstructions.pdf": its HTML source laid out on A4 pages with the
// program's own pictures, written as PDF or rendered page by page to images.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

namespace qv {

/// The guide as a paged document. Pictures named in the HTML as "art:NAME" are the artwork of
/// that name (PictureName), "shot:calculator" is a calculator window with a calculated example.
/// Needs a QApplication (the window picture is taken from a real window, offscreen).
class TUserGuide {
public:
  /// Lays out Html; Html must be a whole document.
  explicit TUserGuide(const QString& Html);
  ~TUserGuide();
  TUserGuide(const TUserGuide&) = delete;
  TUserGuide& operator=(const TUserGuide&) = delete;

  /// The size of a page in layout units, 96 to the inch: A4.
  static QSizeF PageSize();
  /// The number of pages.
  int PageCount() const;
  /// Paints page Page (from 0) with its page number; P is in layout units, page at 0, 0.
  void PaintPage(QPainter& P, int Page) const;
  /// Page Page as an image of Scale device pixels per layout unit, on white.
  QImage PageImage(int Page, qreal Scale) const;
  /// Writes every page to the PDF file FileName; false when the file cannot be written.
  bool WritePdf(const QString& FileName) const;

  QTextDocument& Document() const { return *FDocument; }

private:
  QImage FLayoutDevice;  // a 96-dpi device: layout and font sizes do not depend on the screen
  std::unique_ptr<QTextDocument> FDocument;
};

/// A calculator window with typed example prices after Calculate, independent of the user's
/// options. The random draws are made repeatable for it; afterwards the generator is seeded
/// from the clock again. The application services in force are restored.
QImage CalculatorExamplePicture();

}  // namespace qv
