/*
 * Tests the INI reader and writer on real files in a temporary folder: how a value is found and
 * parsed, how a write changes one line and keeps every other byte, and how a write replaces the
 * file so that permissions, links and keys written by other programs survive. A refused write must
 * raise EIniFileException naming the full path and leave the file and folder as they were. A batch
 * write must match the same single writes, and TIniSnapshot must keep the content as it was read.
 */
#include "rtl/IniFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include "TemporaryFolder.h"
#include "rtl/Exceptions.h"
#include "rtl/TextFiles.h"

namespace qv {
namespace {

// Each test works in a fresh temporary folder from the base fixture; Folder, PathOf and Entries
// used below come from that base.
class IniFilesTest : public test::TemporaryFolderTest {
protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    // Path names settings.ini in the test's folder, the file that most tests read and write.
    Path = PathOf("settings.ini");
  }

  // The value of Ident in Section of a file holding exactly Bytes.
  std::string ReadFrom(std::string_view Bytes, std::string_view Section, std::string_view Ident,
                       std::string_view Default = "<default>") {
    // Each call rewrites the file and reads it through a new TIniFile, so nothing carries over
    // between table rows.
    WriteBytes(Path, Bytes);
    return TIniFile(Path).ReadString(Section, Ident, Default);
  }

  // The bytes of a file that held Before after one WriteString.
  std::string AfterWrite(std::string_view Before, std::string_view Section, std::string_view Ident,
                         std::string_view Value) {
    WriteBytes(Path, Before);
    // ReadBytes returns the exact bytes, so line ends and blanks of untouched lines are checked as
    // well.
    TIniFile(Path).WriteString(Section, Ident, Value);
    return ReadBytes(Path);
  }

  std::string Path;
};

TEST_F(IniFilesTest, ReadStringFollowsThePrivateProfileRules) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Section;
    const char* Ident;
    std::string Expected;
  };
  // Expected "<default>" means the key was not found. The two "first" rows show that only the
  // first section of a given name is searched, so a key in a later section of the same name is
  // never seen.
  const Case Cases[] = {
      {"plain", "[Main]\r\nKey=Value\r\n", "Main", "Key", "Value"},
      {"case of section and key ignored", "[mAIN]\r\nkEY=v\r\n", "Main", "Key", "v"},
      {"blanks around names and value ignored", "  [ Main ]  \r\n \tKey  =  some value \t\r\n", "Main", "Key",
       "some value"},
      {"blanks in the arguments ignored", "[Main]\r\nKey=v\r\n", " Main ", " Key ", "v"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[Main]\r\nKey=v\r\n", "Main", "Key", "v"},
      {"LF line ends", "[Main]\nA=1\nKey=v\n", "Main", "Key", "v"},
      {"CR line ends", "[Main]\rA=1\rKey=v", "Main", "Key", "v"},
      {"first key wins", "[Main]\r\nKey=1\r\nKey=2\r\n", "Main", "Key", "1"},
      {"first section wins", "[Main]\r\nA=1\r\n[Main]\r\nKey=2\r\n", "Main", "Key", "<default>"},
      {"first of two sections is read", "[Main]\r\nKey=1\r\n[main]\r\nKey=2\r\n", "Main", "Key", "1"},
      {"line without '=' ignored", "[Main]\r\nKey\r\nKey=2\r\n", "Main", "Key", "2"},
      {"'=' inside the value kept", "[Main]\r\nKey=a=b\r\n", "Main", "Key", "a=b"},
      {"empty value is no default", "[Main]\r\nKey=\r\n", "Main", "Key", ""},
      {"line before any section belongs to none", "Key=0\r\n[Main]\r\nA=1\r\n", "Main", "Key", "<default>"},
      {"key of another section", "[Other]\r\nKey=1\r\n[Main]\r\nA=2\r\n", "Main", "Key", "<default>"},
      {"missing section", "[Other]\r\nKey=1\r\n", "Main", "Key", "<default>"},
      {"8-bit value kept", "[Main]\r\nKey=\xE9t\xE9\r\n", "Main", "Key", "\xE9t\xE9"},
      {"empty file", "", "Main", "Key", "<default>"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(ReadFrom(Row.Bytes, Row.Section, Row.Ident), Row.Expected);
  }
}

TEST_F(IniFilesTest, MissingOrUnreadableFileGivesTheDefaults) {
  ::alarm(20);  // a read that waits on the pipe below ends the test program instead of the run
  // A missing file, a folder and a pipe all read as empty files, so every reader returns its
  // default.
  const TIniFile Missing(PathOf("nothing.ini"));
  EXPECT_EQ(Missing.ReadString("Main", "Key", "d"), "d");
  EXPECT_EQ(Missing.ReadInteger("Main", "Key", 7), 7);
  EXPECT_FALSE(Missing.SectionExists("Main"));
  const TIniFile AFolder(Folder);
  EXPECT_EQ(AFolder.ReadString("Main", "Key", "d"), "d");
  EXPECT_EQ(Entries(), std::vector<std::string>{}) << "reading creates nothing";
  EXPECT_EQ(Missing.FileName(), PathOf("nothing.ini"));
  // Opening a FIFO for reading blocks until a writer opens it, so this read must not open it at
  // all.
  ASSERT_EQ(::mkfifo(PathOf("pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(TIniFile(PathOf("pipe.ini")).ReadString("Main", "Key", "d"), "d");
  ::alarm(0);
}

TEST_F(IniFilesTest, SnapshotIsTheFileAsItWasRead) {
  WriteBytes(Path, "[Main]\r\nKey=1\r\n");
  // -5 is a marker that Read must overwrite; 0 means success.
  int Error = -5;
  const TIniSnapshot Snapshot = TIniSnapshot::Read(Path, Error);
  EXPECT_EQ(Error, 0);
  // These writes change the file only, so the snapshot must still give "1" and no New key.
  TIniFile(Path).WriteString("Main", "Key", "2");
  TIniFile(Path).WriteString("Main", "New", "3");
  EXPECT_EQ(Snapshot.ReadString("Main", "Key", ""), "1");
  EXPECT_FALSE(Snapshot.ValueExists("Main", "New"));
  EXPECT_EQ(TIniFile(Path).ReadString("Main", "Key", ""), "2");

  ASSERT_EQ(::mkfifo(PathOf("pipe.ini").c_str(), 0600), 0);
  struct Case {
    const char* Name;
    std::string Path;
    int Error;
  };
  // Each failure reports its own code: the system's ENOENT and EISDIR, and ENotRegularFile for the
  // pipe; each failed Read still gives an empty snapshot.
  const Case Failures[] = {
      {"missing", PathOf("missing.ini"), ENOENT},
      {"folder", Folder, EISDIR},
      {"pipe", PathOf("pipe.ini"), ENotRegularFile},
  };
  for (const Case& Row : Failures) {
    SCOPED_TRACE(Row.Name);
    const TIniSnapshot Empty = TIniSnapshot::Read(Row.Path, Error);
    EXPECT_EQ(Error, Row.Error);
    EXPECT_FALSE(Empty.SectionExists("Main"));
  }
  // Many sections and keys, each found by its own look-up.
  std::string Text;
  // 50 sections of 50 keys, key k of section s holding s*100+k, so S3's K7 holds 307; the look-ups
  // use lower-case names to check case folding as well.
  for (int s = 0; s < 50; ++s) {
    Text += "[S" + std::to_string(s) + "]\n";
    for (int k = 0; k < 50; ++k) Text += "K" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\n";
  }
  const TIniSnapshot Many(Text);
  for (int s = 0; s < 50; ++s)
    for (int k = 0; k < 50; ++k) ASSERT_EQ(Many.ReadInteger("s" + std::to_string(s), "k" + std::to_string(k), -1), s * 100 + k);
  // K50 and S50 lie one past the last key and section written.
  EXPECT_FALSE(Many.ValueExists("S1", "K50"));
  EXPECT_FALSE(Many.SectionExists("S50"));
}

TEST_F(IniFilesTest, ValuesAreCutAt2047Characters) {
  const std::string Long(2047, 'a');
  // A value of 2050 characters is cut to its first 2047, and one of exactly 2047 comes back whole.
  EXPECT_EQ(ReadFrom("[Main]\r\nKey=" + Long + "bcd\r\n", "Main", "Key"), Long);
  EXPECT_EQ(ReadFrom("[Main]\r\nKey=" + Long + "\r\n", "Main", "Key"), Long);
  TIniFile(Path).WriteString("Main", "Key", Long + "xyz");  // stored whole, read back cut
  EXPECT_NE(ReadBytes(Path).find(Long + "xyz\r\n"), std::string::npos);
  EXPECT_EQ(TIniFile(Path).ReadString("Main", "Key", ""), Long);
}

TEST_F(IniFilesTest, TypedReadersFallBackToTheDefault) {
  struct Case {
    const char* Text;
    int Integer;      // ReadInteger with default -1
    bool BoolFromTrue;  // ReadBool with default true
    double Float;     // ReadFloat with default -1
  };
  // Hex written as 0x, 0X or $ reads as an integer, 0x1E being 30, but not as a float, and "0x"
  // alone has no digits. ReadBool goes by the integer: 0 is false, other numbers are true, and
  // text that is no integer gives the default. A comma is no decimal point, and 2147483648, one
  // past the int range, gives the integer default while ReadFloat reads it.
  const Case Cases[] = {
      {"42", 42, true, 42.0},
      {"-5", -5, true, -5.0},
      {"0", 0, false, 0.0},
      {"0x1E", 30, true, -1.0},
      {"0X1e", 30, true, -1.0},
      {"$1E", 30, true, -1.0},
      {"0x", -1, true, -1.0},
      {"abc", -1, true, -1.0},
      {"", -1, true, -1.0},
      {"1.5", -1, true, 1.5},
      {"-2.5e3", -1, true, -2500.0},
      {"1,5", -1, true, -1.0},
      {"2147483648", -1, true, 2147483648.0},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(std::string("value '") + Row.Text + "'");
    WriteBytes(Path, std::string("[Main]\r\nKey=") + Row.Text + "\r\n");
    const TIniFile Ini(Path);
    EXPECT_EQ(Ini.ReadInteger("Main", "Key", -1), Row.Integer);
    EXPECT_EQ(Ini.ReadBool("Main", "Key", true), Row.BoolFromTrue);
    EXPECT_DOUBLE_EQ(Ini.ReadFloat("Main", "Key", -1.0), Row.Float);
  }
  // With "abc" ReadBool falls back to the default false, while "1" reads as true whatever the
  // default.
  WriteBytes(Path, "[Main]\r\nKey=abc\r\nOne=1\r\n");
  EXPECT_FALSE(TIniFile(Path).ReadBool("Main", "Key", false));
  EXPECT_TRUE(TIniFile(Path).ReadBool("Main", "One", false));
}

TEST_F(IniFilesTest, SectionAndValueExist) {
  // A key before any section, a section without keys, a section name with blanks, an empty value
  // and a line without '='.
  WriteBytes(Path, "Loose=1\r\n[Empty]\r\n[ Main ]\r\nkey = \r\nno equals\r\n");
  const TIniFile Ini(Path);
  EXPECT_TRUE(Ini.SectionExists("empty"));
  EXPECT_TRUE(Ini.SectionExists("MAIN"));
  EXPECT_FALSE(Ini.SectionExists("Other"));
  EXPECT_TRUE(Ini.ValueExists("Main", "Key")) << "an empty value exists";
  EXPECT_FALSE(Ini.ValueExists("Main", "no equals"));
  EXPECT_FALSE(Ini.ValueExists("Main", "Loose"));
  EXPECT_FALSE(Ini.ValueExists("Empty", "Key"));
}

TEST_F(IniFilesTest, WriteChangesOneLineAndKeepsEverythingElse) {
  struct Case {
    const char* Name;
    std::string Before;
    const char* Section;
    const char* Ident;
    const char* Value;
    std::string After;
  };
  // A changed line keeps its own leading blanks, the blanks before '=' and its line end, while
  // blanks after the old value go. A new key goes right after the last key of the first section of
  // that name, before comments and blank lines, and a new section is added at the end with CR LF
  // line ends. Each CR and each LF in a value becomes one blank, so CR LF gives two: "a  b c d".
  const Case Cases[] = {
      {"new file", "", "Main", "Key", "v", "[Main]\r\nKey=v\r\n"},
      {"existing key keeps its place", "[Main]\r\nA=1\r\nB=2\r\nC=3\r\n", "Main", "B", "20",
       "[Main]\r\nA=1\r\nB=20\r\nC=3\r\n"},
      {"only the value changes", "[main]\n  b = 2  \n", "Main", "B", "x", "[main]\n  b = x\n"},
      {"empty value filled", "[Main]\r\nKey=\r\n", "Main", "Key", "v", "[Main]\r\nKey=v\r\n"},
      {"value emptied", "[Main]\r\nKey=v\r\nA=1\r\n", "Main", "Key", "", "[Main]\r\nKey=\r\nA=1\r\n"},
      {"last line without line end", "[Main]\r\nKey=1", "Main", "Key", "2", "[Main]\r\nKey=2"},
      {"new key after the last key of its section",
       "[A]\r\nk=1\r\n; note\r\n\r\n[B]\r\nz=9\r\n", "A", "new", "5",
       "[A]\r\nk=1\r\nnew=5\r\n; note\r\n\r\n[B]\r\nz=9\r\n"},
      {"new key in a section without keys", "[A]\r\n[B]\r\nz=9\r\n", "a", "k", "1",
       "[A]\r\nk=1\r\n[B]\r\nz=9\r\n"},
      {"new key in the first of two same sections", "[A]\r\nx=1\r\n[A]\r\ny=2\r\n", "A", "y", "3",
       "[A]\r\nx=1\r\ny=3\r\n[A]\r\ny=2\r\n"},
      {"new key after a last line without line end", "[A]\r\nk=1", "A", "n", "2", "[A]\r\nk=1\r\nn=2\r\n"},
      {"new section at the end", "[A]\r\nk=1\r\n", "New", "x", "y", "[A]\r\nk=1\r\n[New]\r\nx=y\r\n"},
      {"new section after a last line without line end", "[A]\r\nk=1", "New", "x", "y",
       "[A]\r\nk=1\r\n[New]\r\nx=y\r\n"},
      {"loose key line is not the section's key", "Key=0\r\n", "Main", "Key", "1", "Key=0\r\n[Main]\r\nKey=1\r\n"},
      {"byte-order mark only", "\xEF\xBB\xBF", "Main", "Key", "1", "\xEF\xBB\xBF[Main]\r\nKey=1\r\n"},
      {"line breaks in a value become blanks", "", "Main", "Key", "a\r\nb\nc\rd", "[Main]\r\nKey=a  b c d\r\n"},
      {"blanks around section and key dropped", "", " Main ", " Key ", "v", "[Main]\r\nKey=v\r\n"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(AfterWrite(Row.Before, Row.Section, Row.Ident, Row.Value), Row.After);
  }
}

TEST_F(IniFilesTest, ForeignContentStaysByteForByte) {
  // LF and CR line ends, a byte-order mark, comments, unknown lines, 8-bit text, loose keys.
  const std::string Head = "\xEF\xBB\xBF; made by hand\nloose=1\r[Main]\n Keep = \xE9t\xE9 \r\n";
  const std::string Tail = "; trailing comment\n  garbage without equals\r\n[Other]\nKey=old\n\n";
  const std::string Written = "Added=42\r\n";
  // Added lands right after Keep, the last key of [Main], with a CR LF end; the mixed line ends,
  // mark, comments and loose key around it stay byte for byte.
  EXPECT_EQ(AfterWrite(Head + Tail, "main", "Added", "42"), Head + Written + Tail);
  EXPECT_EQ(TIniFile(Path).ReadString("Main", "Keep", ""), "\xE9t\xE9");
  EXPECT_EQ(TIniFile(Path).ReadString("Other", "Key", ""), "old");
}

TEST_F(IniFilesTest, TypedWritersStoreTheSystemsTexts) {
  // No file exists yet; the first write creates it.
  TIniFile Ini(Path);
  Ini.WriteInteger("Main", "Int", -5);
  Ini.WriteBool("Main", "Yes", true);
  Ini.WriteBool("Main", "No", false);
  Ini.WriteFloat("Main", "Float", 0.1 + 0.2);
  Ini.WriteFloat("Main", "Big", 1e15);
  // Rewriting Int changes its value in place, so Int stays the first line.
  Ini.WriteInteger("Main", "Int", 2147483647);
  // Bools are written as 1 and 0; 0.1 + 0.2 is written as 0.3 and 1e15 as 1E15, not in full
  // digits.
  EXPECT_EQ(ReadBytes(Path), "[Main]\r\nInt=2147483647\r\nYes=1\r\nNo=0\r\nFloat=0.3\r\nBig=1E15\r\n");
  // 1E15 reads back as the same number.
  EXPECT_DOUBLE_EQ(Ini.ReadFloat("Main", "Big", 0), 1e15);
}

TEST_F(IniFilesTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
  // Every read must see the file as the other object last left it, so neither object may keep an
  // old copy of the content.
  TIniFile First(Path);
  TIniFile Second(Path);
  EXPECT_EQ(Second.ReadInteger("Main", "A", 0), 0);
  First.WriteInteger("Main", "A", 1);
  EXPECT_EQ(Second.ReadInteger("Main", "A", 0), 1);
  Second.WriteInteger("Main", "A", 2);
  Second.WriteInteger("Main", "B", 3);
  EXPECT_EQ(First.ReadInteger("Main", "A", 0), 2);
  EXPECT_EQ(First.ReadInteger("Main", "B", 0), 3);
}

TEST_F(IniFilesTest, ReplacingKeepsPermissionsAndLeavesNoTemporaryFile) {
  WriteBytes(Path, "[Main]\r\nA=1\r\n");
  // Mode 0640 must survive the file being replaced.
  ASSERT_EQ(::chmod(Path.c_str(), 0640), 0);
  TIniFile(Path).WriteString("Main", "A", "2");
  struct stat Info {};
  ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0640u);
  // Only settings.ini is left, so no temporary copy stays next to it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});

  // Under mask 022 a file created with the usual mode 0666 gets 0644, which the new file must
  // have.
  const mode_t Mask = ::umask(022);
  TIniFile(PathOf("new.ini")).WriteString("Main", "A", "1");
  ::umask(Mask);
  ASSERT_EQ(::stat(PathOf("new.ini").c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0644u) << "a new file gets the usual mode, not the temporary file's";
}

TEST_F(IniFilesTest, WriteThroughALinkChangesItsTarget) {
  WriteBytes(Path, "[Main]\r\nA=1\r\n");
  const std::string Link = PathOf("link.ini");
  ASSERT_EQ(::symlink(Path.c_str(), Link.c_str()), 0);
  TIniFile(Link).WriteString("Main", "A", "2");
  // The link is still a link, so the new content went to its target instead of replacing the link.
  EXPECT_TRUE(std::filesystem::is_symlink(Link));
  EXPECT_EQ(ReadBytes(Path), "[Main]\r\nA=2\r\n");
}

// Tests run as root, who passes every permission check; each refusal below is one that the
// superuser meets too (no write bits at all, a missing folder, a file where a folder should be,
// a folder where the file should be, the file-size limit standing in for a full disk).
TEST_F(IniFilesTest, RefusedWriteRaisesAndChangesNothing) {
  const std::string Before = "[Main]\r\nA=1\r\n";
  struct Case {
    const char* Name;
    std::function<std::string()> Prepare;  // sets up the refusal and returns the file to write
  };
  // Each Prepare builds one refusal in the shared folder and returns the name to write; 0444 takes
  // all write bits from a file and 0555 from a folder.
  const Case Cases[] = {
      {"read-only file",
       [&] {
         WriteBytes(PathOf("ro.ini"), Before);
         EXPECT_EQ(::chmod(PathOf("ro.ini").c_str(), 0444), 0);
         return PathOf("ro.ini");
       }},
      {"read-only folder",
       [&] {
         std::filesystem::create_directory(PathOf("locked"));
         WriteBytes(PathOf("locked/f.ini"), Before);
         EXPECT_EQ(::chmod(PathOf("locked").c_str(), 0555), 0);
         return PathOf("locked/f.ini");
       }},
      {"missing folder", [&] { return PathOf("missing/f.ini"); }},
      {"folder part is a file",
       [&] {
         WriteBytes(PathOf("plain"), Before);
         return PathOf("plain/f.ini");
       }},
      {"file is a folder",
       [&] {
         std::filesystem::create_directory(PathOf("dir.ini"));
         return PathOf("dir.ini");
       }},
      {"file is a pipe",
       [&] {
         EXPECT_EQ(::mkfifo(PathOf("pipe.ini").c_str(), 0600), 0);
         return PathOf("pipe.ini");
       }},
      {"name without a file part", [&] { return Folder; }},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::string Target = Row.Prepare();
    const std::vector<std::string> Listing = Entries();
    // Listing and Old are taken before the write; both must be the same after the refusal.
    const std::string Old = ReadBytes(Target);
    try {
      TIniFile(Target).WriteString("Main", "A", "2");
      ADD_FAILURE() << "no error raised";
    } catch (const EIniFileException& Error) {
      // The message names the target exactly as it was given.
      EXPECT_EQ(Error.Message(), "Unable to write to " + Target);
    }
    EXPECT_EQ(ReadBytes(Target), Old);
    EXPECT_EQ(Entries(), Listing) << "no temporary file left behind";
  }
}

// Programs started at once that each write their own keys: every key lands. Without a lock
// between reading the file and renaming the new content over it, a program renames a content
// that lacks the keys another one wrote meanwhile.
TEST_F(IniFilesTest, WritersInManyProgramsAtOnceLoseNothing) {
  // 16 programs of 8 keys each give 128 keys that must all land.
  constexpr int Programs = 16;
  constexpr int KeysEach = 8;
  int Start[2];
  // Each child blocks reading Start until every write end is closed; closing Start[1] in the child
  // leaves the parent's end as the last one.
  ASSERT_EQ(::pipe(Start), 0);
  std::vector<pid_t> Children;
  for (int p = 0; p < Programs; ++p) {
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      ::close(Start[1]);
      char Byte = 0;
      (void)::read(Start[0], &Byte, 1);  // all start when the pipe closes
      try {
        // Any exception ends the child with status 1, which counts as a refused write.
        TIniFile Ini(Path);
        for (int k = 0; k < KeysEach; ++k) Ini.WriteInteger("Main", "P" + std::to_string(p) + "_" + std::to_string(k), p * 100 + k);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    Children.push_back(Child);
  }
  ::close(Start[0]);
  ::close(Start[1]);
  for (const pid_t Child : Children) {
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "a write was refused";
  }
  const TIniFile Ini(Path);
  int Lost = 0;
  for (int p = 0; p < Programs; ++p)
    for (int k = 0; k < KeysEach; ++k) Lost += Ini.ReadInteger("Main", "P" + std::to_string(p) + "_" + std::to_string(k), -1) != p * 100 + k;
  EXPECT_EQ(Lost, 0) << "of " << Programs * KeysEach << " keys";
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"}) << "no lock or temporary file stays";
}

// A program killed between writing its temporary copy and renaming it leaves the copy: the
// next write in that folder removes such copies of the same file, but only those of programs
// that no longer run, only the user's own, only plain files.
TEST_F(IniFilesTest, NextWriteRemovesCopiesLeftByKilledPrograms) {
  // The child exits at once and is reaped, so Gone is the pid of a program that has ended.
  const pid_t Gone = ::fork();
  ASSERT_GE(Gone, 0);
  if (Gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(Gone, nullptr, 0), Gone);
  const std::string Dead = std::to_string(Gone);
  // The test program's parent is still running, so its pid stands for a program that still writes.
  const std::string Alive = std::to_string(::getppid());
  // A copy's name is a dot, the file name, a dot, a pid, a dash, digits and ".tmp".
  const std::vector<std::string> Removed = {".settings.ini." + Dead + "-12345.tmp"};
  const std::vector<std::string> Kept = {
      ".settings.ini." + Alive + "-1.tmp",  // a program that still writes
      ".other.ini." + Dead + "-1.tmp",      // another file's copy
      ".settings.ini." + Dead + "-x.tmp",   // not such a name
      "settings.ini." + Dead + "-1.tmp",
  };
  for (const auto& Name : Removed) WriteBytes(PathOf(Name), "[Main]\r\nA=0\r\n");
  for (const auto& Name : Kept) WriteBytes(PathOf(Name), "[Main]\r\nA=0\r\n");
  // A folder that bears a copy's name must survive, since only plain files are removed.
  ASSERT_TRUE(std::filesystem::create_directory(PathOf(".settings.ini." + Dead + "-7.tmp")));  // not a plain file
  TIniFile(Path).WriteString("Main", "A", "1");
  // Expected is sorted to match the order in which it is compared with Entries.
  std::vector<std::string> Expected = Kept;
  Expected.push_back(".settings.ini." + Dead + "-7.tmp");
  Expected.push_back("settings.ini");
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Entries(), Expected);
}

// In a folder that everybody may write to and that has the sticky bit (/tmp), anybody can plant
// a link named like the file a user is about to save, pointing to a file of that user: such a
// link is not followed unless it belongs to the user or to the folder's owner.
TEST_F(IniFilesTest, LinkPlantedInASharedFolderIsNotFollowed) {
  // Giving a folder or a link to another user needs the superuser.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs the superuser";
  constexpr uid_t Stranger = 65534;
  const std::string Victim = PathOf("victim.ini");
  const std::string Before = "[Secret]\r\nKey=kept\r\n";
  WriteBytes(Victim, Before);
  ASSERT_EQ(::chmod(Victim.c_str(), 0600), 0);
  struct Case {
    const char* Name;
    mode_t FolderMode;
    uid_t FolderOwner;
    uid_t LinkOwner;
    bool Followed;
  };
  // Only the first row is refused: the folder is world-writable and sticky, and the link belongs
  // to neither the writer nor the folder's owner. Dropping any one of these conditions lets the
  // link be followed.
  const Case Cases[] = {
      {"stranger's link in a shared sticky folder", 01777, 0, Stranger, false},
      {"own link in a shared sticky folder", 01777, 0, 0, true},
      {"link of the folder's owner", 01777, Stranger, Stranger, true},
      {"stranger's link in a folder without the sticky bit", 0777, 0, Stranger, true},
      {"stranger's link in a sticky folder others may not write", 01775, 0, Stranger, true},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    WriteBytes(Victim, Before);
    const std::string Shared = PathOf("shared");
    const std::string Link = Shared + "/result.SAV";
    std::filesystem::remove_all(Shared);
    ASSERT_TRUE(std::filesystem::create_directory(Shared));
    // Every case builds the shared folder anew with its own owner and mode.
    ASSERT_EQ(::chown(Shared.c_str(), Row.FolderOwner, 0), 0);
    ASSERT_EQ(::chmod(Shared.c_str(), Row.FolderMode), 0);
    ASSERT_EQ(::symlink(Victim.c_str(), Link.c_str()), 0);
    // lchown changes the owner of the link itself, not of the file it points to.
    ASSERT_EQ(::lchown(Link.c_str(), Row.LinkOwner, 0), 0);
    std::string Message = "no error";
    try {
      TIniFile(Link).WriteString("Main", "Val_1_01", "1.0842");
    } catch (const EIniFileException& Error) {
      Message = Error.Message();
    }
    if (Row.Followed) {
      EXPECT_EQ(Message, "no error");
      // A followed link gets its target appended with a new [Main] section.
      EXPECT_EQ(ReadBytes(Victim), Before + "[Main]\r\nVal_1_01=1.0842\r\n");
    } else {
      EXPECT_EQ(Message, "Unable to write to " + Link);
      EXPECT_EQ(ReadBytes(Victim), Before);
      // A refused write leaves the link in place and the file it points to unchanged.
      EXPECT_TRUE(std::filesystem::is_symlink(Link));
    }
  }
}

TEST_F(IniFilesTest, RefusalNamesTheFullPathOfARelativeName) {
  WriteBytes(PathOf("ro.ini"), "[Main]\r\nA=1\r\n");
  ASSERT_EQ(::chmod(PathOf("ro.ini").c_str(), 0444), 0);
  // The working directory is restored before the checks, so the tests that follow keep their own
  // working directory.
  const std::filesystem::path Old = std::filesystem::current_path();
  std::filesystem::current_path(Folder);
  std::string Message;
  try {
    TIniFile("./ro.ini").WriteString("Main", "A", "2");
  } catch (const EIniFileException& Error) {
    Message = Error.Message();
  }
  std::filesystem::current_path(Old);
  // The message gives the full path, not the "./ro.ini" that was passed.
  EXPECT_EQ(Message, "Unable to write to " + PathOf("ro.ini"));
}

TEST_F(IniFilesTest, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
  const std::string Before = "[Main]\r\nA=1\r\n";
  WriteBytes(Path, Before);
  // The file-size limit makes the write of the new content fail as a full disk would.
  rlimit Old {};
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which would end the test program; with the signal
  // ignored the write fails instead with an error.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
  const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit Small = Old;
  Small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  std::string Message;
  try {
    // 10000 bytes go past the 4096-byte limit, so writing the new content fails.
    TIniFile(Path).WriteString("Main", "A", std::string(10000, 'x'));
  } catch (const EIniFileException& Error) {
    Message = Error.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldHandler);
  EXPECT_EQ(Message, "Unable to write to " + Path);
  EXPECT_EQ(ReadBytes(Path), Before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
}

TEST_F(IniFilesTest, BatchWriteEqualsTheSequenceOfSingleWrites) {
  using TValues = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* Name;
    const char* Before;  // nullptr: no file yet
    const char* Section;
    TValues Values;
  };
  // Before nullptr starts without a file. The rows cover case-folded and blank-padded keys that
  // name one key twice, where the last value stays, keys holding '=' or '[', and a section name
  // that holds ']'; the batch's bytes must equal those of the single writes.
  const Case Cases[] = {
      {"new file", nullptr, "Main", {{"Val_1_01", "1.0851"}, {"Val_1_02", ""}, {"SumSignal0", "1.0851"}}},
      {"existing file with other keys and sections",
       "; kept\r\n[Main]\r\nVal_1_01=old\r\nExtra=keep me\r\n\r\n[Other]\r\nVal_1_02=other\r\n", "Main",
       {{"Val_1_02", "b"}, {"val_1_01", "a"}, {"New", "n"}}},
      {"section added at the end", "[Other]\nA=1", "Main", {{"A", "2"}, {"B", "3"}}},
      {"same key twice, the last value stays", "[Main]\r\nA=1\r\n", "main", {{"A", "2"}, {"B", "x"}, {" A ", "3"}}},
      {"line breaks and blanks", "\xEF\xBB\xBF[ Main ]\nK = v \n", " Main ", {{"K", "a\r\nb"}, {"L", " padded "}}},
      {"section ends without a line end", "[Main]\nA=1\n[Other]\nB=2", "Other", {{"C", "3"}, {"b", "4"}, {"D", "5"}}},
      {"keys that read as something else", "[Main]\nA=1\n", "Main", {{"a=b", "1"}, {"[Other", "2"}, {"a=b", "3"}, {"C", "4"}}},
      {"a name that reads as another", "[Ma]in]\nA=1\n", "Ma]in", {{"A", "2"}, {"B", "3"}}},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::string Single = PathOf("single.ini");
    const std::string Batch = PathOf("batch.ini");
    std::filesystem::remove(Single);
    std::filesystem::remove(Batch);
    if (Row.Before != nullptr) {
      WriteBytes(Single, Row.Before);
      WriteBytes(Batch, Row.Before);
    }
    TIniFile One(Single);
    for (const auto& [Ident, Value] : Row.Values) One.WriteString(Row.Section, Ident, Value);
    TIniFile(Batch).WriteValues(Row.Section, Row.Values);
    EXPECT_EQ(ReadBytes(Batch), ReadBytes(Single));
    // Every row changes the file, so the equality above is never between two untouched files.
    EXPECT_NE(ReadBytes(Batch), Row.Before != nullptr ? Row.Before : "");
  }
  std::filesystem::remove(PathOf("single.ini"));
  std::filesystem::remove(PathOf("batch.ini"));
  // An empty batch on a missing file must create nothing.
  TIniFile(Path).WriteValues("Main", {});
  EXPECT_EQ(Entries(), std::vector<std::string>{}) << "an empty batch creates nothing";
}

TEST_F(IniFilesTest, RefusedBatchChangesNothingAtAll) {
  const std::string Before = "[Main]\r\nA=1\r\n";
  WriteBytes(PathOf("ro.ini"), Before);
  ASSERT_EQ(::chmod(PathOf("ro.ini").c_str(), 0444), 0);
  try {
    // A refused batch raises the same error as a single write and changes no key.
    TIniFile(PathOf("ro.ini")).WriteValues("Main", {{"A", "2"}, {"B", "3"}});
    ADD_FAILURE() << "no error raised";
  } catch (const EIniFileException& Error) {
    EXPECT_EQ(Error.Message(), "Unable to write to " + PathOf("ro.ini"));
  }
  EXPECT_EQ(ReadBytes(PathOf("ro.ini")), Before);

  // A disk that fills up during the batch: the first key alone would fit, the whole does not.
  WriteBytes(Path, Before);
  rlimit Old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
  const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit Small = Old;
  Small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  std::string Message;
  try {
    // A is small, but Big alone passes the 4096-byte limit, so the whole batch fails and A keeps
    // its old value.
    TIniFile(Path).WriteValues("Main", {{"A", "2"}, {"Big", std::string(10000, 'x')}});
  } catch (const EIniFileException& Error) {
    Message = Error.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &Old);
  std::signal(SIGXFSZ, OldHandler);
  EXPECT_EQ(Message, "Unable to write to " + Path);
  EXPECT_EQ(ReadBytes(Path), Before) << "not even the first key is written";
  // ro.ini from the first half of the test is still there; no copy is left beside either file.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ro.ini", "settings.ini"})) << "no temporary file left behind";
}

}  // namespace
}  // namespace qv
