#include "cli/TerminalServices.h"

#include <unistd.h>

#include "cli/OutputText.h"
#include "rtl/SysUtils.h"

namespace qv {

TModalResult TTerminalServices::MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType,
                                           TMsgDlgButtons Buttons) {
  std::string Line(Caption);
  Line += ": ";
  for (char c : Text) Line += (c == '\r' || c == '\n') ? ' ' : c;
  const bool Question = Buttons != TMsgDlgButtons::OK;
  if (Question) Line += " [answered: No]";
  std::fprintf(stderr, "%s\n", ShownText(Line, isatty(STDERR_FILENO) != 0).c_str());
  return Question ? TModalResult::No : TModalResult::OK;
}

void TTerminalServices::ShowException(std::string_view Message) {
  std::fprintf(stderr, "%s\n", ShownText(ErrorBoxText(Message), isatty(STDERR_FILENO) != 0).c_str());
}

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
