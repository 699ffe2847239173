// The texts of the help marks of the calculator window, shown in its help balloons.
#pragma once

#include <array>
#include <string>

namespace qv {

/// The number of different help texts; a help mark's Tag selects one of them.
inline constexpr int HelpTextCount = 8;

/// The help texts, indexed by the Tag of the help mark: lines joined by CR LF, empty lines kept.
/// 0 short-term prices, 1 long-term prices, 2 time frame, currency and market, 3 stop loss and
/// take profit, 4 decimals, 5 adding a price, 6 result signals, 7 probability of a signal.
extern const std::array<std::string, HelpTextCount> HelpTexts;

}  // namespace qv
