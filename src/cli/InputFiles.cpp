/*
 * Checks a file named on the command line before any reader opens it. A folder, or an extension
 * that neither an export format nor (when allowed) .SAV accepts, raises EInOutError naming the
 * file and the accepted kinds.
 */
#include "cli/InputFiles.h"

#include <sys/stat.h>

#include "files/ExportFormats.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv::cli {

namespace {

// "CSV (Metatrader), XML (TradeStation) and TXT (DealBook360) exports", from the formats' table.
std::string ExportKinds() {
  std::string Kinds;
  const auto Formats = ExportFormats();
  for (std::size_t i = 0; i < Formats.size(); ++i) {
    const std::string_view Filter = Formats[i].Filter;
    // Each label is the filter's text before its first '|'; three formats read "A, B and C", and
    // one reads "A".
    Kinds += (i == 0 ? "" : i + 1 == Formats.size() ? " and " : ", ") + std::string(Filter.substr(0, Filter.find('|')));
  }
  return Kinds + " exports";
}

}  // namespace

void CheckInputFile(const std::string& File, bool SignalFiles) {
  struct stat Info {};
  // A failed stat, such as for a missing file, falls through to the extension check.
  if (::stat(File.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))
    throw EInOutError(File + " is a folder: name a file in it");
  const bool SignalFile = SignalFiles && UpperCase(ExtractFileExt(File)) == ".SAV";
  if (ExportFormatOf(File) == nullptr && !SignalFile)
    throw EInOutError(File + ": unknown kind of file; quorvane-cli reads " + ExportKinds() +
                      (SignalFiles ? " and .SAV signal data files" : "") + ", by their extension");
}

}  // namespace qv::cli
