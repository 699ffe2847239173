/*
 * std::to_chars without a precision gives the shortest text that reads back to the same double;
 * infinities and NaN become null.
 */
#include "cli/JsonNumber.h"

#include <charconv>
#include <cmath>

namespace qv {

std::string JsonNumber(double Value) {
  if (!std::isfinite(Value)) return "null";
  char Buffer[32];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

std::string JsonNumber(const std::optional<double>& Value) { return Value ? JsonNumber(*Value) : "null"; }

}  // namespace qv
