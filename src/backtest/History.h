// Price histories for a backtest: read from a file the Load command reads, or taken from a
// calculator window's loaded price list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backtest/Backtest.h"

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

/// The history of an export whose whole content is Text (a content a file watch took), read as
/// LoadHistory reads the file FileName; its extension chooses the reader.
THistory HistoryOfExport(const std::string& FileName, const std::string& Text);

/// A history of price texts, such as a window's loaded price list, with the high and low of
/// each price when there is one of each for every price (a range only when some bar's high or
/// low differs from its close), and the opens when there is one for every price too. A text
/// that is not a number raises EConvertError "'%s' is not a valid floating point value (price %d)".
THistory HistoryOfPrices(const std::vector<std::string>& Prices, const std::vector<double>& High,
                         const std::vector<double>& Low, const std::vector<double>& Open = {});

}  // namespace qv
