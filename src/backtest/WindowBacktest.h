// The Backtest command of a calculator window: what it tests, taken from the window's state.
#pragma once

#include <string>

#include "backtest/Backtest.h"

namespace qv {

class TfrmNeuralNetExtend;

extern const char* const SNoHistory;

/// A backtest as a window's command starts it.
struct TBacktestRequest {
  THistory History;
  TBacktestSettings Settings;
  std::string Title;  // the window's title: instrument, time frame and the file the history came from
};

/// The backtest of a window's loaded price list (with the high and low of its export where it
/// had them), with the stop loss and take profit of its fields, its decimals and its trainings
/// per signal, over the whole list. Reads the fields as Calculate does: a stop loss or take
/// profit that is not a whole number raises the conversion error; a price of the list that is
/// not a number raises its error naming the price; a list too short to test raises "No bar to
/// test: ..."; a window without a loaded list (typed prices) raises SNoHistory. Nothing of the
/// window is changed or stored.
TBacktestRequest BacktestRequestOf(const TfrmNeuralNetExtend& Form);

}  // namespace qv
