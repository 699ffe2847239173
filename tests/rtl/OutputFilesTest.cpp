// The rule of every file the programs write: a regular file or none, never an input, never a
// device or pipe, and no link that another user planted in a shared sticky folder, wherever in
// the path it stands.
#include "rtl/OutputFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "TemporaryFolder.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"
#include "rtl/UserFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr uid_t Stranger = 65534;  // "nobody"

class OutputFilesTest : public test::TemporaryFolderTest {
protected:
  // The error of the rule for Path (0: allowed), with Input as the command's input.
  int RuleFor(const std::string& Path, const std::string& Input = {}) {
    TOutputPlace Place;
    const std::vector<std::string> Inputs = Input.empty() ? std::vector<std::string>{} : std::vector<std::string>{Input};
    return FindOutputPlace(Path, Place, Inputs);
  }

  // A folder of the test, made with this mode and owner.
  std::string MakeFolder(const std::string& Name, mode_t Mode = 0755, uid_t Owner = 0) {
    const std::string Path = PathOf(Name);
    fs::create_directories(Path);
    EXPECT_EQ(::chown(Path.c_str(), Owner, 0), 0);
    EXPECT_EQ(::chmod(Path.c_str(), Mode), 0);
    return Path;
  }

  // A link of the test, owned by Owner.
  std::string MakeLink(const std::string& Target, const std::string& Name, uid_t Owner = 0) {
    const std::string Path = PathOf(Name);
    EXPECT_EQ(::symlink(Target.c_str(), Path.c_str()), 0);
    EXPECT_EQ(::lchown(Path.c_str(), Owner, 0), 0);
    return Path;
  }
};

TEST_F(OutputFilesTest, OnlyARegularFileOrNoneThatIsNoInputMayBeWritten) {
  WriteBytes(PathOf("old.csv"), "a\n");
  WriteBytes(PathOf("in.csv"), "1.1\n");
  WriteBytes(PathOf("ro.csv"), "kept\n");
  ASSERT_EQ(::chmod(PathOf("ro.csv").c_str(), 0444), 0);
  ASSERT_EQ(::mkfifo(PathOf("pipe.csv").c_str(), 0600), 0);
  fs::create_directory(PathOf("dir.csv"));
  // The device is the test's own when it can be: should the rule ever break, the superuser
  // would replace the machine's /dev/null.
  std::string Device = "/dev/null";
  if (::geteuid() == 0) {
    Device = PathOf("null.dev");
    ASSERT_EQ(::mknod(Device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  MakeLink(Device, "null.csv");
  MakeLink(PathOf("in.csv"), "to-in.csv");
  MakeLink(PathOf("dir.csv"), "to-dir");
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const std::string PipeOfThisProgram = "/proc/self/fd/" + std::to_string(Pipe[1]);
  struct Case {
    const char* Name;
    std::string Path;
    int Error;
  };
  const Case Cases[] = {
      {"a new file", PathOf("new.csv"), 0},
      {"a regular file", PathOf("old.csv"), 0},
      {"through an own link to a folder", PathOf("to-dir/out.csv"), 0},
      {"a folder", PathOf("dir.csv"), EISDIR},
      {"a name without a file part", PathOf("dir.csv/"), EISDIR},
      {"a folder by \"..\"", PathOf("dir.csv/.."), EISDIR},
      {"a pipe", PathOf("pipe.csv"), ENotRegularFile},
      {"a device", Device, ENotRegularFile},
      {"a link to a device", PathOf("null.csv"), ENotRegularFile},
      {"standard output through /proc", PipeOfThisProgram, ENotRegularFile},
      {"the input", PathOf("in.csv"), EInputFile},
      {"a link to the input", PathOf("to-in.csv"), EInputFile},
      {"a read-only file", PathOf("ro.csv"), EACCES},
      {"a missing folder", PathOf("gone/out.csv"), ENOENT},
      {"a file where a folder should be", PathOf("old.csv/out.csv"), ENOTDIR},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(RuleFor(Row.Path, PathOf("in.csv")), Row.Error);
    if (Row.Error == 0) continue;
    const std::string Message = "Cannot create file \"" + Row.Path + "\". " + OutputErrorText(Row.Error);
    try {
      CheckOutputFile(Row.Path, std::vector<std::string>{PathOf("in.csv")});
      ADD_FAILURE() << "allowed";
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.Message(), Message);
    }
    if (Row.Error == EInputFile) continue;  // only a command knows its inputs
    try {
      WriteTextFileWhole(Row.Path, "written\n");
      ADD_FAILURE() << "written";
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.Message(), Message);
    }
  }
  ::close(Pipe[0]);
  ::close(Pipe[1]);
  EXPECT_TRUE(fs::is_character_file(Device));
  EXPECT_TRUE(fs::is_fifo(PathOf("pipe.csv")));
  EXPECT_EQ(ReadBytes(PathOf("in.csv")), "1.1\n");
  EXPECT_EQ(ReadBytes(PathOf("ro.csv")), "kept\n");
  EXPECT_EQ(OutputErrorText(ENotRegularFile), "Not a regular file");
  EXPECT_EQ(OutputErrorText(EInputFile), "It is a file this command reads");

  // Allowed places are written, through the link to the folder too; permissions are kept.
  ASSERT_EQ(::chmod(PathOf("old.csv").c_str(), 0640), 0);
  WriteTextFileWhole(PathOf("old.csv"), "b\n");
  WriteTextFileWhole(PathOf("to-dir/out.csv"), "c\n");
  EXPECT_EQ(ReadBytes(PathOf("old.csv")), "b\n");
  EXPECT_EQ(fs::status(PathOf("old.csv")).permissions(), fs::perms(0640));
  EXPECT_EQ(ReadBytes(PathOf("dir.csv/out.csv")), "c\n");
}

// Another user links a folder of the shared /tmp to a folder of the victim ("ln -s ~victim/data
// /tmp/d"); a program run by the victim, or by root, then writes "/tmp/d/out.csv". Every folder
// of the path is held to the rule the kernel applies to the last name only.
TEST_F(OutputFilesTest, NoPlantedLinkIsFollowedWhereverItStandsInThePath) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs the superuser";
  const std::string Victim = MakeFolder("victim", 0700);
  WriteBytes(Victim + "/secret.csv", "kept\n");
  const std::string Shared = MakeFolder("shared", 01777);
  MakeFolder("owned", 01777, Stranger);
  MakeFolder("group", 01775);
  MakeLink(Victim, "shared/d", Stranger);                  // planted
  MakeLink(Victim + "/secret.csv", "shared/f.csv", Stranger);
  MakeLink(Victim, "shared/mine");                          // the user's own
  MakeLink(Victim, "owned/d", Stranger);                    // the folder's owner's
  MakeLink(Victim, "group/d", Stranger);                    // a folder others may not write
  MakeLink(Shared, "via");                                  // an own link into the shared folder
  MakeLink(Shared + "/d/out.csv", "deep.csv");              // an own link whose target crosses the planted one
  MakeLink("../shared/d", "owned/up", Stranger);            // relative, from a folder that allows it
  struct Case {
    const char* Name;
    std::string Path;
    bool Allowed;
  };
  const Case Cases[] = {
      {"a planted link to a folder", Shared + "/d/out.csv", false},
      {"a planted link further up", Shared + "/d/sub/out.csv", false},
      {"a planted link to a file", Shared + "/f.csv", false},
      {"a planted link reached through an own link", PathOf("via/d/out.csv"), false},
      {"a planted link in an own link's target", PathOf("deep.csv"), false},
      {"a planted link reached by a relative link", PathOf("owned/up/out.csv"), false},
      {"the user's own link", Shared + "/mine/out.csv", true},
      {"a link of the folder's owner", PathOf("owned/d/out.csv"), true},
      {"a link in a sticky folder others may not write", PathOf("group/d/out.csv"), true},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(RuleFor(Row.Path), Row.Allowed ? 0 : EPlantedLink);
  }
  // Every writer follows the rule: a whole text, an INI file, the folders of a settings file.
  EXPECT_THROW(WriteTextFileWhole(Shared + "/d/out.csv", "x"), EFCreateError);
  EXPECT_THROW(TIniFile(Shared + "/d/SYS").WriteString("Main", "A", "1"), EIniFileException);
  EXPECT_THROW(TIniFile(Shared + "/f.csv").WriteString("Main", "A", "1"), EIniFileException);
  EXPECT_FALSE(ForceFolders(Shared + "/d/quorvane/"));
  EXPECT_EQ(ReadBytes(Victim + "/secret.csv"), "kept\n");
  EXPECT_EQ(fs::directory_iterator(Victim)->path().filename(), "secret.csv");
  EXPECT_EQ(std::distance(fs::directory_iterator(Victim), fs::directory_iterator()), 1);
  EXPECT_TRUE(ForceFolders(Shared + "/mine/quorvane/")) << "the user's own link is followed";
  EXPECT_TRUE(fs::is_directory(Victim + "/quorvane"));
}

TEST_F(OutputFilesTest, MissingFoldersAreMadeForTheirOwnerOnly) {
  const mode_t Mask = ::umask(022);
  EXPECT_TRUE(ForceFolders(PathOf("a/b/c/")));
  ::umask(Mask);
  for (const char* Name : {"a", "a/b", "a/b/c"}) EXPECT_EQ(fs::status(PathOf(Name)).permissions(), fs::perms::owner_all) << Name;
  EXPECT_TRUE(ForceFolders(PathOf("a/b/c")));
  EXPECT_TRUE(ForceFolders(""));
  WriteBytes(PathOf("plain"), "x");
  EXPECT_FALSE(ForceFolders(PathOf("plain/sub/")));
}

// A whole-file write that a signal ends leaves nothing beside the file; one that SIGKILL ended
// leaves its copy, named with its process number, which the next write there removes.
TEST_F(OutputFilesTest, CopiesGoWithASignalOrWithTheNextWriteAfterAKill) {
  const std::string Path = PathOf("out.csv");
  WriteBytes(Path, "old\n");
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(strsignal(Signal));
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      ::close(Ready[0]);
      WriteTextFileWhole(Path, [&](const TTextSink& Write) {
        Write("half");
        if (::write(Ready[1], "r", 1) != 1) ::_exit(3);
        ::pause();
      });
      ::_exit(4);
    }
    ::close(Ready[1]);
    char Byte = 0;
    ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
    ::close(Ready[0]);
    EXPECT_EQ(Entries().size(), 2u) << "the copy is there while the content is written";
    ::kill(Child, Signal);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal);
    const std::vector<std::string> Left = Entries();
    if (Signal == SIGKILL) {
      ASSERT_EQ(Left.size(), 2u);
      EXPECT_TRUE(Left[0].starts_with(".out.csv." + std::to_string(Child) + "-")) << Left[0];
      WriteTextFileWhole(Path, "new\n");
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(ReadBytes(Path), Signal == SIGKILL ? "new\n" : "old\n");
  }
}

// Interrupted INI writes leave no lock file and no copy: 30 programs each ended by SIGTERM at
// a moment of their writes.
TEST_F(OutputFilesTest, InterruptedSettingsWritesLeaveNothingBehind) {
  const std::string Path = PathOf("SYS");
  for (int Run = 0; Run < 30; ++Run) {
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      for (int k = 0;; ++k) TIniFile(Path).WriteInteger("Main", "K" + std::to_string(k % 7), k);
    }
    ::usleep(static_cast<useconds_t>(2000 + 1000 * (Run % 10)));
    ::kill(Child, SIGTERM);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM);
    const std::vector<std::string> Left = Entries();
    ASSERT_TRUE(Left.empty() || Left == std::vector<std::string>{"SYS"}) << "after run " << Run << ": " << Left.front();
  }
}

// Learning files left by programs killed with SIGKILL are removed by the next program that
// makes one, but not those of programs that still run, nor files of other names.
TEST_F(OutputFilesTest, LearningFilesOfKilledProgramsAreSweptOnTheNextRun) {
  const pid_t Gone = ::fork();
  ASSERT_GE(Gone, 0);
  if (Gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(Gone, nullptr, 0), Gone);
  const std::string Dead = std::to_string(Gone);
  const std::string Alive = std::to_string(::getppid());
  const std::vector<std::string> Kept = {"learn-" + Alive + "-abcdef.txt", "learn-" + Dead + "-abcdef.csv",
                                         "other-" + Dead + "-abcdef.txt", "learn-" + Dead + "-abc.txt"};
  for (const auto& Name : Kept) WriteBytes(PathOf(Name), "x");
  WriteBytes(PathOf("learn-" + Dead + "-abcdef.txt"), "x");
  const char* Was = std::getenv("TMPDIR");
  const std::string Before = Was ? Was : "";
  ::setenv("TMPDIR", Folder.c_str(), 1);
  {
    const TTemporaryFile New = WriteTextFileExclusive("1", "learn-", ".txt");
    std::vector<std::string> Expected = Kept;
    Expected.push_back(ExtractFileName(New.Path()));
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Entries(), Expected);
  }
  if (Was) ::setenv("TMPDIR", Before.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace qv
