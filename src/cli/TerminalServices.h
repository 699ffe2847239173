// The application services for a terminal: errors go to standard error after "quorvane-cli:"
// and name the file they are about (on a terminal without control characters from a file), a
// yes/no question is answered "no" (and says so), the save dialog takes the file named on the
// command line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "rtl/AppServices.h"

namespace qv {

class TTerminalServices : public TApplicationServices {
public:
  TModalResult MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType Type,
                          TMsgDlgButtons Buttons) override;
  void ShowException(std::string_view Message) override;
  bool ExecuteOpenDialog(TFileDialog& Dialog) override;
  bool ExecuteSaveDialog(TFileDialog& Dialog) override;
  void ProcessMessages() override {}
  bool ShellOpen(std::string_view) override { return false; }

  std::optional<std::string> SaveFile;  // the answer of the next save dialog
  std::string Subject;  // the file being read: an error that does not name it gets it before
};

/// An error line as quorvane-cli prints it: "quorvane-cli: ", then Subject and ": " when the
/// message does not name Subject itself, then the message as the error box shows it.
std::string ErrorLine(std::string_view Message, std::string_view Subject = {});

}  // namespace qv
