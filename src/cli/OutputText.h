// Texts from files made safe for what reads the command's output: a JSON parser, a terminal.
#pragma once

#include <string>
#include <string_view>

namespace qv {

/// A JSON string, quotes included: always valid UTF-8 whatever the bytes of Text. Quotes,
/// backslashes and control characters are escaped; a byte that is not part of a well-formed
/// UTF-8 sequence (a Latin-1 letter of an export, for one) becomes U+FFFD.
std::string JsonString(std::string_view Text);

/// Text as a terminal may show it: well-formed UTF-8 and tabs pass, every other byte that a
/// terminal could take as a command (the C0 and C1 control characters, DEL, bytes outside
/// well-formed UTF-8) is shown as "\xHH", so "ESC]0;" can neither retitle the window nor
/// "ESC[2J" clear the screen.
std::string TerminalText(std::string_view Text);

/// Text to write to a stream: TerminalText when the stream is a terminal, else Text as it is.
std::string ShownText(std::string_view Text, bool Terminal);

}  // namespace qv
