// Where the Help command finds the user guide.
#pragma once

#include <string>

namespace qv {

/// The user guide "QuorvaneInstructions.pdf": beside the program (a build, a folder copied
/// whole), else in the installation's documentation folder (/usr/share/doc/quorvane), else
/// the name beside the program, which the Help command then says it did not find.
/// ProgramFolder is a real path with a trailing separator (ProgramFolder() of rtl/SysUtils.h).
std::string GuideFile(const std::string& ProgramFolder);

}  // namespace qv
