// The frame window: a multiple-document frame holding the calculator windows, with the
// program's menu. It has no data of its own; its commands create calculator windows and
// forward to the active one.
#pragma once

#include <QMainWindow>

#include <array>

#include <functional>
#include <string>
#include <vector>

#include "app/Session.h"
#include "files/Options.h"
#include "rtl/SysUtils.h"

class QAction;
class QCloseEvent;
class QMdiArea;
class QMenu;

namespace qv {

class TCalculatorWindow;
class TWatchlistWindow;

/// The main window TForm1.
class TForm1 : public QMainWindow {
  Q_OBJECT

public:
  /// OptionsFile is the options file ("SYS") of every calculator window; SessionFile keeps
  /// the frame's place, the last dialog folder and the recent files between runs (by default
  /// SessionFileName(OptionsFile)). The frame takes its saved place, fitted to the screen.
  explicit TForm1(std::string OptionsFile = OptionsFileName(), std::string SessionFile = {},
                  QWidget* Parent = nullptr);
  ~TForm1() override;

  QMdiArea* MdiArea() const { return FMdiArea; }
  /// The calculator windows in the order they were created.
  std::vector<TCalculatorWindow*> CalculatorWindows() const;
  /// The calculator window that last had the focus, or null when none is open.
  TCalculatorWindow* ActiveCalculator() const;

  /// Opens each file in a calculator window of its own, as its Load command would: a signal
  /// data file (.SAV) or an export (.csv, .xml, .txt). A file that cannot be loaded shows its
  /// error and leaves its window open; the files after it still open.
  void OpenFiles(const std::vector<std::string>& FileNames);

  /// What is kept between runs, as it stands now.
  const TSession& Session() const { return FSession; }
  /// Notes the folder of a file chosen in a dialog, for the dialogs of the next run.
  void SetLastFolder(const std::string& Folder);
  /// Puts FileName, made absolute, at the head of the Recent files list and stores the list.
  void AddRecentFile(const std::string& FileName);
  /// Fits the frame into the available area of its screen, keeping its size and place where
  /// they fit.
  void FitToScreen();

  // Menu commands (the slots run them inside the error guard).
  TCalculatorWindow* new1Click();     // a new calculator window, which becomes active
  void Open1Click();                  // Load in the active window, created when none is open
  void Save1Click();                  // Save of the active window; nothing when none is open
  void Backtest1Click();              // Backtest of the active window; nothing when none is open
  void Exit1Click();                  // closes the frame, after each calculated window's question
  void Options2Click();               // the options dialog, then every window reloads its options
  void Cascade1Click();               // cascades the windows
  void Tile1Click();                  // tiles the windows
  void Next1Click();                  // activates the next window (Ctrl+Tab)
  void Previous1Click();              // activates the previous window (Ctrl+Shift+Tab)
  /// Activates the window listed as Number (1 to 9, in the order they were opened) in the
  /// Window menu (Alt+Number); a number beyond the windows does nothing.
  void ActivateWindowNumber(int Number);
  void Watchlist1Click();             // the watchlist window, opened once, then brought forward
  /// Opens QuorvaneInstructions.pdf of the program's folder; says where it is when no program
  /// could show it.
  void DetailedInstructions1Click();
  void Copyrights1Click();            // the about box

  /// Shows the options dialog (TFrmOptions) modally over the frame and destroys it when it
  /// closes; tests may replace it.
  std::function<void()> ShowOptionsDialog;
  /// Shows the about box (TFrmAbout) modally over the frame and destroys it when it closes.
  std::function<void()> ShowAboutBox;
  /// Shows help text Tag in the balloon of Window pointing at Mark (Image15Click).
  std::function<void(TCalculatorWindow& Window, int Tag, QWidget* Mark)> ShowHelpBalloon;

  // Menu items, named as in MainMenu1.
  QAction* new1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Backtest1 = nullptr;
  QMenu* RecentFiles1 = nullptr;  // "Recent files": the files last loaded or saved, newest first
  QAction* Exit1 = nullptr;
  QAction* Options2 = nullptr;
  QMenu* Window1 = nullptr;
  QAction* Tile1 = nullptr;
  QAction* Cascade1 = nullptr;
  QAction* Next1 = nullptr;
  QAction* Previous1 = nullptr;
  QAction* Watchlist1 = nullptr;
  /// The list of open windows at the end of the Window menu, "&1 GOLD 15 Min - GOLD-M15.csv",
  /// the active one checked; entries beyond the windows open are hidden.
  std::array<QAction*, 9> WindowItems{};

  /// The watchlist window when it is open, else null.
  TWatchlistWindow* Watchlist() const;
  /// The file the watchlist window keeps its list in (tests choose another).
  std::string WatchlistFile;
  QAction* DetailedInstructions1 = nullptr;
  QAction* Copyrights1 = nullptr;

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  void CreateMenu();
  void CalculationEnded();
  void UpdateRecentFiles();      // the Recent files menu from the session
  void OpenRecentFile(const std::string& FileName);
  void StoreSession();           // writes the session file; a refused write shows its error
  void ShowStatus(const QString& Text);  // a notice in the status bar, for a while
  void UpdateWindowMenu();       // the list of windows and the active one's check

  QAction* WindowSeparator = nullptr;  // before the list of windows, hidden without one

  std::string FOptionsFile;
  std::string FSessionFile;
  TSession FSession;
  QMdiArea* FMdiArea = nullptr;
  bool FCloseWhenIdle = false;  // closing waits for the running calculations to unwind
};

}  // namespace qv
