// Files read while another program may be writing them: a content counts once it is
// complete, and a watch tells each new complete content and each error once.
#include "watch/CompleteFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "../rtl/TemporaryFolder.h"
#include "watch/FileWatch.h"
#include "rtl/Exceptions.h"
#include "rtl/TextFiles.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

struct CompleteFileTest : test::TemporaryFolderTest {
  // Sets the file's time of change Age before now (after now for a negative Age).
  static void Age(const std::string& File, std::chrono::seconds Age) {
    const auto Time = std::filesystem::file_time_type::clock::now() - Age;
    std::filesystem::last_write_time(File, Time);
  }
  // A content as its lines, each ended by LF: what a reader is given of it.
  static std::any LinesOf(const std::string&, TTextLineReader& Lines) {
    std::string Text;
    for (std::string_view Line; Lines.ReadLine(Line);) Text.append(Line).append("\n");
    return Text;
  }
  static std::string TextOf(const std::any& Content) { return std::any_cast<std::string>(Content); }
};

// "Unchanged" is what this program saw, never the file's time against the clock: a platform
// on a machine whose clock is ahead writes times in the future. Only a file first seen with a
// time long past counts as at rest at once, and even then a last line without its end waits.
TEST_F(CompleteFileTest, TakesATextOnceSeenAtRestAndItsLastLineEndsOrItHasSettled) {
  struct Case {
    const char* Name;
    const char* Bytes;
    std::chrono::seconds Age;          // of the file's time of change when first seen
    std::chrono::milliseconds Seen;    // how long it has been seen unchanged
    bool Complete;
    const char* Lines = "1.1\n1.2\n";  // what the reader is given, when complete
  };
  const Case Cases[] = {
      {"lines ended by LF, at rest", "1.1\n1.2\n", 0s, RestTime, true},
      {"lines ended by CR LF, at rest", "1.1\r\n1.2\r\n", 0s, RestTime, true},
      {"a last line ended by CR alone, at rest", "1.1\r1.2\r", 0s, RestTime, true},
      {"complete lines, not yet at rest", "1.1\n1.2\n", 0s, RestTime - 1ms, false},
      {"a half-written last line", "1.1\n1.2", 0s, RestTime, false},
      {"a half-written line just before settling", "1.1\n1.2", 0s, SettleTime - 1ms, false},
      {"a last line without an end, settled", "1.1\n1.2", 0s, SettleTime, true},
      {"an empty file just created", "", 0s, RestTime, false},
      {"an empty file, settled", "", 0s, SettleTime + 1s, true, ""},
      {"a file untouched for an hour, at first sight", "1.1\n1.2\n", 3600s, 0ms, true},
      {"untouched for an hour, but its last line has no end", "1.1\n1.2", 3600s, 0ms, false},
      {"a time an hour ahead of the clock, at first sight", "1.1\n1.2\n", -3600s, 0ms, false},
      {"a time ahead of the clock, seen at rest", "1.1\n1.2\n", -3600s, RestTime, true},
      {"a time ahead, no last line end, settled", "1.1\n1.2", -3600s, SettleTime, true},
  };
  const TWatchClock::time_point Start = TWatchClock::now();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = PathOf(std::string("export-") + std::to_string(&C - Cases) + ".csv");
    WriteBytes(File, C.Bytes);
    Age(File, C.Age);
    TSighting Seen;
    Seen.See(LookAt(File), Start);
    Seen.See(LookAt(File), Start + C.Seen);
    // A content that is not complete is not read at all: its last byte tells.
    int Reads = 0;
    const std::optional<TCompleteContent> Complete =
        ReadCompleteFile(File, Seen, Start + C.Seen, [&](const std::string& Name, TTextLineReader& Lines) {
          ++Reads;
          return LinesOf(Name, Lines);
        });
    EXPECT_EQ(Complete.has_value(), C.Complete);
    EXPECT_EQ(Reads, C.Complete ? 1 : 0);
    if (Complete) {
      EXPECT_EQ(TextOf(Complete->Content), C.Lines);
      TContentDigest Whole;
      Whole.Add(C.Bytes);
      EXPECT_EQ(Complete->Digest, Whole) << "the digest of every byte, line ends included";
    }
  }
}

TEST_F(CompleteFileTest, AFileThatChangedSinceTheLastLookIsReadAgainLater) {
  const std::string File = PathOf("export.csv");
  WriteBytes(File, "1.1\n");
  TSighting Seen;
  const TWatchClock::time_point Start = TWatchClock::now();
  Seen.See(LookAt(File), Start);
  WriteBytes(File, "1.1\n1.2\n1.3\n");
  EXPECT_FALSE(ReadCompleteFile(File, Seen, Start + RestTime, LinesOf).has_value());
  Seen.See(LookAt(File), Start + RestTime);
  EXPECT_FALSE(ReadCompleteFile(File, Seen, Start + RestTime, LinesOf).has_value()) << "just seen changed";
  const std::optional<TCompleteContent> Complete = ReadCompleteFile(File, Seen, Start + 2 * RestTime, LinesOf);
  ASSERT_TRUE(Complete.has_value());
  EXPECT_EQ(TextOf(Complete->Content), "1.1\n1.2\n1.3\n");
}

// The content is read as it streams by, never held whole: a file that changes while its lines
// are read (here by the reader itself, between two lines) is not taken.
TEST_F(CompleteFileTest, AFileThatChangesWhileItIsReadIsNotTaken) {
  const std::string File = PathOf("export.csv");
  WriteBytes(File, "1.1\n1.2\n");
  TSighting Seen;
  const TWatchClock::time_point Start = TWatchClock::now();
  Seen.See(LookAt(File), Start);
  Seen.See(LookAt(File), Start + RestTime);
  const auto AppendWhileReading = [&](const std::string& Name, TTextLineReader& Lines) {
    std::string_view Line;
    Lines.ReadLine(Line);
    WriteBytes(File, "1.1\n1.2\n1.3\n");
    return LinesOf(Name, Lines);
  };
  EXPECT_FALSE(ReadCompleteFile(File, Seen, Start + RestTime, AppendWhileReading).has_value());
}

TEST_F(CompleteFileTest, AFileThatCannotBeReadRaisesTheReadersError) {
  const std::string File = PathOf("gone.csv");
  TSighting Seen;
  Seen.See(LookAt(File), TWatchClock::now());
  try {
    ReadCompleteFile(File, Seen, TWatchClock::now(), LinesOf);
    FAIL() << "no error";
  } catch (const EInOutError& E) {
    EXPECT_EQ(E.Message(), "File not found");
  }
}

// ---------------------------------------------------------------------------------------
// Following files

TEST_F(CompleteFileTest, AWatchTellsEachCompleteContentOnceAndEachErrorOnce) {
  const std::string File = PathOf("EURUSD-M15.csv");
  WriteBytes(File, "1.1\n");
  TFileWatch Watch({File});
  // A step writes the file (or removes it, or leaves it) and then looks twice, at once and
  // Wait later, as two polls do.
  struct Step {
    const char* Name;
    const char* Bytes;  // nullptr: remove the file; "=": leave it as it is; "/": a folder in its place
    std::string Told;   // the change told: its text, "!" + the error, or "" for none
    std::chrono::milliseconds Wait = RestTime;
  };
  const Step Steps[] = {
      {"the first complete content", "=", "1.1\n"},
      {"nothing new", "=", ""},
      {"the same content written again", "1.1\n", ""},
      {"a line appended", "1.1\n1.2\n", "1.1\n1.2\n"},
      {"a half-written line", "1.1\n1.2\n1.", ""},
      {"the line completed", "1.1\n1.2\n1.3\n", "1.1\n1.2\n1.3\n"},
      {"a pause at a line end shorter than the rest", "1.1\n1.2\n1.3\n1.4\n", "", RestTime - 200ms},
      {"the rewrite finished", "1.1\n1.2\n1.3\n1.4\n1.5\n", "1.1\n1.2\n1.3\n1.4\n1.5\n"},
      {"the file removed", nullptr, "!File not found."},
      {"still missing", "=", ""},
      {"written again", "2.1\n", "2.1\n"},
      {"a folder in its place", "/", "!Access denied (" + File + " is a folder)"},
      {"a file again", "2.1\n", "2.1\n"},
  };
  TWatchClock::time_point Now = TWatchClock::now();
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    if (!S.Bytes || std::string_view(S.Bytes) == "/" || std::filesystem::is_directory(File)) std::filesystem::remove(File);
    if (S.Bytes && std::string_view(S.Bytes) == "/") std::filesystem::create_directory(File);
    else if (S.Bytes && std::string_view(S.Bytes) != "=") WriteBytes(File, S.Bytes);
    Now += 1s;
    std::vector<TFileChange> Changes = Watch.Look(LinesOf, Now);
    for (const TFileChange& Change : Watch.Look(LinesOf, Now + S.Wait)) Changes.push_back(Change);
    if (S.Told.empty()) {
      EXPECT_TRUE(Changes.empty());
      continue;
    }
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes[0].Index, 0u);
    if (S.Told[0] == '!') {
      EXPECT_FALSE(Changes[0].Content.has_value());
      EXPECT_EQ(Changes[0].Error, S.Told.substr(1));
    } else {
      EXPECT_EQ(TextOf(Changes[0].Content), S.Told);
      EXPECT_EQ(Changes[0].Error, "");
    }
  }
}

// A file rewritten 1 000 times in a row, each time cut in two in the middle of a line, now
// and then with a pause longer than a look between the halves: every content the watch takes
// is one the writer wrote whole, and the last one it takes is the final content.
TEST_F(CompleteFileTest, AFileRewrittenAThousandTimesGivesWholeContentsOnlyAndItsLast) {
  const std::string File = PathOf("EURUSD-M15.csv");
  constexpr int Versions = 1000;
  const auto Content = [](int Version) {
    std::string Text;
    for (int Line = 0; Line < 30 + Version % 5; ++Line)
      Text += "2024.03.05,10:" + std::to_string(Line) + ",1,1,1,1." + std::to_string(10000 + Version) + ",5\n";
    return Text;
  };
  std::set<std::string> Written;
  for (int v = 0; v < Versions; ++v) Written.insert(Content(v));
  WriteBytes(File, Content(0));

  TFileWatch Watch({File});
  std::vector<std::string> Taken;
  std::atomic<bool> Writing{true};
  std::thread Writer([&] {
    for (int v = 1; v < Versions; ++v) {
      const std::string Text = Content(v);
      const std::size_t Cut = Text.size() / 2 + 3;  // inside a line
      std::FILE* Out = std::fopen(File.c_str(), "wb");
      if (!Out) break;
      std::fwrite(Text.data(), 1, Cut, Out);
      std::fflush(Out);
      if (v % 100 == 0) std::this_thread::sleep_for(60ms);
      std::fwrite(Text.data() + Cut, 1, Text.size() - Cut, Out);
      std::fclose(Out);
    }
    Writing = false;
  });
  const auto Poll = [&] {
    for (const TFileChange& Change : Watch.Look(LinesOf)) {
      if (Change.Content.has_value()) Taken.push_back(TextOf(Change.Content));
      else ADD_FAILURE() << Change.Error;
    }
    std::this_thread::sleep_for(20ms);
  };
  while (Writing) Poll();
  Writer.join();
  const auto End = std::chrono::steady_clock::now() + 10s;
  while ((Taken.empty() || Taken.back() != Content(Versions - 1)) && std::chrono::steady_clock::now() < End) Poll();

  ASSERT_FALSE(Taken.empty());
  EXPECT_EQ(Taken.back(), Content(Versions - 1));
  for (const std::string& Text : Taken) EXPECT_TRUE(Written.count(Text)) << "a content never written whole:\n" << Text;
}

}  // namespace
}  // namespace qv
