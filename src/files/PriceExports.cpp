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
constexpr int CsvPriceField = 5;     // field 6 of a Metatrader line, counted from 0
constexpr int TxtPriceField = 4;     // field 5 of a DealBook360 line
constexpr std::size_t TxtHeaderLines = 3;
constexpr int XmlCellsPerPrice = 4;  // open, high, low, close

bool IsSeparator(char c) { return c == '\t' || c == ','; }

// The column of "<CLOSE>" when the fields are the column header of the newer Metatrader
// export, otherwise -1. No price of a classic line can be that text.
int HeaderCloseColumn(const TStringList& Fields) {
  const auto& Names = Fields.Items();
  const auto Close = std::find(Names.begin(), Names.end(), CloseColumn);
  return Close == Names.end() ? -1 : static_cast<int>(Close - Names.begin());
}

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
  if (Short) {
    TStringList Fields;
    SplitFields(Missing, &Fields);
    Fields.Strings(Index);  // raises the list's own index error
  }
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

void ReadXmlPrices(const std::string& FileName, TStringList& Prices) {
  std::vector<std::string> Taken;
  int Counter = 0;
  ForEachExportLine(FileName, [&](std::string_view Line, bool) {
    const std::size_t Classic = Line.find(NumberCell);
    const std::size_t Tight = Line.find(NumberCellTight);
    if (Classic == std::string_view::npos && Tight == std::string_view::npos) return true;
    if (++Counter < XmlCellsPerPrice) return true;
    Counter = 0;
    // The first cell of the line counts, in whichever of the two spellings it is written.
    Taken.push_back(TextBetween(Line, Classic <= Tight ? NumberCell : NumberCellTight, DataEnd));
    return true;
  });
  Append(Prices, std::move(Taken));
}

void ReadTxtPrices(const std::string& FileName, TStringList& Prices) {
  AppendField(FileName, TxtHeaderLines, TxtPriceField, false, Prices);
}

}  // namespace qv
