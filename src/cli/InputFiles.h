// The files quorvane-cli reads, looked at before a command starts: a folder or a file of a
// kind no reader takes is told in a message of its own, naming the file.
#pragma once

#include <string>

namespace qv::cli {

/// Raises EInOutError naming File when it is a folder or its extension names no export
/// (nor, with SignalFiles, a .SAV file). A missing or unreadable file is left to the readers,
/// whose errors name it when they are shown (TTerminalServices::Subject).
void CheckInputFile(const std::string& File, bool SignalFiles = true);

}  // namespace qv::cli
