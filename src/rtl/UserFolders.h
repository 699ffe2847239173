// Where the program keeps what belongs to the user rather than to the installation.
#pragma once

#include <string>

namespace qv {

/// The folder of the user's settings, with a trailing separator: "$XDG_CONFIG_HOME/quorvane/",
/// or "~/.config/quorvane/" when that variable is unset, empty or not an absolute path (the
/// home folder from $HOME, else from the user database). Nothing is created.
std::string ConfigFolder();

/// Creates Folder and every missing folder above it, each new one open to its owner only, as
/// settings folders are, by the rule of the output files (MakeFolders: no link planted in a
/// shared folder is followed). True when the folder exists afterwards.
bool ForceFolders(const std::string& Folder);

}  // namespace qv
