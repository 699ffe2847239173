#include "files/PriceExports.h"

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
const char* const SUnsupported = "Unsupported file format!";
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
void ForEachExportLine(const std::string& FileName, TTake&& Take) {
  TTextLineReader Reader(FileName);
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
  if (Reader.Error() != 0) throw EInOutError(ImportErrorText(Reader.Error()));
}

// Raises the string list's own error for field Index of Line, which lacks it, with where:
// "List index out of bounds (5) on line 7 of EURUSD.csv" (lines counted from 1).
[[noreturn]] void RaiseMissingField(std::string_view Line, int Index, std::size_t Number, const std::string& FileName) {
  TStringList Fields;
  SplitFields(Line, &Fields);
  try {
    Fields.Strings(Index);
  } catch (const EStringListError& E) {
    throw EStringListError(E.Message() + " on line " + std::to_string(Number) + " of " + ExtractFileName(FileName));
  }
  throw std::logic_error("RaiseMissingField: the line has the field");
}

// Appends what a reader took, as one change when the list was empty.
void Append(TStringList& Prices, std::vector<std::string>&& Taken) {
  if (Taken.empty()) return;
  if (Prices.Count() == 0) {
    Prices.SetStrings(std::move(Taken));
    return;
  }
  for (std::string& Price : Taken) Prices.Add(std::move(Price));
}

// Field Index (from 0) of a line, or false when the line has fewer fields.
bool FieldOf(std::string_view Line, int Index, std::string_view& Field) {
  std::size_t i = 0;
  for (int k = 0;; ++k) {
    while (i < Line.size() && IsSeparator(Line[i])) ++i;
    if (i == Line.size()) return false;
    const std::size_t Start = i;
    while (i < Line.size() && !IsSeparator(Line[i])) ++i;
    if (k == Index) {
      Field = Line.substr(Start, i - Start);
      return true;
    }
  }
}

// Appends field Index of every line from line First on (counted from 0), and, when the first
// line is a newer Metatrader column header, the "<CLOSE>" column after it instead. A line
// without the field raises the list's index error; what was taken before it stays.
void AppendField(const std::string& FileName, std::size_t First, int Index, bool MayHaveHeader, TStringList& Prices) {
  std::vector<std::string> Taken;
  std::size_t Number = 0;
  std::string Missing;  // the line that lacks the field, raised after the whole file was checked
  bool Short = false;
  ForEachExportLine(FileName, [&](std::string_view Line, bool IsFirst) {
    if (Number++ < First) return true;
    if (IsFirst && MayHaveHeader) {
      TStringList Header;
      SplitFields(Line, &Header);
      if (const int Close = HeaderCloseColumn(Header); Close >= 0) {
        Index = Close;
        return true;
      }
    }
    std::string_view Field;
    if (FieldOf(Line, Index, Field)) {
      Taken.emplace_back(Field);
      return true;
    }
    Short = true;
    Missing = Line;
    return false;
  });
  Append(Prices, std::move(Taken));
  if (Short) RaiseMissingField(Missing, Index, Number, FileName);
}

}  // namespace

std::string ReadExportText(const std::string& FileName) {
  std::string Text;
  if (const int Error = TryReadFileBytes(FileName, Text); Error != 0) throw EInOutError(ImportErrorText(Error));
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
  AppendField(FileName, 0, CsvPriceField, true, Prices);
}

namespace {

// Calls Take(price text, line number from 1) for every fourth numeric cell of an XML export.
template <typename TTake>
void ForEachXmlPrice(const std::string& FileName, TTake&& Take) {
  int Counter = 0;
  std::size_t Number = 0;
  ForEachExportLine(FileName, [&](std::string_view Line, bool) {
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
  std::vector<std::string> Taken;
  ForEachXmlPrice(FileName, [&](std::string Price, std::size_t) { Taken.push_back(std::move(Price)); });
  Append(Prices, std::move(Taken));
}

void ReadTxtPrices(const std::string& FileName, TStringList& Prices) {
  AppendField(FileName, TxtHeaderLines, TxtPriceField, false, Prices);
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
TPriceHistory BarsOf(const std::string& FileName, TLayout Layout, bool CsvHeader, bool TxtColumns) {
  TPriceHistory History;
  std::size_t Number = 0;
  std::string Missing;  // the line that lacks a field, raised after the whole file was checked
  int MissingField = -1;
  ForEachExportLine(FileName, [&](std::string_view Line, bool IsFirst) {
    ++Number;
    if (TxtColumns && Number == Layout.First) {
      TStringList Columns;
      SplitFields(Line, &Columns);
      Layout.High = ColumnOf(Columns, "High", true);
      Layout.Low = ColumnOf(Columns, "Low", true);
      Layout.Open = ColumnOf(Columns, "Open", true);
    }
    if (Number <= Layout.First) return true;
    if (IsFirst && CsvHeader) {
      TStringList Header;
      SplitFields(Line, &Header);
      if (const int Close = HeaderCloseColumn(Header); Close >= 0) {
        Layout = {0, Close, ColumnOf(Header, HighColumn), ColumnOf(Header, LowColumn), ColumnOf(Header, OpenColumn)};
        return true;
      }
    }
    const bool Range = Layout.High >= 0 && Layout.Low >= 0;
    const bool Opens = Range && Layout.Open >= 0;
    std::string_view Close, High, Low, Open;
    for (const auto& [Index, Field] : {std::pair{Layout.Close, &Close}, std::pair{Range ? Layout.High : Layout.Close, &High},
                                       std::pair{Range ? Layout.Low : Layout.Close, &Low},
                                       std::pair{Opens ? Layout.Open : Layout.Close, &Open}})
      if (!FieldOf(Line, Index, *Field)) {
        Missing = Line;
        MissingField = Index;
        return false;
      }
    History.Close.push_back(NumberOnLine(Close, Number));
    if (!Range) return true;
    History.High.push_back(NumberOnLine(High, Number));
    History.Low.push_back(NumberOnLine(Low, Number));
    if (Opens) History.Open.push_back(NumberOnLine(Open, Number));
    return true;
  });
  if (MissingField >= 0) RaiseMissingField(Missing, MissingField, Number, FileName);
  return History;
}

}  // namespace

TPriceHistory ReadPriceHistory(const std::string& FileName) {
  const std::string Extension = UpperCase(ExtractFileExt(FileName));
  if (Extension == ".CSV") return BarsOf(FileName, {}, true, false);
  if (Extension == ".TXT") return BarsOf(FileName, {TxtHeaderLines, TxtPriceField, -1, -1, -1}, false, true);
  if (Extension != ".XML") throw EInOutError(SUnsupported);
  TPriceHistory History;
  ForEachXmlPrice(FileName, [&](const std::string& Price, std::size_t Line) {
    History.Close.push_back(NumberOnLine(Price, Line));
  });
  return History;
}

}  // namespace qv
