/*
 * Implements the application services on Qt: message and error boxes, file dialogs, throttled
 * event processing and opening documents or addresses through the desktop. Every dialog is
 * parented by DialogParent to the active modal widget or window. ExecuteOpenDialog and
 * ExecuteSaveDialog share ExecuteFileDialog, which reads and writes the caller's TFileDialog in
 * place, turns its pipe-separated filter text into Qt name filters, and updates FLastFolder,
 * reporting it to OnFolderChosen. ShellOpen asks HasProgramFor before it hands a local file to the
 * desktop.
 */
#include "ui/QtServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qv {

namespace {

// Builds the string from the view's explicit length, so the view need not be null-terminated.
QString ToQString(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The window a dialog belongs to: the one the user works in, if any.
QWidget* DialogParent() {
  // An open modal dialog is preferred, so a box raised while a dialog is up belongs to that dialog
  // and not to the window beneath it; with no active window the result is null.
  if (QWidget* Modal = QApplication::activeModalWidget()) return Modal;
  return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(TMsgDlgType Type) {
  switch (Type) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
  }
  // A value outside the four listed kinds falls through the switch to a box without an icon.
  return QMessageBox::NoIcon;
}

}  // namespace

// Walks the parts in pairs: a caption, then its patterns; a trailing caption without patterns is
// dropped. "Saves|*.SAV;*.sav" gives *.SAV, then *.sav, and the second pattern adds nothing new,
// so the result is "Saves (*.SAV *.sav)".
QStringList NameFilters(std::string_view Filter) {
  const QStringList Parts = ToQString(Filter).split(QLatin1Char('|'));
  QStringList Result;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
    QStringList Patterns;
    for (const QString& Pattern : Parts[I + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString Trimmed = Pattern.trimmed();
      if (!Patterns.contains(Trimmed)) Patterns << Trimmed;
      if (!Patterns.contains(Trimmed.toLower())) Patterns << Trimmed.toLower();
    }
    Result << QStringLiteral("%1 (%2)").arg(Parts[I], Patterns.join(QLatin1Char(' ')));
  }
  return Result;
}

QString WithDefaultExt(const QString& FileName, std::string_view DefaultExt) {
  QString Ext = ToQString(DefaultExt).trimmed();
  while (Ext.startsWith(QLatin1Char('*')) || Ext.startsWith(QLatin1Char('.'))) Ext.remove(0, 1);
  if (Ext.isEmpty() || FileName.isEmpty() || !QFileInfo(FileName).suffix().isEmpty())
    return FileName;
  return FileName + QLatin1Char('.') + Ext;
}

std::unique_ptr<QMessageBox> CreateMessageBox(std::string_view Text, std::string_view Caption,
                                              TMsgDlgType Type, TMsgDlgButtons Buttons,
                                              QWidget* Parent) {
  // Any button set other than YesNo and YesNoCancel gets a single OK button.
  QMessageBox::StandardButtons Standard = QMessageBox::Ok;
  if (Buttons == TMsgDlgButtons::YesNo) Standard = QMessageBox::Yes | QMessageBox::No;
  if (Buttons == TMsgDlgButtons::YesNoCancel) Standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  auto Box = std::make_unique<QMessageBox>(IconOf(Type), ToQString(Caption), ToQString(Text),
                                           Standard, Parent);
  // Plain text keeps markup-like characters in a message from being read as rich text.
  Box->setTextFormat(Qt::PlainText);
  Box->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a path or an error can be copied
  return Box;
}

std::unique_ptr<QMessageBox> CreateErrorBox(std::string_view Message, QWidget* Parent) {
  return CreateMessageBox(ErrorBoxText(Message), "Quorvane", TMsgDlgType::Error,
                          TMsgDlgButtons::OK, Parent);
}

TQtServices::TQtServices(int MinEventInterval) : FMinEventInterval(MinEventInterval) {}

TModalResult TQtServices::MessageBox(std::string_view Text, std::string_view Caption,
                                     TMsgDlgType Type, TMsgDlgButtons Buttons) {
  const auto Box = CreateMessageBox(Text, Caption, Type, Buttons, DialogParent());
  switch (Box->exec()) {
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    case QMessageBox::Ok: return TModalResult::OK;
    case QMessageBox::Cancel: return TModalResult::Cancel;
    // Esc or the close box returns a code none of the labels above match; it becomes Cancel with
    // three buttons, No with Yes and No, and OK otherwise.
    default:  // closed with Esc or the close box
      if (Buttons == TMsgDlgButtons::YesNoCancel) return TModalResult::Cancel;
      return Buttons == TMsgDlgButtons::YesNo ? TModalResult::No : TModalResult::OK;
  }
}

void TQtServices::ShowException(std::string_view Message) {
  // Blocks until the box is closed; the box is destroyed with its temporary unique_ptr at the end
  // of the statement.
  CreateErrorBox(Message, DialogParent())->exec();
}

bool TQtServices::ExecuteOpenDialog(TFileDialog& Dialog) { return ExecuteFileDialog(Dialog, false); }

bool TQtServices::ExecuteSaveDialog(TFileDialog& Dialog) { return ExecuteFileDialog(Dialog, true); }

bool TQtServices::ExecuteFileDialog(TFileDialog& Dialog, bool Save) {
  QFileDialog Box(DialogParent());
  // Qt's own dialog behaves the same on every desktop and can be driven by tests.
  Box.setOption(QFileDialog::DontUseNativeDialog);
  Box.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  Box.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (Save && !Dialog.OverwritePrompt) Box.setOption(QFileDialog::DontConfirmOverwrite);

  const QStringList Filters = NameFilters(Dialog.Filter);
  Box.setNameFilters(Filters);
  // FilterIndex is 1-based; 0, a negative value or one past the list leaves Qt's default filter
  // selected.
  if (Dialog.FilterIndex >= 1 && Dialog.FilterIndex <= Filters.size())
    Box.selectNameFilter(Filters[Dialog.FilterIndex - 1]);

  // Start where the last file of this dialog was, else where any dialog was last used.
  const QString Last = QString::fromStdString(Dialog.FileName);
  // A file name left in the record wins over FLastFolder: the dialog opens in that file's folder
  // with the name preselected.
  if (!Last.isEmpty()) {
    const QFileInfo Info(Last);
    Box.setDirectory(Info.absolutePath());
    Box.selectFile(Info.fileName());
  } else if (!FLastFolder.isEmpty()) {
    Box.setDirectory(FLastFolder);
  }

  if (Box.exec() != QDialog::Accepted) return false;
  const QStringList Chosen = Box.selectedFiles();
  // Accepted without a selection counts as cancelled.
  if (Chosen.isEmpty()) return false;

  QString File = Chosen.first();
  // The default extension is added only when saving, and before the path is made absolute and
  // native, so the stored name always carries it.
  if (Save) File = WithDefaultExt(File, Dialog.DefaultExt);
  File = QDir::toNativeSeparators(QFileInfo(File).absoluteFilePath());
  Dialog.FileName = File.toStdString();
  // The chosen filter is written back 1-based; a filter not found in the list leaves FilterIndex
  // as it was.
  const qsizetype Index = Filters.indexOf(Box.selectedNameFilter());
  if (Index >= 0) Dialog.FilterIndex = static_cast<int>(Index) + 1;
  // Each accepted dialog, open or save, moves the shared last folder.
  FLastFolder = QFileInfo(File).absolutePath();
  if (OnFolderChosen) OnFolderChosen(FLastFolder);
  return true;
}

void TQtServices::ProcessMessages() {
  // Teaching asks after every epoch; a screen refreshes about 60 times a second, so more
  // often than that only costs time.
  if (FLastEvents.isValid() && FLastEvents.elapsed() < FMinEventInterval) return;
  // On the first call the timer is invalid, so events are processed; afterwards a call within
  // FMinEventInterval ms of the last round returns at once. With the default 16 ms and a caller
  // every 5 ms, calls at 5, 10 and 15 ms return and the one at 20 ms processes.
  QCoreApplication::processEvents();
  FLastEvents.start();
}

bool TQtServices::ShellOpen(std::string_view Document) {
  const QString Text = ToQString(Document);
  const QUrl Url(Text);
  // Text counts as an address only when Qt parses a scheme of at least two characters and no file
  // of that name exists; a one-letter scheme, as in "C:\x", does not count.
  const bool IsAddress = Url.isValid() && Url.scheme().size() > 1 && !QFileInfo::exists(Text);
  // Anything that is neither an address nor an existing file with a program is refused without
  // calling the desktop.
  if (!IsAddress && !(QFileInfo::exists(Text) && HasProgramFor(Text))) return false;
  return QDesktopServices::openUrl(IsAddress ? Url : QUrl::fromLocalFile(Text));
}

bool TQtServices::DesktopHasProgramFor(const QString& Document) {
  // The opener starts and ends before it finds no program: only the question tells in time.
  const QString XdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  // Without xdg-mime the question cannot be asked, so the answer is yes and any failure shows when
  // opening.
  if (XdgMime.isEmpty()) return true;
  QProcess Query;
  // Asks for the default program of the MIME type that QMimeDatabase guesses for the file.
  Query.start(XdgMime, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(Document).name()});
  // A query still running after 3000 ms is killed and waited for, so no process outlives the
  // QProcess; the answer is then yes.
  if (!Query.waitForFinished(3000)) {
    Query.kill();
    Query.waitForFinished();
    return true;
  }
  // A program is known only when xdg-mime exits normally with code 0 and prints a non-blank name.
  return Query.exitStatus() == QProcess::NormalExit && Query.exitCode() == 0 &&
         !Query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace qv
