// The result window of a backtest: how it was run, the summary table of both series beside
// their baselines, the equity curves, and a command that exports one CSV row per bar.
#pragma once

#include <QWidget>

#include <string>

#include "backtest/Backtest.h"
#include "rtl/AppServices.h"

namespace qv {

/// Shows one finished backtest; it owns the result.
class TBacktestWindow : public QWidget {
  Q_OBJECT

public:
  /// Title names what was tested (the calculator window's caption).
  TBacktestWindow(TBacktestResult Result, const std::string& Title, QWidget* Parent = nullptr);

  const TBacktestResult& Result() const { return FResult; }
  /// Asks for a file and writes the per-bar CSV to it; an error is shown in the error box.
  void ExportCsv();

private:
  TBacktestResult FResult;
  TFileDialog FSaveDialog;  // remembers the last file between exports
};

}  // namespace qv
