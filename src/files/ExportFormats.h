// The price exports the programs read, in one table: each format's extension, the filter of
// the open dialog, its reader of the prices the Load command takes, its reader of every bar
// and its reader of the newest bar's time. Everything that opens an export chooses its
// readers here, by the file's extension.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/PriceExports.h"

namespace qv {

/// The error of a file whose extension names no format the programs read.
inline constexpr const char* SUnsupportedFormat = "Unsupported file format!";

/// One kind of export.
struct TExportFormat {
  std::string_view Extension;  // ".CSV", matched in any case
  std::string_view Filter;     // the open dialog's entry: "CSV (Metatrader)|*.CSV"
  std::unique_ptr<TExportReader> (*PriceReader)(const std::string& FileName, TPriceSink Take);  // as Load takes them
  std::unique_ptr<TExportReader> (*BarReader)(const std::string& FileName, TBarSink Take);      // every bar, with its range
  std::unique_ptr<TExportReader> (*BarTimeReader)(std::string& Time);  // the newest bar's date and time, or empty
};

/// Every export format, in the order the open dialog lists them.
std::span<const TExportFormat> ExportFormats();

/// The format of a file by its extension, or null when none reads it.
const TExportFormat* ExportFormatOf(std::string_view FileName);

/// The date and time of the newest bar of an export's whole Text, read by Format's reader;
/// empty for a text that holds a NUL byte.
std::string NewestBarTime(const TExportFormat& Format, std::string_view Text);

/// The filter of the Load command's open dialog: each export, then the signal data file, then
/// all of them at once.
std::string LoadDialogFilter();

}  // namespace qv
