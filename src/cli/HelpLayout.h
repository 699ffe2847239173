// The help texts of quorvane-cli laid out for an 80-column terminal: the usage line first,
// descriptions wrapped at word ends, option texts in a column of their own.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::cli {

/// An option as the help lists it.
struct TOptionHelp {
  std::string Names;  // "--output, --csv-file"
  std::string Value;  // "FILE", empty for a flag
  std::string Text;   // what it does, in one sentence
};

/// A command as the help lists it.
struct TCommandHelp {
  std::string Name;         // "signals"
  std::string Arguments;    // "FILE..." after the name, or empty
  std::string Summary;      // one line for the list of commands
  std::string Description;  // paragraphs, separated by "\n"
  std::vector<TOptionHelp> Options;
};

/// Text wrapped at blanks to lines of at most Width columns, each line after the first
/// indented by Indent blanks (the first by FirstIndent); blanks inside double quotes do not
/// break ("1 Hour"), and a word longer than a line stands alone.
std::string Wrapped(std::string_view Text, std::size_t FirstIndent, std::size_t Indent, std::size_t Width = 80);

/// The whole program's help (--help): the usage lines, Description, the list of commands,
/// each command with its options, then Footer (paragraphs separated by "\n").
std::string ProgramHelp(std::string_view Description, std::span<const TCommandHelp> Commands,
                        std::string_view Footer);

/// The help of one command (COMMAND --help, help COMMAND).
std::string CommandHelp(const TCommandHelp& Command);

}  // namespace qv::cli
