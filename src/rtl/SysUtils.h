// Conversions between numbers and texts with "." as the decimal separator whatever the
// locale, and the few text and file-name helpers the system uses.
#pragma once

#include <string>
#include <string_view>

namespace qv {

/// Signed decimal text of an integer.
std::string IntToStr(long long Value);

/// Reads an integer the way the platform does: optional leading blanks, an optional sign,
/// then decimal digits, or hexadecimal digits after "$" or after "0x"/"0X" (only when more
/// than two characters). A hexadecimal value up to FFFFFFFF wraps into the 32-bit range.
/// Returns false for anything else, an empty text, or a value outside 32 bits.
bool TryStrToInt(std::string_view Text, int& Value);
/// As TryStrToInt; raises EConvertError "'%s' is not a valid integer value".
int StrToInt(std::string_view Text);
/// As TryStrToInt, with Default for a text that is not an integer.
int StrToIntDef(std::string_view Text, int Default);

/// Reads a decimal floating-point number: blanks around it, an optional sign, digits with
/// an optional "." and an optional exponent. Rejects a comma separator, thousands
/// separators, an empty text, trailing letters, infinities, NaNs and overflowing values.
bool TryStrToFloat(std::string_view Text, double& Value);
/// As TryStrToFloat; raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view Text);
/// As TryStrToFloat, with Default for a text that is not a number.
double StrToFloatDef(std::string_view Text, double Default);

/// The general number form: at most 15 significant digits, no trailing zeros, "."; the
/// scientific form ("1.5E20", "1E-5") for very large or very small magnitudes.
std::string FloatToStr(double Value);
/// The general number form with the fewest significant digits (15 to 17) that read back to
/// the same double: FloatToStr's text whenever its 15 digits are enough.
std::string FloatToStrExact(double Value);
/// printf's "%W.Pf": Precision decimals, padded on the left with blanks to Width characters.
/// A value that is not finite raises the floating-point error instead of becoming text.
std::string FormatFixed(double Value, int Width, int Precision);

/// The text without the characters of code 32 or less at both ends.
std::string Trim(std::string_view Text);
/// The text with ASCII letters in upper case.
std::string UpperCase(std::string_view Text);
/// The file name of a path without its folder.
std::string ExtractFileName(std::string_view Path);
/// The extension of a path with its dot ("" when there is none).
std::string ExtractFileExt(std::string_view Path);
/// The folder of a path, with its trailing separator.
std::string ExtractFilePath(std::string_view Path);
/// The folder of the running executable, with a trailing separator.
std::string ProgramFolder();

}  // namespace qv
