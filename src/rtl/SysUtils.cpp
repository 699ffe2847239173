/*
 * Text and number conversions, plus splitting a path at its last '/'. TryStrToInt reads decimal or
 * '$'/'0x' hex, and StrToInt and StrToIntDef differ only in how they treat a failure.
 * TryStrToFloat checks the decimal shape itself before from_chars parses it. Underflow gives a
 * signed zero and overflow a failure; IsTooLarge tells the two apart from the text. GeneralForm
 * writes a double with a given number of significant digits, and FloatToStrExact tries 15 and 16
 * before falling back to 17, which always round-trips.
 */
#include "rtl/SysUtils.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "rtl/Exceptions.h"

namespace qv {

namespace {
const char* const SInvalidInteger = "'%s' is not a valid integer value";
const char* const SInvalidFloat = "'%s' is not a valid floating point value";

// Every byte up to the space counts as blank, tabs and newlines included; the unsigned cast keeps
// bytes above 127 out.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// For a well-formed unsigned number that does not fit a double: true when it is too large,
// false when it is too small. Only the decimal exponent of its first significant digit
// matters, since a double holds every magnitude between about 1E-324 and 1E308.
bool IsTooLarge(std::string_view Number) {
  // Worked case: "0.05" gets -1 at the zero after the point and stays there at the 5, meaning
  // 0.5*10^-1. "1e400" gets 1+400=401, so it is too large.
  long long Exponent = 0;  // of the first significant digit, counted so that 1.x has 1
  bool Significant = false;
  bool Fraction = false;
  std::size_t i = 0;
  for (; i < Number.size() && Number[i] != 'e' && Number[i] != 'E'; ++i) {
    if (Number[i] == '.') {
      Fraction = true;
    } else if (!Significant) {
      Significant = Number[i] != '0';
      if (Significant && !Fraction) Exponent = 1;
      if (!Significant && Fraction) --Exponent;
    } else if (!Fraction) {
      ++Exponent;
    }
  }
  // A mantissa of only zeros is zero at any exponent, so it counts as too small.
  if (!Significant) return false;
  if (i < Number.size()) {
    ++i;
    const bool Negative = i < Number.size() && Number[i] == '-';
    if (i < Number.size() && (Number[i] == '+' || Number[i] == '-')) ++i;
    long long Power = 0;
    for (; i < Number.size(); ++i)
      Power = std::min(Power * 10 + (Number[i] - '0'), 1000000000LL);  // far past any double
    Exponent += Negative ? -Power : Power;
  }
  return Exponent > 0;
}
}  // namespace

std::string IntToStr(long long Value) { return std::to_string(Value); }

bool TryStrToInt(std::string_view Text, int& Value) {
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  bool Negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
    Negative = Text[i] == '-';
    ++i;
  }
  std::string_view Rest = Text.substr(i);
  int Base = 10;
  if (!Rest.empty() && Rest[0] == '$') {
    Base = 16;
    Rest.remove_prefix(1);
  } else if (Rest.size() > 2 && Rest[0] == '0' && (Rest[1] == 'x' || Rest[1] == 'X')) {
    Base = 16;
    Rest.remove_prefix(2);
  }
  // "$", "-" or "" alone fail here. "0x" alone is read as decimal and fails at the 'x'.
  if (Rest.empty()) return false;
  std::uint64_t Magnitude = 0;
  const auto [End, Error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), Magnitude, Base);
  if (Error != std::errc() || End != Rest.data() + Rest.size()) return false;
  if (Base == 16) {
    // Hex covers all 32 bits and wraps: "$FFFFFFFF" and "-$1" both give -1.
    if (Magnitude > 0xFFFFFFFFull) return false;
    const auto Bits = static_cast<std::uint32_t>(Negative ? (0 - Magnitude) : Magnitude);
    Value = static_cast<int>(Bits);
    return true;
  }
  // The negative limit is one larger, so "-2147483648" is accepted and "2147483648" is not.
  if (Negative ? Magnitude > 0x80000000ull : Magnitude > 0x7FFFFFFFull) return false;
  Value = Negative ? static_cast<int>(-static_cast<long long>(Magnitude)) : static_cast<int>(Magnitude);
  return true;
}

int StrToInt(std::string_view Text) {
  int Value = 0;
  if (!TryStrToInt(Text, Value)) throw EConvertError(FormatMessage(SInvalidInteger, MessageExcerpt(Text)));
  return Value;
}

int StrToIntDef(std::string_view Text, int Default) {
  int Value = 0;
  return TryStrToInt(Text, Value) ? Value : Default;
}

bool TryStrToFloat(std::string_view Text, double& Value) {
  std::size_t Begin = 0;
  std::size_t End = Text.size();
  while (Begin < End && IsBlank(Text[Begin])) ++Begin;
  while (End > Begin && IsBlank(Text[End - 1])) --End;
  std::string_view Number = Text.substr(Begin, End - Begin);
  // Validate the shape ourselves: from_chars would also take "inf", "nan" and hex forms.
  std::size_t i = 0;
  bool Negative = false;
  if (i < Number.size() && (Number[i] == '+' || Number[i] == '-')) {
    Negative = Number[i] == '-';
    ++i;
  }
  const std::size_t MantissaStart = i;
  std::size_t Digits = 0;
  while (i < Number.size() && IsDigit(Number[i])) ++i, ++Digits;
  if (i < Number.size() && Number[i] == '.') {
    ++i;
    while (i < Number.size() && IsDigit(Number[i])) ++i, ++Digits;
  }
  // Both ".5" and "5." are taken, but "." or a bare sign is not.
  if (Digits == 0) return false;
  if (i < Number.size() && (Number[i] == 'e' || Number[i] == 'E')) {
    ++i;
    if (i < Number.size() && (Number[i] == '+' || Number[i] == '-')) ++i;
    std::size_t ExponentDigits = 0;
    while (i < Number.size() && IsDigit(Number[i])) ++i, ++ExponentDigits;
    if (ExponentDigits == 0) return false;
  }
  // Anything left over fails, so "1.5x", "inf" and "0x1p3" are rejected.
  if (i != Number.size()) return false;
  // from_chars takes no "+" in the exponent's place only where we allow it; strip the sign.
  std::string_view Unsigned = Number.substr(MantissaStart);
  double Result = 0;
  const auto [Ptr, Error] = std::from_chars(Unsigned.data(), Unsigned.data() + Unsigned.size(), Result,
                                            std::chars_format::general);
  if (Error != std::errc() || Ptr != Unsigned.data() + Unsigned.size()) {
    // An underflow to zero is a valid tiny number; an overflow is not a number. from_chars
    // leaves the result untouched in both cases, so tell them apart from the text.
    if (Error == std::errc::result_out_of_range && Ptr == Unsigned.data() + Unsigned.size() &&
        !IsTooLarge(Unsigned)) {
      // "1e-400" gives 0.0 and "-1e-400" gives -0.0, while "1e400" fails.
      Value = Negative ? -0.0 : 0.0;
      return true;
    }
    return false;
  }
  Value = Negative ? -Result : Result;
  return true;
}

double StrToFloat(std::string_view Text) {
  double Value = 0;
  if (!TryStrToFloat(Text, Value)) throw EConvertError(FormatMessage(SInvalidFloat, MessageExcerpt(Text)));
  return Value;
}

double StrToFloatDef(std::string_view Text, double Default) {
  double Value = 0;
  return TryStrToFloat(Text, Value) ? Value : Default;
}

namespace {

// The general number form with Precision significant digits, trailing zeros dropped.
std::string GeneralForm(double Value, int Precision) {
  // NaN is the only value unequal to itself.
  if (Value != Value) return "NAN";
  // For an infinity, Inf-Inf is NaN and unequal to 0; every finite value gives exactly 0.
  if (Value - Value != 0.0) return Value > 0 ? "INF" : "-INF";
  if (Value == 0.0) return "0";
  // Precision significant digits, correctly rounded: d.ddde[+-]XX
  std::array<char, 64> Buffer{};
  // Scientific form with Precision-1 digits after the point has Precision significant digits:
  // 1234.5 at 15 gives "1.23450000000000e+03".
  const auto Out = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value,
                                 std::chars_format::scientific, Precision - 1);
  std::string_view Text(Buffer.data(), static_cast<std::size_t>(Out.ptr - Buffer.data()));
  std::string Result;
  if (Text.front() == '-') {
    Result += '-';
    Text.remove_prefix(1);
  }
  const std::size_t EPos = Text.find('e');
  std::string Digits;
  // The digits are taken without the point and their trailing zeros dropped: "123450000000000"
  // becomes "12345".
  for (char c : Text.substr(0, EPos))
    if (IsDigit(c)) Digits += c;
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  int Exponent = 0;
  std::string_view ExponentText = Text.substr(EPos + 1);
  if (!ExponentText.empty() && ExponentText.front() == '+') ExponentText.remove_prefix(1);
  std::from_chars(ExponentText.data(), ExponentText.data() + ExponentText.size(), Exponent);
  // With 1234.5, Exponent 3 gives E 4, meaning 0.12345*10^4.
  const int E = Exponent + 1;  // value = 0.Digits * 10^E
  const int N = static_cast<int>(Digits.size());
  // Values of 1E15 and up, or below 0.0001, use the E form: 1e15 gives "1E15" and 0.00001 gives
  // "1E-5", but 0.0001 gives "0.0001".
  if (E > 15 || E < -3) {
    Result += Digits[0];
    if (N > 1) {
      Result += '.';
      Result.append(Digits, 1, std::string::npos);
    }
    Result += 'E';
    Result += std::to_string(E - 1);
    return Result;
  }
  // 0.05 has Digits "5" and E -1, giving "0." plus one zero plus "5".
  if (E <= 0) {
    Result += "0.";
    Result.append(static_cast<std::size_t>(-E), '0');
    Result += Digits;
    return Result;
  }
  // 1200 has Digits "12" and E 4, so two zeros pad it to "1200".
  if (N <= E) {
    Result += Digits;
    Result.append(static_cast<std::size_t>(E - N), '0');
    return Result;
  }
  // 1234.5 splits after E=4 digits into "1234.5".
  Result.append(Digits, 0, static_cast<std::size_t>(E));
  Result += '.';
  Result.append(Digits, static_cast<std::size_t>(E), std::string::npos);
  return Result;
}

}  // namespace

std::string FloatToStr(double Value) { return GeneralForm(Value, 15); }

std::string FloatToStrExact(double Value) {
  // 17 significant digits tell every two doubles apart; most values need 15.
  for (int Precision = 15; Precision < 17; ++Precision) {
    std::string Text = GeneralForm(Value, Precision);
    double Back = 0;
    // NAN and INF do not parse back, so they fall through to precision 17, which gives the same
    // text.
    if (TryStrToFloat(Text, Back) && Back == Value) return Text;
  }
  return GeneralForm(Value, 17);
}

std::string FormatFixed(double Value, int Width, int Precision) {
  CheckFinite(Value);
  std::array<char, 400> Buffer{};
  const auto Out = std::to_chars(Buffer.data(), Buffer.data() + Buffer.size(), Value,
                                 std::chars_format::fixed, Precision);
  std::string Text(Buffer.data(), static_cast<std::size_t>(Out.ptr - Buffer.data()));
  // Shorter text is padded with spaces on the left; longer text is kept whole, not cut.
  if (static_cast<int>(Text.size()) < Width) Text.insert(0, static_cast<std::size_t>(Width) - Text.size(), ' ');
  return Text;
}

std::string Trim(std::string_view Text) {
  std::size_t Begin = 0;
  std::size_t End = Text.size();
  while (Begin < End && IsBlank(Text[Begin])) ++Begin;
  while (End > Begin && IsBlank(Text[End - 1])) --End;
  return std::string(Text.substr(Begin, End - Begin));
}

std::string UpperCase(std::string_view Text) {
  std::string Result(Text);
  // Only ASCII letters change case.
  for (char& c : Result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Result;
}

// A path with no '/' is all name, and one ending in '/' gives "".
std::string ExtractFileName(std::string_view Path) {
  const std::size_t Slash = Path.find_last_of('/');
  return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

std::string ExtractFileExt(std::string_view Path) {
  const std::string Name = ExtractFileName(Path);
  // The extension keeps its dot: "a.tar.gz" gives ".gz" and ".bashrc" gives the whole name. Dots
  // in folders are ignored because only the name is searched.
  const std::size_t Dot = Name.find_last_of('.');
  return Dot == std::string::npos ? std::string() : Name.substr(Dot);
}

std::string ExtractFilePath(std::string_view Path) {
  const std::size_t Slash = Path.find_last_of('/');
  // The folder keeps its trailing '/'.
  return Slash == std::string_view::npos ? std::string() : std::string(Path.substr(0, Slash + 1));
}

std::string ProgramFolder() {
  std::array<char, 4096> Buffer{};
  // readlink writes no terminator; the size-1 limit leaves the last zero byte in place. On failure
  // the current folder "./" is returned.
  const ssize_t Length = readlink("/proc/self/exe", Buffer.data(), Buffer.size() - 1);
  if (Length <= 0) return "./";
  return ExtractFilePath(std::string_view(Buffer.data(), static_cast<std::size_t>(Length)));
}

}  // namespace qv
