/*
 * Builds the error-message texts of the run-time layer by filling "%d" and "%s" place holders in
 * order, shortens long quoted texts, and picks the floating-point error class that fits a value
 * that is not finite.
 */
#include "rtl/Exceptions.h"

#include <cmath>
#include <string>

namespace qv {

std::string FormatMessage(std::string_view Pattern, std::initializer_list<std::string_view> Args) {
  std::string Result;
  Result.reserve(Pattern.size() + 16);
  auto Next = Args.begin();
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    const char c = Pattern[i];
    // A "%" at the end, before another letter, or a "%d" or "%s" after the texts run out is copied
    // as it stands: "%d%% %s" with {"5"} gives "5% %s".
    if (c == '%' && i + 1 < Pattern.size()) {
      const char Directive = Pattern[i + 1];
      if (Directive == '%') {
        Result += '%';
        ++i;
        continue;
      }
      if ((Directive == 'd' || Directive == 's') && Next != Args.end()) {
        Result += *Next++;
        ++i;
        continue;
      }
    }
    Result += c;
  }
  return Result;
}

std::string FormatMessage(std::string_view Pattern, long long Value) {
  const std::string Text = std::to_string(Value);
  return FormatMessage(Pattern, {std::string_view(Text)});
}

std::string FormatMessage(std::string_view Pattern, std::string_view Value) {
  return FormatMessage(Pattern, {Value});
}

std::string MessageExcerpt(std::string_view Text) {
  constexpr std::size_t Whole = 64;  // quoted whole up to this length
  constexpr std::size_t Start = 40;  // how much of a longer text is quoted
  if (Text.size() <= Whole) return std::string(Text);
  std::size_t Cut = Start;
  // Not inside a UTF-8 sequence: back up over at most three continuation bytes.
  for (int i = 0; i < 3 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80; ++i) --Cut;
  // The length shown counts bytes: a text of 100 bytes gives its first 40 bytes, then "... (100
  // characters)".
  std::string Result(Text.substr(0, Cut));
  Result += FormatMessage("... (%d characters)", static_cast<long long>(Text.size()));
  return Result;
}

void RaiseFloatError(double Value, bool DivisionByZero) {
  // NaN is tested first, so 0/0 raises EInvalidOp even when DivisionByZero is set.
  if (std::isnan(Value)) throw EInvalidOp("Invalid floating point operation");
  if (DivisionByZero) throw EZeroDivide("Floating point division by zero");
  throw EOverflow("Floating point overflow");
}

}  // namespace qv
