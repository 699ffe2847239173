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

namespace qv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

struct CompleteFileTest : test::TemporaryFolderTest {
  // The time of the file's last change, as a look saw it.
  static Clock::time_point ModifiedAt(const TFileLook& Look) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(Look.Modified)));
  }
};

TEST_F(CompleteFileTest, TakesATextOnceItsLastLineEndsOrTheFileHasSettled) {
  struct Case {
    const char* Name;
    const char* Bytes;
    std::chrono::milliseconds Since;  // time since the file's last change
    bool Complete;
  };
  const Case Cases[] = {
      {"lines ended by LF", "1.1\n1.2\n", 0ms, true},
      {"lines ended by CR LF", "1.1\r\n1.2\r\n", 0ms, true},
      {"a half-written last line", "1.1\n1.2", 0ms, false},
      {"a half-written line just before settling", "1.1\n1.2", SettleTime - 1ms, false},
      {"a last line without an end, settled", "1.1\n1.2", SettleTime, true},
      {"an empty file just created", "", 0ms, false},
      {"an empty file, settled", "", SettleTime + 1s, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = PathOf("export.csv");
    WriteBytes(File, C.Bytes);
    const TFileLook Look = LookAt(File);
    const std::optional<std::string> Text = ReadCompleteText(File, Look, ModifiedAt(Look) + C.Since);
    EXPECT_EQ(Text.has_value(), C.Complete);
    if (Text) {
      EXPECT_EQ(*Text, C.Bytes);
    }
  }
}

TEST_F(CompleteFileTest, AFileThatChangedSinceTheEarlierLookIsReadAgainLater) {
  const std::string File = PathOf("export.csv");
  WriteBytes(File, "1.1\n");
  const TFileLook Before = LookAt(File);
  WriteBytes(File, "1.1\n1.2\n");
  EXPECT_FALSE(ReadCompleteText(File, Before).has_value());
  EXPECT_EQ(ReadCompleteText(File, LookAt(File)), "1.1\n1.2\n");
}

TEST_F(CompleteFileTest, AFileThatCannotBeReadRaisesTheReadersError) {
  const std::string File = PathOf("gone.csv");
  try {
    ReadCompleteText(File, LookAt(File));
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
  // A step writes the file (or removes it, or leaves it) and then looks twice, as two polls do.
  struct Step {
    const char* Name;
    const char* Bytes;  // nullptr: remove the file; "=": leave it as it is
    const char* Told;   // the change told: its text, "!" + the error, or nullptr for none
  };
  const Step Steps[] = {
      {"the first complete content", "=", "1.1\n"},
      {"nothing new", "=", nullptr},
      {"the same content written again", "1.1\n", nullptr},
      {"a line appended", "1.1\n1.2\n", "1.1\n1.2\n"},
      {"a half-written line", "1.1\n1.2\n1.", nullptr},
      {"the line completed", "1.1\n1.2\n1.3\n", "1.1\n1.2\n1.3\n"},
      {"the file removed", nullptr, "!File not found."},
      {"still missing", "=", nullptr},
      {"written again", "2.1\n", "2.1\n"},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    if (!S.Bytes) std::filesystem::remove(File);
    else if (std::string_view(S.Bytes) != "=") WriteBytes(File, S.Bytes);
    std::vector<TFileChange> Changes = Watch.Look();
    for (const TFileChange& Change : Watch.Look()) Changes.push_back(Change);
    if (!S.Told) {
      EXPECT_TRUE(Changes.empty());
      continue;
    }
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes[0].Index, 0u);
    if (S.Told[0] == '!') {
      EXPECT_FALSE(Changes[0].Text.has_value());
      EXPECT_EQ(Changes[0].Error, S.Told + 1);
    } else {
      EXPECT_EQ(Changes[0].Text, S.Told);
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
    for (const TFileChange& Change : Watch.Look()) {
      if (Change.Text) Taken.push_back(*Change.Text);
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
