/*
 * Records every call the model makes in public lists, then answers message boxes and file dialogs
 * from the front of their queues. When a queue is empty it falls back to a default. Tests fill
 * Answers and Files before acting and read Messages, Errors, OpenDialogs, SaveDialogs and Opened
 * afterwards.
 */
#include "support/ScriptedServices.h"

namespace qv {

TModalResult TScriptedServices::MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType Type,
                                           TMsgDlgButtons Buttons) {
  Messages.push_back({std::string(Text), std::string(Caption), Type, Buttons});
  // With no answer queued, a box whose buttons are exactly OK answers OK; any other button set
  // answers No.
  if (Answers.empty()) return Buttons == TMsgDlgButtons::OK ? TModalResult::OK : TModalResult::No;
  const TModalResult Answer = Answers.front();
  Answers.pop_front();
  return Answer;
}

void TScriptedServices::ShowException(std::string_view Message) { Errors.push_back(ErrorBoxText(Message)); }

namespace {
bool Answer(std::deque<std::optional<std::string>>& Files, TFileDialog& Dialog) {
  if (Files.empty()) return false;
  const std::optional<std::string> File = Files.front();
  Files.pop_front();
  // A queued nullopt is used up and cancels the dialog, leaving FileName as the caller set it.
  if (!File) return false;
  Dialog.FileName = *File;
  return true;
}
}  // namespace

bool TScriptedServices::ExecuteOpenDialog(TFileDialog& Dialog) {
  OpenDialogs.push_back(Dialog);
  return Answer(Files, Dialog);
}

bool TScriptedServices::ExecuteSaveDialog(TFileDialog& Dialog) {
  SaveDialogs.push_back(Dialog);
  return Answer(Files, Dialog);
}

void TScriptedServices::ProcessMessages() {
  ++ProcessMessagesCalls;
  if (OnProcessMessages) OnProcessMessages();
}

bool TScriptedServices::ShellOpen(std::string_view Document) {
  Opened.emplace_back(Document);
  return ShellOpens;
}

}  // namespace qv
