// Everything the model asks of the windowing system: message boxes, the standard error
// box, file dialogs, processing of pending messages and opening documents. The desktop
// program implements it with Qt, the command line for a terminal, the tests with a script.
#pragma once

#include <string>
#include <string_view>

namespace qv {

enum class TMsgDlgType { Warning, Error, Information, Confirmation };
enum class TMsgDlgButtons { OK, YesNo, YesNoCancel };
enum class TModalResult { None, OK, Cancel, Yes, No };

/// The lasting state of an open or save dialog: what it offers and what was chosen last.
struct TFileDialog {
  std::string Filter;       // "Name|*.EXT|Name|*.A;*.B", pairs of caption and patterns
  int FilterIndex = 1;      // the chosen filter, counted from 1
  std::string DefaultExt;   // added to a typed name without extension
  std::string FileName;     // the file chosen last (full path)
  bool OverwritePrompt = false;
};

/// The services a model needs from the platform.
class TApplicationServices {
public:
  virtual ~TApplicationServices() = default;
  /// Shows a message box and returns the button chosen.
  virtual TModalResult MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType Type,
                                  TMsgDlgButtons Buttons) = 0;
  /// The application's standard error box for an error a command did not handle.
  virtual void ShowException(std::string_view Message) = 0;
  /// Shows an open dialog; on success Dialog.FileName (and FilterIndex) hold the choice.
  virtual bool ExecuteOpenDialog(TFileDialog& Dialog) = 0;
  /// Shows a save dialog; on success Dialog.FileName (and FilterIndex) hold the choice.
  virtual bool ExecuteSaveDialog(TFileDialog& Dialog) = 0;
  /// Lets the user interface process pending messages (repaint, input).
  virtual void ProcessMessages() = 0;
  /// Opens a document or address with its associated program; false when it could not be
  /// handed to one (no such file, no program for it).
  virtual bool ShellOpen(std::string_view Document) = 0;
};

/// The services in force (a silent headless set until a program installs its own).
TApplicationServices& Services();
/// Installs the services of a program or test; nullptr returns to the silent set.
void SetServices(TApplicationServices* Value);

/// The text of the standard error box: the message with a full stop appended when its last
/// character sorts after "." in the character code.
std::string ErrorBoxText(std::string_view Message);

/// The set that answers every question with its safe default (No, OK, cancel) and shows
/// nothing: for work that must never stop at a dialog, such as drawing an example window.
TApplicationServices& SilentServices();

/// Installs a service set for the lifetime of the guard and restores the previous one.
class TServicesGuard {
public:
  explicit TServicesGuard(TApplicationServices& Value);
  ~TServicesGuard();
  TServicesGuard(const TServicesGuard&) = delete;
  TServicesGuard& operator=(const TServicesGuard&) = delete;

private:
  TApplicationServices* FPrevious;
};

}  // namespace qv
