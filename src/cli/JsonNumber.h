// Numbers as quorvane-cli writes them into JSON.
#pragma once

#include <optional>
#include <string>

namespace qv {

/// A number in its shortest form that reads back to the same value; "null" when not finite.
std::string JsonNumber(double Value);
/// A number, or "null" when there is none.
std::string JsonNumber(const std::optional<double>& Value);

}  // namespace qv
