#include "ui/CalculatorWindow.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>

#include "backtest/WindowBacktest.h"
#include "calculator/NeuralNetExtend.h"
#include "ui/BacktestRun.h"
#include "ui/ChartBox.h"
#include "ui/Commands.h"
#include "ui/PictureButton.h"

namespace qv {

namespace {

const QColor kWindowColour(110, 191, 255);

QString ToQString(const std::string& Text) { return QString::fromStdString(Text); }

// Enabled and visible as the model has them.
void SyncControl(QWidget* Widget, const TControlState& State) {
  Widget->setEnabled(State.Enabled());
  Widget->setVisible(State.Visible());
}

// White italic Arial of the result texts.
QFont ResultFont(int PixelSize) {
  QFont Font(QStringLiteral("Arial"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(PixelSize);
  Font.setItalic(true);
  return Font;
}

}  // namespace

TCalculatorWindow::TCalculatorWindow(const std::string& OptionsFile, QWidget* Parent)
    : QWidget(Parent), FModel(std::make_unique<TfrmNeuralNetExtend>(nullptr, OptionsFile)) {
  TfrmNeuralNetExtend& M = *FModel;
  setAutoFillBackground(false);
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, kWindowColour);
  setPalette(Colours);

  // Price series and their add fields.
  for (int I = 0; I < 10; ++I) {
    const int Left = 16 + 72 * I;
    BindEdit(M.Edit(I + 1), qPrintable(QStringLiteral("Edit%1").arg(I + 1)), {Left, 88, 73, 21});
    BindEdit(M.Edit(I + 11), qPrintable(QStringLiteral("Edit%1").arg(I + 11)),
             {Left, 136, 73, 21});
  }
  BindEdit(M.ShortTermAddEdit, "ShortTermAddEdit", {784, 88, 90, 21});
  BindEdit(M.LongTermAddEdit, "LongTermAddEdit", {784, 136, 90, 21});

  // Choices and settings.
  BindComboBox(M.ComboBox1, "ComboBox1", {304, 112, 120, 21});
  BindComboBox(M.TimeFrameComboBox, "TimeFrameComboBox", {120, 208, 140, 21});
  BindComboBox(M.CurrencyComboBox, "CurrencyComboBox", {120, 232, 140, 21});
  BindComboBox(M.MarketComboBox, "MarketComboBox", {120, 256, 140, 21});
  BindEdit(M.StopLossEdit, "StopLossEdit", {296, 218, 60, 21});
  BindEdit(M.TakeProfitEdit, "TakeProfitEdit", {392, 218, 60, 21});
  BindComboBox(M.DecimalComboBox, "DecimalComboBox", {490, 218, 60, 21});
  for (const char* Name : {"StopLossEdit", "TakeProfitEdit", "DecimalComboBox"}) {
    QWidget* Field = findChild<QWidget*>(QLatin1String(Name));
    Field->installEventFilter(this);
    FExitWatched.push_back(Field);
  }

  // Results.
  BindLabel(M.StopLossShortStaticText, "StopLossShortStaticText", {656, 234, 49, 18}, 0);
  BindLabel(M.TakeProfitShortStaticText, "TakeProfitShortStaticText", {656, 256, 49, 18}, 0);
  BindLabel(M.PredictedPriceShortStaticText, "PredictedPriceShortStaticText", {656, 278, 54, 18},
            11);
  BindLabel(M.StopLossLongStaticText, "StopLossLongStaticText", {872, 234, 49, 18}, 0);
  BindLabel(M.TakeProfitLongStaticText, "TakeProfitLongStaticText", {872, 256, 49, 18}, 0);
  BindLabel(M.PredictedPriceLongStaticText, "PredictedPriceLongStaticText", {872, 278, 54, 18},
            11);
  BindLabel(M.Label1, "Label1", {228, 620, 170, 18}, 13);
  BindLabel(M.Label2, "Label2", {740, 620, 170, 18}, 13);
  // The consensus of several trainings, in the title row of each chart's group: the fixed
  // client area has no room under the probability texts.
  BindLabel(M.ShortTermConsensusText, "ShortTermConsensusText", {220, 325, 240, 17}, 12);
  BindLabel(M.LongTermConsensusText, "LongTermConsensusText", {734, 325, 240, 17}, 12);
  for (const char* Name : {"ShortTermConsensusText", "LongTermConsensusText"})
    findChild<QLabel*>(QLatin1String(Name))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  const struct {
    TImageState& State;
    const char* Name;
    QPoint At;
    TSignalArt Size;
  } Pictures[] = {
      {M.Image4, "Image4", {710, 246}, TSignalArt::Signal},
      {M.Image5, "Image5", {927, 246}, TSignalArt::Signal},
      {M.Image20, "Image20", {720, 209}, TSignalArt::Mark},
      {M.Image21, "Image21", {936, 209}, TSignalArt::Mark},
  };
  for (const auto& P : Pictures) {
    auto* View = new TPictureView(this);
    View->setObjectName(QLatin1String(P.Name));
    View->move(P.At);
    TImageState& State = P.State;
    const TSignalArt Size = P.Size;
    Observe(State.Changed, [View, &State, Size] {
      View->SetWhich(ArtOf(State.Picture(), Size));
      SyncControl(View, State);
    });
  }

  auto* Chart1 = new TChartBox(M.SumSignal, M.Image7, false, this);
  auto* Chart2 = new TChartBox(M.SumSignal_2, M.Image8, true, this);
  Chart1->setObjectName(QStringLiteral("PaintBox1"));
  Chart2->setObjectName(QStringLiteral("PaintBox2"));
  Chart1->setGeometry(30, 360, ChartWidth, ChartHeight);
  Chart2->setGeometry(544, 360, ChartWidth, ChartHeight);
  const auto SyncCharts = [Chart1, Chart2, &M] {
    SyncControl(Chart1, M.PaintBox1);
    SyncControl(Chart2, M.PaintBox2);
    Chart1->update();
    Chart2->update();
  };
  for (TChangeSignal* Signal :
       {&M.ChartsChanged, &M.PaintBox1.Changed, &M.PaintBox2.Changed, &M.Image7.Changed,
        &M.Image8.Changed})
    Observe(*Signal, SyncCharts);

  auto* Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("ProgressBar1"));
  Progress->setGeometry(312, 280, 209, 17);
  Progress->setTextVisible(false);
  Observe(M.ProgressBar1.Changed, [this, Progress, &M] {
    Progress->setRange(0, M.ProgressBar1.Max());
    SyncControl(Progress, M.ProgressBar1);
    // The position moves after every epoch. The bar takes it when pending events are
    // processed: QProgressBar repaints at once for every visible step, which would cost more
    // than the teaching itself.
    if (FProgressQueued) return;
    FProgressQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, Progress, &M] {
          FProgressQueued = false;
          Progress->setValue(M.ProgressBar1.Position());
        },
        Qt::QueuedConnection);
  });

  // Command pictures: each runs the operation of the same name.
  AddCommand(TArtPicture::Load, "LoadImage", {288, 16}, QStringLiteral("Load data from file"),
             [&M] { M.LoadButtonClick(); });
  AddCommand(TArtPicture::Save, "SaveImage", {410, 16}, QStringLiteral("Save data to file"),
             [&M] { M.SaveButtonClick(); });
  AddCommand(TArtPicture::Clear, "Image9", {530, 16}, QStringLiteral("Clear"),
             [&M] { M.ClearButtonClick(); });
  AddCommand(TArtPicture::Options, "Image10", {650, 16}, QStringLiteral("Options"), [this] {
    if (OnOptionsClick) OnOptionsClick();
  });
  AddCommand(TArtPicture::Calculate, "Image12", {344, 240}, QStringLiteral("Calculate"),
             [&M] { M.CalculateButtonClick(); });
  // Backtest sits under the right end of Calculate, where the progress bar shows during a
  // calculation (when it is refused anyway).
  AddCommand(TArtPicture::Backtest, "BacktestImage", {488, 280},
             QStringLiteral("Backtest the signals on the loaded prices"), [this] { StartBacktest(); });
  QWidget* BacktestButton = findChild<QWidget*>(QStringLiteral("BacktestImage"));
  Observe(M.ProgressBar1.Changed, [BacktestButton, &M] { BacktestButton->setVisible(!M.ProgressBar1.Visible()); });
  AddCommand(TArtPicture::Add, "Image13", {882, 87}, QStringLiteral("Add"),
             [&M] { M.AddShortButtonClick(); });
  AddCommand(TArtPicture::Add, "Image14", {882, 135}, QStringLiteral("Add"),
             [&M] { M.AddLongButtonClick(); });
  AddCommand(TArtPicture::ClearSeries, "Image32", {249, 63}, QStringLiteral("Clear"),
             [&M] { M.Image32Click(); });
  AddCommand(TArtPicture::ClearSeries, "Image33", {249, 113}, QStringLiteral("Clear"),
             [&M] { M.Image33Click(); });
  // Help stays available while a calculation runs.
  AddCommand(
      TArtPicture::Help, "Image11", {772, 16}, QStringLiteral("Help"),
      [this] {
        if (OnHelpClick) OnHelpClick();
      },
      true);

  // Help marks; each one's tag selects its help text.
  const struct {
    const char* Name;
    QPoint At;
    int Tag;
    TImageState* State;  // shown with the results; always shown when null
  } Marks[] = {
      {"Image15", {201, 63}, 0, nullptr},  {"Image16", {201, 113}, 1, nullptr},
      {"Image25", {145, 281}, 2, nullptr}, {"Image26", {297, 249}, 3, nullptr},
      {"Image27", {500, 249}, 4, nullptr}, {"Image28", {880, 112}, 5, nullptr},
      {"Image29", {648, 184}, 6, nullptr}, {"Image30", {400, 618}, 7, &M.Image30},
      {"Image31", {912, 618}, 7, &M.Image31},
  };
  for (const auto& Mark : Marks) {
    auto* Button = new TPictureButton(TArtPicture::HelpMark, QStringLiteral("Help"), this);
    Button->setObjectName(QLatin1String(Mark.Name));
    Button->setProperty("Tag", Mark.Tag);
    Button->move(Mark.At);
    const int Tag = Mark.Tag;
    connect(Button, &QAbstractButton::clicked, this, [this, Button, Tag] {
      RunCommand([&] {
        if (OnHelpMarkClick) OnHelpMarkClick(Tag, Button);
      });
    });
    if (TImageState* State = Mark.State)
      Observe(State->Changed, [Button, State] { SyncControl(Button, *State); });
  }

  Observe(M.FormChanged, [this] { UpdateForm(); });
  Observe(M.CalculatingChanged, [this] { UpdateCalculating(); });
}

TCalculatorWindow::~TCalculatorWindow() {
  // The widgets go first, while the model they point to still exists; nothing of the model
  // calls back into them afterwards.
  for (QWidget* Field : FExitWatched) Field->removeEventFilter(this);
  for (const auto& [Signal, Id] : FObservers) Signal->Disconnect(Id);
  FObservers.clear();
  const QList<QWidget*> Children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  qDeleteAll(Children);
}

bool TCalculatorWindow::Calculating() const { return FModel->Calculating(); }

TBacktestRun* TCalculatorWindow::RunningBacktest() const { return FBacktest.data(); }

void TCalculatorWindow::StartBacktest() {
  if (FModel->Calculating()) return;
  if (FBacktest) {
    FBacktest->raise();
    FBacktest->activateWindow();
    return;
  }
  TBacktestRequest Request = BacktestRequestOf(*FModel);
  FBacktest = new TBacktestRun(std::move(Request), window(), this);
  FBacktest->show();
}

void TCalculatorWindow::Observe(TChangeSignal& Signal, std::function<void()> Sync) {
  Sync();
  FObservers.emplace_back(&Signal, Signal.Connect(std::move(Sync)));
}

void TCalculatorWindow::BindEdit(TEditState& State, const char* Name, QRect Geometry) {
  auto* Edit = new QLineEdit(this);
  Edit->setObjectName(QLatin1String(Name));
  Edit->setGeometry(Geometry);
  // textEdited comes from the user only, so a text set from the model is not sent back.
  connect(Edit, &QLineEdit::textEdited, this, [&State](const QString& Text) {
    RunCommand([&] { State.SetText(Text.toStdString()); });
  });
  Observe(State.Changed, [Edit, &State] {
    const QString Text = ToQString(State.Text());
    if (Edit->text() != Text) Edit->setText(Text);
    SyncControl(Edit, State);
  });
}

void TCalculatorWindow::BindComboBox(TComboBoxState& State, const char* Name, QRect Geometry) {
  auto* Box = new QComboBox(this);
  Box->setObjectName(QLatin1String(Name));
  Box->setGeometry(Geometry);
  Box->setEditable(false);
  connect(Box, &QComboBox::currentIndexChanged, this, [this, &State](int Index) {
    if (FSyncing) return;
    RunCommand([&] { State.SetItemIndex(Index); });
  });
  Observe(State.Changed, [this, Box, &State] {
    const QScopedValueRollback Syncing(FSyncing, true);
    QStringList Items;
    for (const std::string& Item : State.Items()) Items << ToQString(Item);
    QStringList Shown;
    for (int I = 0; I < Box->count(); ++I) Shown << Box->itemText(I);
    if (Shown != Items) {
      Box->clear();
      Box->addItems(Items);
    }
    if (Box->currentIndex() != State.ItemIndex()) Box->setCurrentIndex(State.ItemIndex());
    SyncControl(Box, State);
  });
}

void TCalculatorWindow::BindLabel(TLabelState& State, const char* Name, QRect Geometry,
                                  int PixelSize) {
  auto* Label = new QLabel(this);
  Label->setObjectName(QLatin1String(Name));
  Label->setGeometry(Geometry);
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (PixelSize > 0) {
    Label->setFont(ResultFont(PixelSize));
    QPalette White = Label->palette();
    White.setColor(QPalette::WindowText, Qt::white);
    Label->setPalette(White);
    // A soft dark-blue shadow keeps white text readable on the light results panel.
    auto* Shadow = new QGraphicsDropShadowEffect(Label);
    Shadow->setOffset(1, 1);
    Shadow->setBlurRadius(3);
    Shadow->setColor(QColor(10, 40, 110, 220));
    Label->setGraphicsEffect(Shadow);
  }
  Observe(State.Changed, [Label, &State] {
    Label->setText(ToQString(State.Caption()));
    SyncControl(Label, State);
  });
}

void TCalculatorWindow::AddCommand(TArtPicture Picture, const char* Name, QPoint At,
                                   const QString& Hint, std::function<void()> Command,
                                   bool WhileCalculating) {
  auto* Button = new TPictureButton(Picture, Hint, this);
  Button->setObjectName(QLatin1String(Name));
  Button->move(At);
  connect(Button, &QAbstractButton::clicked, this,
          [Command = std::move(Command)] { RunCommand(Command); });
  if (!WhileCalculating) FCommands.push_back(Button);
}

void TCalculatorWindow::UpdateForm() {
  setWindowTitle(ToQString(FModel->Caption()));
  setFixedSize(FModel->ClientWidth(), FModel->ClientHeight());
}

void TCalculatorWindow::UpdateCalculating() {
  const bool Running = FModel->Calculating();
  for (TPictureButton* Command : FCommands) Command->setEnabled(!Running);
  emit calculatingChanged(Running);
}

void TCalculatorWindow::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), kWindowColour);
  P.drawPixmap(0, 0, BackgroundPicture(devicePixelRatioF()));
}

void TCalculatorWindow::closeEvent(QCloseEvent* Event) {
  // A running calculation uses the model: the window stays until the run has unwound.
  if (FModel->Calculating()) {
    Event->ignore();
    return;
  }
  bool MayClose = false;
  RunCommand([&] { MayClose = FModel->FormClose(); });
  if (MayClose)
    Event->accept();
  else
    Event->ignore();
}

bool TCalculatorWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusOut) {
    // Opening a field's own list or leaving the program does not leave the field.
    const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
    if (Reason != Qt::PopupFocusReason && Reason != Qt::ActiveWindowFocusReason)
      // After the focus has settled, so that an error box does not fight the focus change.
      QTimer::singleShot(0, this, [this] { RunCommand([this] { FModel->StopLossEditExit(); }); });
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace qv
