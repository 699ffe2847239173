// The typical move of one bar of a price list, which tells whether a stop loss or take profit
// lies within reach of a single bar. A loaded list may hold millions of prices: its moves are
// gone through a few times instead of being copied.
#pragma once

#include <functional>
#include <optional>
#include <span>

namespace qv {

/// Hands every close of a list to Take, oldest first: the same closes each time it is called.
using TEachClose = std::function<void(const std::function<void(double Close)>& Take)>;

/// The typical move of one bar: the median of the absolute changes between neighbouring
/// closes (the mean of the two middle ones for an even count); nullopt for fewer than two
/// closes. Exact whatever the count; the closes are gone through two to four times and at
/// most about 20 MB is held besides them.
std::optional<double> TypicalBarMove(const TEachClose& Each);
std::optional<double> TypicalBarMove(std::span<const double> Closes);

}  // namespace qv
