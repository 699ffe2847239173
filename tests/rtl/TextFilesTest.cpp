/*
 * Tests the text file readers and writers. ReadTextLines, ReadTextFileForImport and the buffered
 * TTextLineReader split lines at CR LF, a lone LF or a lone CR, and refuse anything but a regular
 * file, each with its own error texts. WriteTextFileExclusive makes owner-only files in the
 * temporary folder, named with the process number. TTemporaryFile removes such a file when it is
 * destroyed or assigned over, and when a signal ends the program. WriteTextFileWhole replaces a
 * file's content all at once or leaves it untouched.
 */
#include "rtl/TextFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include "TemporaryFolder.h"
#include "rtl/Classes.h"
#include "rtl/ContentDigest.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

// Sets an environment variable for one scope and puts the old value back afterwards.
class TScopedEnvironment {
public:
  // An unset variable leaves FOld empty, so the destructor unsets it again instead of setting it
  // to an empty string; a null Value unsets it for the scope.
  TScopedEnvironment(const char* Name, const char* Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    if (Value) ::setenv(Name, Value, 1);
    else ::unsetenv(Name);
  }
  ~TScopedEnvironment() {
    if (FOld) ::setenv(FName, FOld->c_str(), 1);
    else ::unsetenv(FName);
  }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
  // Only the caller's pointer is kept, so the name must outlive the object, as the string literals
  // used here do.
  const char* FName;
  std::optional<std::string> FOld;
};

class TextFilesTest : public test::TemporaryFolderTest {};

// Ends the test program should a read wait for ever, so that such a fault fails the test
// instead of stopping the whole run.
class TAlarm {
public:
  // A read that blocks is ended after 20 seconds by SIGALRM with its default action, and the
  // destructor cancels the alarm.
  TAlarm() { ::alarm(20); }
  ~TAlarm() { ::alarm(0); }
};

// All lines of a file through the line reader, or its error number.
std::variant<Lines, int> ReadWithReader(const std::string& Path) {
  TTextLineReader Reader(Path);
  Lines Result;
  std::string_view Line;
  while (Reader.ReadLine(Line)) Result.emplace_back(Line);
  // ReadLine returns false both at the end and on a failure, so Error tells the two apart.
  if (Reader.Error() != 0) return Reader.Error();
  return Result;
}

TEST_F(TextFilesTest, BothReadersSplitLinesAtEveryKindOfLineEnd) {
  struct Case {
    const char* Name;
    std::string Bytes;
    Lines Expected;
  };
  // Only CR followed by LF is one line end, so LF then CR gives an empty line between. An empty
  // file gives no lines, a lone line end gives one empty line, and a last line without an end
  // still counts.
  const Case Cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF", "a\nb", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed and empty lines", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {""}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"8-bit bytes and NUL kept", std::string("\xE9t\xE9\0x;1", 7), {std::string("\xE9t\xE9\0x;1", 7)}},
  };
  const std::string Path = PathOf("prices.txt");
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    WriteBytes(Path, Row.Bytes);
    // Both readers must agree on every case.
    EXPECT_EQ(ReadTextLines(Path), Row.Expected);
    EXPECT_EQ(ReadTextFileForImport(Path), Row.Expected);
  }
}

TEST_F(TextFilesTest, ReadsAFileLargerThanOneBuffer) {
  std::string Bytes;
  Lines Expected;
  // Lines of 5 to 9 bytes with CR LF, 168890 bytes in all.
  for (int i = 0; i < 20000; ++i) {
    Expected.push_back("1." + std::to_string(i));
    Bytes += Expected.back() + "\r\n";
  }
  WriteBytes(PathOf("big.csv"), Bytes);
  EXPECT_EQ(ReadTextLines(PathOf("big.csv")), Expected);
}

TEST_F(TextFilesTest, LineReaderSplitsLikeTheWholeFileAcrossItsBuffer) {
  // Line ends placed on and around the edges of the reader's 64 KiB reads, and lines longer
  // than several reads.
  constexpr std::size_t Chunk = 65536;
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  // Chunk - 1 bytes of 'a' put the CR as the last byte of the first 64 KiB read and the LF as the
  // first byte of the next, and the two must still make one line end.
  const Case Cases[] = {
      {"CR LF split between two reads", std::string(Chunk - 1, 'a') + "\r\nb\r\n"},
      {"lone CR as the last byte of a read", std::string(Chunk - 1, 'a') + "\rb"},
      {"CR as the last byte of the file", std::string(Chunk - 1, 'a') + "\r"},
      {"LF CR on the edge", std::string(Chunk - 1, 'a') + "\n\rb"},
      {"one line of several reads", std::string(5 * Chunk + 17, 'x') + "\ny"},
      {"many short lines", [] {
         std::string Text;
         for (int i = 0; i < 40000; ++i) Text += std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
         return Text;
       }()},
  };
  const std::string Path = PathOf("long.csv");
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    WriteBytes(Path, Row.Bytes);
    const auto Read = ReadWithReader(Path);
    ASSERT_TRUE(std::holds_alternative<Lines>(Read));
    // SplitLines on the same bytes is the reference for the reader's lines.
    EXPECT_EQ(std::get<Lines>(Read), SplitLines(Row.Bytes));
    // What a file watch keeps of a content: the digest of every byte, and whether it ends a line.
    TContentDigest Digest, Whole;
    // Given a digest, the reader adds every byte it reads to it, line ends included, so the result
    // must equal one digest of the whole text.
    TTextLineReader Reader(Path, &Digest);
    // The loop only drains the reader, and the lines are not needed here.
    for (std::string_view Line; Reader.ReadLine(Line);) {
    }
    Whole.Add(Row.Bytes);
    EXPECT_EQ(Digest, Whole);
    // Every case is non-empty, so back() is defined.
    EXPECT_EQ(Reader.EndsWithLineEnd(), Row.Bytes.back() == '\r' || Row.Bytes.back() == '\n');
  }
}

// A pipe would make a reader wait for a writer that never comes, a device such as /dev/zero
// would fill the memory: only regular files are read, by every reader.
TEST_F(TextFilesTest, OnlyRegularFilesAreRead) {
  const TAlarm Guard;
  ASSERT_EQ(::mkfifo(PathOf("pipe.csv").c_str(), 0600), 0);
  // The links to /dev/zero and to the pipe check that the rule applies to the file a link reaches,
  // not to the link itself.
  ASSERT_EQ(::symlink("/dev/zero", PathOf("zero.csv").c_str()), 0);
  ASSERT_EQ(::symlink(PathOf("pipe.csv").c_str(), PathOf("to-pipe.csv").c_str()), 0);
  const std::pair<const char*, const char*> Cases[] = {{"pipe.csv", "a pipe"}, {"zero.csv", "a device"}, {"to-pipe.csv", "a pipe"}};
  for (const auto& [Name, Kind] : Cases) {
    SCOPED_TRACE(Name);
    const std::string Path = PathOf(Name);
    std::string Bytes = "old";
    // On failure Bytes is emptied, so the old "old" must not survive.
    EXPECT_EQ(TryReadFileBytes(Path, Bytes), ENotRegularFile);
    EXPECT_EQ(Bytes, "");
    const auto Read = ReadWithReader(Path);
    ASSERT_TRUE(std::holds_alternative<int>(Read));
    EXPECT_EQ(std::get<int>(Read), ENotRegularFile);
    try {
      ReadTextLines(Path);
      ADD_FAILURE() << "no error raised";
    } catch (const EFOpenError& Error) {
      EXPECT_EQ(Error.Message(), "Cannot open file \"" + Path + "\". Not a regular file");
    }
    try {
      ReadTextFileForImport(Path);
      ADD_FAILURE() << "no error raised";
    } catch (const EInOutError& Error) {
      // The import reader words its errors differently and names the kind of file it met.
      EXPECT_EQ(Error.Message(), "Access denied (" + Path + " is " + Kind + ")");
    }
  }
  WriteBytes(PathOf("plain.csv"), "a\nb");
  ASSERT_EQ(::symlink(PathOf("plain.csv").c_str(), PathOf("to-plain.csv").c_str()), 0);
  // Following a link is allowed; only the type of the file it reaches matters.
  EXPECT_EQ(ReadTextLines(PathOf("to-plain.csv")), (Lines{"a", "b"})) << "a link to a regular file is read";
}

TEST_F(TextFilesTest, ReadTextLinesRaisesTheFileOpenErrorWithPathAndReason) {
  const std::string Missing = PathOf("missing.txt");
  try {
    ReadTextLines(Missing);
    FAIL() << "no error raised";
  } catch (const EFOpenError& Error) {
    EXPECT_EQ(Error.Message(), "Cannot open file \"" + Missing + "\". No such file or directory");
  }
  try {
    ReadTextLines(Folder);
    FAIL() << "no error raised for a folder";
  } catch (const EFOpenError& Error) {
    // Folder ends with '/', so the message quotes the path with it.
    EXPECT_EQ(Error.Message(), "Cannot open file \"" + Folder + "\". Is a directory");
  }
}

TEST_F(TextFilesTest, ImportReaderRaisesThePlatformInputOutputTexts) {
  WriteBytes(PathOf("plain"), "x");
  const std::string LongName(300, 'n');  // longer than any file name may be
  struct Case {
    const char* Name;
    std::string Path;
    std::string Expected;
  };
  // ENOENT maps to "File not found", a file in place of a folder to "Path not found", and a folder
  // to Access denied. Any other error number gives "I/O error" with the number, here ENAMETOOLONG.
  const Case Cases[] = {
      {"missing file", PathOf("missing.csv"), "File not found"},
      {"folder part is a file", PathOf("plain/prices.csv"), "Path not found"},
      {"a folder", Folder, "Access denied (" + Folder + " is a folder)"},
      {"any other failure", PathOf(LongName), "I/O error " + std::to_string(ENAMETOOLONG)},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    try {
      ReadTextFileForImport(Row.Path);
      ADD_FAILURE() << "no error raised";
    } catch (const EInOutError& Error) {
      EXPECT_EQ(Error.Message(), Row.Expected);
    }
  }
}

TEST_F(TextFilesTest, ExclusiveFileGetsAUniqueOwnerOnlyNameInTheTemporaryFolder) {
  // TMPDIR is set without its trailing '/', and TemporaryFolder adds one back, so it equals
  // Folder.
  const TScopedEnvironment Temp("TMPDIR", Folder.substr(0, Folder.size() - 1).c_str());  // no trailing "/"
  ASSERT_EQ(TemporaryFolder(), Folder);
  // Over 200000 bytes with CR LF and a final NUL, which must be read back unchanged.
  const std::string Bytes = std::string("3;1.2\r\n", 7) + std::string(200000, 'x') + std::string(1, '\0');
  const TTemporaryFile First(WriteTextFileExclusive(Bytes, "learn-", ".txt"));
  const TTemporaryFile Second(WriteTextFileExclusive("", "learn-", ".txt"));

  EXPECT_NE(First.Path(), Second.Path());
  for (const std::string& Path : {First.Path(), Second.Path()}) {
    SCOPED_TRACE(Path);
    EXPECT_EQ(ExtractFilePath(Path), Folder);
    // The process number in the name tells a later program whether its owner still runs.
    const std::string Name = Path.substr(Folder.size());
    const std::string Owner = "learn-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(Name.rfind(Owner, 0), 0u);
    // The unique part takes exactly six characters between the process number and ".txt".
    EXPECT_EQ(Name.size(), Owner.size() + std::string("XXXXXX.txt").size());
    EXPECT_EQ(Name.substr(Name.size() - 4), ".txt");
    struct stat Info {};
    ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISREG(Info.st_mode));
    // Only the owner may read or write the file.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(ReadBytes(First.Path()), Bytes);
  EXPECT_EQ(ReadBytes(Second.Path()), "");
}

TEST_F(TextFilesTest, TemporaryFolderFallsBackToTmp) {
  // Both an unset and an empty TMPDIR fall back to /tmp/.
  for (const char* Value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(Value ? "empty TMPDIR" : "no TMPDIR");
    const TScopedEnvironment Temp("TMPDIR", Value);
    EXPECT_EQ(TemporaryFolder(), "/tmp/");
  }
}

TEST_F(TextFilesTest, ExclusiveFileInAMissingFolderRaisesTheCreateError) {
  const std::string Missing = PathOf("gone");
  const TScopedEnvironment Temp("TMPDIR", Missing.c_str());
  try {
    WriteTextFileExclusive("1;2", "learn-", ".txt");
    FAIL() << "no error raised";
  } catch (const EFCreateError& Error) {
    const std::string Prefix = "Cannot create file \"" + Missing + "/learn-";
    EXPECT_EQ(Error.Message().rfind(Prefix, 0), 0u) << Error.Message();
    EXPECT_NE(Error.Message().find(".txt\". No such file or directory"), std::string::npos) << Error.Message();
  }
  // Nothing was created under Folder, and the missing folder was not made.
  EXPECT_TRUE(Entries().empty());
}

// A program ended by SIGINT, SIGTERM or SIGHUP leaves none of its temporary files behind and
// still ends by that signal; a signal the program ignores keeps being ignored.
TEST_F(TextFilesTest, TemporaryFilesGoWhenASignalEndsTheProgram) {
  struct Case {
    int Signal;
    bool Ignored;  // the program has chosen to ignore it
  };
  // SIGHUP appears twice, once with its default action and once ignored, because the cleanup must
  // not replace an ignore the program set before.
  const Case Cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (const Case& Row : Cases) {
    SCOPED_TRACE(std::string(strsignal(Row.Signal)) + (Row.Ignored ? ", ignored" : ""));
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      ::close(Ready[0]);
      // The ignore is set before any temporary file is made.
      if (Row.Ignored) std::signal(Row.Signal, SIG_IGN);
      ::setenv("TMPDIR", Folder.c_str(), 1);
      const TTemporaryFile File(WriteTextFileExclusive("1\t2\r\n", "learn-", ".txt"));
      const TTemporaryFile Second(WriteTextFileExclusive("3\t4\r\n", "learn-", ".txt"));
      if (::write(Ready[1], "r", 1) != 1) ::_exit(3);
      ::pause();  // returns only after a signal that was handled and did not end the program
      ::_exit(Row.Ignored ? 0 : 4);
    }
    ::close(Ready[1]);
    char Byte = 0;
    // Blocks until the child has made both files, so the count below sees them.
    ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
    ::close(Ready[0]);
    EXPECT_EQ(Entries().size(), 2u);
    ::kill(Child, Row.Signal);
    // After a pause long enough for the child to act on the signal had it not been ignored, the
    // files must still be there, and SIGKILL then ends the child.
    if (Row.Ignored) {
      ::usleep(100000);
      EXPECT_EQ(Entries().size(), 2u) << "an ignored signal changes nothing";
      ::kill(Child, SIGKILL);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // Both paths end by a signal, but only a signal that was not ignored has its number and the
    // empty folder checked.
    ASSERT_TRUE(WIFSIGNALED(Status));
    if (!Row.Ignored) {
      EXPECT_EQ(WTERMSIG(Status), Row.Signal);
      EXPECT_EQ(Entries(), std::vector<std::string>{});
    }
    // Each case starts with an empty folder, because an ignored case leaves its two files behind.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directory(Folder);
  }
}

TEST_F(TextFilesTest, TemporaryFileIsRemovedOnEveryWayOut) {
  // Copies are forbidden, so each file has one owner that removes it.
  static_assert(!std::is_copy_constructible_v<TTemporaryFile> && !std::is_copy_assignable_v<TTemporaryFile>);
  const std::string A = PathOf("a.txt");
  const std::string B = PathOf("b.txt");
  const std::string C = PathOf("c.txt");
  for (const std::string& Path : {A, B, C}) WriteBytes(Path, "x");

  { const TTemporaryFile Owner(A); }
  EXPECT_FALSE(std::filesystem::exists(A)) << "destructor";

  TTemporaryFile Moved(B);
  {
    TTemporaryFile Target(std::move(Moved));
    // The moved-from object holds an empty path and removes nothing.
    EXPECT_TRUE(Moved.Path().empty());
    EXPECT_EQ(Target.Path(), B);
    EXPECT_TRUE(std::filesystem::exists(B)) << "a move removes nothing";
  }
  EXPECT_FALSE(std::filesystem::exists(B)) << "the new owner removes it";

  TTemporaryFile Assigned(C);
  // Assignment removes C at once, before Assigned itself goes.
  Assigned = TTemporaryFile(PathOf("none.txt"));
  EXPECT_FALSE(std::filesystem::exists(C)) << "assignment drops the old file";

  WriteBytes(A, "kept");
  TTemporaryFile Released(A);
  // Release hands back the path and gives up ownership, so the later Remove and the destructor
  // leave the file in place.
  EXPECT_EQ(Released.Release(), A);
  Released.Remove();
  EXPECT_EQ(ReadBytes(A), "kept");
}

TEST_F(TextFilesTest, DeleteFileReportsWhetherAFileWentAway) {
  WriteBytes(PathOf("old.txt"), "x");
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("sub")));
  EXPECT_TRUE(DeleteFile(PathOf("old.txt")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("old.txt")));
  // A second delete of the same name reports false, as does a folder, which stays.
  EXPECT_FALSE(DeleteFile(PathOf("old.txt")));
  EXPECT_FALSE(DeleteFile(PathOf("sub")));
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("sub")));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A whole file, written in one piece or many, replaces the old content all at once; a failed
// write, or a producer that raises, leaves the old content and nothing beside it.
TEST_F(TextFilesTest, WholeFileWritesReplaceTheOldContentOrLeaveIt) {
  const std::string Path = PathOf("out.csv");
  WriteTextFileWhole(Path, "first\r\n");
  EXPECT_EQ(ReadBytes(Path), "first\r\n");
  // The producer receives a sink and may write any number of pieces, which together form one
  // content.
  WriteTextFileWhole(Path, [](const TTextSink& Write) {
    for (const char* Piece : {"a,", "b", "\r\n"}) Write(Piece);
  });
  EXPECT_EQ(ReadBytes(Path), "a,b\r\n");
  // A producer that throws leaves the old content in place, and its exception goes on to the
  // caller.
  EXPECT_THROW(WriteTextFileWhole(Path, [](const TTextSink& Write) {
                 Write("half");
                 throw Exception("stopped");
               }),
               Exception);
  EXPECT_EQ(ReadBytes(Path), "a,b\r\n");
  const std::string Missing = PathOf("gone/out.csv");
  try {
    WriteTextFileWhole(Missing, "x");
    FAIL() << "no error";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + Missing + "\". No such file or directory");
  }
  // The only entry left is the file itself, with no copy from the failed writes.
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
}

}  // namespace
}  // namespace qv
