#include "ui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#include "app/Guide.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "ui/AboutBox.h"
#include "ui/Balloon.h"
#include "ui/CalculatorWindow.h"
#include "ui/Commands.h"
#include "ui/MenuPictures.h"
#include "ui/OptionsDialog.h"
#include "ui/WatchlistWindow.h"

namespace qv {

TForm1::TForm1(std::string OptionsFile, std::string SessionFile, QWidget* Parent)
    : QMainWindow(Parent),
      WatchlistFile(WatchlistFileName()),
      FOptionsFile(std::move(OptionsFile)),
      FSessionFile(SessionFile.empty() ? SessionFileName(FOptionsFile) : std::move(SessionFile)),
      FSession(LoadSession(FSessionFile)) {
  setWindowTitle(QStringLiteral("Quorvane"));
  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName(QStringLiteral("MdiArea"));
  FMdiArea->setBackground(palette().window());
  // Calculator windows larger than the frame can be scrolled into view.
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(FMdiArea);
  CreateMenu();

  ShowOptionsDialog = [this] {
    // The settings of the active window's instrument, or of typed prices without one.
    const TCalculatorWindow* Active = ActiveCalculator();
    TFrmOptions Dialog(FOptionsFile, this, Active ? Active->Model().Instrument : std::string(),
                       Active ? Active->Model().QuotedDecimals() : std::nullopt);
    Dialog.exec();
  };
  ShowAboutBox = [this] {
    TFrmAbout Dialog(this);
    Dialog.exec();
  };
  ShowHelpBalloon = [](TCalculatorWindow& Window, int Tag, QWidget* Mark) {
    Image15Click(Window, Tag, Mark);
  };

  FitToScreen();
  if (FSession.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::FitToScreen() {
  constexpr int kDefaultWidth = 1036, kDefaultHeight = 765;
  // Before the window manager has framed the window, room for a usual title bar and border.
  const QRect Outer = frameGeometry(), Inner = geometry();
  const TScreenRect Decoration = Outer != Inner && isVisible()
      ? TScreenRect{Inner.left() - Outer.left(), Inner.top() - Outer.top(), Outer.right() - Inner.right(),
                    Outer.bottom() - Inner.bottom()}
      : TScreenRect{6, 32, 6, 6};
  const std::optional<TScreenRect> Wanted = isVisible()
      ? std::optional<TScreenRect>(TScreenRect{Inner.left(), Inner.top(), Inner.width(), Inner.height()})
      : FSession.Frame;
  const QScreen* Screen = nullptr;
  if (Wanted) Screen = QGuiApplication::screenAt(QRect(Wanted->Left, Wanted->Top, Wanted->Width, Wanted->Height).center());
  if (!Screen) Screen = QGuiApplication::primaryScreen();
  if (!Screen) return;
  const QRect Area = Screen->availableGeometry();
  const TScreenRect Place = PlaceFrame(Wanted, kDefaultWidth, kDefaultHeight,
                                       {Area.left(), Area.top(), Area.width(), Area.height()}, Decoration);
  setGeometry(Place.Left, Place.Top, Place.Width, Place.Height);
}

void TForm1::SetLastFolder(const std::string& Folder) { FSession.LastFolder = Folder; }

void TForm1::AddRecentFile(const std::string& FileName) {
  // A name given relative to the folder the program started in still names the file later.
  const QString Absolute = QDir::cleanPath(QFileInfo(QString::fromStdString(FileName)).absoluteFilePath());
  qv::AddRecentFile(FSession.RecentFiles, Absolute.toStdString());
  UpdateRecentFiles();
  StoreSession();
}

void TForm1::UpdateRecentFiles() {
  RecentFiles1->clear();
  int Number = 0;
  for (const std::string& FileName : FSession.RecentFiles) {
    ++Number;
    const QString Name = QString::fromStdString(FileName);
    // "&1 EURUSD-M15.csv - /home/trader/exports": the name first, the number its access key.
    QAction* Item = RecentFiles1->addAction(QStringLiteral("&%1 %2 - %3")
                                                .arg(Number)
                                                .arg(QFileInfo(Name).fileName(), QFileInfo(Name).absolutePath()));
    Item->setData(Name);
    Item->setToolTip(Name);
    connect(Item, &QAction::triggered, this, [this, FileName] {
      RunCommand([this, &FileName] { OpenRecentFile(FileName); });
    });
  }
  RecentFiles1->setEnabled(!FSession.RecentFiles.empty());
}

void TForm1::OpenRecentFile(const std::string& FileName) {
  // A file that has gone leaves the list; the window opened for it stays, as with any
  // file that cannot be loaded.
  if (!QFileInfo::exists(QString::fromStdString(FileName))) {
    std::erase(FSession.RecentFiles, FileName);
    UpdateRecentFiles();
    StoreSession();
  }
  OpenFiles({FileName});
}

void TForm1::StoreSession() {
  RunCommand([this] { SaveSession(FSession, FSessionFile); });
}

TForm1::~TForm1() = default;

void TForm1::CreateMenu() {
  // Every item runs its command inside the one guard of its slot.
  const auto Item = [this](QMenu* Menu, const QString& Caption, const char* Name,
                           void (TForm1::*Command)()) {
    QAction* Action = Menu->addAction(Caption);
    Action->setObjectName(QLatin1String(Name));
    connect(Action, &QAction::triggered, this, [this, Command] {
      RunCommand([this, Command] { (this->*Command)(); });
    });
    return Action;
  };

  QMenu* File = menuBar()->addMenu(QStringLiteral("File"));
  File->setObjectName(QStringLiteral("file1"));
  new1 = File->addAction(QStringLiteral("New"));
  new1->setObjectName(QStringLiteral("new1"));
  connect(new1, &QAction::triggered, this, [this] { RunCommand([this] { new1Click(); }); });
  Open1 = Item(File, QStringLiteral("Open..."), "Open1", &TForm1::Open1Click);
  Save1 = Item(File, QStringLiteral("Save..."), "Save1", &TForm1::Save1Click);
  Backtest1 = Item(File, QStringLiteral("Backtest..."), "Backtest1", &TForm1::Backtest1Click);
  Backtest1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  RecentFiles1 = File->addMenu(QStringLiteral("Recent files"));
  RecentFiles1->setObjectName(QStringLiteral("RecentFiles1"));
  UpdateRecentFiles();
  File->addSeparator()->setObjectName(QStringLiteral("N1"));
  Exit1 = Item(File, QStringLiteral("Exit"), "Exit1", &TForm1::Exit1Click);
  new1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  new1->setIcon(MenuIcon(TMenuPicture::New));
  Open1->setIcon(MenuIcon(TMenuPicture::Open));
  Save1->setIcon(MenuIcon(TMenuPicture::Save));
  Exit1->setIcon(MenuIcon(TMenuPicture::Exit));

  QMenu* Options = menuBar()->addMenu(QStringLiteral("Options"));
  Options->setObjectName(QStringLiteral("Options1"));
  Options2 = Item(Options, QStringLiteral("Options..."), "Options2", &TForm1::Options2Click);
  Options2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));

  // The Window menu, as Qt's MDI example has it: arranging, moving between the windows and
  // the list of them, the active one checked, the first nine reached with Alt+1 to Alt+9.
  Window1 = menuBar()->addMenu(QStringLiteral("Window"));
  Window1->setObjectName(QStringLiteral("Window1"));
  Tile1 = Item(Window1, QStringLiteral("Tile"), "Tile1", &TForm1::Tile1Click);
  Cascade1 = Item(Window1, QStringLiteral("Cascade"), "Cascade1", &TForm1::Cascade1Click);
  Window1->addSeparator();
  Next1 = Item(Window1, QStringLiteral("Next"), "Next1", &TForm1::Next1Click);
  Next1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)});
  Previous1 = Item(Window1, QStringLiteral("Previous"), "Previous1", &TForm1::Previous1Click);
  Previous1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)});
  Window1->addSeparator();
  Watchlist1 = Item(Window1, QStringLiteral("Watchlist..."), "Watchlist1", &TForm1::Watchlist1Click);
  Watchlist1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
  WindowSeparator = Window1->addSeparator();
  for (int Number = 1; Number <= static_cast<int>(WindowItems.size()); ++Number) {
    QAction* Entry = Window1->addAction(QString());
    Entry->setObjectName(QStringLiteral("WindowItem%1").arg(Number));
    Entry->setCheckable(true);
    Entry->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + Number)));
    Entry->setShortcutContext(Qt::WindowShortcut);
    connect(Entry, &QAction::triggered, this, [this, Number] { ActivateWindowNumber(Number); });
    WindowItems[static_cast<std::size_t>(Number - 1)] = Entry;
  }
  connect(Window1, &QMenu::aboutToShow, this, &TForm1::UpdateWindowMenu);
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, &TForm1::UpdateWindowMenu);
  UpdateWindowMenu();

  QMenu* Help = menuBar()->addMenu(QStringLiteral("Help"));
  Help->setObjectName(QStringLiteral("Help1"));
  DetailedInstructions1 = Item(Help, QStringLiteral("Detailed Instructions..."),
                               "DetailedInstructions1", &TForm1::DetailedInstructions1Click);
  Help->addSeparator()->setObjectName(QStringLiteral("N2"));
  Copyrights1 = Item(Help, QStringLiteral("Copyrights"), "Copyrights1", &TForm1::Copyrights1Click);
}

std::vector<TCalculatorWindow*> TForm1::CalculatorWindows() const {
  std::vector<TCalculatorWindow*> Windows;
  for (QMdiSubWindow* Sub : FMdiArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* Window = qobject_cast<TCalculatorWindow*>(Sub->widget())) Windows.push_back(Window);
  return Windows;
}

TCalculatorWindow* TForm1::ActiveCalculator() const {
  // The current sub-window stays the one last active while a dialog has the focus.
  QMdiSubWindow* Sub = FMdiArea->currentSubWindow();
  return Sub ? qobject_cast<TCalculatorWindow*>(Sub->widget()) : nullptr;
}

TWatchlistWindow* TForm1::Watchlist() const {
  for (QMdiSubWindow* Sub : FMdiArea->subWindowList())
    if (auto* Window = qobject_cast<TWatchlistWindow*>(Sub->widget())) return Window;
  return nullptr;
}

void TForm1::Watchlist1Click() {
  if (TWatchlistWindow* Open = Watchlist()) {
    FMdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Open->parentWidget()));
    return;
  }
  auto* Window = new TWatchlistWindow(WatchlistFile, FOptionsFile);
  // A row opens in a calculator window of its own, loaded as the Load command loads it.
  Window->OpenFile = [this](const std::string& File) { OpenFiles({File}); };
  const QSize Wanted = Window->size();  // room for every column
  QMdiSubWindow* Sub = FMdiArea->addSubWindow(Window);
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  Sub->setWindowIcon(windowIcon());
  Sub->show();
  // Its columns all in view, or as large as the frame's area allows.
  const QSize Frame = Sub->size() - Sub->widget()->size();
  const QSize Area = FMdiArea->viewport()->size();
  Sub->setGeometry(0, 0, std::min(Wanted.width() + Frame.width(), Area.width()),
                   std::min(Wanted.height() + Frame.height(), Area.height()));
  FMdiArea->setActiveSubWindow(Sub);
}

TCalculatorWindow* TForm1::new1Click() {
  auto* Window = new TCalculatorWindow(FOptionsFile);
  QMdiSubWindow* Sub = FMdiArea->addSubWindow(
      Window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint);
  Sub->setAttribute(Qt::WA_DeleteOnClose);
  Sub->setWindowIcon(windowIcon());

  // The window's Options and Help pictures run the frame's commands; they already run
  // inside the guard of the picture's slot.
  Window->OnOptionsClick = [this] { Options2Click(); };
  Window->OnHelpClick = [this] { DetailedInstructions1Click(); };
  Window->OnHelpMarkClick = [this, Window](int Tag, QWidget* Mark) {
    if (ShowHelpBalloon) ShowHelpBalloon(*Window, Tag, Mark);
  };
  connect(Window, &TCalculatorWindow::calculatingChanged, this, [this](bool Running) {
    if (!Running) CalculationEnded();
  });
  connect(Window, &TCalculatorWindow::fileUsed, this,
          [this](const QString& FileName) { AddRecentFile(FileName.toStdString()); });
  connect(Window, &TCalculatorWindow::statusMessage, this, &TForm1::ShowStatus);

  Sub->show();
  // The area places a window larger than itself partly left of or above its origin, where
  // its scroll bars do not reach: its top left corner goes into view.
  if (Sub->x() < 0 || Sub->y() < 0) Sub->move(std::max(0, Sub->x()), std::max(0, Sub->y()));
  FMdiArea->setActiveSubWindow(Sub);
  return Window;
}

void TForm1::Open1Click() {
  TCalculatorWindow* Window = ActiveCalculator();
  if (!Window) Window = new1Click();
  Window->LoadCommand();
}

void TForm1::OpenFiles(const std::vector<std::string>& FileNames) {
  for (const std::string& FileName : FileNames) {
    TCalculatorWindow* Window = new1Click();
    RunCommand([Window, &FileName] { Window->LoadFile(FileName); });
  }
}

void TForm1::Save1Click() {
  if (TCalculatorWindow* Window = ActiveCalculator()) Window->SaveCommand();
}

void TForm1::Backtest1Click() {
  if (TCalculatorWindow* Window = ActiveCalculator()) Window->StartBacktest();
}

void TForm1::Exit1Click() { close(); }

void TForm1::Options2Click() {
  TCalculatorWindow* Active = ActiveCalculator();
  if (ShowOptionsDialog) ShowOptionsDialog();
  // The active window shows what the dialog stored for its instrument; the others keep what
  // they show. The trainings per signal are one value for every window.
  if (Active) Active->Model().TimeFrameComboBoxChange();
  for (TCalculatorWindow* Window : CalculatorWindows()) Window->Model().ReadTrainingsPerSignal();
}

void TForm1::Cascade1Click() { FMdiArea->cascadeSubWindows(); }

void TForm1::Tile1Click() { FMdiArea->tileSubWindows(); }

void TForm1::Next1Click() { FMdiArea->activateNextSubWindow(); }

void TForm1::Previous1Click() { FMdiArea->activatePreviousSubWindow(); }

void TForm1::ActivateWindowNumber(int Number) {
  const QList<QMdiSubWindow*> Windows = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  if (Number >= 1 && Number <= Windows.size()) FMdiArea->setActiveSubWindow(Windows[Number - 1]);
  UpdateWindowMenu();
}

void TForm1::UpdateWindowMenu() {
  const QList<QMdiSubWindow*> Windows = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  const bool Any = !Windows.isEmpty();
  for (QAction* Action : {Tile1, Cascade1, Next1, Previous1}) Action->setEnabled(Any);
  WindowSeparator->setVisible(Any);
  for (std::size_t i = 0; i < WindowItems.size(); ++i) {
    QAction* Entry = WindowItems[i];
    const bool Listed = static_cast<qsizetype>(i) < Windows.size();
    Entry->setVisible(Listed);
    Entry->setEnabled(Listed);
    if (!Listed) continue;
    QMdiSubWindow* Sub = Windows[static_cast<qsizetype>(i)];
    QString Title = Sub->windowTitle();
    Title.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a file name's & is no mnemonic
    Entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(Title));
    Entry->setChecked(Sub == FMdiArea->activeSubWindow());
  }
}

void TForm1::DetailedInstructions1Click() {
  const std::string Guide = GuideFile(ProgramFolder());
  if (Services().ShellOpen(Guide)) return;
  // Without a viewer (or without the guide) the user still learns where it is: the path on a
  // line of its own, so that the box does not wrap it at a slash.
  const std::string Text = QFileInfo::exists(QString::fromStdString(Guide))
                               ? "No program to show PDF files was found. The user guide is the file\n" + Guide
                               : "The user guide was not found:\n" + Guide;
  Services().MessageBox(Text, "Detailed Instructions", TMsgDlgType::Information, TMsgDlgButtons::OK);
}

void TForm1::ShowStatus(const QString& Text) { statusBar()->showMessage(Text, 15000); }

void TForm1::Copyrights1Click() {
  if (ShowAboutBox) ShowAboutBox();
}

void TForm1::closeEvent(QCloseEvent* Event) {
  // A running calculation still uses its window: the frame closes once every run has
  // unwound.
  const std::vector<TCalculatorWindow*> Windows = CalculatorWindows();
  if (std::any_of(Windows.begin(), Windows.end(),
                  [](const TCalculatorWindow* Window) { return Window->Calculating(); })) {
    FCloseWhenIdle = true;
    Event->ignore();
    ShowStatus(QStringLiteral("Quorvane closes when the running calculation has ended (or is cancelled)."));
    return;
  }
  // Each calculated window asks its close question, shown in front; Cancel stops the exit.
  for (QMdiSubWindow* Sub : FMdiArea->subWindowList(QMdiArea::CreationOrder)) {
    auto* Window = qobject_cast<TCalculatorWindow*>(Sub->widget());
    if (!Window) continue;
    if (!Window->Model().NotCalculated) FMdiArea->setActiveSubWindow(Sub);
    bool MayClose = false;  // an error while saving keeps the program open too
    RunCommand([&] { MayClose = Window->Model().FormClose(); });
    if (!MayClose) {
      Event->ignore();
      return;
    }
  }
  for (QMdiSubWindow* Sub : FMdiArea->subWindowList()) delete Sub;
  const QRect Normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  if (Normal.isValid()) FSession.Frame = TScreenRect{Normal.left(), Normal.top(), Normal.width(), Normal.height()};
  FSession.Maximized = isMaximized();
  StoreSession();
  Event->accept();
}

void TForm1::CalculationEnded() {
  if (!FCloseWhenIdle) return;
  const std::vector<TCalculatorWindow*> Windows = CalculatorWindows();
  if (std::any_of(Windows.begin(), Windows.end(),
                  [](const TCalculatorWindow* Window) { return Window->Calculating(); }))
    return;
  // Not from inside the model's call: the run that just ended is still on the stack.
  QTimer::singleShot(0, this, [this] {
    FCloseWhenIdle = false;
    close();
  });
}

}  // namespace qv
