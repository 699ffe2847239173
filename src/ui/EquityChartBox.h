// The equity chart of one series of a backtest: paints the geometry computed in backtest/.
#pragma once

#include <QWidget>

#include <string>

class QPaintEvent;

namespace qv {

struct TSeriesReport;

/// Paints the equity curves of a series, its signal beside the two baselines.
class TEquityChartBox : public QWidget {
  Q_OBJECT

public:
  /// Series must outlive the widget.
  TEquityChartBox(const TSeriesReport& Series, std::string Title, QWidget* Parent = nullptr);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  const TSeriesReport& FSeries;
  std::string FTitle;
};

}  // namespace qv
