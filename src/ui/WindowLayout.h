// The calculator window's layout: every control's name, rectangle and kind in one table. The
// view places and binds its widgets by it, and the background painting draws the sockets and
// chart grids behind the controls that have them, so the two can never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ui/Artwork.h"

class QRect;

namespace qv {

/// The window's colour, RGB 110, 191, 255: beneath the background picture and around it.
inline constexpr std::uint32_t WindowColour = 0x6EBFFF;

/// What a control of the table is, and so which widget shows it and how it behaves.
enum class TControlKind {
  PriceField,     ///< a price of a series (Edit1 to Edit20): a list pasted into it fills the series
  AddField,       ///< "New" of a series: Enter adds its price
  OptionField,    ///< stop loss or take profit: leaving it stores the options
  Choice,         ///< a drop-down list
  OptionChoice,   ///< the decimals list: leaving it stores the options
  LevelText,      ///< a stop-loss or take-profit level
  ResultText,     ///< white italic on a dark plate: predicted price, probability, consensus
  NoticeText,     ///< a plain line of warning about the results, dark red
  SignalPicture,  ///< the large picture of a series' signal
  SignalMark,     ///< the arrow of a series' signal
  Chart,          ///< the chart of a series
  ProgressBar,    ///< the progress of Calculate
  Command,        ///< a picture button running the window operation of its name
  HelpMark,       ///< a small "Help" picture showing a help balloon
  CancelButton,   ///< beside the progress bar while Calculate runs: stops it
  RecordText,     ///< the record of a series' signal on the loaded file, which the window computes
};

/// What the background paints behind a control.
enum class TBackdrop {
  None,
  BlueSocket,    ///< a blue recess a little larger than the picture
  OrangeSocket,  ///< the same in orange, behind Calculate
  ChartGrid,     ///< a white chart area with a light grid, ChartGridMargins around the chart
};

/// How far the white chart grid reaches beyond each side of its chart, in pixels.
struct TMargins {
  int Left, Top, Right, Bottom;
};
inline constexpr TMargins ChartGridMargins{8, 3, 1, 4};

/// One control of the window.
struct TControlLayout {
  std::string_view Name;  ///< the control's name, also its widget's object name
  TControlKind Kind;
  int Left, Top;          ///< in the client area
  int Width, Height;      ///< 0, 0 for a picture: the size of Picture
  std::optional<TArtPicture> Picture;  ///< what a picture control shows (its size and shape)
  int Detail = 0;         ///< ResultText: the font's pixel size; HelpMark: the Tag of its text
  std::string_view Hint;  ///< the tooltip and the accessible name of a picture button
  TBackdrop Backdrop = TBackdrop::None;
  bool RightAligned = false;  ///< a text that ends at its right edge
};

/// The controls in the order the Tab key visits those that take the focus.
std::span<const TControlLayout> WindowLayout();

/// The control named Name; null when the table has none.
const TControlLayout* FindLayout(std::string_view Name);

/// The rectangle of a control in the client area.
QRect ControlRect(const TControlLayout& Control);

}  // namespace qv
