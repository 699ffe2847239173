// Readers of the price exports of trading platforms: Metatrader CSV, TradeStation XML and
// DealBook360 TXT. They know nothing of any window: each hands what it reads of one file (its
// prices, its bars, its newest bar's time) to whoever asked, and several go through a file
// together, so that it is read once whatever is taken from it.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TStringList;
class TTextLineReader;

/// Takes each price text a reader reads, in the order of the file.
using TPriceSink = std::function<void(std::string_view Price)>;

/// Where the lines of an export come from: the file FileName, read as a stream; or, when Text
/// is given, a content of that file already read; or, when Lines is given, a reader open on
/// it, which is read to its end. Errors name FileName.
struct TExportSource {
  std::string FileName;
  std::optional<std::string_view> Text;
  TTextLineReader* Lines = nullptr;
};

/// One of the readers that go through the lines of an export together (ReadExport).
class TExportReader {
public:
  virtual ~TExportReader() = default;
  /// Takes the next line, without a UTF-8 byte-order mark at the start of the file; IsFirst
  /// for the file's first line. Returns false to take no more.
  virtual bool Take(std::string_view Line, bool IsFirst) = 0;
  /// After the last line of the file: raises what the lines gave cause to (a line that lacks
  /// its field is told once the whole file has been read).
  virtual void Finish() {}
};

/// Goes through the lines of an export once, handing each line to every reader that still
/// takes lines; a reader that raises an error takes no more. After the last line each reader
/// without an error is finished. Returns each reader's error, in order, null for one that read
/// without. The file's own errors come first and are raised: the platform's input/output text
/// when it cannot be read, "File is not a text file" when it holds a NUL byte anywhere.
std::vector<std::exception_ptr> ReadExport(const TExportSource& Source, std::span<TExportReader* const> Readers);

/// Reads the next field of a line. A field is a maximal run of characters other than tab and
/// comma; separators before it are skipped. Position is left on the separator after the field.
/// Returns true ("ended") when the line ends with this call: then Field holds the field in
/// progress, possibly empty. An empty line returns true and an empty field at once.
bool NextField(std::string_view Line, std::size_t& Position, std::string& Field);

/// Replaces the contents of List by the non-empty fields of Line, in order (one change).
/// A null List is a programming error: it fails an assertion, and raises
/// std::invalid_argument where assertions are compiled out.
void SplitFields(std::string_view Line, TStringList* List);

/// The text between the first StartTag of Line and the first EndTag searched from the start
/// tag's position, without characters of code 32 or less at both ends. Empty when either tag
/// is missing or the end tag found overlaps the start tag.
std::string TextBetween(std::string_view Line, std::string_view StartTag, std::string_view EndTag);

/// The fields of a line of an export. Most lines are split at tabs and commas as NextField
/// splits them. A line holding a semicolon is split at semicolons and tabs, and a line whose
/// tab-separated fields include a number written with a decimal comma ("1,08306") at tabs
/// alone, as long as every comma of the line stands in such a number: in both, a decimal comma
/// reads as a point, as spreadsheets set to a European language write them. Empty fields are kept only in those two kinds of line, where
/// two separators in a row mean an empty column.
std::vector<std::string> ExportFields(std::string_view Line);

/// Metatrader CSV: appends field 6 of every line to Prices. When the first line is a column
/// header of the newer export form ("<DATE>", "<TIME>", "<OPEN>", ... "<CLOSE>" ...), it is
/// skipped and the "<CLOSE>" column is taken instead.
///
/// All three readers share these rules. Lines end at CR LF, CR or LF; a UTF-8 byte-order
/// mark at the start of the file is ignored. A file that cannot be read raises EInOutError
/// with the platform's text ("File not found"); a file holding NUL bytes is no text and
/// raises EInOutError "File is not a text file"; in both cases nothing is appended. A line
/// lacking the price field raises EStringListError "List index out of bounds (%d)" with the
/// 0-based index of that field, followed by where: " on line 7 of EURUSD.csv" (lines counted
/// from 1, the file without its folder); the prices appended before that line stay.
/// The whole text of a file the user chose to import (an export or a signal data file), read
/// once: the platform's input/output error texts when it cannot be read (also for what is not
/// a regular file), EInOutError "File is not a text file" when it holds NUL bytes.
std::string ReadExportText(const std::string& FileName);

void ReadCsvPrices(const std::string& FileName, TStringList& Prices);
void ReadCsvPrices(const TExportSource& Source, const TPriceSink& Take);

/// TradeStation XML (spreadsheet 2003): every fourth numeric cell of the whole file is a
/// price. A line counts when it holds a numeric cell opening, "<Data ss:Type="Number" >" or
/// the same without the blank; only its first such cell counts, and its text runs up to
/// "</Data>" on the same line (empty otherwise).
void ReadXmlPrices(const std::string& FileName, TStringList& Prices);
void ReadXmlPrices(const TExportSource& Source, const TPriceSink& Take);

/// DealBook360 TXT: ignores the first three lines and appends field 5 of every further line.
void ReadTxtPrices(const std::string& FileName, TStringList& Prices);
void ReadTxtPrices(const TExportSource& Source, const TPriceSink& Take);

/// A price history as an export holds it: one bar for every price the Load command takes
/// from it, oldest first, with the high and low of each bar where the export has them, and
/// the open where it has that too.
struct TPriceHistory {
  std::vector<double> Close;      // the prices the Load command reads
  std::vector<double> High, Low;  // one per bar, or both empty
  std::vector<double> Open;       // one per bar where High and Low are, or empty
  int MostDecimals = 0;           // the most decimals a close is written with
  bool HasRange() const { return !High.empty(); }
};

/// One bar as a bar reader reads it. Without a range (the export has no high and low) the
/// high, low and open are the close; without opens, the open is.
struct TBarRead {
  double Close = 0, High = 0, Low = 0, Open = 0;
  bool Range = false;  // the export has a high and a low for every bar
  bool Opens = false;  // and an open with them
  int Decimals = 0;    // the decimals the close is written with
};

/// Takes each bar a bar reader reads, in the order of the file.
using TBarSink = std::function<void(const TBarRead& Bar)>;

/// The readers of each export: the prices the Load command takes (Read...Prices); every bar,
/// the closes being those prices, with the Load command's errors, a price, high or low that is
/// not a number raising EConvertError "'%s' is not a valid floating point value (line %d)";
/// the date and time of the newest bar as the export writes them, written into Time when the
/// reader finishes (empty when it has none). High and low are taken from a classic Metatrader
/// CSV (fields 4 and 5), from the columns "<HIGH>" and "<LOW>" of the newer one, and from a
/// DealBook360 TXT whose column line (its third) names "High" and "Low"; the open with them
/// from field 3, "<OPEN>" or "Open". The newest bar's time is the first two fields of the last
/// line of a classic Metatrader CSV, the "<DATE>" and "<TIME>" columns of the newer one, the
/// "Date" and "Time" columns a DealBook360 TXT names, the last two text cells of an XML export.
std::unique_ptr<TExportReader> CsvPriceReader(const std::string& FileName, TPriceSink Take);
std::unique_ptr<TExportReader> XmlPriceReader(const std::string& FileName, TPriceSink Take);
std::unique_ptr<TExportReader> TxtPriceReader(const std::string& FileName, TPriceSink Take);
std::unique_ptr<TExportReader> CsvBarReader(const std::string& FileName, TBarSink Take);
std::unique_ptr<TExportReader> XmlBarReader(const std::string& FileName, TBarSink Take);
std::unique_ptr<TExportReader> TxtBarReader(const std::string& FileName, TBarSink Take);
std::unique_ptr<TExportReader> CsvBarTimeReader(std::string& Time);
std::unique_ptr<TExportReader> XmlBarTimeReader(std::string& Time);
std::unique_ptr<TExportReader> TxtBarTimeReader(std::string& Time);

/// Reads a whole export with its bar reader, chosen by its extension as the Load command
/// chooses (".CSV", ".XML", ".TXT" in any case). Another extension raises EInOutError
/// "Unsupported file format!".
TPriceHistory ReadPriceHistory(const std::string& FileName);

/// Adds a bar to a whole history.
void AddBar(TPriceHistory& History, const TBarRead& Bar);

}  // namespace qv
