// The error classes of the run-time layer: a message, nothing more.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace qv {

/// Base of every error the system raises: carries a message text only.
class Exception : public std::exception {
public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const noexcept { return FMessage; }  // the text shown to the user
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

#define QV_DECLARE_ERROR(Name, Base)  \
  class Name : public Base {          \
  public:                             \
    using Base::Base;                 \
  }

QV_DECLARE_ERROR(ERangeError, Exception);       // an index outside an array
QV_DECLARE_ERROR(EInvalidCast, Exception);      // an object of the wrong class
QV_DECLARE_ERROR(EAbstractError, Exception);    // an abstract operation was called
QV_DECLARE_ERROR(EConvertError, Exception);     // a text that is not a number
QV_DECLARE_ERROR(EStringListError, Exception);  // a string-list index out of bounds
QV_DECLARE_ERROR(EInOutError, Exception);       // a file operation the system refused
QV_DECLARE_ERROR(EStreamError, Exception);      // a file stream could not be used
QV_DECLARE_ERROR(EFOpenError, EStreamError);    // a file could not be opened
QV_DECLARE_ERROR(EFCreateError, EStreamError);  // a file could not be created
QV_DECLARE_ERROR(EIniFileException, Exception); // a settings file could not be written
QV_DECLARE_ERROR(EMathError, Exception);        // a floating-point fault
QV_DECLARE_ERROR(EZeroDivide, EMathError);      // floating-point division by zero
QV_DECLARE_ERROR(EInvalidOp, EMathError);       // invalid floating-point operation (NaN)
QV_DECLARE_ERROR(EOverflow, EMathError);        // floating-point overflow

/// Replaces the "%d" and "%s" place holders of a message pattern, in order, by the
/// texts given; "%%" stands for "%". Locale-independent.
std::string FormatMessage(std::string_view Pattern, std::initializer_list<std::string_view> Args);
/// The pattern with its first "%d" replaced by a signed decimal integer.
std::string FormatMessage(std::string_view Pattern, long long Value);
/// The pattern with its first "%s" replaced by a text.
std::string FormatMessage(std::string_view Pattern, std::string_view Value);

/// A text from a file as an error message quotes it: whole up to 64 characters, a longer one
/// by its first 40 characters, "..." and its length ("1.08420000... (10485760 characters)"),
/// so that a huge field cannot make a huge message.
std::string MessageExcerpt(std::string_view Text);

/// Raises the floating-point error that fits a value that is not finite: an infinity
/// raises EOverflow (or EZeroDivide when DivisionByZero), a NaN EInvalidOp.
[[noreturn]] void RaiseFloatError(double Value, bool DivisionByZero = false);
/// Returns Value when it is finite and raises the matching floating-point error otherwise.
inline double CheckFinite(double Value, bool DivisionByZero = false) {
  if (Value - Value != 0.0) RaiseFloatError(Value, DivisionByZero);  // inf - inf and NaN are NaN
  return Value;
}

}  // namespace qv
