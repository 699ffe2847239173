// The calculator window: the view of one calculator model. It lays the controls out over the
// painted background, binds each one both ways to its state in the model and forwards every
// click to the model operation of the same name; it holds no logic of its own.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculator/Controls.h"
#include "ui/Artwork.h"
#include "ui/WindowLayout.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPoint;
class QEvent;
class QPaintEvent;

namespace qv {

class TBacktestRun;
class TRecordBook;
class TRecordRun;
class TfrmNeuralNetExtend;
class TPictureButton;
struct TRecordOutcome;

/// One calculator window (TfrmNeuralNetExtend on screen); it owns its model.
class TCalculatorWindow : public QWidget {
  Q_OBJECT

public:
  /// Creates the model, whose options live in OptionsFile ("SYS"), and its view.
  explicit TCalculatorWindow(const std::string& OptionsFile, QWidget* Parent = nullptr);
  ~TCalculatorWindow() override;

  TfrmNeuralNetExtend& Model() { return *FModel; }        // the calculator this window shows
  const TfrmNeuralNetExtend& Model() const { return *FModel; }
  bool Calculating() const;                              // a Calculate command of it runs

  /// The Backtest command: tests the signals over the loaded price list off the GUI thread,
  /// with a progress window and Cancel, then opens the result window. Refused while a
  /// calculation runs; while a backtest of this window runs, its progress window is raised.
  void StartBacktest();
  TBacktestRun* RunningBacktest() const;  // null when none runs

  /// After Calculate on a loaded history, the record of the same signals on the last bars of
  /// that file (as many as the options say), computed off the GUI thread and shown under each
  /// chart's title; Load, Clear and the next Calculate replace it. Records: where the signals
  /// of the bars are kept (the program's shared book; tests give their own).
  TRecordBook* Records;
  TRecordRun* RunningRecord() const;  // null when none runs

  std::function<void()> OnOptionsClick;  // Image10Click: runs the frame's Options2Click
  std::function<void()> OnHelpClick;     // Image11Click: runs the frame's DetailedInstructions1Click
  /// Image15Click, the click of every help mark: shows help text Tag in a balloon pointing
  /// at Mark (filled by the help balloons).
  std::function<void(int Tag, QWidget* Mark)> OnHelpMarkClick;

  /// The Load command, with its dialog; on success the file loaded is reported by fileUsed.
  void LoadCommand();
  /// The Save command, with its dialog; on success the file saved is reported by fileUsed.
  void SaveCommand();
  /// Loads FileName as the Load command would after its dialog; true when it was loaded.
  bool LoadFile(const std::string& FileName);

signals:
  /// A Calculate command of this window started (true) or has unwound (false).
  void calculatingChanged(bool Calculating);
  /// A Load or Save command of this window loaded or saved FileName.
  void fileUsed(const QString& FileName);
  /// A notice for the frame's status bar (a close refused while a calculation runs).
  void statusMessage(const QString& Text);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  /// Runs Sync now and after every change the model reports through Signal.
  void Observe(TChangeSignal& Signal, std::function<void()> Sync);
  /// The model's state of a control of the layout.
  template <class TState>
  TState& StateOf(const TControlLayout& Control);

  // The parts of the window, each built from its rows of the layout table.
  void SetUpColours();
  void BuildControl(const TControlLayout& Control);
  void BuildField(const TControlLayout& Control);        // a QLineEdit
  void BuildChoice(const TControlLayout& Control);       // a QComboBox
  void BuildText(const TControlLayout& Control);         // a level or result text
  void BuildSignalPicture(const TControlLayout& Control);
  void BuildChart(const TControlLayout& Control);
  void BuildProgressBar(const TControlLayout& Control);
  void BuildCommand(const TControlLayout& Control);      // a picture button running an operation
  void BuildHelpMark(const TControlLayout& Control);
  void BuildCancel(const TControlLayout& Control);       // stops a running Calculate
  void BuildRecordText(const TControlLayout& Control);   // a series' record on the loaded file
  void SetUpKeys();          // Ctrl+Enter and F9 calculate, Esc cancels
  /// Runs a command of the window in the error guard; a field holding a value the command
  /// could not read is marked by the model and gets the focus.
  void RunWindowCommand(const std::function<void()>& Command);
  void Calculate();          // Calculate, then which series had no data
  void FocusMarkedField();
  /// Ctrl+V of a list of prices into price field Number; false for an ordinary paste.
  bool PasteList(int Number);
  /// The field's own context menu, whose Paste pastes a list as Ctrl+V does.
  void ShowPriceMenu(QLineEdit* Edit, int Number, const QPoint& Where);
  void ShowBacktestBesideProgress();  // Backtest gives way to the progress bar
  /// The operation a command picture runs, and whether it runs while a calculation does.
  std::pair<std::function<void()>, bool> CommandOf(std::string_view Name);

  void StartRecord();        // the record of the loaded history after a Calculate
  void ClearRecord();        // cancels a running record and clears the lines
  void ShowRecord(const TRecordOutcome* Outcome);  // a record's lines, or nothing when cancelled

  void UpdateForm();         // title and client size from the model
  void UpdateCalculating();  // commands refused or usable again

  std::unique_ptr<TfrmNeuralNetExtend> FModel;
  std::vector<std::pair<TChangeSignal*, int>> FObservers;  // to disconnect when the view dies
  std::vector<TPictureButton*> FCommands;  // pictures refused while a calculation runs
  std::vector<QWidget*> FExitWatched;      // fields whose leaving runs StopLossEditExit
  std::vector<std::pair<QWidget*, int>> FPriceFields;  // the price fields and their numbers (Edit1 is 1)
  std::vector<std::pair<QWidget*, const TEditState*>> FFields;  // every edit field, in Tab order
  bool FFocusingMarked = false;            // the focus moves to a marked field: no field is left
  QPointer<TPictureButton> FFocusedCommand;  // the picture that had the focus when a calculation began
  bool FSyncing = false;                   // a widget is being set from the model
  bool FProgressQueued = false;            // the bar's new position waits for event processing
  QPointer<TBacktestRun> FBacktest;        // the backtest of this window that runs, if any
  QPointer<TRecordRun> FRecord;            // the record of this window being computed, if any
  QLabel* FRecordTexts[2] = {};            // the records of the short-term and long-term signal
};

}  // namespace qv
