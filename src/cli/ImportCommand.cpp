// quorvane-cli import: the calculator's Load command without a window.
#include <string>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "calculator/WindowViews.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/TerminalServices.h"
#include "rtl/OutputFiles.h"
#include "rtl/TextFiles.h"

namespace qv::cli {

namespace {

// The prices and the fields as CSV rows: list, position, text.
std::string Table(const std::vector<std::string>& Prices, const std::vector<std::string>& Fields) {
  std::vector<std::vector<std::string>> Rows;
  for (std::size_t i = 0; i < Prices.size(); ++i) Rows.push_back({"prices", std::to_string(i + 1), Prices[i]});
  for (std::size_t i = 0; i < Fields.size(); ++i) Rows.push_back({"fields", std::to_string(i + 1), Fields[i]});
  return CsvText({"list", "position", "text"}, Rows);
}

}  // namespace

int RunImport(const TImportArguments& A, TTerminalServices& Terminal) {
  if (A.CsvFile) CheckOutputFile(*A.CsvFile, std::vector<std::string>{A.File});
  TfrmNeuralNetExtend Form(nullptr);
  Terminal.Subject = A.File;
  if (Form.LoadFromFile(A.File) != TCommandOutcome::Done) return 1;
  Terminal.Subject.clear();
  // The decimals given win over the instrument's: the fields are written again with them.
  if (A.Decimals) {
    Choose(Form, {.Decimals = A.Decimals});
    if (LoadedPrices(Form).Count() > 0 && UpperCase(ExtractFileExt(A.File)) != ".SAV") Form.ShowLoadedPrices();
  }
  const std::vector<std::string> Prices = LoadedPrices(Form).Items();
  const std::vector<std::string> Fields = PriceTexts(Form, TWindowSeries::ShortTerm);
  if (A.CsvFile) WriteTextFileWhole(*A.CsvFile, Table(Prices, Fields));

  switch (A.Format) {
    case TFormat::Json:
      Print(JsonText(TJson{{"prices", Prices}, {"fields", Fields}}) + "\n");
      break;
    case TFormat::Csv:
      PrintLines(Table(Prices, Fields));
      break;
    case TFormat::Text: {
      std::string Text;
      for (const auto& Price : Prices) Text += Price + "\n";
      for (std::size_t i = 0; i < Fields.size(); ++i) Text += (i ? "," : "") + Fields[i];
      PrintLines(Text);
      break;
    }
  }
  return 0;
}

}  // namespace qv::cli
