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

}  // namespace

std::vector<std::string> ReadExportLines(const std::string& FileName) {
  std::vector<std::string> Lines = ReadTextFileForImport(FileName);
  for (const std::string& Line : Lines)
    if (Line.find('\0') != std::string::npos) throw EInOutError(SNotTextFile);
  if (!Lines.empty() && Lines.front().starts_with(Utf8Bom)) {
    Lines.front().erase(0, Utf8Bom.size());
    if (Lines.size() == 1 && Lines.front().empty()) Lines.clear();  // the mark was all there was
  }
  return Lines;
}

namespace {

// The column of "<CLOSE>" when the fields are the column header of the newer Metatrader
// export, otherwise -1. No price of a classic line can be that text.
int HeaderCloseColumn(const TStringList& Fields) {
  const auto& Names = Fields.Items();
  const auto Close = std::find(Names.begin(), Names.end(), CloseColumn);
  return Close == Names.end() ? -1 : static_cast<int>(Close - Names.begin());
}

// Appends field Index of every line from First on; a line without it raises the list's
// index error, and what was appended before stays.
void AppendField(const std::vector<std::string>& Lines, std::size_t First, int Index, TStringList& Prices) {
  TStringList Fields;
  for (std::size_t i = First; i < Lines.size(); ++i) {
    SplitFields(Lines[i], &Fields);
    Prices.Add(Fields.Strings(Index));
  }
}

}  // namespace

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
  const std::vector<std::string> Lines = ReadExportLines(FileName);
  std::size_t First = 0;
  int Index = CsvPriceField;
  if (!Lines.empty()) {
    TStringList Header;
    SplitFields(Lines.front(), &Header);
    if (const int Close = HeaderCloseColumn(Header); Close >= 0) {
      First = 1;
      Index = Close;
    }
  }
  AppendField(Lines, First, Index, Prices);
}

void ReadXmlPrices(const std::string& FileName, TStringList& Prices) {
  const std::vector<std::string> Lines = ReadExportLines(FileName);
  int Counter = 0;
  for (const std::string& Line : Lines) {
    const std::size_t Classic = Line.find(NumberCell);
    const std::size_t Tight = Line.find(NumberCellTight);
    if (Classic == std::string::npos && Tight == std::string::npos) continue;
    if (++Counter < XmlCellsPerPrice) continue;
    Counter = 0;
    // The first cell of the line counts, in whichever of the two spellings it is written.
    Prices.Add(TextBetween(Line, Classic <= Tight ? NumberCell : NumberCellTight, DataEnd));
  }
}

void ReadTxtPrices(const std::string& FileName, TStringList& Prices) {
  const std::vector<std::string> Lines = ReadExportLines(FileName);
  AppendField(Lines, TxtHeaderLines, TxtPriceField, Prices);
}

}  // namespace qv
