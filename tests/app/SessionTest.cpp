// The program's state between runs: the frame's place on any screen, the recent files and
// the session file, which a hand edit or a broken disk never makes fatal.
#include "app/Session.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"

namespace qv {
namespace {

class SessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetIniWritesSynced(false);
    Folder = std::filesystem::temp_directory_path() /
             ("quorvane-session-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Folder);
  }
  void TearDown() override {
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(Folder);
    SetIniWritesSynced(true);
  }
  std::string File(const char* Name = "session.ini") const { return (Folder / Name).string(); }
  void Write(const std::string& Text) const {
    std::filesystem::create_directories(Folder);
    std::ofstream(File(), std::ios::binary) << Text;
  }
  std::filesystem::path Folder;
};

TEST_F(SessionTest, ReadsBackWhatItStores) {
  TSession Session;
  Session.Frame = TScreenRect{40, 60, 900, 600};
  Session.Maximized = true;
  Session.LastFolder = "/home/trader/exports";
  Session.RecentFiles = {"/home/trader/a.SAV", "/home/trader/b b.csv"};
  SaveSession(Session, File());  // the folder is created
  const TSession Read = LoadSession(File());
  EXPECT_EQ(Read.Frame, Session.Frame);
  EXPECT_TRUE(Read.Maximized);
  EXPECT_EQ(Read.LastFolder, Session.LastFolder);
  EXPECT_EQ(Read.RecentFiles, Session.RecentFiles);

  // Fewer recent files later: the ones no longer listed are gone from the file too.
  Session.RecentFiles = {"/home/trader/c.xml"};
  Session.Frame.reset();
  SaveSession(Session, File());
  EXPECT_EQ(LoadSession(File()).RecentFiles, Session.RecentFiles);
}

TEST_F(SessionTest, BrokenFilesGiveWhatMakesSense) {
  const struct {
    const char* Name;
    std::string Text;
    bool HasFrame;
    std::vector<std::string> Recent;
  } Cases[] = {
      {"no file", "", false, {}},
      {"not an INI file", std::string("\x89PNG\r\n\x1a\n\0\0garbage", 16), false, {}},
      {"a frame of no size", "[Frame]\nLeft=5\nTop=5\nWidth=0\nHeight=300\n", false, {}},
      {"numbers that are not", "[Frame]\nLeft=a\nTop=\nWidth=x800\nHeight=600\n", false, {}},
      {"a frame and blank, repeated or extra names",
       "[Frame]\nWidth=800\nHeight=600\n[RecentFiles]\nFile1=/a.SAV\nFile2=  \nFile3=/a.SAV\nFile4=/b.csv\nFile9=/c.csv\n",
       true, {"/a.SAV", "/b.csv"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::filesystem::remove_all(Folder);
    if (!Case.Text.empty()) Write(Case.Text);
    const TSession Session = LoadSession(File());
    EXPECT_EQ(Session.Frame.has_value(), Case.HasFrame);
    EXPECT_EQ(Session.RecentFiles, Case.Recent);
  }
  // A folder where the file should be reads as no file.
  std::filesystem::remove(Folder / "session.ini");
  std::filesystem::create_directories(Folder / "session.ini");
  EXPECT_FALSE(LoadSession(File()).Frame);
}

TEST_F(SessionTest, RefusedWriteRaisesAndKeepsTheFile) {
  TSession Session;
  Session.RecentFiles = {"/b.SAV"};
  // Refused for any user: a file where the folder should be, a folder where the file should be.
  std::filesystem::create_directories(Folder / "session.ini");
  std::ofstream(Folder / "plain") << "x";
  for (const std::string& Target : {File("plain/session.ini"), File("session.ini")}) {
    SCOPED_TRACE(Target);
    EXPECT_THROW(SaveSession(Session, Target), EIniFileException);
  }
  std::filesystem::remove_all(Folder);

  // A folder the user may not write to keeps the file as it was.
  Session.RecentFiles = {"/a.SAV"};
  SaveSession(Session, File());
  std::filesystem::permissions(Folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(Folder.c_str(), W_OK) != 0) {  // not for a user who may write anywhere
    Session.RecentFiles = {"/b.SAV"};
    EXPECT_THROW(SaveSession(Session, File()), EIniFileException);
    EXPECT_EQ(LoadSession(File()).RecentFiles, std::vector<std::string>{"/a.SAV"});
  }
}

TEST(RecentFiles, NewestFirstWithoutRepeatsAtMostEight) {
  std::vector<std::string> Files;
  for (int I = 1; I <= 10; ++I) AddRecentFile(Files, "/f" + std::to_string(I));
  EXPECT_EQ(Files, (std::vector<std::string>{"/f10", "/f9", "/f8", "/f7", "/f6", "/f5", "/f4", "/f3"}));
  AddRecentFile(Files, "/f5");  // used again: moves to the head
  EXPECT_EQ(Files, (std::vector<std::string>{"/f5", "/f10", "/f9", "/f8", "/f7", "/f6", "/f4", "/f3"}));
}

TEST(PlaceFrame, TheFrameFitsTheScreenWithItsTitleBar) {
  const TScreenRect Decoration{4, 30, 4, 4};  // left, title bar, right, bottom
  const struct {
    const char* Name;
    std::optional<TScreenRect> Wanted;
    TScreenRect Available;
    TScreenRect Expected;
  } Cases[] = {
      {"default size centred on a large screen", std::nullopt, {0, 0, 1920, 1080}, {442, 170, 1036, 765}},
      {"1280 x 720 with a panel: fills the area", std::nullopt, {0, 27, 1280, 693}, {122, 57, 1036, 659}},
      {"scale 2 on 1280 x 720", std::nullopt, {0, 0, 640, 360}, {4, 30, 632, 326}},
      {"a saved place is kept", TScreenRect{100, 200, 800, 500}, {0, 0, 1920, 1080}, {100, 200, 800, 500}},
      {"a saved place off the left and top", TScreenRect{-500, -300, 800, 500}, {0, 0, 1920, 1080},
       {4, 30, 800, 500}},
      {"a saved place on a screen now gone", TScreenRect{2500, 900, 800, 500}, {0, 0, 1920, 1080},
       {1116, 576, 800, 500}},
      {"a second screen to the right", TScreenRect{2000, 100, 800, 500}, {1920, 0, 1280, 1024},
       {2000, 100, 800, 500}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TScreenRect Frame = PlaceFrame(Case.Wanted, 1036, 765, Case.Available, Decoration);
    EXPECT_EQ(Frame, Case.Expected);
    // The title bar and the frame's edges lie on the screen.
    EXPECT_GE(Frame.Top - Decoration.Top, Case.Available.Top);
    EXPECT_GE(Frame.Left - Decoration.Left, Case.Available.Left);
    EXPECT_LE(Frame.Left + Frame.Width + Decoration.Width, Case.Available.Left + Case.Available.Width);
    EXPECT_LE(Frame.Top + Frame.Height + Decoration.Height, Case.Available.Top + Case.Available.Height);
  }
}

}  // namespace
}  // namespace qv
