// A fresh folder per test for the tests that read and write files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

/// Gives each test an empty folder of its own and removes it, whatever is in it, afterwards.
class TemporaryFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Template = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Folder = Template + "/";
  }

  void TearDown() override {
    // A test may have taken the write bits away; give them back so the folder can go.
    std::error_code Error;
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, Error);
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder, Error))
      if (Entry.is_directory(Error)) std::filesystem::permissions(Entry.path(), std::filesystem::perms::owner_all, Error);
    std::filesystem::remove_all(Folder, Error);
  }

  /// The full name of an entry of the folder.
  std::string PathOf(std::string_view Name) const { return Folder + std::string(Name); }

  /// Creates or replaces a file with exactly these bytes.
  static void WriteBytes(const std::string& Path, std::string_view Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    ASSERT_TRUE(Out.good()) << Path;
  }

  /// The bytes of a file ("" when it is not a file or cannot be read).
  static std::string ReadBytes(const std::string& Path) {
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Path, Error)) return {};
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  /// The names of everything in the folder and its subfolders, relative to it, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
      Names.push_back(std::filesystem::relative(Entry.path(), Folder).string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  std::string Folder;  // the test's folder, with a trailing separator
};

}  // namespace qv::test
