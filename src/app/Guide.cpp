#include "app/Guide.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/InstallLayout.h"

namespace qv {

namespace {

const char* const SGuideName = "QuorvaneInstructions.pdf";

bool IsFile(const std::string& Path) {
  struct stat Info {};
  return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

}  // namespace

std::string GuideFile(const std::string& ProgramFolder) {
  const std::string Beside = ProgramFolder + SGuideName;
  if (IsFile(Beside)) return Beside;
  // The program's folder is a real path (no links), so ".." can be resolved by its text.
  const std::string Installed =
      std::filesystem::path(ProgramFolder + std::string(DocumentationFromProgram) + SGuideName).lexically_normal();
  return IsFile(Installed) ? Installed : Beside;
}

}  // namespace qv
