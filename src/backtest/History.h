// Price histories for a backtest: read from a file the Load command reads, or taken from a
// calculator window's loaded price list.
#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "backtest/Backtest.h"
#include "files/PriceExports.h"

namespace qv {

/// A history read from a file, with the instrument and time frame the file names (an export
/// by its name, a signal data file by its keys) and the decimals its prices are quoted in.
struct THistoryFile {
  THistory History;
  std::string Instrument;           // empty for the typed prices of a signal data file
  std::optional<int> TimeFrame;
  std::optional<int> QuotedDecimals;
};

/// Reads every price of an export (CSV, XML, TXT; with the high, low and open of each bar
/// where the export has them), or the loaded price list of a signal data file (.SAV), as the Load
/// command reads them. Errors are the readers'; another extension raises "Unsupported file
/// format!".
THistoryFile LoadHistory(const std::string& FileName);

/// The newest bars of an export as its bar reader hands them over: the last Keep of them, the
/// ones before counted in THistory::Before, with the range and the opens decided over every bar
/// as for the whole history. A record looks at the last bars of a history only
/// (RecordHistoryBars), so a huge export costs it no more than a short one.
class THistoryTail {
public:
  explicit THistoryTail(int Keep) : FKeep(static_cast<std::size_t>(std::max(1, Keep))) {}
  void Take(const TBarRead& Bar);
  THistory History() const;

private:
  std::size_t FKeep;
  std::deque<TBar> FBars;    // the newest bars, oldest first
  int FBefore = 0;           // bars dropped before them
  bool FRange = true;        // every bar has a high and a low
  bool FOpens = true;        // and an open
  bool FMoved = false;       // some bar's high or low differs from its close
};

/// A history of price texts, such as a window's loaded price list, with the high and low of
/// each price when there is one of each for every price (a range only when some bar's high or
/// low differs from its close), and the opens when there is one for every price too. A text
/// that is not a number raises EConvertError "'%s' is not a valid floating point value (price %d)".
THistory HistoryOfPrices(const std::vector<std::string>& Prices, const std::vector<double>& High,
                         const std::vector<double>& Low, const std::vector<double>& Open = {});

}  // namespace qv
