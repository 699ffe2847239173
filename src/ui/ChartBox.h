// A result chart: paints the geometry the model computes for a series over the window's
// background, then the series' badge in the upper right corner.
#pragma once

#include <QWidget>

#include "data/WavUtils.h"

namespace qv {

class TImageState;

/// PaintBox1 or PaintBox2 of a calculator window. Fills nothing: the lines lie on the
/// background beneath.
class TChartBox : public QWidget {
  Q_OBJECT

public:
  /// Series and Badge belong to the model and outlive the chart.
  TChartBox(const TVector& Series, const TImageState& Badge, bool LongTerm, QWidget* Parent);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  const TVector& FSeries;     // SumSignal or SumSignal_2
  const TImageState& FBadge;  // Image7 or Image8
  bool FLongTerm;             // spacing of the long-term chart
};

}  // namespace qv
