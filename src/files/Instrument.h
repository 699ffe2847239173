// What a series of prices is a series of: an instrument (EURUSD, GOLD, an index) on a time
// frame. A file's name tells both ("GOLD-M15.csv"); its prices tell the decimals quoted. Every
// place that opens a file (the window's Load, the command line, the scan, the watchlist) asks
// these functions, so one file gets one instrument, time frame and set of levels everywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

/// The time frame a new calculator window shows, and a file whose name gives none ("15 Min").
inline constexpr int NewWindowTimeFrame = 1;

/// The instrument and time frame a file name gives: "EURUSD-M15.csv" is EURUSD at "15 Min".
/// A name part M5, M15, M30, H1, H4, D1 or W1 (any case, between "-", "_", " " or ".") names
/// the time frame and the parts before it the instrument; otherwise the instrument is the
/// name without its extension and there is no time frame.
struct TFileName {
  std::string Instrument;
  std::optional<int> TimeFrame;
};
TFileName InstrumentOf(const std::string& FileName);

/// The decimals a price text is written with ("1.08306" has 5, "17916" none); nullopt for a
/// text that is no number.
std::optional<int> WrittenDecimals(std::string_view Price);

/// The decimals an instrument is quoted in when its prices are written with at most
/// MostWritten decimals, by the platforms' convention: that many, less one for 3- and 5-digit
/// quotes (the last digit is a fraction of a pip), kept within 1 to 5. EUR/USD at 1.08306
/// gives 4, USD/JPY at 150.454 gives 2, GOLD at 2018.71 gives 2, an index at 17916.5 gives 1.
int QuotedDecimals(int MostWritten);
/// QuotedDecimals of the most decimals among the texts of an instrument's prices; nullopt
/// when no text is a number.
std::optional<int> QuotedDecimals(std::span<const std::string> Prices);

/// The name an instrument's own settings are kept under in the options file: the name without
/// characters an INI section cannot hold ("[", "]", control characters) and blanks at its
/// ends, at most 64 characters. Empty for typed prices, which use the settings of no instrument.
std::string InstrumentKey(std::string_view Instrument);

}  // namespace qv
