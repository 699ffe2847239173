#include "files/ExportFormats.h"

#include <array>

#include "rtl/SysUtils.h"

namespace qv {

namespace {

constexpr std::array<TExportFormat, 3> Formats = {{
    {".CSV", "CSV (Metatrader)|*.CSV", &ReadCsvPrices, &ReadCsvHistory, &CsvNewestBarTime},
    {".XML", "XML (TradeStation)|*.XML", &ReadXmlPrices, &ReadXmlHistory, &XmlNewestBarTime},
    {".TXT", "TXT (DealBook360)|*.TXT", &ReadTxtPrices, &ReadTxtHistory, &TxtNewestBarTime},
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

std::string LoadDialogFilter() {
  std::string Filter, All;
  for (const TExportFormat& Format : Formats) {
    Filter += std::string(Format.Filter) + "|";
    All += "*" + std::string(Format.Extension) + ";";
  }
  return Filter + std::string(SignalFileFilter) + "|All Supported Files|" + All + "*.SAV";
}

}  // namespace qv
