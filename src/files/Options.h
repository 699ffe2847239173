// The options store: stop loss and take profit in pips per time frame and the shared number
// of decimals, kept in the INI file "SYS" of the user's settings folder; and the same for each
// instrument that has settings of its own, in a section of its own.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>


namespace qv {

inline constexpr int TimeFrameCount = 7;  // time frames 0 ("5 Min") to 6 ("1 Week")
inline constexpr int DefaultDecimals = 4;  // decimals when the file has none
inline constexpr int MaxDecimals = 5;      // decimals 1 to 5; the window falls back to the default outside
inline constexpr int DefaultTrainings = 1;   // trainings per signal when the file has none
inline constexpr int MaxTrainings = 100;     // the most trainings per signal the store keeps
inline constexpr int DefaultRecordBars = 200;  // bars of the record beside a signal when the file has none
inline constexpr int MinRecordBars = 10;       // the fewest and most bars of a record the store keeps
inline constexpr int MaxRecordBars = 5000;

/// The names of the time frames, indexed by TimeFrameIndex.
inline constexpr std::array<std::string_view, TimeFrameCount> TimeFrameNames = {
    "5 Min", "15 Min", "30 Min", "1 Hour", "4 Hours", "1 Day", "1 Week"};

/// The stop loss in pips that time frame Index has before anything is stored; 0 outside 0..6.
int DefaultStopLoss(int Index);
/// The take profit in pips that time frame Index has before anything is stored; 0 outside 0..6.
int DefaultTakeProfit(int Index);

/// The user's options file, shared by the window and the command line: the file named by
/// $QUORVANE_OPTIONS when it is set and not empty, else "SYS" in ConfigFolder().
std::string OptionsFileName();

/// The options file that versions before the settings folder kept beside the program.
std::string EarlierOptionsFileName();

/// Takes the options of an earlier version over once: when File does not exist yet and
/// EarlierFile is a regular file, File (and its folder) is created with EarlierFile's content,
/// which stays as it was. True when it copied; a copy that cannot be made leaves nothing
/// behind and returns false (the options then start from their defaults).
bool AdoptEarlierOptions(const std::string& File, const std::string& EarlierFile);

/// AdoptEarlierOptions for the user's options file from the one beside the program; does
/// nothing when $QUORVANE_OPTIONS names the file. The programs call it once when they start.
bool AdoptEarlierOptions();

/// Decimals as the programs use them: a stored value outside 1..MaxDecimals (a hand-edited
/// file) has no entry in the window's list and gives DefaultDecimals.
inline int UsableDecimals(int Decimals) { return Decimals < 1 || Decimals > MaxDecimals ? DefaultDecimals : Decimals; }

/// Reads the stop loss and take profit of time frame Index and the shared decimals from the
/// options file File. A missing or unreadable key gives the default of the time frame; for an
/// index outside 0..6 the values passed in serve as the defaults. Never creates the file.
void LoadOptions(int Index, int& StopLoss, int& TakeProfit, int& Decimals,
                 const std::string& File = OptionsFileName());

/// Stores the stop loss and take profit of time frame Index and the shared decimals in one
/// replacement of File, creating its folder first when it is missing: afterwards the file holds
/// all three new values, or, when the write is refused (EIniFileException "Unable to write to
/// %s"), none of them.
void SaveOptions(int Index, int StopLoss, int TakeProfit, int Decimals,
                 const std::string& File = OptionsFileName());

/// The settings of an instrument on a time frame, as the programs use them.
struct TInstrumentOptions {
  int StopLoss = 0;                // pips: units of the last of Decimals decimals
  int TakeProfit = 0;
  int Decimals = DefaultDecimals;  // 1 to MaxDecimals
};

/// The settings of Instrument (a name InstrumentKey keeps) on time frame Index. Typed prices
/// (an empty name) have LoadOptions' values, the decimals made usable. An instrument has its
/// own stop loss and take profit of the time frame where they are stored, otherwise those of
/// typed prices; its own decimals where they are stored, otherwise Quoted, the decimals its
/// prices are quoted in (QuotedDecimals), when known, otherwise those of typed prices. One read
/// of File; never creates it.
TInstrumentOptions LoadInstrumentOptions(std::string_view Instrument, int Index, std::optional<int> Quoted = {},
                                         const std::string& File = OptionsFileName());

/// Stores the settings of Instrument on time frame Index (the decimals for all its time
/// frames) in one replacement of File, as SaveOptions does; an empty name stores those of
/// typed prices with SaveOptions. Other instruments and typed prices keep theirs.
void SaveInstrumentOptions(std::string_view Instrument, int Index, const TInstrumentOptions& Options,
                           const std::string& File = OptionsFileName());

/// Reads how many independent trainings each signal is computed from (shared by all time
/// frames): 1 when missing or unreadable; a stored value below 1 reads as 1 and one above
/// MaxTrainings as MaxTrainings.
int LoadTrainingsPerSignal(const std::string& File = OptionsFileName());

/// Stores the trainings per signal (limited to 1..MaxTrainings); a refused write raises
/// EIniFileException "Unable to write to %s" and changes nothing.
void SaveTrainingsPerSignal(int Trainings, const std::string& File = OptionsFileName());

/// Reads how many of a file's last bars the record beside a signal covers (shared by all time
/// frames): DefaultRecordBars when missing or unreadable, a stored value limited to
/// MinRecordBars..MaxRecordBars.
int LoadRecordBars(const std::string& File = OptionsFileName());

/// Stores the bars of the record (limited as LoadRecordBars reads them); a refused write raises
/// EIniFileException "Unable to write to %s" and changes nothing.
void SaveRecordBars(int Bars, const std::string& File = OptionsFileName());

}  // namespace qv
