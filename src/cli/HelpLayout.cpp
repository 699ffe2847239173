/*
 * Builds the help texts from command and option descriptions, with Wrapped as the one routine that
 * breaks lines. Paragraphs splits a description at "\n" and wraps each piece. TwoColumns wraps a
 * text into a column and lays a label over that column's leading blanks, and OptionList does this
 * for every option at column 28. ProgramHelp joins the usage lines, the description, a command
 * list aligned to the longest name, each command's usage and options, the shared options and the
 * footer. CommandHelp does the same for one command and appends its own --help.
 */
#include "cli/HelpLayout.h"

#include <algorithm>

namespace qv::cli {

namespace {

const char* const SProgram = "quorvane-cli";
// An option label longer than 26 characters leaves less than two blanks before this column, so
// TwoColumns moves its text to the next line.
constexpr std::size_t TextColumn = 28;  // where an option's text starts

// Each paragraph of Text (separated by "\n") wrapped, with Indent blanks before every line.
std::string Paragraphs(std::string_view Text, std::size_t Indent) {
  std::string Out;
  // A trailing "\n" adds nothing, because the loop ends once the rest is empty. An empty paragraph
  // between two "\n" still yields an indented blank line.
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    Out += Wrapped(Text.substr(0, End), Indent, Indent);
    // With no "\n" left, substr(0, npos) has already taken the rest as the last paragraph.
    if (End == std::string_view::npos) break;
    Text.remove_prefix(End + 1);
  }
  return Out;
}

std::string Usage(const TCommandHelp& C) {
  return std::string(SProgram) + " " + C.Name + (C.Arguments.empty() ? "" : " " + C.Arguments) +
         (C.Options.empty() ? "" : " [OPTION]...");
}

// Label, then Text wrapped in a column of its own from Column on; on a line of its own when
// Label leaves less than two blanks before the column.
std::string TwoColumns(const std::string& Label, std::string_view Text, std::size_t Column) {
  const std::string Lines = Wrapped(Text, Column, Column);
  // With Column 28, a 27-character label would leave one blank, so the label stands alone and the
  // text starts on the next line.
  if (Label.size() + 2 > Column) return Label + "\n" + Lines;
  // Lines begins with Column blanks, and the check above leaves at least two of them after the
  // label, so the label replaces only blanks and the text stays at Column.
  return Label + Lines.substr(Label.size());
}

std::string OptionList(const std::vector<TOptionHelp>& Options) {
  std::string Out;
  for (const TOptionHelp& O : Options)
    Out += TwoColumns("  " + O.Names + (O.Value.empty() ? "" : " " + O.Value), O.Text, TextColumn);
  return Out;
}

}  // namespace

std::string Wrapped(std::string_view Text, std::size_t FirstIndent, std::size_t Indent, std::size_t LineWidth) {
  // Columns are counted in bytes, not in characters shown.
  std::string Out(FirstIndent, ' ');
  std::size_t Column = FirstIndent;
  bool LineEmpty = true;
  std::size_t i = 0;
  while (i < Text.size()) {
    // Runs of blanks collapse to one; leading and trailing blanks vanish.
    if (Text[i] == ' ') {
      ++i;
      continue;
    }
    // A word ends at a blank outside double quotes: "1 Hour" stays on one line.
    std::size_t End = i;
    // An unmatched quote carries the word to the end of Text.
    for (bool Quoted = false; End < Text.size() && (Quoted || Text[End] != ' '); ++End)
      if (Text[End] == '"') Quoted = !Quoted;
    const std::string_view Word = Text.substr(i, End - i);
    // A break needs a word already on the line, so an overlong word overflows alone. Example: at
    // Column 75, a 5-letter word needs 75 + 1 + 5 = 81 > 80 and moves down.
    if (!LineEmpty && Column + 1 + Word.size() > LineWidth) {
      Out += "\n" + std::string(Indent, ' ');
      Column = Indent;
      LineEmpty = true;
    }
    if (!LineEmpty) {
      Out += ' ';
      ++Column;
    }
    Out += Word;
    Column += Word.size();
    LineEmpty = false;
    i = End;
  }
  return Out + "\n";
}

std::string ProgramHelp(std::string_view Description, std::span<const TCommandHelp> Commands, std::string_view Footer) {
  std::string Out = "Usage: " + std::string(SProgram) + " COMMAND [OPTION]... [FILE]...\n" +
                    "       " + SProgram + " help [COMMAND]\n" +
                    "       " + SProgram + " --help | --version\n\n" + Paragraphs(Description, 0) + "\nCommands:\n";
  // With "signals", "import" and "backtest", NameWidth becomes 8 and summaries start at column 2 +
  // 8 + 2 = 12.
  std::size_t NameWidth = 4;  // "help"
  for (const TCommandHelp& C : Commands) NameWidth = std::max(NameWidth, C.Name.size());
  const auto Listed = [&](const std::string& Name, const std::string& Summary) {
    Out += TwoColumns("  " + Name, Summary, 2 + NameWidth + 2);
  };
  for (const TCommandHelp& C : Commands) Listed(C.Name, C.Summary);
  // "help" is not among Commands, so it is listed last by hand.
  Listed("help", "Print the help of a command");
  for (const TCommandHelp& C : Commands)
    Out += "\n" + Usage(C) + "\n" + Paragraphs(C.Description, 2) + (C.Options.empty() ? "" : "\n" + OptionList(C.Options));
  Out += "\nOptions:\n" + OptionList({{"-h, --help", "", "Print the help and exit; after a command, its own help"},
                                      {"--version", "", "Print the version and exit"}});
  return Out + "\n" + Paragraphs(Footer, 0);
}

std::string CommandHelp(const TCommandHelp& C) {
  std::vector<TOptionHelp> Options = C.Options;
  Options.push_back({"-h, --help", "", "Print this help and exit"});
  return "Usage: " + Usage(C) + "\n\n" + Paragraphs(C.Description, 0) + "\nOptions:\n" + OptionList(Options);
}

}  // namespace qv::cli
