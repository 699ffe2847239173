/*
 * Keeps one table of the three export formats and answers questions from it. It finds a file's
 * format by its upper-cased extension, reads the newest bar time of a whole text through the
 * format's bar-time reader, and builds the open dialog's filter.
 */
#include "files/ExportFormats.h"

#include <array>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// ExportFormatOf takes the first extension match, so this order also decides between duplicates.
constexpr std::array<TExportFormat, 3> Formats = {{
    {".CSV", "CSV (Metatrader)|*.CSV", &CsvPriceReader, &CsvBarReader, &CsvBarTimeReader},
    {".XML", "XML (TradeStation)|*.XML", &XmlPriceReader, &XmlBarReader, &XmlBarTimeReader},
    {".TXT", "TXT (DealBook360)|*.TXT", &TxtPriceReader, &TxtBarReader, &TxtBarTimeReader},
}};

constexpr std::string_view SignalFileFilter = "SAV (Quorvane)|*.SAV";

}  // namespace

std::span<const TExportFormat> ExportFormats() { return Formats; }

const TExportFormat* ExportFormatOf(std::string_view FileName) {
  const std::string Extension = UpperCase(ExtractFileExt(std::string(FileName)));
  for (const TExportFormat& Format : Formats)
    if (Extension == Format.Extension) return &Format;
  return nullptr;
}

std::string NewestBarTime(const TExportFormat& Format, std::string_view Text) {
  std::string Time;
  const std::unique_ptr<TExportReader> Reader = Format.BarTimeReader(Time);
  TExportReader* const Readers[] = {Reader.get()};
  try {
    ReadExport(TExportSource{"", Text}, Readers);
  } catch (const EInOutError&) {
    // Any time the reader wrote before the error is dropped.
    return {};  // no text: a NUL byte
  }
  return Time;
}

std::string LoadDialogFilter() {
  std::string Filter, All;
  for (const TExportFormat& Format : Formats) {
    Filter += std::string(Format.Filter) + "|";
    All += "*" + std::string(Format.Extension) + ";";
  }
  // With these three formats the last part is "*.CSV;*.XML;*.TXT;*.SAV".
  return Filter + std::string(SignalFileFilter) + "|All Supported Files|" + All + "*.SAV";
}

}  // namespace qv
