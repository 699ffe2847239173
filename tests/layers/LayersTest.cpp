// The layers of src/, lowest first: a file includes only from its own layer and those below.
// ui and cli both sit on top and may not include each other; nothing below ui includes Qt.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Rank orders the layers. A file may include only from its own folder or from a lower rank.
struct TLayer {
  const char* Folder;
  int Rank;
};

// ui and cli share rank 8, so neither counts as below the other and each may include only from
// itself or lower.
constexpr std::array<TLayer, 10> Layers = {{{"rtl", 0},
                                           {"engine", 1},
                                           {"data", 2},
                                           {"files", 3},
                                           {"calculator", 4},
                                           {"backtest", 5},
                                           {"watch", 6},
                                           {"app", 7},
                                           {"ui", 8},
                                           {"cli", 8}}};

// The layer of a path relative to src/ ("ui/guide/UserGuide.cpp" is in ui).
std::optional<TLayer> LayerOf(const fs::path& RelativePath) {
  // An empty path has no first component, so it belongs to no layer.
  if (RelativePath.empty()) return std::nullopt;
  // Only the first folder of the relative path decides, so "ui/guide/UserGuide.cpp" maps to ui.
  const std::string First = RelativePath.begin()->string();
  for (const TLayer& Layer : Layers)
    if (First == Layer.Folder) return Layer;
  return std::nullopt;
}

// Why the include line of File (relative to src/) breaks the layers, or nothing when it is
// allowed. Includes that name no folder of src/ (the standard library, test support) pass.
std::optional<std::string> Violation(const fs::path& File, const std::string& Line) {
  // Leading blanks and blanks around '#' are accepted, as in "  #  include", and the captured
  // group is the path between the quotes.
  static const std::regex Quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  // Matches angled includes starting with "Qt" or with Q and a capital, such as <QtCore/QString>
  // and <QPainter>.
  static const std::regex Angled(R"(^\s*#\s*include\s*<(Qt|Q[A-Z])[^>]*>)");
  const std::optional<TLayer> From = LayerOf(File);
  if (!From) return std::nullopt;
  std::smatch Match;
  // A Qt include is a breach below rank 8 and also in cli, so only ui may include Qt.
  if (std::regex_search(Line, Match, Angled))
    return From->Rank < 8 || std::string(From->Folder) == "cli"
               ? std::optional<std::string>(File.string() + " includes Qt: " + Line)
               : std::nullopt;
  if (!std::regex_search(Line, Match, Quoted)) return std::nullopt;
  fs::path Target = Match[1].str();
  // A relative include is taken from the file's own folder.
  if (Match[1].str().starts_with(".")) Target = (File.parent_path() / Target).lexically_normal();
  // A relative target is normalised first. For example, "../data/PumpData.h" from
  // engine/NeuralBaseComp.cpp becomes data/PumpData.h, rank 2, above engine's rank 1, so it is a
  // breach.
  const std::optional<TLayer> To = LayerOf(Target);
  // Targets outside every layer folder, such as "support/ScriptedServices.h", are never reported.
  if (!To) return std::nullopt;
  // calculator (4) including backtest (5) fails, and cli including ui fails because the folders
  // differ and the ranks are equal.
  const bool Allowed = std::string(To->Folder) == From->Folder || To->Rank < From->Rank;
  if (Allowed) return std::nullopt;
  return File.string() + " (" + From->Folder + ") includes " + Target.string() + " (" + To->Folder + ")";
}

// True when a line names one of the window's numbered controls ("Edit7", "Form.Edit(3)",
// "Image30", "ComboBox1"), which only calculator/ and ui/ may do.
bool NamesANumberedControl(const std::string& Line) {
  // The word boundaries keep "EditField", "Edited" and a bare "Label" from matching. The ".Edit("
  // branch catches indexed access such as "Form.Edit(3)".
  static const std::regex Numbered(R"(\b(Edit|Image|Label|Memo|ComboBox|CheckBox|ProgressBar|PaintBox)[0-9]+\b|\.Edit\()");
  return std::regex_search(Line, Numbered);
}

bool MayNameNumberedControls(const fs::path& RelativePath) {
  const std::string First = RelativePath.begin()->string();
  return First == "calculator" || First == "ui";
}

TEST(Layers, TheRuleSeesEveryKindOfBreach) {
  struct Row {
    const char* File;
    const char* Line;
    bool Allowed;
  };
  // Each row gives a source path relative to src/, one include line, and whether Violation must
  // let it pass.
  const Row Rows[] = {
      {"files/SignalFile.cpp", "#include \"rtl/IniFiles.h\"", true},
      {"files/SignalFile.cpp", "#include \"files/PriceExports.h\"", true},
      {"files/SignalFile.cpp", "#include \"calculator/NeuralNetExtend.h\"", false},
      {"calculator/NeuralNetExtend.cpp", "#include \"files/Options.h\"", true},
      {"calculator/NeuralNetExtend.cpp", "#include \"app/HelpTexts.h\"", false},
      {"calculator/NeuralNetExtend.cpp", "  #  include \"backtest/Walk.h\"", false},
      {"backtest/Walk.cpp", "#include \"calculator/SignalSteps.h\"", true},
      {"engine/NeuralBaseComp.cpp", "#include \"../data/PumpData.h\"", false},
      {"data/PumpData.cpp", "#include \"../rtl/Classes.h\"", true},
      {"cli/main.cpp", "#include \"app/HelpTexts.h\"", true},
      {"cli/main.cpp", "#include \"ui/QtServices.h\"", false},
      {"ui/MainWindow.cpp", "#include \"cli/TerminalServices.h\"", false},
      {"ui/guide/UserGuide.cpp", "#include \"ui/Artwork.h\"", true},
      {"ui/tools/Shots.cpp", "#include \"support/ScriptedServices.h\"", true},
      {"ui/ChartBox.cpp", "#include <QPainter>", true},
      {"data/PumpData.cpp", "#include <QString>", false},
      {"cli/main.cpp", "#include <QtCore/QString>", false},
      {"rtl/SysUtils.cpp", "#include <charconv>", true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(std::string(R.File) + ": " + R.Line);
    // A line counts as allowed exactly when Violation returns nothing.
    EXPECT_EQ(!Violation(R.File, R.Line).has_value(), R.Allowed);
  }
}

TEST(Layers, NumberedControlsAreNamedOnlyByTheWindow) {
  const std::pair<const char*, bool> Lines[] = {
      {"Form.Edit(First + i).SetText(Price);", true},   {"R.History = HistoryOf(Form.Memo5.Items());", true},
      {"if (Form.ComboBox1.ItemIndex() == 1)", true},   {"Form.Label2.Caption()", true},
      {"TypePrices(Form, TWindowSeries::LongTerm, Texts);", false}, {"EditField(Text); // Edited", false},
      {"const int Label = 10;", false},
  };
  // The table checks the pattern before it is applied to every source file below.
  for (const auto& [Line, Names] : Lines) EXPECT_EQ(NamesANumberedControl(Line), Names) << Line;

  // The source root is passed in by the build as QUORVANE_SOURCE_DIR. Both tree scans walk it
  // recursively, looking only at .h and .cpp files.
  const fs::path Root = QUORVANE_SOURCE_DIR;
  std::vector<std::string> Found;
  for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
    const std::string Extension = Entry.path().extension().string();
    if (!Entry.is_regular_file() || (Extension != ".h" && Extension != ".cpp")) continue;
    const fs::path Relative = fs::relative(Entry.path(), Root);
    // Files under calculator/ and ui/ are skipped whole, since they may name the controls.
    if (MayNameNumberedControls(Relative)) continue;
    std::ifstream In(Entry.path());
    for (std::string Line; std::getline(In, Line);)
      if (NamesANumberedControl(Line)) Found.push_back(Relative.string() + ": " + Line);
  }
  EXPECT_TRUE(Found.empty()) << ::testing::PrintToString(Found);
}

TEST(Layers, EveryIncludeUnderSrcPointsDown) {
  const fs::path Root = QUORVANE_SOURCE_DIR;
  std::vector<std::string> Breaches;
  int Files = 0;
  for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
    const std::string Extension = Entry.path().extension().string();
    if (!Entry.is_regular_file() || (Extension != ".h" && Extension != ".cpp")) continue;
    ++Files;
    const fs::path Relative = fs::relative(Entry.path(), Root);
    // A source file outside every layer folder fails here. Its includes are still scanned, but
    // Violation ignores them because the file has no layer.
    EXPECT_TRUE(LayerOf(Relative).has_value()) << Relative << " is in no layer";
    std::ifstream In(Entry.path());
    for (std::string Line; std::getline(In, Line);)
      if (const auto Why = Violation(Relative, Line)) Breaches.push_back(*Why);
  }
  // Guards against a wrong root: with no files found, the empty breach list below would pass
  // without checking anything.
  EXPECT_GT(Files, 50) << "the sources were not found under " << Root;
  EXPECT_TRUE(Breaches.empty()) << ::testing::PrintToString(Breaches);
}

}  // namespace
