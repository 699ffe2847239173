// The desktop program's costs: one complete Calculate command in a calculator window (both
// series typed, the progress bar following every epoch, pending events processed through the
// Qt services) beside the same command on the headless model, so the price of the window
// shows; the same in the window without the services' 60-per-second limit on event
// processing; and the time to show the frame with its first calculator window, painted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "rtl/Random.h"
#include "ui/CalculatorWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtServices.h"

using namespace qv;

namespace {

const char* const kShort[] = {"1.0842", "1.0839", "1.0847", "1.0851", "1.0849",
                              "1.0858", "1.0862", "1.0860", "1.0869", "1.0878"};
const char* const kLong[] = {"1.0931", "1.0946", "1.0912", "1.0921", "1.0894",
                             "1.0902", "1.0871", "1.0879", "1.0853", "1.0829"};

// A folder of its own for the options file the command stores.
const std::string& OptionsFile() {
  static QTemporaryDir Folder;
  static const std::string Path = QDir(Folder.path()).absolutePath().toStdString() + "/SYS";
  return Path;
}

void TypeSeries(TfrmNeuralNetExtend& Model) {
  for (int I = 0; I < 10; ++I) {
    Model.Edit(I + 1).SetText(kShort[I]);
    Model.Edit(I + 11).SetText(kLong[I]);
  }
}

void CalculateInWindow(benchmark::State& State, int MinEventInterval) {
  SetRepeatableSeed(5);
  TQtServices Qt(MinEventInterval);
  const TServicesGuard Installed(Qt);
  TCalculatorWindow Window(OptionsFile());
  Window.show();
  TypeSeries(Window.Model());
  auto* Calculate = Window.findChild<QAbstractButton*>(QStringLiteral("Image12"));
  for (auto _ : State) Calculate->click();
  State.counters["epochs_per_command"] = 2 * LearningEpochs;
}

void BM_CalculateInWindow(benchmark::State& State) { CalculateInWindow(State, 16); }

void BM_CalculateInWindowEveryEpoch(benchmark::State& State) { CalculateInWindow(State, 0); }

void BM_CalculateHeadless(benchmark::State& State) {
  SetRepeatableSeed(5);
  SetServices(nullptr);  // the silent services: event processing does nothing
  TfrmNeuralNetExtend Model(nullptr, OptionsFile());
  TypeSeries(Model);
  for (auto _ : State) Model.CalculateButtonClick();
  State.counters["epochs_per_command"] = 2 * LearningEpochs;
}

// The frame and one calculator window, created, shown and painted whole.
void BM_ShowFirstWindow(benchmark::State& State) {
  for (auto _ : State) {
    TForm1 Form(OptionsFile());
    Form.show();
    Form.new1Click();
    Form.repaint();
    benchmark::DoNotOptimize(Form.isVisible());
  }
}

}  // namespace

// First the very first window of the process, which also paints the artwork once; then the
// same again with the artwork kept.
BENCHMARK(BM_ShowFirstWindow)->Name("BM_ShowFirstWindow/cold")->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFirstWindow)->Name("BM_ShowFirstWindow/warm")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateInWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateInWindowEveryEpoch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform warns about window features it lacks on every window shown.
  qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Message) {
    if (!Message.startsWith(QLatin1String("This plugin does not support")))
      std::fprintf(stderr, "%s\n", qPrintable(Message));
    if (Type == QtFatalMsg) std::abort();
  });
  QApplication Application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
