/*
 * Checks the options file: LoadOptions and SaveOptions for per-time-frame stop loss and take
 * profit and the shared decimals under [Main], the single TrainingsPerSignal and RecordBars values
 * with their limits, per-instrument sections, where OptionsFileName puts the file according to the
 * environment, and taking over an earlier file beside the program. The fixture gives each test an
 * empty temporary folder and Sys, a path in it, and tests compare the exact bytes written. Reads
 * of a missing file give defaults and create nothing; a refused write throws EIniFileException and
 * leaves the file as it was. TEnvironment sets variables for one scope and puts them back.
 */
#include "files/Instrument.h"
#include "files/Options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "../rtl/TemporaryFolder.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {
namespace {

class OptionsTest : public test::TemporaryFolderTest {
protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    // PathOf only builds the path; no file exists until a test writes one, so the reading tests
    // start from a missing file.
    Sys = PathOf("SYS");
  }

  // What LoadOptions gives for a time frame, starting from the values passed in.
  struct TLoaded {
    int StopLoss;
    int TakeProfit;
    int Decimals;
  };
  // The −99 sentinels show whether LoadOptions replaced the caller's values: for a known time
  // frame every field is replaced, while an index outside the frames keeps what was passed in.
  TLoaded Load(int Index, int StopLoss = -99, int TakeProfit = -99) const {
    int Decimals = -99;
    LoadOptions(Index, StopLoss, TakeProfit, Decimals, Sys);
    return {StopLoss, TakeProfit, Decimals};
  }

  std::string Sys;  // the options file of the test's folder
};

TEST_F(OptionsTest, WithoutAFileEveryTimeFrameHasItsDefaultsAndNothingIsCreated) {
  struct Row {
    const char* Name;
    int StopLoss;
    int TakeProfit;
  };
  // Name and default stop loss and take profit for each index 0..6.
  const Row Table[TimeFrameCount] = {{"5 Min", 15, 20},   {"15 Min", 30, 30}, {"30 Min", 40, 50},
                                     {"1 Hour", 50, 70},  {"4 Hours", 70, 90}, {"1 Day", 80, 120},
                                     {"1 Week", 100, 160}};
  for (int Index = 0; Index < TimeFrameCount; ++Index) {
    const Row& Expected = Table[Index];
    SCOPED_TRACE(Expected.Name);
    EXPECT_EQ(TimeFrameNames[static_cast<std::size_t>(Index)], Expected.Name);
    EXPECT_EQ(DefaultStopLoss(Index), Expected.StopLoss);
    EXPECT_EQ(DefaultTakeProfit(Index), Expected.TakeProfit);
    const TLoaded Loaded = Load(Index);
    EXPECT_EQ(Loaded.StopLoss, Expected.StopLoss);
    EXPECT_EQ(Loaded.TakeProfit, Expected.TakeProfit);
    // Four decimals when nothing is stored.
    EXPECT_EQ(Loaded.Decimals, 4);
  }
  EXPECT_TRUE(Entries().empty()) << "reading never creates the file";
  // Indices just outside the range, −1 and TimeFrameCount, have 0 as both defaults.
  for (int Index : {-1, TimeFrameCount}) {
    EXPECT_EQ(DefaultStopLoss(Index), 0);
    EXPECT_EQ(DefaultTakeProfit(Index), 0);
  }
}

TEST_F(OptionsTest, FirstSaveCreatesSectionMainWithTheThreeKeys) {
  SaveOptions(2, 11, 22, 3, Sys);
  // The first save writes the [Main] header and three keys with CR LF line ends; the level keys
  // carry the frame index, Decimals does not.
  EXPECT_EQ(ReadBytes(Sys), "[Main]\r\nStopLoss2=11\r\nTakeProfit2=22\r\nDecimals=3\r\n");
  const TLoaded Loaded = Load(2);
  EXPECT_EQ(Loaded.StopLoss, 11);
  EXPECT_EQ(Loaded.TakeProfit, 22);
  EXPECT_EQ(Loaded.Decimals, 3);
}

TEST_F(OptionsTest, DecimalsAreSharedByAllTimeFrames) {
  SaveOptions(5, 10, 20, 2, Sys);
  const TLoaded Other = Load(0);
  EXPECT_EQ(Other.StopLoss, 15);
  EXPECT_EQ(Other.TakeProfit, 20);
  EXPECT_EQ(Other.Decimals, 2);
  // This save rewrites Decimals where it stands and appends frame 0's keys, as the final bytes
  // show; frame 5's keys are untouched.
  SaveOptions(0, 0, -3, 1, Sys);  // zero and negative values are kept as they are
  const TLoaded Saved = Load(5);
  EXPECT_EQ(Saved.StopLoss, 10);
  EXPECT_EQ(Saved.TakeProfit, 20);
  EXPECT_EQ(Saved.Decimals, 1);
  EXPECT_EQ(Load(0).TakeProfit, -3);
  EXPECT_EQ(ReadBytes(Sys),
            "[Main]\r\nStopLoss5=10\r\nTakeProfit5=20\r\nDecimals=1\r\nStopLoss0=0\r\nTakeProfit0=-3\r\n");
}

TEST_F(OptionsTest, HandEditedValuesAreReadWithTheIntegerRules) {
  struct Case {
    const char* Stored;
    int StopLoss;
  };
  // Frame 2's defaults are 40 and 50. Hex written as 0x1E or $1E reads as 30, blanks around a
  // number are dropped, and an empty, fractional or non-numeric value falls back to the default.
  const Case Cases[] = {{"abc", 40}, {"0x1E", 30}, {"$1E", 30}, {"-5", -5}, {"", 40}, {" 12 ", 12}, {"1.5", 40}};
  for (const Case& Row : Cases) {
    SCOPED_TRACE(std::string("StopLoss2=") + Row.Stored);
    // Section and key names are written in other cases to show they match in any case; the
    // unreadable DECIMALS gives the default 4.
    WriteBytes(Sys, std::string("[main]\r\nstoploss2=") + Row.Stored + "\r\nDECIMALS=x\r\n");
    const TLoaded Loaded = Load(2);
    EXPECT_EQ(Loaded.StopLoss, Row.StopLoss);
    EXPECT_EQ(Loaded.TakeProfit, 50);
    EXPECT_EQ(Loaded.Decimals, 4);
  }
}

TEST_F(OptionsTest, IndexOutsideTheTimeFramesKeepsTheCallersValuesAsDefaults) {
  // No file and index −1: both of the caller's values come back.
  const TLoaded Kept = Load(-1, 7, 9);
  EXPECT_EQ(Kept.StopLoss, 7);
  EXPECT_EQ(Kept.TakeProfit, 9);
  // Out-of-range indices are still written, under keys like StopLoss-1, and read back; index 8,
  // never saved, keeps the caller's 9.
  SaveOptions(-1, 3, 4, 4, Sys);
  SaveOptions(7, 5, 6, 4, Sys);
  EXPECT_NE(ReadBytes(Sys).find("StopLoss-1=3\r\nTakeProfit-1=4\r\n"), std::string::npos);
  EXPECT_EQ(Load(-1, 7, 9).StopLoss, 3);
  EXPECT_EQ(Load(7, 7, 9).TakeProfit, 6);
  EXPECT_EQ(Load(8, 7, 9).TakeProfit, 9);
}

TEST_F(OptionsTest, TrainingsPerSignalAreOneValueKeptWithinItsLimits) {
  EXPECT_EQ(LoadTrainingsPerSignal(Sys), 1);
  EXPECT_TRUE(Entries().empty()) << "reading never creates the file";
  SaveOptions(1, 31, 32, 3, Sys);
  SaveTrainingsPerSignal(10, Sys);
  EXPECT_EQ(ReadBytes(Sys), "[Main]\r\nStopLoss1=31\r\nTakeProfit1=32\r\nDecimals=3\r\nTrainingsPerSignal=10\r\n");
  EXPECT_EQ(LoadTrainingsPerSignal(Sys), 10);
  EXPECT_EQ(Load(1).StopLoss, 31);
  struct Case {
    const char* Stored;
    int Trainings;
  };
  // Values below 1 read as 1, above 100 as 100, non-numbers as 1, and hex is accepted.
  for (const Case C : {Case{"abc", 1}, Case{"0", 1}, Case{"-4", 1}, Case{"100", 100}, Case{"101", 100}, Case{"0x10", 16}}) {
    SCOPED_TRACE(std::string("TrainingsPerSignal=") + C.Stored);
    WriteBytes(Sys, std::string("[Main]\r\nTrainingsPerSignal=") + C.Stored + "\r\n");
    EXPECT_EQ(LoadTrainingsPerSignal(Sys), C.Trainings);
  }
  // A saved 0 reads back as 1.
  SaveTrainingsPerSignal(0, Sys);
  EXPECT_EQ(LoadTrainingsPerSignal(Sys), 1);
  ASSERT_EQ(::chmod(Sys.c_str(), 0444), 0);
  // Once the file has no write bits the save throws EIniFileException and the stored value stays
  // 1.
  EXPECT_THROW(SaveTrainingsPerSignal(5, Sys), EIniFileException);
  EXPECT_EQ(LoadTrainingsPerSignal(Sys), 1);
}

TEST_F(OptionsTest, TheRecordsBarsAreOneValueKeptWithinItsLimits) {
  EXPECT_EQ(LoadRecordBars(Sys), 200);
  EXPECT_TRUE(Entries().empty()) << "reading never creates the file";
  SaveRecordBars(300, Sys);
  EXPECT_EQ(ReadBytes(Sys), "[Main]\r\nRecordBars=300\r\n");
  EXPECT_EQ(LoadRecordBars(Sys), 300);
  struct Case {
    const char* Stored;
    int Bars;
  };
  // A non-number reads as the default 200, and numbers are kept between 10 and 5000.
  for (const Case C : {Case{"abc", 200}, Case{"0", 10}, Case{"-4", 10}, Case{"5000", 5000}, Case{"9999", 5000}}) {
    SCOPED_TRACE(std::string("RecordBars=") + C.Stored);
    WriteBytes(Sys, std::string("[Main]\r\nRecordBars=") + C.Stored + "\r\n");
    EXPECT_EQ(LoadRecordBars(Sys), C.Bars);
  }
  ASSERT_EQ(::chmod(Sys.c_str(), 0444), 0);
  EXPECT_THROW(SaveRecordBars(50, Sys), EIniFileException);
  // The refused save leaves the last value written, 5000.
  EXPECT_EQ(LoadRecordBars(Sys), 5000);
}

TEST_F(OptionsTest, SaveKeepsOtherSectionsAndKeys) {
  const std::string Other = "[Other]\r\nStopLoss1=1\r\n";
  // [Main] already holds an extra Note key and frame 1's stop loss.
  WriteBytes(Sys, Other + "[Main]\r\nNote=keep\r\nStopLoss1=5\r\n");
  SaveOptions(1, 31, 32, 3, Sys);
  // The save rewrites StopLoss1 in place, appends the keys it lacks to [Main], and leaves [Other]
  // and Note byte for byte.
  EXPECT_EQ(ReadBytes(Sys), Other + "[Main]\r\nNote=keep\r\nStopLoss1=31\r\nTakeProfit1=32\r\nDecimals=3\r\n");
}

// Tests run as root, who may write any file; a file without write bits is refused all the same.
TEST_F(OptionsTest, AnInstrumentHasItsOwnSettingsOrThoseOfTypedPrices) {
  SaveOptions(1, 25, 35, 3, Sys);  // typed prices on 15 Min
  // Nothing stored for GOLD: typed prices' levels, the quoted decimals where known.
  EXPECT_EQ(LoadInstrumentOptions("GOLD", 1, 2, Sys).StopLoss, 25);
  // No GOLD section yet: levels come from typed prices' frame 1 (25), decimals from the quoted 2;
  // with no quoted decimals, from [Main]'s 3.
  EXPECT_EQ(LoadInstrumentOptions("GOLD", 1, 2, Sys).Decimals, 2);
  EXPECT_EQ(LoadInstrumentOptions("GOLD", 1, std::nullopt, Sys).Decimals, 3);
  SaveInstrumentOptions("GOLD", 1, {300, 400, 1}, Sys);
  const TInstrumentOptions Gold = LoadInstrumentOptions("gold", 1, 2, Sys);  // names match in any case
  EXPECT_EQ(Gold.StopLoss, 300);
  EXPECT_EQ(Gold.TakeProfit, 400);
  EXPECT_EQ(Gold.Decimals, 1);
  // GOLD stores frame 1 only, so frame 5 gets the default levels, while GOLD's decimals apply to
  // every frame.
  EXPECT_EQ(LoadInstrumentOptions("GOLD", 5, 2, Sys).StopLoss, DefaultStopLoss(5));
  EXPECT_EQ(LoadInstrumentOptions("GOLD", 5, 2, Sys).Decimals, 1);  // decimals for every time frame
  // Typed prices, and an instrument named like the main section, keep theirs.
  const TInstrumentOptions Typed = LoadInstrumentOptions("", 1, 2, Sys);
  // An empty name reads the main section: frame 1's 25 and decimals 3.
  EXPECT_EQ(Typed.StopLoss, 25);
  EXPECT_EQ(Typed.Decimals, 3);
  // Saving an instrument called Main does not change what the empty name reads.
  SaveInstrumentOptions("Main", 1, {5, 6, 5}, Sys);
  EXPECT_EQ(LoadInstrumentOptions("", 1, {}, Sys).StopLoss, 25);
  // A name that could not stand in a section header is kept without the characters that break it.
  EXPECT_EQ(InstrumentKey(" DAX[40]\n "), "DAX40");
  // Saved under DAX[40] and found again under DAX40.
  SaveInstrumentOptions("DAX[40]", 1, {7, 8, 1}, Sys);
  EXPECT_EQ(LoadInstrumentOptions("DAX40", 1, {}, Sys).StopLoss, 7);
}

TEST_F(OptionsTest, ReadOnlyFileIsRefusedAndLeftAsItWas) {
  const std::string Before = "[Main]\r\nStopLoss0=1\r\n";
  WriteBytes(Sys, Before);
  ASSERT_EQ(::chmod(Sys.c_str(), 0444), 0);
  // The message names the path; the file keeps its bytes and no other entry appears beside it.
  try {
    SaveOptions(0, 10, 20, 2, Sys);
    FAIL() << "no error raised";
  } catch (const EIniFileException& Error) {
    EXPECT_EQ(Error.Message(), "Unable to write to " + Sys);
  }
  EXPECT_EQ(ReadBytes(Sys), Before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"SYS"});
  EXPECT_EQ(Load(0).StopLoss, 1) << "reading a read-only file still works";
}

TEST_F(OptionsTest, TheFoldersAppearWithTheFirstWriteOnly) {
  // A path under two folders that do not exist yet.
  const std::string File = PathOf("config/quorvane/SYS");
  int StopLoss = 0, TakeProfit = 0, Decimals = 0;
  LoadOptions(6, StopLoss, TakeProfit, Decimals, File);
  EXPECT_EQ(StopLoss, 100);
  EXPECT_EQ(TakeProfit, 160);
  EXPECT_EQ(Decimals, 4);
  EXPECT_TRUE(Entries().empty()) << "reading creates no folder";

  // The first save creates both folders, the top one with mode 0700.
  SaveOptions(6, 1, 2, 3, File);
  EXPECT_EQ(ReadBytes(File), "[Main]\r\nStopLoss6=1\r\nTakeProfit6=2\r\nDecimals=3\r\n");
  struct stat Status {};
  ASSERT_EQ(::stat(PathOf("config").c_str(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 0777, 0700u) << "a settings folder is its owner's";

  // Below a plain file no folder can be made, whoever runs the test.
  WriteBytes(PathOf("plain"), "x");
  // plain is a file, so no folder can be created below it; the save throws with the same message
  // and plain keeps its one byte.
  const std::string Blocked = PathOf("plain/quorvane/SYS");
  try {
    SaveOptions(6, 1, 2, 3, Blocked);
    FAIL() << "no error raised";
  } catch (const EIniFileException& Error) {
    EXPECT_EQ(Error.Message(), "Unable to write to " + Blocked);
  }
  EXPECT_EQ(ReadBytes(PathOf("plain")), "x");
}

// Sets environment variables for one scope and puts the old values back.
class TEnvironment {
public:
  // The earlier value, or nullopt when unset, is saved before each change; a null Value unsets the
  // variable.
  void Set(const char* Name, const char* Value) {
    if (const char* Old = std::getenv(Name)) FSaved.emplace_back(Name, std::string(Old));
    else FSaved.emplace_back(Name, std::nullopt);
    if (Value) ::setenv(Name, Value, 1);
    else ::unsetenv(Name);
  }
  // Restoring in reverse order matters when one name is set twice: the last restore is of the
  // first saved value, the one from before this scope.
  ~TEnvironment() {
    for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It) {
      if (It->second) ::setenv(It->first.c_str(), It->second->c_str(), 1);
      else ::unsetenv(It->first.c_str());
    }
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// A non-empty QUORVANE_OPTIONS names the file outright. Otherwise an absolute XDG_CONFIG_HOME
// gives the program's folder and SYS below it, with no doubled slash; an unset, empty or relative
// value falls back to HOME/.config.
TEST(OptionsFileNameTest, FollowsTheSettingsFolderOrTheNamedFile) {
  struct Case {
    const char* Options;  // QUORVANE_OPTIONS, nullptr: unset
    const char* Config;   // XDG_CONFIG_HOME, nullptr: unset
    const char* Home;
    const char* Expected;
  };
  const Case Cases[] = {
      {nullptr, "/x/cfg", "/h", "/x/cfg/quorvane/SYS"},
      {nullptr, "/x/cfg/", "/h", "/x/cfg/quorvane/SYS"},
      {nullptr, nullptr, "/h", "/h/.config/quorvane/SYS"},
      {nullptr, nullptr, "/h/", "/h/.config/quorvane/SYS"},
      {nullptr, "", "/h", "/h/.config/quorvane/SYS"},
      {nullptr, "relative/cfg", "/h", "/h/.config/quorvane/SYS"},  // a relative value is ignored
      {"/p/portable.ini", "/x/cfg", "/h", "/p/portable.ini"},
      {"", "/x/cfg", "/h", "/x/cfg/quorvane/SYS"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Expected);
    // Declared inside the loop so each row's variables are put back before the next row sets them.
    TEnvironment Environment;
    Environment.Set("QUORVANE_OPTIONS", Row.Options);
    Environment.Set("XDG_CONFIG_HOME", Row.Config);
    Environment.Set("HOME", Row.Home);
    EXPECT_EQ(OptionsFileName(), Row.Expected);
  }
  // The earlier file is SYS in the program's own folder.
  EXPECT_EQ(EarlierOptionsFileName(), ProgramFolder() + "SYS");
}

TEST_F(OptionsTest, AnEarlierFileBesideTheProgramIsTakenOverOnceAndLeftAsItWas) {
  const std::string Earlier = PathOf("program/SYS");
  const std::string File = PathOf("config/quorvane/SYS");
  const std::string Old = "[Main]\r\nStopLoss3=33\r\n[Other]\r\nKept=1\r\n";
  std::filesystem::create_directory(PathOf("program"));

  // No earlier file: false, and no config folder is made.
  EXPECT_FALSE(AdoptEarlierOptions(File, Earlier));
  EXPECT_EQ(Entries(), std::vector<std::string>{"program"}) << "nothing to take over, nothing made";

  WriteBytes(Earlier, Old);
  // Taking over copies the earlier bytes whole, other sections included, into the new file.
  EXPECT_TRUE(AdoptEarlierOptions(File, Earlier));
  EXPECT_EQ(ReadBytes(File), Old);
  // Sys, the fixture's own file, is untouched, so frame 3 reads its default 50.
  EXPECT_EQ(Load(3, 0, 0).StopLoss, 50) << "the test's own file is another one";
  int StopLoss = 0, TakeProfit = 0, Decimals = 0;
  LoadOptions(3, StopLoss, TakeProfit, Decimals, File);
  EXPECT_EQ(StopLoss, 33);

  SaveOptions(3, 44, 70, 4, File);
  // Once the new file exists, taking over is refused: the saved 44 stays and the earlier file
  // keeps its bytes.
  EXPECT_FALSE(AdoptEarlierOptions(File, Earlier)) << "only while the settings folder has no file";
  LoadOptions(3, StopLoss, TakeProfit, Decimals, File);
  EXPECT_EQ(StopLoss, 44);
  EXPECT_EQ(ReadBytes(Earlier), Old);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"config", "config/quorvane", "config/quorvane/SYS", "program",
                                                  "program/SYS"}));
}

TEST_F(OptionsTest, OnlyARegularEarlierFileIsTakenOver) {
  const std::string File = PathOf("config/SYS");
  std::filesystem::create_directory(PathOf("folder"));
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // A folder, a FIFO or a missing path is not taken over, and no config folder appears.
  for (const char* Name : {"folder", "fifo", "missing"}) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(AdoptEarlierOptions(File, PathOf(Name)));
    EXPECT_FALSE(std::filesystem::exists(PathOf("config")));
  }
}

TEST_F(OptionsTest, ANamedOptionsFileTakesNothingOver) {
  TEnvironment Environment;
  Environment.Set("QUORVANE_OPTIONS", Sys.c_str());
  Environment.Set("XDG_CONFIG_HOME", PathOf("config").c_str());
  // With a named file set, the no-argument call returns false and writes nothing into the folder.
  EXPECT_FALSE(AdoptEarlierOptions());
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace qv
