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

// Takes field Index of every line from line First on (counted from 0), and, when the first
// line is a newer Metatrader column header, the "<CLOSE>" column after it instead. A line
// without the field raises the list's index error once the file is read; what was taken
// before it stays.
class TFieldReader final : public TExportReader {
public:
  TFieldReader(std::string FileName, std::size_t First, int Index, bool MayHaveHeader, TPriceSink Take)
      : FFileName(std::move(FileName)), FFirst(First), FIndex(Index), FMayHaveHeader(MayHaveHeader), FTake(std::move(Take)) {}
  bool Take(std::string_view Line, bool IsFirst) override {
    if (FNumber++ < FFirst) return true;
    if (IsFirst && FMayHaveHeader) {
      if (const int Close = HeaderCloseColumn(FieldList(Line)); Close >= 0) {
        FIndex = Close;
        return true;
      }
    }
    if (FieldOf(Line, FIndex, FField)) {
      FTake(FField);
      return true;
    }
    FMissing = Line;
    FShort = true;
    return false;
  }
  void Finish() override {
    if (FShort) RaiseMissingField(FMissing, FIndex, FNumber, FFileName);
  }

private:
  std::string FFileName;
  std::size_t FFirst;
  int FIndex;
  bool FMayHaveHeader;
  TPriceSink FTake;
  std::size_t FNumber = 0;  // lines taken
  std::string FField;
  std::string FMissing;     // the line that lacks the field
  bool FShort = false;
};

// Reads one export with one reader; raises its error.
void ReadWith(const TExportSource& Source, TExportReader& Reader) {
  TExportReader* const Readers[] = {&Reader};
  if (const std::exception_ptr Error = ReadExport(Source, Readers)[0]) std::rethrow_exception(Error);
}

}  // namespace

std::string ReadExportText(const std::string& FileName) {
  std::string Text;
  if (const int Error = TryReadFileBytes(FileName, Text); Error != 0) throw EInOutError(ImportErrorText(Error, FileName));
  if (Text.find('\0') != std::string::npos) throw EInOutError(SNotTextFile);
  return Text;
}

std::vector<std::exception_ptr> ReadExport(const TExportSource& Source, std::span<TExportReader* const> Readers) {
  std::optional<TTextLineReader> Own;
  if (Source.Lines == nullptr)
    Own.emplace(Source.Text ? TTextLineReader::OfText(*Source.Text) : TTextLineReader(Source.FileName));
  TTextLineReader& Reader = Source.Lines != nullptr ? *Source.Lines : *Own;
  std::vector<std::exception_ptr> Errors(Readers.size());
  std::vector<char> Taking(Readers.size(), 1);
  const auto Hand = [&](std::string_view Line, bool IsFirst) {
    for (std::size_t i = 0; i < Readers.size(); ++i) {
      if (!Taking[i]) continue;
      try {
        Taking[i] = Readers[i]->Take(Line, IsFirst);
      } catch (...) {
        Errors[i] = std::current_exception();
        Taking[i] = 0;
      }
    }
  };
  // The whole file is read even when no reader takes more: a NUL byte anywhere makes it no text.
  std::string_view Line;
  std::size_t Number = 0;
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
    if (MarkOnly) Hand(std::string_view(), true);
    MarkOnly = false;
    Hand(Line, Number == 0);
    ++Number;
  }
  if (Reader.Error() != 0) throw EInOutError(ImportErrorText(Reader.Error(), Source.FileName));
  for (std::size_t i = 0; i < Readers.size(); ++i) {
    if (Errors[i]) continue;
    try {
      Readers[i]->Finish();
    } catch (...) {
      Errors[i] = std::current_exception();
    }
  }
  return Errors;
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
  ReadWith(Source, *CsvPriceReader(Source.FileName, Take));
}

std::unique_ptr<TExportReader> CsvPriceReader(const std::string& FileName, TPriceSink Take) {
  return std::make_unique<TFieldReader>(FileName, 0, CsvPriceField, true, std::move(Take));
}

namespace {

// Takes every fourth numeric cell of an XML export: Take(price text, line number from 1).
class TXmlCellReader final : public TExportReader {
public:
  using TCellSink = std::function<void(const std::string& Price, std::size_t Line)>;
  explicit TXmlCellReader(TCellSink Take) : FTake(std::move(Take)) {}
  bool Take(std::string_view Line, bool) override {
    ++FNumber;
    const std::size_t Classic = Line.find(NumberCell);
    const std::size_t Tight = Line.find(NumberCellTight);
    if (Classic == std::string_view::npos && Tight == std::string_view::npos) return true;
    if (++FCounter < XmlCellsPerPrice) return true;
    FCounter = 0;
    // The first cell of the line counts, in whichever of the two spellings it is written.
    FTake(TextBetween(Line, Classic <= Tight ? NumberCell : NumberCellTight, DataEnd), FNumber);
    return true;
  }

private:
  TCellSink FTake;
  int FCounter = 0;
  std::size_t FNumber = 0;
};

}  // namespace

void ReadXmlPrices(const std::string& FileName, TStringList& Prices) {
  IntoList(Prices, [&](const TPriceSink& Take) { ReadXmlPrices(TExportSource{FileName, {}}, Take); });
}

void ReadXmlPrices(const TExportSource& Source, const TPriceSink& Take) {
  ReadWith(Source, *XmlPriceReader(Source.FileName, Take));
}

std::unique_ptr<TExportReader> XmlPriceReader(const std::string&, TPriceSink Take) {
  return std::make_unique<TXmlCellReader>([Take = std::move(Take)](const std::string& Price, std::size_t) { Take(Price); });
}

void ReadTxtPrices(const std::string& FileName, TStringList& Prices) {
  IntoList(Prices, [&](const TPriceSink& Take) { ReadTxtPrices(TExportSource{FileName, {}}, Take); });
}

void ReadTxtPrices(const TExportSource& Source, const TPriceSink& Take) {
  ReadWith(Source, *TxtPriceReader(Source.FileName, Take));
}

std::unique_ptr<TExportReader> TxtPriceReader(const std::string& FileName, TPriceSink Take) {
  return std::make_unique<TFieldReader>(FileName, TxtHeaderLines, TxtPriceField, false, std::move(Take));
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

// The bars of the lines of an export from line Layout.First on, their closes as the field
// reader takes them. A CSV may start with the newer column header, which names its columns; a
// TXT names its columns on the line just before its first price line.
class TBarReader final : public TExportReader {
public:
  TBarReader(std::string FileName, TLayout Layout, bool CsvHeader, bool TxtColumns, TBarSink Take)
      : FFileName(std::move(FileName)), FLayout(Layout), FCsvHeader(CsvHeader), FTxtColumns(TxtColumns), FTake(std::move(Take)) {}
  bool Take(std::string_view Line, bool IsFirst) override {
    ++FNumber;
    if (FTxtColumns && FNumber == FLayout.First) {
      const TStringList Columns = FieldList(Line);
      FLayout.High = ColumnOf(Columns, "High", true);
      FLayout.Low = ColumnOf(Columns, "Low", true);
      FLayout.Open = ColumnOf(Columns, "Open", true);
    }
    if (FNumber <= FLayout.First) return true;
    if (IsFirst && FCsvHeader) {
      const TStringList Header = FieldList(Line);
      if (const int CloseColumnIndex = HeaderCloseColumn(Header); CloseColumnIndex >= 0) {
        FLayout = {0, CloseColumnIndex, ColumnOf(Header, HighColumn), ColumnOf(Header, LowColumn), ColumnOf(Header, OpenColumn)};
        return true;
      }
    }
    TBarRead Bar;
    Bar.Range = FLayout.High >= 0 && FLayout.Low >= 0;
    Bar.Opens = Bar.Range && FLayout.Open >= 0;
    for (const auto& [Index, Field] : {std::pair{FLayout.Close, &FClose}, std::pair{Bar.Range ? FLayout.High : FLayout.Close, &FHigh},
                                       std::pair{Bar.Range ? FLayout.Low : FLayout.Close, &FLow},
                                       std::pair{Bar.Opens ? FLayout.Open : FLayout.Close, &FOpen}})
      if (!FieldOf(Line, Index, *Field)) {
        FMissing = Line;
        FMissingField = Index;
        return false;
      }
    Bar.Close = Bar.High = Bar.Low = Bar.Open = NumberOnLine(FClose, FNumber);
    Bar.Decimals = WrittenDecimals(FClose).value_or(0);
    if (Bar.Range) {
      Bar.High = NumberOnLine(FHigh, FNumber);
      Bar.Low = NumberOnLine(FLow, FNumber);
      if (Bar.Opens) Bar.Open = NumberOnLine(FOpen, FNumber);
    }
    FTake(Bar);
    return true;
  }
  void Finish() override {
    if (FMissingField >= 0) RaiseMissingField(FMissing, FMissingField, FNumber, FFileName);
  }

private:
  std::string FFileName;
  TLayout FLayout;
  bool FCsvHeader, FTxtColumns;
  TBarSink FTake;
  std::size_t FNumber = 0;  // lines taken
  std::string FClose, FHigh, FLow, FOpen;
  std::string FMissing;     // the line that lacks a field
  int FMissingField = -1;
};

// Fields Date and Time of a line, joined by a blank; either may be missing (-1).
std::string Joined(const TStringList& Fields, int Date, int Time) {
  std::string Out;
  if (Date >= 0 && Date < Fields.Count()) Out = Fields[Date];
  if (Time >= 0 && Time < Fields.Count()) Out += (Out.empty() ? "" : " ") + Fields[Time];
  return Out;
}

// Keeps the lines the newest bar's time is read from, the first, the third and the last that
// is not empty, and writes the time into Time when it finishes.
class TBarTimeReader final : public TExportReader {
public:
  using TTimeOf = std::string (*)(const std::string& First, const std::string& Third, const std::string& Last);
  TBarTimeReader(std::string& Time, TTimeOf TimeOf) : FTime(Time), FTimeOf(TimeOf) {}
  bool Take(std::string_view Line, bool) override {
    if (FNumber == 0) FFirst = Line;
    if (FNumber == 2) FThird = Line;
    if (!Line.empty()) FLast = Line;
    ++FNumber;
    return true;
  }
  void Finish() override { FTime = FTimeOf(FFirst, FThird, FLast); }

private:
  std::string& FTime;
  TTimeOf FTimeOf;
  std::size_t FNumber = 0;
  std::string FFirst, FThird, FLast;
};

std::string CsvTimeOf(const std::string& First, const std::string&, const std::string& Last) {
  const TStringList Fields = FieldList(Last);
  const TStringList Columns = FieldList(First);
  if (ColumnOf(Columns, CloseColumn, true) >= 0)
    return Joined(Fields, ColumnOf(Columns, "<DATE>", true), ColumnOf(Columns, "<TIME>", true));
  return Joined(Fields, 0, 1);
}

std::string TxtTimeOf(const std::string&, const std::string& Third, const std::string& Last) {
  const TStringList Columns = FieldList(Third);
  return Joined(FieldList(Last), ColumnOf(Columns, "Date", true), ColumnOf(Columns, "Time", true));
}

// The last two text cells of an XML export, wherever they stand, as its newest bar's time.
class TXmlTimeReader final : public TExportReader {
public:
  explicit TXmlTimeReader(std::string& Time) : FTime(Time) {}
  bool Take(std::string_view Line, bool) override {
    constexpr std::string_view Cell = "<Data ss:Type=\"String\">";
    for (std::size_t At = Line.find(Cell); At != std::string_view::npos; At = Line.find(Cell, At + 1)) {
      FCells[0] = std::move(FCells[1]);
      FCells[1] = TextBetween(Line.substr(At), Cell, DataEnd);
      ++FCount;
    }
    return true;
  }
  void Finish() override {
    if (FCount < 2 || FCells[0] == "Date" || FCells[1] == "Time") FTime.clear();  // none, or the column names
    else FTime = FCells[0] + " " + FCells[1];
  }

private:
  std::string& FTime;
  std::string FCells[2];  // the last two text cells so far, oldest first
  std::size_t FCount = 0;
};

// A whole history read with one bar reader.
TPriceHistory HistoryWith(const TExportSource& Source, std::unique_ptr<TExportReader> (*Reader)(const std::string&, TBarSink)) {
  TPriceHistory History;
  ReadWith(Source, *Reader(Source.FileName, [&](const TBarRead& Bar) { AddBar(History, Bar); }));
  return History;
}

}  // namespace

void AddBar(TPriceHistory& History, const TBarRead& Bar) {
  History.Close.push_back(Bar.Close);
  History.MostDecimals = std::max(History.MostDecimals, Bar.Decimals);
  if (!Bar.Range) return;
  History.High.push_back(Bar.High);
  History.Low.push_back(Bar.Low);
  if (Bar.Opens) History.Open.push_back(Bar.Open);
}

std::unique_ptr<TExportReader> CsvBarReader(const std::string& FileName, TBarSink Take) {
  return std::make_unique<TBarReader>(FileName, TLayout{}, true, false, std::move(Take));
}

std::unique_ptr<TExportReader> TxtBarReader(const std::string& FileName, TBarSink Take) {
  return std::make_unique<TBarReader>(FileName, TLayout{TxtHeaderLines, TxtPriceField, -1, -1, -1}, false, true, std::move(Take));
}

std::unique_ptr<TExportReader> XmlBarReader(const std::string&, TBarSink Take) {
  return std::make_unique<TXmlCellReader>([Take = std::move(Take)](const std::string& Price, std::size_t Line) {
    TBarRead Bar;
    Bar.Close = Bar.High = Bar.Low = Bar.Open = NumberOnLine(Price, Line);
    Bar.Decimals = WrittenDecimals(Price).value_or(0);
    Take(Bar);
  });
}

std::unique_ptr<TExportReader> CsvBarTimeReader(std::string& Time) { return std::make_unique<TBarTimeReader>(Time, &CsvTimeOf); }
std::unique_ptr<TExportReader> TxtBarTimeReader(std::string& Time) { return std::make_unique<TBarTimeReader>(Time, &TxtTimeOf); }
std::unique_ptr<TExportReader> XmlBarTimeReader(std::string& Time) { return std::make_unique<TXmlTimeReader>(Time); }

TPriceHistory ReadPriceHistory(const std::string& FileName) {
  const TExportFormat* Format = ExportFormatOf(FileName);
  if (Format == nullptr) throw EInOutError(SUnsupportedFormat);
  return HistoryWith(TExportSource{FileName, {}}, Format->BarReader);
}

}  // namespace qv
