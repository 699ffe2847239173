#include "rtl/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv {

namespace {

const char* const SProgramFolderName = "quorvane/";

std::string WithSeparator(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

std::string HomeFolder() {
  if (const char* Home = std::getenv("HOME"); Home && *Home) return Home;
  if (const passwd* User = getpwuid(getuid()); User && User->pw_dir) return User->pw_dir;
  return ".";
}

bool IsFolder(const std::string& Path) {
  struct stat Status {};
  return stat(Path.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode);
}

}  // namespace

std::string ConfigFolder() {
  // A relative value is to be ignored: it would move with the current folder.
  const char* Config = std::getenv("XDG_CONFIG_HOME");
  const std::string Base = Config && Config[0] == '/' ? Config : WithSeparator(HomeFolder()) + ".config";
  return WithSeparator(Base) + SProgramFolderName;
}

bool ForceFolders(const std::string& Folder) {
  if (Folder.empty()) return true;
  // Each component from the top down; one made by another program meanwhile is no failure.
  for (std::size_t End = Folder.find('/', 1);; End = Folder.find('/', End + 1)) {
    const std::string Part = Folder.substr(0, End);
    if (!Part.empty() && !IsFolder(Part) && mkdir(Part.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    if (End == std::string::npos) break;
  }
  return IsFolder(Folder);
}

}  // namespace qv
