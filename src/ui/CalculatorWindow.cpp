#include "ui/CalculatorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStringList>
#include <QTimer>

#include <algorithm>

#include "backtest/Report.h"
#include "backtest/WindowBacktest.h"
#include "calculator/NeuralNetExtend.h"
#include "ui/BacktestRun.h"
#include "ui/ChartBox.h"
#include "ui/Commands.h"
#include "ui/PictureButton.h"
#include "ui/RecordRun.h"
#include "ui/ResultText.h"
#include "files/Options.h"
#include "rtl/AppServices.h"
#include "rtl/Exceptions.h"

namespace qv {

namespace {

QString ToQString(std::string_view Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

// Enabled and visible as the model has them.
void SyncControl(QWidget* Widget, const TControlState& State) {
  Widget->setEnabled(State.Enabled());
  Widget->setVisible(State.Visible());
}

}  // namespace

TCalculatorWindow::TCalculatorWindow(const std::string& OptionsFile, QWidget* Parent)
    : QWidget(Parent), Records(&SharedRecordBook()), FModel(std::make_unique<TfrmNeuralNetExtend>(nullptr, OptionsFile)) {
  SetUpColours();
  // Created in the order of the table, which is also the order of the Tab key.
  for (const TControlLayout& Control : WindowLayout()) BuildControl(Control);
  ShowBacktestBesideProgress();
  SetUpKeys();
  TfrmNeuralNetExtend& M = *FModel;
  // The title names the instrument, the time frame and the file.
  for (TChangeSignal* Signal : {&M.FormChanged, &M.CurrencyComboBox.Changed, &M.MarketComboBox.Changed,
                                &M.TimeFrameComboBox.Changed})
    Observe(*Signal, [this] { UpdateForm(); });
  Observe(M.CalculatingChanged, [this] { UpdateCalculating(); });
}

void TCalculatorWindow::SetUpKeys() {
  for (const QKeySequence& Keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                   QKeySequence(Qt::Key_F9)}) {
    auto* Shortcut = new QShortcut(Keys, this);
    Shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(Shortcut, &QShortcut::activated, this, [this] { RunWindowCommand([this] { Calculate(); }); });
  }
  auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  Escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(Escape, &QShortcut::activated, this, [this] { FModel->CancelCalculation(); });
}

void TCalculatorWindow::RunWindowCommand(const std::function<void()>& Command) {
  RunCommand(Command);
  FocusMarkedField();
}

void TCalculatorWindow::Calculate() {
  if (FModel->CalculateButtonClick() != TCommandOutcome::Done) return;
  StartRecord();
  const std::string Notice = FModel->MissingDataNotice();
  if (Notice.empty()) return;
  Services().MessageBox(Notice, "Calculate", TMsgDlgType::Information, TMsgDlgButtons::OK);
  // Then the first empty price of a series without its result takes the focus.
  const TfrmNeuralNetExtend& M = *FModel;
  for (const auto& [Field, Number] : FPriceFields)
    if ((Number <= 10 ? M.ShortTermNoData : M.LongTermNoData) && M.Edit(Number).Enabled() &&
        M.Edit(Number).Text().empty()) {
      Field->setFocus(Qt::OtherFocusReason);
      return;
    }
}

void TCalculatorWindow::FocusMarkedField() {
  for (const auto& [Widget, State] : FFields)
    if (State->Marked()) {
      // The field that is left now has been dealt with by the command: no store on leaving it.
      const QScopedValueRollback Focusing(FFocusingMarked, true);
      Widget->setFocus(Qt::OtherFocusReason);
      if (auto* Edit = qobject_cast<QLineEdit*>(Widget)) Edit->selectAll();
      return;
    }
}

void TCalculatorWindow::ShowPriceMenu(QLineEdit* Edit, int Number, const QPoint& Where) {
  QMenu* Menu = Edit->createStandardContextMenu();
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  // The field's Paste, known by its caption in the field's own words (translated alike).
  for (QAction* Action : Menu->actions())
    if (Action->text().startsWith(QLineEdit::tr("&Paste"))) {
      Action->disconnect(Edit);
      connect(Action, &QAction::triggered, Edit, [this, Edit, Number] {
        if (!PasteList(Number)) Edit->paste();
      });
    }
  Menu->popup(Where);
}

bool TCalculatorWindow::PasteList(int Number) {
  const std::string Text = QGuiApplication::clipboard()->text().toStdString();
  if (PastedPrices(Text).size() < 2) return false;
  RunWindowCommand([this, Number, &Text] { FModel->PastePrices(Number, Text); });
  return true;
}

template <class TState>
TState& TCalculatorWindow::StateOf(const TControlLayout& Control) {
  auto* State = dynamic_cast<TState*>(FModel->FindControl(Control.Name));
  // The table and the model name the same controls; a test checks every row.
  if (!State) qFatal("no model state for %s", std::string(Control.Name).c_str());
  return *State;
}

void TCalculatorWindow::SetUpColours() {
  setAutoFillBackground(false);
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, QColor::fromRgb(WindowColour));
  setPalette(Colours);
}

void TCalculatorWindow::BuildControl(const TControlLayout& Control) {
  switch (Control.Kind) {
    case TControlKind::PriceField:
    case TControlKind::AddField:
    case TControlKind::OptionField: BuildField(Control); break;
    case TControlKind::Choice:
    case TControlKind::OptionChoice: BuildChoice(Control); break;
    case TControlKind::LevelText:
    case TControlKind::ResultText:
    case TControlKind::NoticeText: BuildText(Control); break;
    case TControlKind::RecordText: BuildRecordText(Control); break;
    case TControlKind::SignalPicture:
    case TControlKind::SignalMark: BuildSignalPicture(Control); break;
    case TControlKind::Chart: BuildChart(Control); break;
    case TControlKind::ProgressBar: BuildProgressBar(Control); break;
    case TControlKind::Command: BuildCommand(Control); break;
    case TControlKind::HelpMark: BuildHelpMark(Control); break;
    case TControlKind::CancelButton: BuildCancel(Control); break;
  }
  // Leaving an option field stores the options (StopLossEditExit).
  if (Control.Kind == TControlKind::OptionField || Control.Kind == TControlKind::OptionChoice) {
    QWidget* Field = findChild<QWidget*>(ToQString(Control.Name), Qt::FindDirectChildrenOnly);
    Field->installEventFilter(this);
    FExitWatched.push_back(Field);
  }
}

void TCalculatorWindow::BuildField(const TControlLayout& Control) {
  TEditState& State = StateOf<TEditState>(Control);
  auto* Edit = new QLineEdit(this);
  Edit->setObjectName(ToQString(Control.Name));
  Edit->setGeometry(ControlRect(Control));
  // textEdited comes from the user only, so a text set from the model is not sent back.
  connect(Edit, &QLineEdit::textEdited, this, [&State](const QString& Text) {
    RunCommand([&] { State.SetText(Text.toStdString()); });
  });
  // A field holding a value a command could not read turns pink until its text changes.
  const QPalette Plain = Edit->palette();
  QPalette Pink = Plain;
  Pink.setColor(QPalette::Base, QColor(255, 200, 200));
  Observe(State.Changed, [Edit, &State, Plain, Pink] {
    const QString Text = ToQString(State.Text());
    if (Edit->text() != Text) Edit->setText(Text);
    Edit->setPalette(State.Marked() ? Pink : Plain);
    Edit->setProperty("Marked", State.Marked());
    SyncControl(Edit, State);
  });
  FFields.emplace_back(Edit, &State);
  TfrmNeuralNetExtend& M = *FModel;
  if (Control.Kind == TControlKind::PriceField) {
    Edit->installEventFilter(this);  // Ctrl+V of a list
    FPriceFields.emplace_back(Edit, static_cast<int>(&State - &M.Edit(1)) + 1);
  }
  if (Control.Kind == TControlKind::AddField) {
    // Enter in "New" adds its price, as Add does.
    const bool Short = &State == &M.ShortTermAddEdit;
    connect(Edit, &QLineEdit::returnPressed, this, [this, Short] {
      RunWindowCommand([this, Short] { Short ? FModel->AddShortButtonClick() : FModel->AddLongButtonClick(); });
    });
  }
  if (Control.Kind == TControlKind::OptionField) {
    // The tooltip says what a stop loss or take profit counts in, for the decimals chosen.
    const QString What = &State == &M.StopLossEdit ? QStringLiteral("Stop loss in pips, ") : QStringLiteral("Take profit in pips, ");
    Observe(M.DecimalComboBox.Changed, [Edit, What, &M] {
      const int Index = M.DecimalComboBox.ItemIndex();
      Edit->setToolTip(What + ToQString(LevelUnitText(Index < 0 ? DefaultDecimals : Index + 1)));
    });
  }
}

void TCalculatorWindow::BuildChoice(const TControlLayout& Control) {
  TComboBoxState& State = StateOf<TComboBoxState>(Control);
  auto* Box = new QComboBox(this);
  Box->setObjectName(ToQString(Control.Name));
  Box->setGeometry(ControlRect(Control));
  Box->setEditable(false);
  connect(Box, &QComboBox::currentIndexChanged, this, [this, Box, &State](int Index) {
    if (FSyncing) return;
    // Choosing "From File" is the Load command, whose file then counts as used.
    if (&State == &FModel->ComboBox1 && Index == 1)
      RunCommand([this] { LoadCommand(); });
    else
      RunCommand([&] { State.SetItemIndex(Index); });
    // A choice the model refused shows what the model kept.
    if (Box->currentIndex() != State.ItemIndex()) {
      const QScopedValueRollback Syncing(FSyncing, true);
      Box->setCurrentIndex(State.ItemIndex());
    }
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

void TCalculatorWindow::BuildText(const TControlLayout& Control) {
  TLabelState& State = StateOf<TLabelState>(Control);
  QLabel* Label = Control.Kind == TControlKind::ResultText ? new TResultText(Control.Detail, this) : new QLabel(this);
  Label->setObjectName(ToQString(Control.Name));
  Label->setGeometry(ControlRect(Control));
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment((Control.RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (Control.Kind == TControlKind::NoticeText) {
    QFont Font = Label->font();
    Font.setPixelSize(11);
    Label->setFont(Font);
    QPalette Red = Label->palette();
    Red.setColor(QPalette::WindowText, NoticeColour);
    Label->setPalette(Red);
    Label->setToolTip(QStringLiteral("A single bar may reach a level this close: the trade then ends at once, "
                                     "whatever the signal said. Wider levels suit this instrument and time frame."));
  }
  const QFont Base = Label->font();
  const bool Fits = Control.Kind == TControlKind::LevelText || Control.Kind == TControlKind::NoticeText;
  Observe(State.Changed, [Label, &State, Base, Fits] {
    Label->setText(ToQString(State.Caption()));
    // A level or notice wider than its room is written smaller, never cut.
    if (Fits) Label->setFont(FontFitting(Base, Label->text(), Label->width()));
    SyncControl(Label, State);
  });
}

void TCalculatorWindow::BuildSignalPicture(const TControlLayout& Control) {
  TImageState& State = StateOf<TImageState>(Control);
  const TSignalArt Size = Control.Kind == TControlKind::SignalPicture ? TSignalArt::Signal : TSignalArt::Mark;
  auto* View = new TPictureView(this, Control.Width > 0 ? ControlRect(Control).size() : QSize());
  View->setObjectName(ToQString(Control.Name));
  View->setGeometry(ControlRect(Control));
  Observe(State.Changed, [View, &State, Size] {
    View->SetWhich(ArtOf(State.Picture(), Size));
    SyncControl(View, State);
  });
}

void TCalculatorWindow::BuildChart(const TControlLayout& Control) {
  TfrmNeuralNetExtend& M = *FModel;
  const bool LongTerm = &StateOf<TControlState>(Control) == &M.PaintBox2;
  TControlState& State = LongTerm ? M.PaintBox2 : M.PaintBox1;
  TImageState& Badge = LongTerm ? M.Image8 : M.Image7;
  auto* Chart = new TChartBox(M, LongTerm, this);
  Chart->setObjectName(ToQString(Control.Name));
  Chart->setGeometry(ControlRect(Control));
  const auto Sync = [Chart, &State] {
    SyncControl(Chart, State);
    Chart->update();
  };
  // The stop-loss and take-profit lines follow the level texts.
  TLabelState& StopLoss = LongTerm ? M.StopLossLongStaticText : M.StopLossShortStaticText;
  TLabelState& TakeProfit = LongTerm ? M.TakeProfitLongStaticText : M.TakeProfitShortStaticText;
  for (TChangeSignal* Signal : {&M.ChartsChanged, &State.Changed, &Badge.Changed, &StopLoss.Changed, &TakeProfit.Changed,
                                 &M.DecimalComboBox.Changed})
    Observe(*Signal, Sync);
}

void TCalculatorWindow::BuildProgressBar(const TControlLayout& Control) {
  TProgressBarState& State = StateOf<TProgressBarState>(Control);
  auto* Progress = new QProgressBar(this);
  Progress->setObjectName(ToQString(Control.Name));
  Progress->setGeometry(ControlRect(Control));
  Progress->setTextVisible(false);
  Observe(State.Changed, [this, Progress, &State] {
    Progress->setRange(0, State.Max());
    SyncControl(Progress, State);
    // The position moves after every epoch. The bar takes it when pending events are
    // processed: QProgressBar repaints at once for every visible step, which would cost more
    // than the teaching itself.
    if (FProgressQueued) return;
    FProgressQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, Progress, &State] {
          FProgressQueued = false;
          Progress->setValue(State.Position());
        },
        Qt::QueuedConnection);
  });
}

void TCalculatorWindow::BuildCancel(const TControlLayout& Control) {
  auto* Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  Cancel->setObjectName(ToQString(Control.Name));
  Cancel->setGeometry(ControlRect(Control));
  QFont Small = Cancel->font();
  Small.setPixelSize(10);
  Cancel->setFont(Small);
  Cancel->setFocusPolicy(Qt::TabFocus);
  Cancel->setToolTip(QStringLiteral("Stop the calculation and keep what the window showed before (Esc)"));
  connect(Cancel, &QPushButton::clicked, this, [this] { FModel->CancelCalculation(); });
  Observe(FModel->CalculatingChanged, [this, Cancel] { Cancel->setVisible(FModel->Calculating()); });
}

std::pair<std::function<void()>, bool> TCalculatorWindow::CommandOf(std::string_view Name) {
  TfrmNeuralNetExtend& M = *FModel;
  if (Name == "LoadImage") return {[this] { LoadCommand(); }, false};
  if (Name == "SaveImage") return {[this] { SaveCommand(); }, false};
  if (Name == "Image9") return {[this, &M] { M.ClearButtonClick(); ClearRecord(); }, false};
  if (Name == "Image10") return {[this] { if (OnOptionsClick) OnOptionsClick(); }, false};
  if (Name == "Image12") return {[this] { Calculate(); }, false};
  if (Name == "BacktestImage") return {[this] { StartBacktest(); }, false};
  if (Name == "Image13") return {[&M] { M.AddShortButtonClick(); }, false};
  if (Name == "Image14") return {[&M] { M.AddLongButtonClick(); }, false};
  if (Name == "Image32") return {[&M] { M.Image32Click(); }, false};
  if (Name == "Image33") return {[&M] { M.Image33Click(); }, false};
  // Help stays available while a calculation runs.
  if (Name == "Image11") return {[this] { if (OnHelpClick) OnHelpClick(); }, true};
  qFatal("no operation for %s", std::string(Name).c_str());
}

void TCalculatorWindow::BuildCommand(const TControlLayout& Control) {
  auto [Command, WhileCalculating] = CommandOf(Control.Name);
  auto* Button = new TPictureButton(*Control.Picture, ToQString(Control.Hint), this);
  Button->setObjectName(ToQString(Control.Name));
  Button->move(Control.Left, Control.Top);
  connect(Button, &QAbstractButton::clicked, this,
          [this, Command = std::move(Command)] { RunWindowCommand(Command); });
  if (!WhileCalculating) FCommands.push_back(Button);
}

void TCalculatorWindow::BuildHelpMark(const TControlLayout& Control) {
  auto* Button = new TPictureButton(*Control.Picture, ToQString(Control.Hint), this);
  Button->setObjectName(ToQString(Control.Name));
  Button->setProperty("Tag", Control.Detail);
  Button->move(Control.Left, Control.Top);
  const int Tag = Control.Detail;
  connect(Button, &QAbstractButton::clicked, this, [this, Button, Tag] {
    RunCommand([&] {
      if (OnHelpMarkClick) OnHelpMarkClick(Tag, Button);
    });
  });
  // The marks beside the probabilities come and go with the results; the others stay.
  if (auto* State = dynamic_cast<TImageState*>(FModel->FindControl(Control.Name)))
    Observe(State->Changed, [Button, State] { SyncControl(Button, *State); });
}

void TCalculatorWindow::ShowBacktestBesideProgress() {
  QWidget* Backtest = findChild<QWidget*>(QStringLiteral("BacktestImage"));
  const TProgressBarState& Progress = FModel->ProgressBar1;
  Observe(FModel->ProgressBar1.Changed, [Backtest, &Progress] { Backtest->setVisible(!Progress.Visible()); });
}

TCalculatorWindow::~TCalculatorWindow() {
  delete FRecord;  // cancelled and waited for; it uses nothing of the window
  // The widgets go first, while the model they point to still exists; nothing of the model
  // calls back into them afterwards.
  for (QWidget* Field : FExitWatched) Field->removeEventFilter(this);
  for (const auto& [Signal, Id] : FObservers) Signal->Disconnect(Id);
  FObservers.clear();
  const QList<QWidget*> Children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  qDeleteAll(Children);
}

bool TCalculatorWindow::Calculating() const { return FModel->Calculating(); }

void TCalculatorWindow::LoadCommand() {
  if (FModel->LoadButtonClick() != TCommandOutcome::Done) return;
  ClearRecord();
  emit fileUsed(ToQString(FModel->OpenDialog1.FileName));
}

void TCalculatorWindow::SaveCommand() {
  if (FModel->SaveButtonClick() == TCommandOutcome::Done) emit fileUsed(ToQString(FModel->SaveDialog1.FileName));
}

bool TCalculatorWindow::LoadFile(const std::string& FileName) {
  if (FModel->LoadFromFile(FileName) != TCommandOutcome::Done) return false;
  ClearRecord();
  emit fileUsed(ToQString(FileName));
  return true;
}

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

TRecordRun* TCalculatorWindow::RunningRecord() const { return FRecord; }

void TCalculatorWindow::BuildRecordText(const TControlLayout& Control) {
  auto* Label = new QLabel(this);
  Label->setObjectName(ToQString(Control.Name));
  Label->setGeometry(ControlRect(Control));
  QFont Small = Label->font();
  Small.setPixelSize(Control.Detail);
  Label->setFont(Small);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label->setTextFormat(Qt::PlainText);
  // Cancel is a link in the line that follows the teaching.
  connect(Label, &QLabel::linkActivated, this, [this] { ClearRecord(); });
  FRecordTexts[Control.Name == "ShortTermRecordText" ? 0 : 1] = Label;
}

void TCalculatorWindow::ClearRecord() {
  delete FRecord;
  for (QLabel* Label : FRecordTexts) {
    Label->clear();
    Label->setToolTip({});
  }
}

void TCalculatorWindow::StartRecord() {
  ClearRecord();
  const TfrmNeuralNetExtend& M = *FModel;
  // A record needs a loaded history with a bar to score.
  if (M.Memo5.Count() <= SeriesFields || Records == nullptr) return;
  TBacktestRequest Request;
  try {
    Request = BacktestRequestOf(M);
  } catch (const Exception&) {
    return;  // prices or fields a backtest cannot take: no record, and no error for a record
  }
  const int Bars = LoadRecordBars(M.OptionsFile());
  FRecord = new TRecordRun(*Records, Request.Title, std::move(Request.History), Request.Settings, Bars, this);
  QLabel* Line = FRecordTexts[0];
  Line->setTextFormat(Qt::RichText);
  const auto ShowProgress = [Line, Bars](double Progress) {
    Line->setText(QStringLiteral("Record of the last %1 bars: teaching %2%... <a href=\"cancel\">Cancel</a>")
                      .arg(Bars)
                      .arg(static_cast<int>(100 * Progress)));
  };
  ShowProgress(0);
  connect(FRecord, &TRecordRun::progressed, this, ShowProgress);
  connect(FRecord, &TRecordRun::ended, this, [this](const TRecordOutcome* Outcome) { ShowRecord(Outcome); });
}

void TCalculatorWindow::ShowRecord(const TRecordOutcome* Outcome) {
  if (FRecord) FRecord->deleteLater();
  FRecord = nullptr;
  for (QLabel* Label : FRecordTexts) {
    Label->setTextFormat(Qt::PlainText);
    Label->clear();
  }
  if (Outcome == nullptr) return;
  // A line too long for its label (an error, a wide font) ends in an ellipsis; the tooltip has it whole.
  const auto Show = [](QLabel* Label, const QString& Line, const QString& Tip) {
    Label->setText(Label->fontMetrics().elidedText(Line, Qt::ElideRight, Label->width()));
    Label->setToolTip(Tip);
  };
  if (!Outcome->Record) {
    const QString Line = QStringLiteral("No record: ") + ToQString(Outcome->Error);
    Show(FRecordTexts[0], Line, Line);
    return;
  }
  const TRecord& R = *Outcome->Record;
  // The bars counted go to the tooltip: the line keeps its room for the longest verdict.
  const QString Stretch = QStringLiteral("Last %1 bars: ").arg(R.To - R.From + 1);
  for (const auto& [Label, Series] : {std::pair{FRecordTexts[0], &R.Short}, std::pair{FRecordTexts[1], &R.Long}})
    Show(Label, ToQString(RecordText(*Series)), Stretch + ToQString(Series->Verdict.Sentence));
}

void TCalculatorWindow::Observe(TChangeSignal& Signal, std::function<void()> Sync) {
  Sync();
  FObservers.emplace_back(&Signal, Signal.Connect(std::move(Sync)));
}

void TCalculatorWindow::UpdateForm() {
  setWindowTitle(ToQString(FModel->WindowTitle()));
  setFixedSize(FModel->ClientWidth(), FModel->ClientHeight());
}

void TCalculatorWindow::UpdateCalculating() {
  const bool Running = FModel->Calculating();
  // A picture that had the focus gets it back once the run ends: disabling it moved the
  // focus on to the next control.
  auto* Focused = qobject_cast<TPictureButton*>(QApplication::focusWidget());
  if (Running && std::find(FCommands.begin(), FCommands.end(), Focused) != FCommands.end()) FFocusedCommand = Focused;
  for (TPictureButton* Command : FCommands) Command->setEnabled(!Running);
  if (!Running && FFocusedCommand) {
    FFocusedCommand->setFocus(Qt::OtherFocusReason);
    FFocusedCommand = nullptr;
  }
  emit calculatingChanged(Running);
}

void TCalculatorWindow::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), QColor::fromRgb(WindowColour));
  P.drawPixmap(0, 0, BackgroundPicture(devicePixelRatioF()));
}

void TCalculatorWindow::closeEvent(QCloseEvent* Event) {
  // A running calculation uses the model: the window stays until the run has unwound.
  if (FModel->Calculating()) {
    Event->ignore();
    emit statusMessage(QStringLiteral("The window stays open while it calculates: Cancel the calculation or wait "
                                      "for it to end, then close it."));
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
  if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Paste)) {
    for (const auto& [Field, Number] : FPriceFields)
      if (Field == Watched && PasteList(Number)) return true;
  }
  if (Event->type() == QEvent::ContextMenu) {
    for (const auto& [Field, Number] : FPriceFields)
      if (Field == Watched) {
        ShowPriceMenu(static_cast<QLineEdit*>(Field), Number, static_cast<QContextMenuEvent*>(Event)->globalPos());
        return true;
      }
  }
  const bool OptionField = std::find(FExitWatched.begin(), FExitWatched.end(), Watched) != FExitWatched.end();
  if (Event->type() == QEvent::FocusOut && OptionField && !FFocusingMarked) {
    // Opening a field's own list or leaving the program does not leave the field.
    const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
    if (Reason != Qt::PopupFocusReason && Reason != Qt::ActiveWindowFocusReason) {
      // After the focus has settled, so that an error box does not fight the focus change;
      // not when a command has stored the options meanwhile (Calculate does first), so that
      // one bad value shows one error box.
      const int Stores = FModel->OptionsStoreCount();
      QTimer::singleShot(0, this, [this, Stores] {
        if (FModel->OptionsStoreCount() == Stores) RunWindowCommand([this] { FModel->StopLossEditExit(); });
      });
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace qv
