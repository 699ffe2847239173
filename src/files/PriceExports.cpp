#include "files/PriceExports.h"

#include "files/ExportFormats.h"
#include "files/Instrument.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

const char* const SNotTextFile = "File is not a text file";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view NumberCell = "<Data ss:Type=\"Number\" >";      // as TradeStation writes it
constexpr std::string_view NumberCellTight = "<Data ss:Type=\"Number\">";  // as other spreadsheets do
constexpr std::string_view DataEnd = "</Data>";
constexpr std::string_view CloseColumn = "<CLOSE>";
constexpr std::string_view HighColumn = "<HIGH>";
constexpr std::string_view LowColumn = "<LOW>";
constexpr std::string_view OpenColumn = "<OPEN>";
constexpr int CsvOpenField = 2;      // field 3 of a classic Metatrader line
constexpr int CsvHighField = 3;      // fields 4 and 5 of a classic Metatrader line
constexpr int CsvLowField = 4;
const char* const SNotNumberOnLine = "'%s' is not a valid floating point value (line %d)";
constexpr int CsvPriceField = 5;     // field 6 of a Metatrader line, counted from 0
constexpr int TxtPriceField = 4;     // field 5 of a DealBook360 line
constexpr std::size_t TxtHeaderLines = 3;
constexpr int XmlCellsPerPrice = 4;  // open, high, low, close

bool IsSeparator(char c) { return c == '\t' || c == ','; }

// The column named Name among the fields of a column line, otherwise -1.
int ColumnOf(const TStringList& Fields, std::string_view Name, bool AnyCase = false) {
  const auto& Names = Fields.Items();
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (AnyCase ? UpperCase(Names[i]) == UpperCase(Name) : Names[i] == Name) return static_cast<int>(i);
  return -1;
}

// The column of "<CLOSE>" when the fields are the column header of the newer Metatrader
// export, otherwise -1. No price of a classic line can be that text.
int HeaderCloseColumn(const TStringList& Fields) { return ColumnOf(Fields, CloseColumn); }

// Goes through the lines of an export once, holding one line at a time: Take is called for
// every line (without a UTF-8 byte-order mark at the start of the file) and returns false to
// take no more. Raises the platform's input/output text when the file cannot be read and
// "File is not a text file" when it holds a NUL byte anywhere, also after the lines taken.
template <typename TTake>
void ForEachExportLine(const TExportSource& Source, TTake&& Take) {
  TTextLineReader Reader = Source.Text ? TTextLineReader::OfText(*Source.Text) : TTextLineReader(Source.FileName);
  std::string_view Line;
  std::size_t Number = 0;
  bool Taking = true;
  bool MarkOnly = false;  // the first line was the byte-order mark alone: a line only if others follow
  while (Reader.ReadLine(Line)) {
    if (Line.find('\0') != std::string_view::npos) throw EInOutError(SNotTextFile);
    if (Number == 0 && Line.starts_with(Utf8Bom)) {
      Line.remove_prefix(Utf8Bom.size());
      MarkOnly = Line.empty();
      if (MarkOnly) {
        ++Number;
        continue;
      }
    }
    if (MarkOnly && Taking) Taking = Take(std::string_view(), true);
    MarkOnly = false;
    if (Taking) Taking = Take(Line, Number == 0);
    ++Number;
  }
  if (Reader.Error() != 0) throw EInOutError(ImportErrorText(Reader.Error(), Source.FileName));
}

// A number written with a decimal comma: digits, one comma, digits, maybe a sign before.
bool IsDecimalCommaNumber(std::string_view Field) {
  if (!Field.empty() && (Field.front() == '-' || Field.front() == '+')) Field.remove_prefix(1);
  const std::size_t Comma = Field.find(',');
  if (Comma == std::string_view::npos || Comma == 0 || Comma + 1 == Field.size()) return false;
  for (std::size_t i = 0; i < Field.size(); ++i)
    if (i != Comma && (Field[i] < '0' || Field[i] > '9')) return false;
  return true;
}

// The pieces of Line between the separators in Separators, empty ones included.
std::vector<std::string_view> Pieces(std::string_view Line, std::string_view Separators) {
  std::vector<std::string_view> Out;
  for (std::size_t Start = 0;;) {
    const std::size_t End = Line.find_first_of(Separators, Start);
    Out.push_back(Line.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
    if (End == std::string_view::npos) return Out;
    Start = End + 1;
  }
}

// Raises the string list's own error for field Index of Line, which lacks it, with where:
// "List index out of bounds (5) on line 7 of EURUSD.csv" (lines counted from 1).
[[noreturn]] void RaiseMissingField(std::string_view Line, int Index, std::size_t Number, const std::string& FileName) {
  TStringList Fields;
  Fields.SetStrings(ExportFields(Line));
  try {
    Fields.Strings(Index);
  } catch (const EStringListError& E) {
    throw EStringListError(E.Message() + " on line " + std::to_string(Number) + " of " + ExtractFileName(FileName));
  }
  throw std::logic_error("RaiseMissingField: the line has the field");
}

// Appends what a reader took to a string list, as one change when the list was empty. Before a
// line that lacks its price, what was taken stays, as the readers promise; a file that cannot be
// read, or is no text, appends nothing.
template <class TRead>
void IntoList(TStringList& Prices, TRead&& Read) {
  std::vector<std::string> Taken;
  const auto Append = [&] {
    if (Taken.empty()) return;
    if (Prices.Count() == 0) {
      Prices.SetStrings(std::move(Taken));
      return;
    }
    for (std::string& Price : Taken) Prices.Add(std::move(Price));
  };
  try {
    Read([&](std::string_view Price) { Taken.emplace_back(Price); });
  } catch (const EStringListError&) {
    Append();
    throw;
  }
  Append();
}

// Whether every comma among Pieces stands in a number written with a decimal comma.
bool CommasOnlyInNumbers(const std::vector<std::string_view>& Pieces) {
  return std::all_of(Pieces.begin(), Pieces.end(), [](std::string_view Piece) {
    return Piece.find(',') == std::string_view::npos || IsDecimalCommaNumber(Trim(Piece));
  });
}

// The separators of a line other than tab-and-comma (ExportFields), or empty for those. A
// comma anywhere else than in a number keeps the line a comma-separated one.
std::string_view SpreadsheetSeparators(std::string_view Line) {
  if (Line.find(';') != std::string_view::npos && CommasOnlyInNumbers(Pieces(Line, ";\t"))) return ";\t";
  if (Line.find('\t') == std::string_view::npos || Line.find(',') == std::string_view::npos) return {};
  const std::vector<std::string_view> ByTab = Pieces(Line, "\t");
  const bool Decimal = std::any_of(ByTab.begin(), ByTab.end(), [](std::string_view P) { return IsDecimalCommaNumber(Trim(P)); });
  return Decimal && CommasOnlyInNumbers(ByTab) ? "\t" : std::string_view();
}

// A field of a spreadsheet's line with blanks at its ends dropped and a decimal comma read as
// a point.
std::string SpreadsheetField(std::string_view Piece) {
  std::string Field = Trim(Piece);
  if (IsDecimalCommaNumber(Field)) Field[Field.find(',')] = '.';
  return Field;
}

// Field Index (from 0) of a line, or false when the line has fewer fields.
bool FieldOf(std::string_view Line, int Index, std::string& Field) {
  if (const std::string_view Separators = SpreadsheetSeparators(Line); !Separators.empty()) {
    const std::vector<std::string_view> All = Pieces(Line, Separators);
    if (Index < 0 || static_cast<std::size_t>(Index) >= All.size()) return false;
    Field = SpreadsheetField(All[static_cast<std::size_t>(Index)]);
    return true;
  }
  std::size_t i = 0;
  for (int k = 0;; ++k) {
    while (i < Line.size() && IsSeparator(Line[i])) ++i;
    if (i == Line.size()) return false;
    const std::size_t Start = i;
    while (i < Line.size() && !IsSeparator(Line[i])) ++i;
    if (k == Index) {
      Field.assign(Line.substr(Start, i - Start));
      return true;
    }
  }
}

// The fields of a line as a list, for its column names.
TStringList FieldList(std::string_view Line) {
  TStringList List;
  List.SetStrings(ExportFields(Line));
  return List;
}

// Appends field Index of every line from line First on (counted from 0), and, when the first
// line is a newer Metatrader column header, the "<CLOSE>" column after it instead. A line
// without the field raises the list's index error; what was taken before it stays.
void AppendField(const TExportSource& Source, std::size_t First, int Index, bool MayHaveHeader, const TPriceSink& Take) {
  std::size_t Number = 0;
  std::string Missing;  // the line that lacks the field, raised after the whole file was checked
  bool Short = false;
  std::string Field;
  ForEachExportLine(Source, [&](std::string_view Line, bool IsFirst) {
    if (Number++ < First) return true;
    if (IsFirst && MayHaveHeader) {
      if (const int Close = HeaderCloseColumn(FieldList(Line)); Close >= 0) {
        Index = Close;
        return true;
      }
    }
    if (FieldOf(Line, Index, Field)) {
      Take(Field);
      return true;
    }
    Short = true;
    Missing = Line;
    return false;
  });
  if (Short) RaiseMissingField(Missing, Index, Number, Source.FileName);
}

}  // namespace

std::string ReadExportText(const std::string& FileName) {
  std::string Text;
  if (const int Error = TryReadFileBytes(FileName, Text); Error != 0) throw EInOutError(ImportErrorText(Error, FileName));
  if (Text.find('\0') != std::string::npos) throw EInOutError(SNotTextFile);
  return Text;
}

bool NextField(std::string_view Line, std::size_t& Position, std::string& Field) {
  std::size_t i = std::min(Position, Line.size());
  while (i < Line.size() && IsSeparator(Line[i])) ++i;
  const std::size_t Start = i;
  while (i < Line.size() && !IsSeparator(Line[i])) ++i;
  Field.assign(Line.substr(Start, i - Start));
  Position = i;
  return i >= Line.size();
}

std::vector<std::string> ExportFields(std::string_view Line) {
  std::vector<std::string> Fields;
  if (const std::string_view Separators = SpreadsheetSeparators(Line); !Separators.empty()) {
    for (const std::string_view Piece : Pieces(Line, Separators)) Fields.push_back(SpreadsheetField(Piece));
    return Fields;
  }
  std::size_t Position = 0;
  std::string Field;
  for (bool Ended = false; !Ended;) {
    Ended = NextField(Line, Position, Field);
    if (!Field.empty()) Fields.push_back(std::move(Field));
  }
  return Fields;
}

void SplitFields(std::string_view Line, TStringList* List) {
  assert(List && "SplitFields needs a list");
  if (List == nullptr) throw std::invalid_argument("SplitFields needs a list");
  std::vector<std::string> Fields;
  std::size_t Position = 0;
  std::string Field;
  bool Ended = false;
  while (!Ended) {
    Ended = NextField(Line, Position, Field);
    if (!Field.empty()) Fields.push_back(std::move(Field));
  }
  List->SetStrings(std::move(Fields));
}

std::string TextBetween(std::string_view Line, std::string_view StartTag, std::string_view EndTag) {
  const std::size_t Start = Line.find(StartTag);
  if (Start == std::string_view::npos) return {};
  const std::size_t End = Line.find(EndTag, Start);
  const std::size_t TextStart = Start + StartTag.size();
  if (End == std::string_view::npos || End < TextStart) return {};
  return Trim(Line.substr(TextStart, End - TextStart));
}

void ReadCsvPrices(const std::string& FileName, TStringList& Prices) {
  IntoList(Prices, [&](const TPriceSink& Take) { ReadCsvPrices(TExportSource{FileName, {}}, Take); });
}

void ReadCsvPrices(const TExportSource& Source, const TPriceSink& Take) {
  AppendField(Source, 0, CsvPriceField, true, Take);
}

namespace {

// Calls Take(price text, line number from 1) for every fourth numeric cell of an XML export.
template <typename TTake>
void ForEachXmlPrice(const TExportSource& Source, TTake&& Take) {
  int Counter = 0;
  std::size_t Number = 0;
  ForEachExportLine(Source, [&](std::string_view Line, bool) {
    ++Number;
    const std::size_t Classic = Line.find(NumberCell);
    const std::size_t Tight = Line.find(NumberCellTight);
    if (Classic == std::string_view::npos && Tight == std::string_view::npos) return true;
    if (++Counter < XmlCellsPerPrice) return true;
    Counter = 0;
    // The first cell of the line counts, in whichever of the two spellings it is written.
    Take(TextBetween(Line, Classic <= Tight ? NumberCell : NumberCellTight, DataEnd), Number);
    return true;
  });
}

}  // namespace

void ReadXmlPrices(const std::string& FileName, TStringList& Prices) {
  IntoList(Prices, [&](const TPriceSink& Take) { ReadXmlPrices(TExportSource{FileName, {}}, Take); });
}

void ReadXmlPrices(const TExportSource& Source, const TPriceSink& Take) {
  ForEachXmlPrice(Source, [&](const std::string& Price, std::size_t) { Take(Price); });
}

void ReadTxtPrices(const std::string& FileName, TStringList& Prices) {
  IntoList(Prices, [&](const TPriceSink& Take) { ReadTxtPrices(TExportSource{FileName, {}}, Take); });
}

void ReadTxtPrices(const TExportSource& Source, const TPriceSink& Take) {
  AppendField(Source, TxtHeaderLines, TxtPriceField, false, Take);
}

namespace {

// The number of a field text, or the conversion error naming the line (counted from 1).
double NumberOnLine(std::string_view Text, std::size_t Line) {
  double Value = 0;
  if (!TryStrToFloat(Text, Value))
    throw EConvertError(FormatMessage(SNotNumberOnLine, {Text, std::to_string(Line)}));
  return Value;
}

// Where the prices of an export are: the fields of the close, high, low and open (-1 where
// there is none) from line First on (counted from 0).
struct TLayout {
  std::size_t First = 0;
  int Close = CsvPriceField;
  int High = CsvHighField;
  int Low = CsvLowField;
  int Open = CsvOpenField;
};

// The bars of the lines of an export from line Layout.First on, their closes as AppendField
// takes them. A CSV may start with the newer column header, which names its columns; a TXT
// names its columns on the line just before its first price line.
TPriceHistory BarsOf(const TExportSource& Source, TLayout Layout, bool CsvHeader, bool TxtColumns) {
  TPriceHistory History;
  std::size_t Number = 0;
  std::string Missing;  // the line that lacks a field, raised after the whole file was checked
  int MissingField = -1;
  std::string Close, High, Low, Open;
  ForEachExportLine(Source, [&](std::string_view Line, bool IsFirst) {
    ++Number;
    if (TxtColumns && Number == Layout.First) {
      const TStringList Columns = FieldList(Line);
      Layout.High = ColumnOf(Columns, "High", true);
      Layout.Low = ColumnOf(Columns, "Low", true);
      Layout.Open = ColumnOf(Columns, "Open", true);
    }
    if (Number <= Layout.First) return true;
    if (IsFirst && CsvHeader) {
      const TStringList Header = FieldList(Line);
      if (const int CloseColumnIndex = HeaderCloseColumn(Header); CloseColumnIndex >= 0) {
        Layout = {0, CloseColumnIndex, ColumnOf(Header, HighColumn), ColumnOf(Header, LowColumn),
                  ColumnOf(Header, OpenColumn)};
        return true;
      }
    }
    const bool Range = Layout.High >= 0 && Layout.Low >= 0;
    const bool Opens = Range && Layout.Open >= 0;
    for (const auto& [Index, Field] : {std::pair{Layout.Close, &Close}, std::pair{Range ? Layout.High : Layout.Close, &High},
                                       std::pair{Range ? Layout.Low : Layout.Close, &Low},
                                       std::pair{Opens ? Layout.Open : Layout.Close, &Open}})
      if (!FieldOf(Line, Index, *Field)) {
        Missing = Line;
        MissingField = Index;
        return false;
      }
    History.Close.push_back(NumberOnLine(Close, Number));
    History.MostDecimals = std::max(History.MostDecimals, WrittenDecimals(Close).value_or(0));
    if (!Range) return true;
    History.High.push_back(NumberOnLine(High, Number));
    History.Low.push_back(NumberOnLine(Low, Number));
    if (Opens) History.Open.push_back(NumberOnLine(Open, Number));
    return true;
  });
  if (MissingField >= 0) RaiseMissingField(Missing, MissingField, Number, Source.FileName);
  return History;
}

std::string_view LastLine(std::string_view Text) {
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.remove_suffix(1);
  const std::size_t End = Text.find_last_of("\r\n");
  return End == std::string_view::npos ? Text : Text.substr(End + 1);
}

std::string_view FirstLine(std::string_view Text) { return Text.substr(0, Text.find_first_of("\r\n")); }

// The line Index (from 0) of Text, or empty.
std::string_view LineOf(std::string_view Text, int Index) {
  for (int i = 0; i < Index && !Text.empty(); ++i) {
    const std::size_t End = Text.find_first_of("\r\n");
    if (End == std::string_view::npos) return {};
    Text.remove_prefix(End + (Text.substr(End, 2) == "\r\n" ? 2 : 1));
  }
  return FirstLine(Text);
}

// Fields Date and Time of a line, joined by a blank; either may be missing (-1).
std::string Joined(const TStringList& Fields, int Date, int Time) {
  std::string Out;
  if (Date >= 0 && Date < Fields.Count()) Out = Fields[Date];
  if (Time >= 0 && Time < Fields.Count()) Out += (Out.empty() ? "" : " ") + Fields[Time];
  return Out;
}

}  // namespace

TPriceHistory ReadCsvHistory(const TExportSource& Source) { return BarsOf(Source, {}, true, false); }

TPriceHistory ReadTxtHistory(const TExportSource& Source) {
  return BarsOf(Source, {TxtHeaderLines, TxtPriceField, -1, -1, -1}, false, true);
}

TPriceHistory ReadXmlHistory(const TExportSource& Source) {
  TPriceHistory History;
  ForEachXmlPrice(Source, [&](const std::string& Price, std::size_t Line) {
    History.Close.push_back(NumberOnLine(Price, Line));
    History.MostDecimals = std::max(History.MostDecimals, WrittenDecimals(Price).value_or(0));
  });
  return History;
}

TPriceHistory ReadPriceHistory(const std::string& FileName) {
  const TExportFormat* Format = ExportFormatOf(FileName);
  if (Format == nullptr) throw EInOutError(SUnsupportedFormat);
  return Format->ReadHistory(TExportSource{FileName, {}});
}

std::string CsvNewestBarTime(std::string_view Text) {
  const TStringList Last = FieldList(LastLine(Text));
  const TStringList Columns = FieldList(FirstLine(Text));
  if (ColumnOf(Columns, CloseColumn, true) >= 0)
    return Joined(Last, ColumnOf(Columns, "<DATE>", true), ColumnOf(Columns, "<TIME>", true));
  return Joined(Last, 0, 1);
}

std::string TxtNewestBarTime(std::string_view Text) {
  const TStringList Columns = FieldList(LineOf(Text, 2));
  return Joined(FieldList(LastLine(Text)), ColumnOf(Columns, "Date", true), ColumnOf(Columns, "Time", true));
}

std::string XmlNewestBarTime(std::string_view Text) {
  std::vector<std::string> Cells;
  constexpr std::string_view Cell = "<Data ss:Type=\"String\">";
  for (std::size_t At = Text.rfind(Cell); At != std::string_view::npos && Cells.size() < 2;
       At = At == 0 ? std::string_view::npos : Text.rfind(Cell, At - 1)) {
    const std::size_t Line = Text.find_first_of("\r\n", At);
    Cells.insert(Cells.begin(),
                 TextBetween(Text.substr(At, Line == std::string_view::npos ? Line : Line - At), Cell, "</Data>"));
  }
  if (Cells.size() == 2 && (Cells[0] == "Date" || Cells[1] == "Time")) return {};  // the column names
  return Cells.size() == 2 ? Cells[0] + " " + Cells[1] : std::string();
}

}  // namespace qv
