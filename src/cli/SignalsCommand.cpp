// quorvane-cli signals: the calculator's Calculate command without a window.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "calculator/SignalBatch.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SeriesOutput.h"
#include "cli/TerminalServices.h"
#include "rtl/OutputFiles.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv::cli {

namespace {

const char* const SOptionsNotStored = "The options could not be stored: ";

// Items of a comma-separated list, empty items kept.
std::vector<std::string> SplitPrices(const std::string& Text) {
  std::vector<std::string> Items;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Comma = Text.find(',', Start);
    Items.push_back(Text.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start));
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  return Items;
}

bool IsSignalFile(const std::string& File) { return UpperCase(ExtractFileExt(File)) == ".SAV"; }

void TypePrices(TfrmNeuralNetExtend& Form, int First, const std::string& Text) {
  const auto Prices = SplitPrices(Text);
  for (std::size_t i = 0; i < Prices.size(); ++i) Form.Edit(First + static_cast<int>(i)).SetText(Prices[i]);
}

std::string Table(const TSeriesShown& Short, const TSeriesShown& Long) {
  return CsvText({"series", "signal", "buy", "sell", "probability", "predicted", "stopLoss", "takeProfit", "noData",
                  "consensus"},
                 {SeriesCsvRow(Short), SeriesCsvRow(Long)});
}

void Report(const TSeriesShown& Short, const TSeriesShown& Long, TFormat Format) {
  switch (Format) {
    case TFormat::Json:
      Print(JsonText(TJson{{"short", SeriesJson(Short)}, {"long", SeriesJson(Long)}}) + "\n");
      break;
    case TFormat::Csv:
      PrintLines(Table(Short, Long));
      break;
    case TFormat::Text:
      PrintLines(SeriesText(Short) + SeriesText(Long));
      break;
  }
}

// A progress line while teaching, only for a person watching a terminal.
void ShowProgress(TfrmNeuralNetExtend& Form) {
  if (isatty(STDERR_FILENO) == 0) return;
  Form.ProgressBar1.Changed.Connect([&Form, Run = 0]() mutable {
    const int Position = Form.ProgressBar1.Position();
    if (Position == 0) ++Run;
    if (Position % 250 == 0)
      std::fprintf(stderr, "\rTeaching the %s network: %5d / %d", Run <= 1 ? "short-term" : "long-term", Position,
                   Form.ProgressBar1.Max());
  });
}

}  // namespace


int RunSignals(const TSignalsArguments& A, TTerminalServices& Terminal) {
  // A table the output rule refuses is told before teaching.
  if (A.CsvFile) CheckOutputFile(*A.CsvFile, A.File ? std::vector<std::string>{*A.File} : std::vector<std::string>{});
  if (A.Seed) SetRepeatableSeed(*A.Seed);
  TfrmNeuralNetExtend Form(nullptr);
  Form.KeepsLoadedRanges = false;
  const auto ChooseOptions = [&] {
    if (A.TimeFrame) Form.TimeFrameComboBox.SetItemIndex(*A.TimeFrame);
    if (A.Decimals) Form.DecimalComboBox.SetItemIndex(*A.Decimals - 1);
    if (A.StopLoss) Form.StopLossEdit.SetText(*A.StopLoss);
    if (A.TakeProfit) Form.TakeProfitEdit.SetText(*A.TakeProfit);
  };
  ChooseOptions();
  if (A.File) {
    Terminal.Subject = *A.File;
    if (Form.LoadFromFile(*A.File) != TCommandOutcome::Done) return 1;
    Terminal.Subject.clear();
    // A file chooses its instrument and time frame, whose stored settings replace the fields:
    // what the command line gives wins over them, and an export's prices are written into the
    // fields again with the decimals it gives.
    ChooseOptions();
    if (A.Decimals && Form.ComboBox1.ItemIndex() == 1 && Form.Memo5.Count() > 0 && !IsSignalFile(*A.File))
      Form.ShowLoadedPrices();
  }
  if (A.Short) TypePrices(Form, 1, *A.Short);
  if (A.Long) TypePrices(Form, 11, *A.Long);
  if (A.Smooth) Form.CheckBox1.SetChecked(true);
  if (A.Runs) Form.TrainingsPerSignal = *A.Runs;
  // Options that cannot be stored do not cost the result: it is printed, then the refusal.
  Form.CalculateDespiteOptions = true;

  ShowProgress(Form);
  const TCommandOutcome Calculated = Form.CalculateButtonClick();
  if (isatty(STDERR_FILENO) != 0) std::fprintf(stderr, "\r%60s\r", "");
  if (Calculated != TCommandOutcome::Done) return 1;
  if (const std::string& Notice = Form.LevelNoticeText.Caption(); !Notice.empty())
    std::fprintf(stderr, "%s\n", Notice.c_str());

  if (A.Save) {
    Terminal.SaveFile = *A.Save;
    if (Form.SaveButtonClick() != TCommandOutcome::Done) return 1;
  }

  const TSeriesShown Short{"Short term", "short", Form.ShortTermNoData, Form.BuySell, Form.ShortTermBuy,
                           Form.ShortTermSell, Form.Label1.Caption(), Form.PredictedPriceShortStaticText.Caption(),
                           Form.StopLossShortStaticText.Caption(), Form.TakeProfitShortStaticText.Caption(),
                           Form.ShortTermConsensus};
  const TSeriesShown Long{"Long term", "long", Form.LongTermNoData, Form.BuySell_2, Form.LongTermBuy,
                          Form.LongTermSell, Form.Label2.Caption(), Form.PredictedPriceLongStaticText.Caption(),
                          Form.StopLossLongStaticText.Caption(), Form.TakeProfitLongStaticText.Caption(),
                          Form.LongTermConsensus};
  if (A.CsvFile) WriteTextFileWhole(*A.CsvFile, Table(Short, Long));
  Report(Short, Long, A.Format);
  if (Form.OptionsError.empty()) return 0;
  Terminal.ShowException(SOptionsNotStored + Form.OptionsError);
  return 1;
}

}  // namespace qv::cli
