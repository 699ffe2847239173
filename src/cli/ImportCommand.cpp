// quorvane-cli import: the calculator's Load command without a window.
#include <string>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/TerminalServices.h"

namespace qv::cli {

int RunImport(const TImportArguments& A, TTerminalServices&) {
  TfrmNeuralNetExtend Form(nullptr);
  if (Form.LoadFromFile(A.File) != TCommandOutcome::Done) return 1;
  // The decimals given win over the instrument's: the fields are written again with them.
  if (A.Decimals) {
    Form.DecimalComboBox.SetItemIndex(*A.Decimals - 1);
    if (Form.Memo5.Count() > 0 && UpperCase(ExtractFileExt(A.File)) != ".SAV") Form.ShowLoadedPrices();
  }
  const std::vector<std::string>& Prices = Form.Memo5.Items();
  std::vector<std::string> Fields;
  for (int i = 1; i <= 10; ++i) Fields.push_back(Form.Edit(i).Text());

  switch (A.Format) {
    case TFormat::Json:
      Print(JsonText(TJson{{"prices", Prices}, {"fields", Fields}}) + "\n");
      break;
    case TFormat::Csv: {
      std::vector<std::vector<std::string>> Rows;
      for (std::size_t i = 0; i < Prices.size(); ++i) Rows.push_back({"prices", std::to_string(i + 1), Prices[i]});
      for (std::size_t i = 0; i < Fields.size(); ++i) Rows.push_back({"fields", std::to_string(i + 1), Fields[i]});
      PrintLines(CsvText({"list", "position", "text"}, Rows));
      break;
    }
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
