// Signal data files (".SAV"): everything a calculator window shows, as a plain record kept in
// an INI file with one section "Main".
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr int ShortTermSlots = 11;  // SumSignal0 to SumSignal10
inline constexpr int LongTermSlots = 51;   // SumSignal_20 to SumSignal_250

/// The content of a signal data file, key by key.
struct TSignalRecord {
  std::array<std::string, 10> ShortTermPrices;  // "Val_1_01" to "Val_1_10", oldest first
  std::string ShortTermAdd;                     // "Val_1_11"
  std::array<std::string, 10> LongTermPrices;   // "Val_2_01" to "Val_2_10"
  std::string LongTermAdd;                      // "Val_2_11"
  std::vector<double> SumSignal;                // the short-term chart series (prices, prediction)
  std::vector<double> SumSignal_2;              // the long-term chart series
  int TimeFrame = 0;                            // item indexes of the three choices
  int Market = 0;
  int Currency = 0;
  int BuySell = 0;                              // signal kinds of the two series
  int BuySell_2 = 0;
  std::string StopLossShort, TakeProfitShort, PredictedPriceShort;  // result texts
  std::string StopLossLong, TakeProfitLong, PredictedPriceLong;
  std::string ShortTermProbability, LongTermProbability;
  bool ShortTermNoData = false;
  bool LongTermNoData = false;
  bool NotCalculated = true;
  std::string Instrument;                       // the instrument of the prices; empty for typed ones
};

/// Writes every key of the record into section "Main", in the order of a file the program
/// makes, in one replacement of the file; other keys and sections of an existing file stay.
/// The chart series fill their 11 and 51 slots; slots beyond a shorter series are written as
/// 0. Numbers are written in the general form with as many digits as read back to the same
/// value; a text with blanks at an end, or one in double quotes, is written in double quotes,
/// which every INI reader drops. A refused write raises EIniFileException "Unable to write
/// to %s" and changes nothing.
void WriteSignalFile(const std::string& FileName, const TSignalRecord& Record);

/// The length of the chart series kept in the slots of a file: a series of prices and its
/// prediction (at least 11 values) is written into the first slots and the rest are 0, so it
/// runs up to the last slot that is not 0. 0 when the slots hold no such series (a window
/// saved before its first calculation holds only zeros).
std::size_t ChartSeriesLength(std::span<const double> Slots);

/// Reads a signal data file. A missing key gives its default (empty texts, kinds 0, zeros in
/// the chart slots, flags false, NotCalculated true); the chart series come back with all
/// their slots (11 and 51). A text value in double quotes is read without them. A file that
/// cannot be read as text raises as an export does.
TSignalRecord ReadSignalFile(const std::string& FileName);

}  // namespace qv
