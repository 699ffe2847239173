// The platform services of the desktop program, implemented with Qt: message boxes, the
// standard error box, file dialogs, event processing during long runs and the shell.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/AppServices.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace qv {

/// The Qt name filters of a "Name|*.EXT|Name|*.A;*.B" filter text: "Name (*.EXT *.ext)".
/// Each pattern is offered in its given form and in lower case, so that a file's
/// extension matches whatever its case.
QStringList NameFilters(std::string_view Filter);

/// The file name with the default extension appended when the name has none. DefaultExt
/// may be written "SAV", ".SAV" or "*.SAV"; an empty one leaves the name as it is.
QString WithDefaultExt(const QString& FileName, std::string_view DefaultExt);

/// A message box as the program shows it: caption, text, icon and buttons.
std::unique_ptr<QMessageBox> CreateMessageBox(std::string_view Text, std::string_view Caption,
                                              TMsgDlgType Type, TMsgDlgButtons Buttons,
                                              QWidget* Parent = nullptr);

/// The application's standard error box for an unhandled error of a command.
std::unique_ptr<QMessageBox> CreateErrorBox(std::string_view Message, QWidget* Parent = nullptr);

/// The Qt implementation of the services.
class TQtServices : public TApplicationServices {
public:
  /// Pending events are processed at most once per MinEventInterval milliseconds.
  explicit TQtServices(int MinEventInterval = 16);

  TModalResult MessageBox(std::string_view Text, std::string_view Caption, TMsgDlgType Type,
                          TMsgDlgButtons Buttons) override;
  void ShowException(std::string_view Message) override;
  bool ExecuteOpenDialog(TFileDialog& Dialog) override;
  bool ExecuteSaveDialog(TFileDialog& Dialog) override;
  void ProcessMessages() override;
  bool ShellOpen(std::string_view Document) override;

  /// The folder a dialog without a file of its own opens in: that of the file last chosen.
  QString LastFolder() const { return FLastFolder; }
  void SetLastFolder(const QString& Folder) { FLastFolder = Folder; }
  /// Told the folder of every file chosen in a dialog.
  std::function<void(const QString& Folder)> OnFolderChosen;
  /// Whether the desktop has a program for a local document (ShellOpen asks it first).
  std::function<bool(const QString& Document)> HasProgramFor = DesktopHasProgramFor;
  /// The desktop's default program for the document's type, as xdg-mime names it; true
  /// where xdg-mime cannot tell (the opening itself then reports a failure).
  static bool DesktopHasProgramFor(const QString& Document);

private:
  bool ExecuteFileDialog(TFileDialog& Dialog, bool Save);

  int FMinEventInterval;    // milliseconds between two rounds of event processing
  QElapsedTimer FLastEvents;  // started at the last round; invalid before the first
  QString FLastFolder;      // folder of the last file chosen in any dialog
};

}  // namespace qv
