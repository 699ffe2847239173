// The Help command's guide: beside the program in a build, in the documentation folder once
// installed.
#include "app/Guide.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/InstallLayout.h"

namespace qv {
namespace {

TEST(Guide, FoundBesideTheProgramFirstThenInTheInstalledDocumentation) {
  // The process id keeps parallel runs apart; removing the folder first clears what an earlier run
  // left behind.
  const std::filesystem::path Root =
      std::filesystem::temp_directory_path() / ("quorvane-guide-" + std::to_string(::getpid()));
  std::filesystem::remove_all(Root);
  const std::string Programs = (Root / "lib/quorvane/").string();
  // lexically_normal resolves the relative steps of DocumentationFromProgram, so the path compares
  // equal to the installed layout.
  const std::filesystem::path Documentation = (Root / "lib/quorvane" / DocumentationFromProgram).lexically_normal();
  EXPECT_EQ(Documentation, Root / "share/doc/quorvane/") << "the package's layout: /usr/lib/quorvane, /usr/share/doc/quorvane";
  std::filesystem::create_directories(Programs);
  std::filesystem::create_directories(Documentation);
  const std::string Beside = Programs + "QuorvaneInstructions.pdf";
  const std::string Installed = (Documentation / "QuorvaneInstructions.pdf").string();

  // With neither file present, GuideFile still gives the path beside the program.
  EXPECT_EQ(GuideFile(Programs), Beside) << "none: the name the Help command says it did not find";
  std::ofstream(Installed) << "%PDF-";
  EXPECT_EQ(GuideFile(Programs), Installed);
  std::filesystem::create_directory(Beside);
  // A directory beside the program with the guide's name is skipped in favour of the installed
  // file.
  EXPECT_EQ(GuideFile(Programs), Installed) << "a folder of that name is no guide";
  std::filesystem::remove(Beside);
  std::ofstream(Beside) << "%PDF-";
  // Once a real file lies beside the program, it is chosen over the installed one.
  EXPECT_EQ(GuideFile(Programs), Beside);
  std::filesystem::remove_all(Root);
}

}  // namespace
}  // namespace qv
