#include "cli/OutputText.h"

#include <cstdint>

namespace qv {

namespace {

constexpr char Hex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence that starts at Text[i] (1 to 4), or 0 when
// the byte there starts none: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t SequenceLength(std::string_view Text, std::size_t i) {
  const auto Byte = [&Text](std::size_t k) { return static_cast<unsigned char>(Text[k]); };
  const unsigned char Lead = Byte(i);
  if (Lead < 0x80) return 1;
  std::size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;  // the range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (i + Length > Text.size()) return 0;
  if (Byte(i + 1) < Low || Byte(i + 1) > High) return 0;
  for (std::size_t k = 2; k < Length; ++k)
    if (Byte(i + k) < 0x80 || Byte(i + k) > 0xBF) return 0;
  return Length;
}

void AppendHex(std::string& Out, const char* Prefix, unsigned char Byte, int Digits) {
  Out += Prefix;
  for (int d = Digits - 1; d >= 0; --d) Out += Hex[(Byte >> (4 * d)) & 0xF];
}

}  // namespace

std::string TerminalText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size();) {
    const std::size_t Length = SequenceLength(Text, i);
    const auto c = static_cast<unsigned char>(Text[i]);
    // The C1 controls U+0080 to U+009F are written C2 80 to C2 9F.
    const bool Control = Length == 1 ? ((c < 0x20 && c != '\t') || c == 0x7F)
                                     : (Length == 2 && c == 0xC2 && static_cast<unsigned char>(Text[i + 1]) <= 0x9F);
    if (Length == 0 || Control) {
      const std::size_t Count = Length == 0 ? 1 : Length;
      for (std::size_t k = 0; k < Count; ++k) AppendHex(Out, "\\x", static_cast<unsigned char>(Text[i + k]), 2);
      i += Count;
      continue;
    }
    Out.append(Text.substr(i, Length));
    i += Length;
  }
  return Out;
}

std::string ShownText(std::string_view Text, bool Terminal) { return Terminal ? TerminalText(Text) : std::string(Text); }

}  // namespace qv
