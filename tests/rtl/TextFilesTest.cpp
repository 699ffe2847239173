#include "rtl/TextFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <type_traits>

#include "TemporaryFolder.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

// Sets an environment variable for one scope and puts the old value back afterwards.
class TScopedEnvironment {
public:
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
  const char* FName;
  std::optional<std::string> FOld;
};

class TextFilesTest : public test::TemporaryFolderTest {};

TEST_F(TextFilesTest, BothReadersSplitLinesAtEveryKindOfLineEnd) {
  struct Case {
    const char* Name;
    std::string Bytes;
    Lines Expected;
  };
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
    EXPECT_EQ(ReadTextLines(Path), Row.Expected);
    EXPECT_EQ(ReadTextFileForImport(Path), Row.Expected);
  }
}

TEST_F(TextFilesTest, ReadsAFileLargerThanOneBuffer) {
  std::string Bytes;
  Lines Expected;
  for (int i = 0; i < 20000; ++i) {
    Expected.push_back("1." + std::to_string(i));
    Bytes += Expected.back() + "\r\n";
  }
  WriteBytes(PathOf("big.csv"), Bytes);
  EXPECT_EQ(ReadTextLines(PathOf("big.csv")), Expected);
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
  const Case Cases[] = {
      {"missing file", PathOf("missing.csv"), "File not found"},
      {"folder part is a file", PathOf("plain/prices.csv"), "Path not found"},
      {"a folder", Folder, "Access denied"},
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
  const TScopedEnvironment Temp("TMPDIR", Folder.substr(0, Folder.size() - 1).c_str());  // no trailing "/"
  ASSERT_EQ(TemporaryFolder(), Folder);
  const std::string Bytes = std::string("3;1.2\r\n", 7) + std::string(200000, 'x') + std::string(1, '\0');
  const TTemporaryFile First(WriteTextFileExclusive(Bytes, "learn-", ".txt"));
  const TTemporaryFile Second(WriteTextFileExclusive("", "learn-", ".txt"));

  EXPECT_NE(First.Path(), Second.Path());
  for (const std::string& Path : {First.Path(), Second.Path()}) {
    SCOPED_TRACE(Path);
    EXPECT_EQ(ExtractFilePath(Path), Folder);
    const std::string Name = Path.substr(Folder.size());
    EXPECT_EQ(Name.rfind("learn-", 0), 0u);
    EXPECT_EQ(Name.size(), std::string("learn-XXXXXX.txt").size());
    EXPECT_EQ(Name.substr(Name.size() - 4), ".txt");
    struct stat Info {};
    ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISREG(Info.st_mode));
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(ReadBytes(First.Path()), Bytes);
  EXPECT_EQ(ReadBytes(Second.Path()), "");
}

TEST_F(TextFilesTest, TemporaryFolderFallsBackToTmp) {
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
  EXPECT_TRUE(Entries().empty());
}

TEST_F(TextFilesTest, TemporaryFileIsRemovedOnEveryWayOut) {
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
    EXPECT_TRUE(Moved.Path().empty());
    EXPECT_EQ(Target.Path(), B);
    EXPECT_TRUE(std::filesystem::exists(B)) << "a move removes nothing";
  }
  EXPECT_FALSE(std::filesystem::exists(B)) << "the new owner removes it";

  TTemporaryFile Assigned(C);
  Assigned = TTemporaryFile(PathOf("none.txt"));
  EXPECT_FALSE(std::filesystem::exists(C)) << "assignment drops the old file";

  WriteBytes(A, "kept");
  TTemporaryFile Released(A);
  EXPECT_EQ(Released.Release(), A);
  Released.Remove();
  EXPECT_EQ(ReadBytes(A), "kept");
}

TEST_F(TextFilesTest, DeleteFileReportsWhetherAFileWentAway) {
  WriteBytes(PathOf("old.txt"), "x");
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("sub")));
  EXPECT_TRUE(DeleteFile(PathOf("old.txt")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("old.txt")));
  EXPECT_FALSE(DeleteFile(PathOf("old.txt")));
  EXPECT_FALSE(DeleteFile(PathOf("sub")));
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("sub")));
}

}  // namespace
}  // namespace qv
