// quorvane-cli import: the calculator's Load command without a window.
#include <string>
#include <string_view>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "calculator/WindowViews.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/OutputText.h"
#include "cli/TerminalServices.h"
#include "rtl/OutputFiles.h"
#include "rtl/TextFiles.h"

namespace qv::cli {

namespace {

// The prices and the fields as CSV lines (list, position, text), handed to Write one at a time:
// a loaded list of millions of prices is never copied whole.
void WriteTable(const TPriceList& Prices, const std::vector<std::string>& Fields, const TTextSink& Write) {
  Write(CsvLine({"list", "position", "text"}));
  int Position = 0;
  Prices.ForEach([&](std::string_view Price) { Write(CsvLine({"prices", std::to_string(++Position), std::string(Price)})); });
  for (std::size_t i = 0; i < Fields.size(); ++i) Write(CsvLine({"fields", std::to_string(i + 1), Fields[i]}));
}

// {"prices":[...],"fields":[...]} on one line, a price at a time.
void PrintJson(const TPriceList& Prices, const std::vector<std::string>& Fields) {
  Print("{\"prices\":[");
  bool First = true;
  Prices.ForEach([&](std::string_view Price) {
    if (!First) Print(",");
    Print(JsonString(Price));
    First = false;
  });
  Print("],\"fields\":" + JsonText(Fields) + "}\n");
}

}  // namespace

int RunImport(const TImportArguments& A, TTerminalServices& Terminal) {
  if (A.CsvFile) CheckOutputFile(*A.CsvFile, std::vector<std::string>{A.File});
  TfrmNeuralNetExtend Form(nullptr);
  Form.KeepsLoadedRanges = false;
  Terminal.Subject = A.File;
  if (Form.LoadFromFile(A.File) != TCommandOutcome::Done) return 1;
  Terminal.Subject.clear();
  // The decimals given win over the instrument's: the fields are written again with them.
  if (A.Decimals) {
    Choose(Form, {.Decimals = A.Decimals});
    if (LoadedPrices(Form).Count() > 0 && UpperCase(ExtractFileExt(A.File)) != ".SAV") Form.ShowLoadedPrices();
  }
  const TPriceList& Prices = LoadedPrices(Form);
  const std::vector<std::string> Fields = PriceTexts(Form, TWindowSeries::ShortTerm);
  if (A.CsvFile) WriteTextFileWhole(*A.CsvFile, [&](const TTextSink& Write) { WriteTable(Prices, Fields, Write); });

  switch (A.Format) {
    case TFormat::Json:
      PrintJson(Prices, Fields);
      break;
    case TFormat::Csv:
      WriteTable(Prices, Fields, [](std::string_view Line) { PrintLines(Line); });
      break;
    case TFormat::Text: {
      const bool Terminal = OutputIsTerminal();
      Prices.ForEach([&](std::string_view Price) { Print(ShownText(Price, Terminal) + "\n"); });
      std::string Line;
      for (std::size_t i = 0; i < Fields.size(); ++i) Line += (i ? "," : "") + Fields[i];
      PrintLines(Line);
      break;
    }
  }
  return 0;
}

}  // namespace qv::cli
