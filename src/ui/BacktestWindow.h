// The result window of a backtest: how it was run, the summary table of both series beside
// their baselines, the equity curves, a command that exports one CSV row per bar, and the
// spread and horizon to score the same signals again with. On a small screen the figures and
// charts scroll above the buttons, which stay in view.
#pragma once

#include <QWidget>

#include <string>

#include "backtest/Backtest.h"
#include "rtl/AppServices.h"

class QDoubleSpinBox;
class QHBoxLayout;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace qv {

/// Shows one finished backtest of History; it owns both.
class TBacktestWindow : public QWidget {
  Q_OBJECT

public:
  /// Title names what was tested (the calculator window's title).
  TBacktestWindow(TBacktestResult Result, THistory History, const std::string& Title, QWidget* Parent = nullptr);

  const TBacktestResult& Result() const { return FResult; }
  /// The size the window takes where a screen leaves Available free: everything in view
  /// where it fits, else what is left once a window frame is taken off (the figures then
  /// scroll, the buttons stay).
  QSize SizeFor(const QSize& Available) const;
  /// SizeFor the free area of the window's screen.
  QSize sizeHint() const override;
  /// Asks for a file and writes the per-bar CSV to it; an error is shown in the error box.
  void ExportCsv();
  /// Scores the same signals again with the spread and horizon of the window's fields, and
  /// shows the new figures (the CSV export then writes them).
  void ScoreAgain();

private:
  // The description, the tables and the charts of FResult, made anew after scoring again.
  void ShowResult();

  TBacktestResult FResult;
  THistory FHistory;
  TFileDialog FSaveDialog;  // remembers the last file between exports
  QVBoxLayout* FLayout = nullptr;
  QScrollArea* FScroll = nullptr;  // holds the description, tables and charts
  QHBoxLayout* FButtons = nullptr;  // the row under it, always in view
  QDoubleSpinBox* FSpread = nullptr;
  QSpinBox* FHorizon = nullptr;
};

}  // namespace qv
