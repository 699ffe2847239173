// Texts from files made safe for a terminal. (JSON is written by nlohmann-json, which
// replaces bytes that are not UTF-8; see Output.h.)
#pragma once

#include <string>
#include <string_view>

namespace qv {

/// Text as a terminal may show it: well-formed UTF-8 and tabs pass, every other byte that a
/// terminal could take as a command (the C0 and C1 control characters, DEL, bytes outside
/// well-formed UTF-8) is shown as "\xHH", so "ESC]0;" can neither retitle the window nor
/// "ESC[2J" clear the screen.
std::string TerminalText(std::string_view Text);

/// Text to write to a stream: TerminalText when the stream is a terminal, else Text as it is.
std::string ShownText(std::string_view Text, bool Terminal);

}  // namespace qv
