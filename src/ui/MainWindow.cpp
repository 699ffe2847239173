#include "ui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "ui/AboutBox.h"
#include "ui/Balloon.h"
#include "ui/CalculatorWindow.h"
#include "ui/Commands.h"
#include "ui/MenuPictures.h"
#include "ui/OptionsDialog.h"

namespace qv {

TForm1::TForm1(std::string OptionsFile, QWidget* Parent)
    : QMainWindow(Parent), FOptionsFile(std::move(OptionsFile)) {
  setWindowTitle(QStringLiteral("Quorvane"));
  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName(QStringLiteral("MdiArea"));
  FMdiArea->setBackground(palette().window());
  setCentralWidget(FMdiArea);
  CreateMenu();

  ShowOptionsDialog = [this] {
    TFrmOptions Dialog(FOptionsFile, this);
    Dialog.exec();
  };
  ShowAboutBox = [this] {
    TFrmAbout Dialog(this);
    Dialog.exec();
  };
  ShowHelpBalloon = [](TCalculatorWindow& Window, int Tag, QWidget* Mark) {
    Image15Click(Window, Tag, Mark);
  };

  resize(1036, 765);
  if (const QScreen* Screen = QGuiApplication::primaryScreen())
    move(Screen->availableGeometry().center() - rect().center());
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

  QMenu* Window = menuBar()->addMenu(QStringLiteral("Window"));
  Window->setObjectName(QStringLiteral("Window1"));
  Cascade1 = Item(Window, QStringLiteral("Cascade"), "Cascade1", &TForm1::Cascade1Click);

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

  Sub->show();
  FMdiArea->setActiveSubWindow(Sub);
  return Window;
}

void TForm1::Open1Click() {
  TCalculatorWindow* Window = ActiveCalculator();
  if (!Window) Window = new1Click();
  Window->Model().LoadButtonClick();
}

void TForm1::OpenFiles(const std::vector<std::string>& FileNames) {
  for (const std::string& FileName : FileNames) {
    TCalculatorWindow* Window = new1Click();
    RunCommand([Window, &FileName] { Window->Model().LoadFromFile(FileName); });
  }
}

void TForm1::Save1Click() {
  if (TCalculatorWindow* Window = ActiveCalculator()) Window->Model().SaveButtonClick();
}

void TForm1::Backtest1Click() {
  if (TCalculatorWindow* Window = ActiveCalculator()) Window->StartBacktest();
}

void TForm1::Exit1Click() { close(); }

void TForm1::Options2Click() {
  if (ShowOptionsDialog) ShowOptionsDialog();
  // Whatever the dialog stored, every window shows the options of its own time frame.
  for (TCalculatorWindow* Window : CalculatorWindows()) {
    Window->Model().TimeFrameComboBoxChange();
    Window->Model().ReadTrainingsPerSignal();
  }
}

void TForm1::Cascade1Click() { FMdiArea->cascadeSubWindows(); }

void TForm1::DetailedInstructions1Click() {
  Services().ShellOpen(ProgramFolder() + "QuorvaneInstructions.pdf");
}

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
    return;
  }
  // Closing the frame ends the program: the windows go without their close question.
  for (QMdiSubWindow* Sub : FMdiArea->subWindowList()) delete Sub;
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
