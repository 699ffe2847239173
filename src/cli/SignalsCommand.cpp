// quorvane-cli signals: the calculator's Calculate command without a window.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "calculator/SignalBatch.h"
#include "calculator/WindowViews.h"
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
  TProgressBarState& Progress = TeachingProgress(Form);
  Progress.Changed.Connect([&Progress, Run = 0]() mutable {
    const int Position = Progress.Position();
    if (Position == 0) ++Run;
    if (Position % 250 == 0)
      std::fprintf(stderr, "\rTeaching the %s network: %5d / %d", Run <= 1 ? "short-term" : "long-term", Position,
                   Progress.Max());
  });
}

TSeriesShown Shown(const TfrmNeuralNetExtend& Form, TWindowSeries Series) {
  const TSeriesResult R = SeriesResult(Form, Series);
  const bool Short = Series == TWindowSeries::ShortTerm;
  return {Short ? "Short term" : "Long term", Short ? "short" : "long", R.NoData, R.Kind, R.Buy, R.Sell,
          R.Probability, R.Predicted, R.StopLoss, R.TakeProfit, R.Consensus};
}

}  // namespace


int RunSignals(const TSignalsArguments& A, TTerminalServices& Terminal) {
  // A table the output rule refuses is told before teaching.
  if (A.CsvFile) CheckOutputFile(*A.CsvFile, A.File ? std::vector<std::string>{*A.File} : std::vector<std::string>{});
  if (A.Seed) SetRepeatableSeed(*A.Seed);
  TfrmNeuralNetExtend Form(nullptr);
  Form.KeepsLoadedRanges = false;  // the command line needs no high, low and open
  const TWindowChoices Choices{A.TimeFrame, A.Decimals, A.StopLoss, A.TakeProfit, std::nullopt};
  Choose(Form, Choices);
  if (A.File) {
    Terminal.Subject = *A.File;
    if (Form.LoadFromFile(*A.File) != TCommandOutcome::Done) return 1;
    Terminal.Subject.clear();
    // A file chooses its instrument and time frame, whose stored settings replace the fields:
    // what the command line gives wins over them, and an export's prices are written into the
    // fields again with the decimals it gives.
    Choose(Form, Choices);
    if (A.Decimals && LongTermFromFile(Form) && LoadedPrices(Form).Count() > 0 && !IsSignalFile(*A.File))
      Form.ShowLoadedPrices();
  }
  if (A.Short) TypePrices(Form, TWindowSeries::ShortTerm, SplitPrices(*A.Short));
  if (A.Long) TypePrices(Form, TWindowSeries::LongTerm, SplitPrices(*A.Long));
  if (A.Smooth) Choose(Form, {.Smooth = true});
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

  const TSeriesShown Short = Shown(Form, TWindowSeries::ShortTerm);
  const TSeriesShown Long = Shown(Form, TWindowSeries::LongTerm);
  if (A.CsvFile) WriteTextFileWhole(*A.CsvFile, Table(Short, Long));
  Report(Short, Long, A.Format);
  if (Form.OptionsError.empty()) return 0;
  Terminal.ShowException(SOptionsNotStored + Form.OptionsError);
  return 1;
}

}  // namespace qv::cli
