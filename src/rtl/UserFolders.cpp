/*
 * Works out the user's settings folder from XDG_CONFIG_HOME when that is absolute, else from the
 * home folder's ".config", and creates folders through MakeFolders.
 */
#include "rtl/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "rtl/OutputFiles.h"

namespace qv {

namespace {

const char* const SProgramFolderName = "quorvane/";

std::string WithSeparator(std::string Folder) {
  // Adds '/' only when it is missing, so "/a/" stays as it is and an empty string becomes "/".
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

std::string HomeFolder() {
  if (const char* Home = std::getenv("HOME"); Home && *Home) return Home;
  // Reached only when HOME is unset or empty; "." is the last resort.
  if (const passwd* User = getpwuid(getuid()); User && User->pw_dir) return User->pw_dir;
  return ".";
}

}  // namespace

std::string ConfigFolder() {
  // A relative value is to be ignored: it would move with the current folder.
  const char* Config = std::getenv("XDG_CONFIG_HOME");
  // With HOME=/home/u and the variable unset this gives "/home/u/.config", and the next line adds
  // "/quorvane/".
  const std::string Base = Config && Config[0] == '/' ? Config : WithSeparator(HomeFolder()) + ".config";
  return WithSeparator(Base) + SProgramFolderName;
}

bool ForceFolders(const std::string& Folder) { return MakeFolders(Folder) == 0; }

}  // namespace qv
