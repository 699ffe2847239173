// A scripted stand-in for the application services: records every call the model makes and
// answers questions and file dialogs from queues. Used by the tests, the benchmarks and the
// screenshot tool.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/AppServices.h"

namespace qv {

/// Records every call and answers from queues.
class TScriptedServices : public TApplicationServices {
public:
  struct TMessage {
    std::string Text, Caption;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
  };

  TModalResult MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType Type,
                          TMsgDlgButtons Buttons) override;
  void ShowException(std::string_view Message) override;
  bool ExecuteOpenDialog(TFileDialog& Dialog) override;
  bool ExecuteSaveDialog(TFileDialog& Dialog) override;
  void ProcessMessages() override;
  bool ShellOpen(std::string_view Document) override;

  std::deque<TModalResult> Answers;                // answers to questions; OK/No when empty
  std::deque<std::optional<std::string>> Files;    // dialog answers; nullopt cancels; empty cancels
  std::vector<TMessage> Messages;                  // every message box shown
  std::vector<std::string> Errors;                 // every error box shown (text as shown)
  std::vector<TFileDialog> OpenDialogs, SaveDialogs;  // dialogs as they were shown
  std::vector<std::string> Opened;                 // documents opened
  bool ShellOpens = true;                          // what ShellOpen answers
  int ProcessMessagesCalls = 0;
  std::function<void()> OnProcessMessages;         // runs inside ProcessMessages, if set
};

}  // namespace qv
