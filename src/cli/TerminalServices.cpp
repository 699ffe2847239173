#include "cli/TerminalServices.h"

#include <unistd.h>

#include "cli/OutputText.h"
#include "rtl/SysUtils.h"

namespace qv {

std::string ErrorLine(std::string_view Message, std::string_view Subject) {
  std::string Line = "quorvane-cli: ";
  if (!Subject.empty() && Message.find(Subject) == std::string_view::npos) Line += std::string(Subject) + ": ";
  return Line + ErrorBoxText(Message);
}

namespace {
void PrintError(const std::string& Line) {
  std::fprintf(stderr, "%s\n", ShownText(Line, isatty(STDERR_FILENO) != 0).c_str());
}
}  // namespace

TModalResult TTerminalServices::MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType,
                                           TMsgDlgButtons Buttons) {
  // The box's own line breaks become blanks. A box with OK alone tells what stopped the
  // command; a question is answered No.
  std::string OneLine;
  for (char c : Text) OneLine += (c == '\r' || c == '\n') ? ' ' : c;
  if (Buttons == TMsgDlgButtons::OK) {
    PrintError(ErrorLine(OneLine, Subject));
    return TModalResult::OK;
  }
  PrintError("quorvane-cli: " + std::string(Caption) + ": " + OneLine + " [answered: No]");
  return TModalResult::No;
}

void TTerminalServices::ShowException(std::string_view Message) { PrintError(ErrorLine(Message, Subject)); }

bool TTerminalServices::ExecuteOpenDialog(TFileDialog&) {
  return false;  // files to load are named on the command line (LoadFromFile)
}

bool TTerminalServices::ExecuteSaveDialog(TFileDialog& Dialog) {
  if (!SaveFile) return false;
  Dialog.FileName = *SaveFile;
  // The dialog completes a name typed without an extension; a name without a file part (a
  // folder) stays as it is and is refused by the write.
  if (!ExtractFileName(Dialog.FileName).empty() && ExtractFileExt(Dialog.FileName).empty()) Dialog.FileName += ".SAV";
  SaveFile.reset();
  return true;
}

}  // namespace qv
