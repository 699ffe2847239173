// quorvane-shots: renders the program's windows with sample data to PNG files, without a
// display: the frame with a calculated calculator window, the same frame made small (the
// window scrolls), the File menu with its recent files, a window loaded from a price export
// in "From File" mode and calculated, with the record of its signals, the error box, a window whose bad price is marked, a
// calculation in progress with its Cancel button and the focus frame of a picture button,
// the options dialog, the about box, a help
// balloon over its calculator window, the result window of a backtest (at full size and as on
// a 1280x720 screen), a window showing the
// consensus of several trainings, the watchlist with a changed signal and its records, and the first page of
// the user guide. Run at a device pixel
// ratio of 2 (QT_SCALE_FACTOR=2), it renders a calculated window and its chart instead.
// Teaching is made repeatable.
// Usage: quorvane-shots [FOLDER] [EXAMPLES-FOLDER] [GUIDE.html]
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <string>

#include "backtest/Record.h"
#include "backtest/WindowBacktest.h"
#include "calculator/NeuralNetExtend.h"
#include "files/Options.h"
#include "rtl/AppServices.h"
#include "support/ScriptedServices.h"
#include "rtl/Random.h"
#include "ui/AboutBox.h"
#include "ui/Artwork.h"
#include "ui/BacktestWindow.h"
#include "ui/Balloon.h"
#include "ui/CalculatorWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/QtServices.h"
#include "ui/WatchlistWindow.h"
#include "ui/guide/UserGuide.h"

#ifndef QUORVANE_EXAMPLES
#define QUORVANE_EXAMPLES "examples"
#endif
#ifndef QUORVANE_GUIDE_HTML
#define QUORVANE_GUIDE_HTML "docs/guide.html"
#endif

namespace {

// EUR/USD on 15 minutes, oldest first: ten closes and ten peaks.
const char* const kShort[] = {"1.0842", "1.0839", "1.0847", "1.0851", "1.0849",
                              "1.0858", "1.0862", "1.0860", "1.0869", "1.0878"};
const char* const kLong[] = {"1.0931", "1.0946", "1.0912", "1.0921", "1.0894",
                             "1.0902", "1.0871", "1.0879", "1.0853", "1.0829"};

void Settle() {
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
}

// A grabbed top-level window under a plain title bar with its caption, as a desktop would
// frame it.
QPixmap WithTitleBar(QWidget& Window) {
  const QPixmap Content = Window.grab();
  constexpr int kBar = 24;
  QPixmap Framed(Content.width(), Content.height() + kBar);
  Framed.fill(Window.palette().color(QPalette::Window));
  QPainter P(&Framed);
  P.fillRect(0, 0, Framed.width(), kBar, QColor(52, 101, 164));
  QFont Font = Window.font();
  Font.setBold(true);
  P.setFont(Font);
  P.setPen(Qt::white);
  P.drawText(QRect(8, 0, Framed.width() - 16, kBar), Qt::AlignVCenter | Qt::AlignLeft,
             Window.windowTitle());
  P.drawPixmap(0, kBar, Content);
  return Framed;
}

bool Save(const QPixmap& Pixmap, const QDir& Folder, const QString& Name) {
  const QString Path = Folder.filePath(Name);
  if (Pixmap.save(Path, "PNG")) {
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(Path)));
    return true;
  }
  std::fprintf(stderr, "quorvane-shots: cannot write %s\n", qPrintable(Path));
  return false;
}

// Types the sample closes and peaks into a window's two series.
void TypeSeries(qv::TCalculatorWindow& Window) {
  for (int I = 0; I < 10; ++I) {
    Window.Model().Edit(I + 1).SetText(kShort[I]);
    Window.Model().Edit(I + 11).SetText(kLong[I]);
  }
}

void Click(qv::TCalculatorWindow& Window, const char* Name) {
  Window.findChild<QAbstractButton*>(QLatin1String(Name))->click();
}

// A menu opened with one of its submenus beside it, as the user sees them.
QPixmap MenuWithSubMenu(QMenu& Menu, QMenu& SubMenu) {
  Menu.popup(QPoint(0, 0));
  Settle();
  const QRect Item = Menu.actionGeometry(SubMenu.menuAction());
  SubMenu.popup(QPoint(Menu.width() - 4, Item.top()));
  Settle();
  const QPixmap First = Menu.grab(), Second = SubMenu.grab();
  QPixmap Picture(First.deviceIndependentSize().toSize().width() + Second.deviceIndependentSize().toSize().width() - 4,
                  std::max(First.deviceIndependentSize().toSize().height(), Item.top() + Second.deviceIndependentSize().toSize().height()));
  Picture.fill(QColor(236, 236, 236));
  QPainter P(&Picture);
  P.drawPixmap(0, 0, First);
  P.drawPixmap(Menu.width() - 4, Item.top(), Second);
  P.end();
  SubMenu.hide();
  Menu.hide();
  return Picture;
}

// The window with its balloon drawn where the balloon stands on the screen; the picture
// covers both.
QPixmap WithBalloon(QWidget& Window, qv::TBalloonHint& Balloon) {
  const QRect Outer = Window.geometry().united(Balloon.geometry());
  QPixmap Picture(Outer.size());
  Picture.fill(QColor(236, 236, 236));
  QPainter P(&Picture);
  P.drawPixmap(Window.geometry().topLeft() - Outer.topLeft(), Window.grab());
  P.drawPixmap(Balloon.geometry().topLeft() - Outer.topLeft(), Balloon.grab());
  return Picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setWindowIcon(QIcon(qv::Picture(qv::TArtPicture::AppIcon, 1.0)));

  const QDir Folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots"));
  const QDir Examples(argc > 2 ? QString::fromLocal8Bit(argv[2])
                               : QStringLiteral(QUORVANE_EXAMPLES));
  const QString GuideSource =
      argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QUORVANE_GUIDE_HTML);
  if (!Folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "quorvane-shots: cannot create %s\n", qPrintable(Folder.path()));
    return 1;
  }
  // The options of the pictures stay apart from the user's.
  QTemporaryDir Options;
  const std::string OptionsFile = QDir(Options.path()).absolutePath().toStdString() + "/SYS";
  qv::SetRepeatableSeed(2014);
  qv::TScriptedServices Script;  // answers the open dialog; records the error boxes
  const qv::TServicesGuard Installed(Script);
  bool Ok = true;

  // At a device pixel ratio of 2 (QT_SCALE_FACTOR=2): a calculated window and one of its
  // charts, to see that artwork, charts and text are sharp.
  if (Application.devicePixelRatio() >= 2) {
    qv::TCalculatorWindow Window(OptionsFile);
    for (int I = 0; I < 10; ++I) {
      Window.Model().Edit(I + 1).SetText(kShort[I]);
      Window.Model().Edit(I + 11).SetText(kLong[I]);
    }
    Click(Window, "Image12");
    Window.show();
    Settle();
    const QPixmap Shown = Window.grab();
    Ok = Save(Shown, Folder, QStringLiteral("window-scale2.png")) && Ok;
    const QRect Chart = Window.findChild<QWidget*>(QStringLiteral("PaintBox1"))->geometry().adjusted(-30, -40, 30, 35);
    Ok = Save(Window.grab(Chart), Folder, QStringLiteral("chart-scale2.png")) && Ok;
    return Ok ? 0 : 1;
  }

  // 1. The frame with a calculator window whose two series were typed and calculated, at
  // its size on a screen with room for it.
  {
    qv::TForm1 Frame(OptionsFile);
    Frame.show();
    Frame.resize(1036, 765);
    qv::TCalculatorWindow& Window = *Frame.new1Click();
    TypeSeries(Window);
    Click(Window, "Image12");
    Settle();
    Ok = Save(Frame.grab(), Folder, QStringLiteral("frame.png")) && Ok;

    // The same frame made small: the calculator window scrolls.
    Frame.resize(800, 560);
    Settle();
    Ok = Save(Frame.grab(), Folder, QStringLiteral("frame-small.png")) && Ok;

    // The File menu with its Recent files.
    for (const char* Name : {"EURUSD-D1.txt", "EURUSD-H4.xml", "EURUSD-M15.csv"})
      Frame.AddRecentFile(Examples.absoluteFilePath(QLatin1String(Name)).toStdString());
    Ok = Save(MenuWithSubMenu(*Frame.findChild<QMenu*>(QStringLiteral("file1")), *Frame.RecentFiles1), Folder,
              QStringLiteral("recent-files.png")) &&
         Ok;
  }

  // 2. A window loaded from a Metatrader export ("From File") and calculated, with the record
  // of its signals on the export under the charts' titles.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    qv::TRecordBook Records(2014);
    Window.Records = &Records;
    const QString Export = Examples.absoluteFilePath(QStringLiteral("EURUSD-M15.csv"));
    if (QFileInfo::exists(Export)) {
      Script.Files.push_back(Export.toStdString());
      Click(Window, "LoadImage");
    } else {
      std::fprintf(stderr, "quorvane-shots: %s is missing; typing the prices instead\n",
                   qPrintable(Export));
      for (int I = 0; I < 10; ++I) Window.Model().Edit(I + 1).SetText(kShort[I]);
      for (int I = 0; I < 10; ++I) Window.Model().Edit(I + 11).SetText(kShort[I]);
    }
    Click(Window, "Image12");
    for (int Tick = 0; Tick < 3000 && Window.RunningRecord(); ++Tick) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Window.show();
    Settle();
    Ok = Save(Window.grab(), Folder, QStringLiteral("from-file.png")) && Ok;
  }

  // 2b. Gold, quoted in two decimals, whose levels lie within a bar's typical move.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    const QString Export = Examples.absoluteFilePath(QStringLiteral("GOLD-M15.csv"));
    if (QFileInfo::exists(Export)) {
      Script.Files.push_back(Export.toStdString());
      Click(Window, "LoadImage");
      Click(Window, "Image12");
      Window.show();
      Settle();
      Ok = Save(WithTitleBar(Window), Folder, QStringLiteral("gold.png")) && Ok;
    }
  }

  // 3. The error box of a Calculate whose stop loss is not a number.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    Window.Model().StopLossEdit.SetText("abc");
    Click(Window, "Image12");
    const std::string Message = Script.Errors.empty() ? "Error" : Script.Errors.back();
    const auto Box = qv::CreateErrorBox(Message);
    Box->show();
    Settle();
    Ok = Save(WithTitleBar(*Box), Folder, QStringLiteral("error-box.png")) && Ok;
  }

  // 3a. A price that is no number: after Calculate its field is pink and has the focus.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    TypeSeries(Window);
    Window.Model().Edit(6).SetText("1,0858");
    Window.show();
    Window.activateWindow();
    Settle();
    Click(Window, "Image12");
    Settle();
    Ok = Save(WithTitleBar(Window), Folder, QStringLiteral("bad-field.png")) && Ok;
  }

  // 3b. A calculation in progress, with its Cancel button; Calculate reached with Tab shows
  // its focus frame beforehand.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    TypeSeries(Window);
    Window.show();
    Window.activateWindow();
    Settle();
    auto* Calculate = Window.findChild<QAbstractButton*>(QStringLiteral("Image12"));
    Calculate->setFocus(Qt::TabFocusReason);
    Settle();
    Ok = Save(Window.grab(QRect(280, 178, 279, 128)), Folder, QStringLiteral("focus.png")) && Ok;
    const int Start = Script.ProcessMessagesCalls;
    Script.OnProcessMessages = [&] {
      if (Script.ProcessMessagesCalls != Start + 6000) return;
      Settle();
      Ok = Save(Window.grab(), Folder, QStringLiteral("calculating.png")) && Ok;
      Window.Model().CancelCalculation();
    };
    Click(Window, "Image12");
    Script.OnProcessMessages = nullptr;
  }

  // 4. The options dialog on "1 Hour", after Defaults.
  {
    qv::TFrmOptions Dialog(OptionsFile);
    Dialog.ComboBox2->setCurrentIndex(3);
    Dialog.Button3->click();
    Dialog.show();
    Settle();
    Ok = Save(WithTitleBar(Dialog), Folder, QStringLiteral("options.png")) && Ok;
  }

  // 5. The about box.
  {
    qv::TFrmAbout Box;
    Box.show();
    Settle();
    Ok = Save(WithTitleBar(Box), Folder, QStringLiteral("about.png")) && Ok;
  }

  // 6. The help balloon of the result signals over a calculated window.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    TypeSeries(Window);
    Click(Window, "Image12");
    Window.move(0, 0);
    Window.show();
    auto* Mark = Window.findChild<QAbstractButton*>(QStringLiteral("Image29"));
    qv::Image15Click(Window, Mark->property("Tag").toInt(), Mark);
    Settle();
    if (qv::TBalloonHint* Balloon = qv::BalloonOf(Window))
      Ok = Save(WithBalloon(Window, *Balloon), Folder, QStringLiteral("balloon.png")) && Ok;
    else
      Ok = false;
  }

  // 7. The result window of a backtest of the Metatrader export (seeded), and 8. a window
  // whose signals are the consensus of five trainings each.
  {
    qv::TCalculatorWindow Window(OptionsFile);
    const QString Export = Examples.absoluteFilePath(QStringLiteral("EURUSD-M15.csv"));
    Script.Files.push_back(Export.toStdString());
    Click(Window, "LoadImage");
    qv::TBacktestRequest Request = qv::BacktestRequestOf(Window.Model());
    Request.Settings.Seed = 2014;
    Request.Settings.StopLoss = 10;  // levels a quarter-hour chart reaches within the example
    Request.Settings.TakeProfit = 10;
    std::optional<qv::TBacktestResult> Result;
    try {
      Result = qv::TBacktest().Run(Request.History, Request.Settings);
    } catch (const qv::Exception& E) {
      std::fprintf(stderr, "quorvane-shots: %s\n", E.Message().c_str());
    }
    if (Result) {
      qv::TBacktestWindow Backtest(std::move(*Result), std::move(Request.History), Request.Title);
      Backtest.show();
      // Everything in view, as on a large screen; then as on 1280x720, the figures scrolling.
      Backtest.resize(Backtest.SizeFor(QSize(1920, 1080)));
      Settle();
      Ok = Save(WithTitleBar(Backtest), Folder, QStringLiteral("backtest.png")) && Ok;
      Backtest.resize(Backtest.SizeFor(QSize(1280, 720)));
      Settle();
      Ok = Save(WithTitleBar(Backtest), Folder, QStringLiteral("backtest-small.png")) && Ok;
    } else {
      Ok = false;
    }

    qv::SaveTrainingsPerSignal(5, OptionsFile);
    Window.Model().ReadTrainingsPerSignal();
    Click(Window, "Image12");
    Window.show();
    Settle();
    Ok = Save(Window.grab(), Folder, QStringLiteral("consensus.png")) && Ok;
    qv::SaveTrainingsPerSignal(1, OptionsFile);
  }

  // 9. The watchlist following copies of the examples, one of which then turns: its row
  // marked, the change in the log.
  {
    QTemporaryDir Watched;
    const QDir Into(Watched.path());
    std::vector<std::string> Files;
    for (const char* Name : {"EURUSD-M15.csv", "EURUSD-H1-export.csv", "EURUSD-D1.txt", "EURUSD-H4.xml"}) {
      const QString Copy = Into.absoluteFilePath(QLatin1String(Name));
      QFile::copy(Examples.absoluteFilePath(QLatin1String(Name)), Copy);
      Files.push_back(Copy.toStdString());
    }
    qv::TWatchlistWindow Window(Into.absoluteFilePath(QStringLiteral("Watchlist")).toStdString(), OptionsFile);
    Window.Seed = 2014;
    Window.ShowNotification = nullptr;
    Window.show();
    Window.AddFiles(Files);
    const auto Computed = [&] {
      return !Window.Busy() && std::all_of(Window.List().Rows().begin(), Window.List().Rows().end(),
                                           [](const qv::TWatchRow& Row) { return Row.Result.has_value(); });
    };
    const auto WaitFor = [&](const auto& Done) {
      for (int Tick = 0; Tick < 3000 && !Done(); ++Tick) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return Done();
    };
    // A rising market written over the quarter-hour export (Sell) turns its signals.
    QFile Rising(QString::fromStdString(Files[0]));
    if (WaitFor(Computed) && Rising.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      for (int I = 0; I < 30; ++I)
        Rising.write(QStringLiteral("2024.03.06,%1:00,1,1,1,%2,100\n").arg(I % 24).arg(1.0500 + I * 0.001, 0, 'f', 4).toLatin1());
      Rising.close();
      WaitFor([&] { return Window.List().Rows()[0].Changed && !Window.Busy(); });
    }
    Window.resize(2000, 330);
    Settle();
    // Wide enough for every column, the Record column's texts whole.
    const int Columns = Window.Table->horizontalHeader()->length() + Window.width() - Window.Table->viewport()->width();
    if (Columns > Window.width()) {
      Window.resize(Columns, 330);
      Settle();
    }
    Ok = Computed() && Save(WithTitleBar(Window), Folder, QStringLiteral("watchlist.png")) && Ok;
  }

  // 10. The first page of the user guide (last: its example window reseeds the generator).
  {
    QFile Source(GuideSource);
    if (Source.open(QIODevice::ReadOnly)) {
      const qv::TUserGuide Guide(QString::fromUtf8(Source.readAll()));
      Ok = Save(QPixmap::fromImage(Guide.PageImage(0, 1.25)), Folder,
                QStringLiteral("guide-page1.png")) &&
           Ok;
    } else {
      std::fprintf(stderr, "quorvane-shots: cannot read %s\n", qPrintable(GuideSource));
      Ok = false;
    }
  }
  return Ok ? 0 : 1;
}
