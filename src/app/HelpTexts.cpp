/*
 * Builds the help balloon texts once, when the program's statics are initialized. Each entry is a
 * list of lines that Lines joins into one string, and the array slot it fills is the Tag of the
 * help mark that shows it. The header is the only link between a Tag and its text, so adding or
 * reordering an entry means changing HelpTextCount and each mark's Tag with it.
 */
#include "app/HelpTexts.h"

#include <initializer_list>
#include <string_view>

namespace qv {

namespace {

// The lines of one text joined by CR LF.
std::string Lines(std::initializer_list<std::string_view> Items) {
  // Separators go only between items, never before the first or after the last. For example, {"a",
  // "", "b"} gives "a\r\n\r\nb": an empty item stays an empty line. An empty list gives an empty
  // string.
  std::string Text;
  bool First = true;
  for (const std::string_view Line : Items) {
    if (!First) Text += "\r\n";
    Text += Line;
    First = false;
  }
  return Text;
}

}  // namespace

// The array has HelpTextCount slots and eight entries. If entries were fewer than slots, the rest
// would be empty strings rather than a compile error, so keep the count and the entries together.
// The array is built during dynamic initialization, so code run from another file's static
// initializer must not read it.
const std::array<std::string, HelpTextCount> HelpTexts = {
    // 0: the short-term price fields
    Lines({"To generate signals you need to input the price data manually or load from file "
           "with price data.",
           "",
           "For short term signal collect the price data for last 10 closing prices of chosen "
           "timeframe",
           "(minutes, hours, days or weeks) from your broker software (for example Metatrader4).",
           "Open Metatrader4, then open price graph and move your mouse over the candle and "
           "you'll see",
           "the information about prices. Take data from last 10 candles with close price from "
           "the chart,",
           "begin with old and continue to new. Last price is the current price.",
           "",
           "Read full Help for more details."}),
    // 1: the long-term price fields
    Lines({"To generate signals you need to input the price data manually or load from file "
           "with price data.",
           "",
           "For long term signal collect price data from last 10 most important peaks on the "
           "same timeframe.",
           "Start typing with old data and finish with new. Last peak price is the current price.",
           "After finishing with manual data input don't forget to set the TimeFrame and "
           "Currency in \"Step2: Set Parameters\"!",
           "",
           "Read full Help for more details."}),
    // 2: the time-frame, currency and market choices
    Lines({"Step2: You should set the parameters: timeframe, currency and market.",
           "",
           "You can trade on different timefames: 5M, 15M, 30M and 1H for intraday",
           "trading and 4H, 1D, 1W for long term daily trading. The strategy has",
           "been designed to be useful for trading any major currency pair such as",
           "EUR/USD, GBP/USD, USD/JPY, USD/CHF etc. The software was developed",
           "for forex market, but it also can be used for stock options, spread",
           "betting, futures, metal trading and indices."}),
    // 3: the stop-loss and take-profit fields
    Lines({"Here you can set Stop Loss and Take Profit limits for your order calculation.",
           "",
           "They are calculated from the current price, not from predicted price.",
           "You can use default values or change and adjust them.",
           "Example: If the current price is 1.2000 and you want to place BUY",
           "order you should set the Takeprofit (70 pips) - 1.2070 and Stoploss",
           "(50pips) - 1.1950"}),
    // 4: the decimals choice
    Lines({"Decimals is the amount of numbers after the point.",
           "",
           "For example for EURO/USD prices look like 1.4123 so Decimals = 4",
           "For USDJPY prices look like 113.84 and Decimals = 2"}),
    // 5: the add fields and their "Add" pictures
    Lines({"Here using \"Add\" button you can add new price value to the",
           "calculation to generate new signal.",
           "",
           "For example if you monitor the trade on 1H chart and get new",
           "closing price after 1 hour so you can add this new 11th price."}),
    // 6: the result signals group
    Lines({"In \"Result Signals\" group you can see the generated short and long",
           "term signals and recommended stop loss and take profit limits. They",
           "are calculated from the Last (current) price, not from Predicted price.",
           "",
           "Predicted price is just informational price based on program",
           "calculations and predictions.",
           "",
           "You should open market trade the same time you receive the signal. (at",
           "current market price)",
           "",
           "You can close open positions if you reach TakeProfit goal or when you",
           "get opposite signal or \"No trade\"."}),
    // 7: the probability texts of both series
    Lines({"Probability of the signal.",
           "",
           "The probability of each signal shows how strong the signal is.",
           "If difference of \"Buy\" and \"Sell\" signals is too small",
           "you get \"No trade\" Signal. If you get \"No trade\" signal that",
           "means that current market trend is not clear and program does not",
           "recommend you to open trades now. You can continue generating signals",
           "next time."}),
};

}  // namespace qv
