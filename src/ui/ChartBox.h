// A result chart: paints the geometry the model computes for a series over the window's
// background: the price line, its scale, the predicted point, the stop-loss and take-profit
// lines and the series' badge; the value under the mouse shows in a tooltip.
#pragma once

#include <QRect>
#include <QWidget>

namespace qv {

class TfrmNeuralNetExtend;
struct TChartLevel;

/// PaintBox1 or PaintBox2 of a calculator window. Fills nothing but a light plate under
/// each level's text: the lines lie on the background beneath.
class TChartBox : public QWidget {
  Q_OBJECT

public:
  /// Form outlives the chart, which shows its short- or long-term series.
  TChartBox(const TfrmNeuralNetExtend& Form, bool LongTerm, QWidget* Parent);

  /// The tooltip text at Pos: what lies under the mouse, empty where nothing does.
  QString ToolTipAt(QPoint Pos) const;
  /// Where the text of a level of the price scale is painted, on its plate.
  QRect LevelTextRect(const TChartLevel& Level) const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  const TfrmNeuralNetExtend& FForm;
  bool FLongTerm;  // SumSignal_2, Image8 and the long-term levels
};

}  // namespace qv
