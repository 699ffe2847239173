#include "ui/OptionsDialog.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "files/Options.h"
#include "ui/Commands.h"
#include "ui/SpinEdit.h"

namespace qv {

namespace {

constexpr int kClientWidth = 329;
constexpr int kClientHeight = 235;  // rows below the decimals hold the trainings per signal and the record's bars

// Bold Arial at 8 points, the font of the dialog's labels.
QFont LabelFont() {
  QFont Font(QStringLiteral("Arial"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPointSize(8);
  Font.setBold(true);
  return Font;
}

}  // namespace

TFrmOptions::TFrmOptions(std::string OptionsFile, QWidget* Parent, std::string Instrument,
                         std::optional<int> QuotedDecimals)
    : QDialog(Parent),
      FOptionsFile(std::move(OptionsFile)),
      FInstrument(std::move(Instrument)),
      FQuotedDecimals(QuotedDecimals) {
  setObjectName(QStringLiteral("FrmOptions"));
  setWindowTitle(FInstrument.empty() ? QStringLiteral("Options")
                                     : QStringLiteral("Options - %1").arg(QString::fromStdString(FInstrument)));
  setFixedSize(kClientWidth, kClientHeight);
  setSizeGripEnabled(false);

  const QFont Bold = LabelFont();
  const auto AddLabel = [&](const char* Name, const QString& Caption, int Left, int Top) {
    auto* Label = new QLabel(Caption, this);
    Label->setObjectName(QLatin1String(Name));
    Label->setFont(Bold);
    Label->setGeometry(Left, Top, 96, 22);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return Label;
  };

  // The frame lies beneath the two spin fields and their labels.
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 44, 313, 66);

  Label21 = AddLabel("Label21", QStringLiteral("TimeFrame"), 18, 12);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  for (const std::string_view Name : TimeFrameNames)
    ComboBox2->addItem(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
  ComboBox2->setGeometry(124, 12, 121, 22);
  Label21->setBuddy(ComboBox2);

  Label1 = AddLabel("Label1", QStringLiteral("Stop loss"), 18, 51);
  SpinEdit1 = new TSpinEdit(this);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  SpinEdit1->setGeometry(124, 51, 89, 22);
  Label1->setBuddy(SpinEdit1);

  Label2 = AddLabel("Label2", QStringLiteral("Take profit"), 18, 80);
  SpinEdit2 = new TSpinEdit(this);
  SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
  SpinEdit2->setGeometry(124, 80, 89, 22);
  Label2->setBuddy(SpinEdit2);

  Label3 = AddLabel("Label3", QStringLiteral("Decimals"), 18, 117);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  for (int Decimals = 1; Decimals <= MaxDecimals; ++Decimals)
    ComboBox1->addItem(QString::number(Decimals));
  ComboBox1->setGeometry(124, 117, 57, 22);
  Label3->setBuddy(ComboBox1);

  Label4 = AddLabel("Label4", QStringLiteral("Trainings per signal"), 18, 146);
  Label4->setFixedWidth(140);
  SpinEdit3 = new TSpinEdit(this);
  SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
  SpinEdit3->setGeometry(164, 146, 57, 22);
  SpinEdit3->setToolTip(QStringLiteral("Each signal is the consensus of this many independent trainings (1 to %1)")
                            .arg(MaxTrainings));
  Label4->setBuddy(SpinEdit3);

  Label5 = AddLabel("Label5", QStringLiteral("Record of the last"), 18, 175);
  Label5->setFixedWidth(140);
  SpinEdit4 = new TSpinEdit(this);
  SpinEdit4->setObjectName(QStringLiteral("SpinEdit4"));
  SpinEdit4->setGeometry(164, 175, 57, 22);
  SpinEdit4->setToolTip(QStringLiteral("How often each signal was right on this many of the file's last bars (%1 to %2)")
                            .arg(MinRecordBars)
                            .arg(MaxRecordBars));
  Label5->setBuddy(SpinEdit4);
  auto* Bars = AddLabel("Label6", QStringLiteral("bars"), 228, 175);
  Bars->setFont(font());

  // One row of buttons under the fields.
  const auto AddButton = [this](const char* Name, const QString& Caption, int Left) {
    auto* Button = new QPushButton(Caption, this);
    Button->setObjectName(QLatin1String(Name));
    Button->setGeometry(Left, 205, 75, 25);
    return Button;
  };
  Button3 = AddButton("Button3", QStringLiteral("Defaults"), 8);
  Button1 = AddButton("Button1", QStringLiteral("OK"), 87);
  Button4 = AddButton("Button4", QStringLiteral("Apply"), 166);
  Button2 = AddButton("Button2", QStringLiteral("Cancel"), 245);
  Button1->setDefault(true);

  QWidget::setTabOrder(ComboBox2, SpinEdit1);
  QWidget::setTabOrder(SpinEdit1, SpinEdit2);
  QWidget::setTabOrder(SpinEdit2, ComboBox1);
  QWidget::setTabOrder(ComboBox1, SpinEdit3);
  QWidget::setTabOrder(SpinEdit3, SpinEdit4);
  QWidget::setTabOrder(SpinEdit4, Button3);
  QWidget::setTabOrder(Button3, Button1);
  QWidget::setTabOrder(Button1, Button4);
  QWidget::setTabOrder(Button4, Button2);

  FormCreate();

  // Connected after FormCreate, which runs ComboBox2Change itself.
  connect(ComboBox2, &QComboBox::currentIndexChanged, this,
          [this] { RunCommand([this] { ComboBox2Change(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { RunCommand([this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { RunCommand([this] { Button4Click(); }); });
  connect(Button1, &QPushButton::clicked, this, &TFrmOptions::Button1Click);
  // Cancel, like Esc and the close box, closes without storing.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmOptions::~TFrmOptions() = default;

void TFrmOptions::FormCreate() {
  ComboBox2->setCurrentIndex(0);
  ComboBox2Change();
  ComboBox2->setFocus();
}

void TFrmOptions::ComboBox2Change() {
  if (FInstrument.empty()) {
    LoadOptions(ComboBox2->currentIndex(), FStopLoss, FTakeProfit, FDecimals, FOptionsFile);
  } else {
    const TInstrumentOptions Options =
        LoadInstrumentOptions(FInstrument, ComboBox2->currentIndex(), FQuotedDecimals, FOptionsFile);
    FStopLoss = Options.StopLoss;
    FTakeProfit = Options.TakeProfit;
    FDecimals = Options.Decimals;
  }
  SpinEdit1->SetValue(FStopLoss);
  SpinEdit2->SetValue(FTakeProfit);
  ShowDecimals(FDecimals);
  FTrainings = LoadTrainingsPerSignal(FOptionsFile);
  SpinEdit3->SetValue(FTrainings);
  FRecordBars = LoadRecordBars(FOptionsFile);
  SpinEdit4->SetValue(FRecordBars);
}

void TFrmOptions::Button3Click() {
  // DefaultStopLoss and DefaultTakeProfit give 0 when no time frame is selected.
  const int Index = ComboBox2->currentIndex();
  SpinEdit1->SetValue(DefaultStopLoss(Index));
  SpinEdit2->SetValue(DefaultTakeProfit(Index));
  ShowDecimals(DefaultDecimals);
  SpinEdit3->SetValue(DefaultTrainings);
  SpinEdit4->SetValue(DefaultRecordBars);
}

void TFrmOptions::Button4Click() {
  FStopLoss = SpinEdit1->Value();
  FTakeProfit = SpinEdit2->Value();
  FDecimals = ComboBox1->currentIndex() + 1;
  SaveInstrumentOptions(FInstrument, ComboBox2->currentIndex(), {FStopLoss, FTakeProfit, FDecimals}, FOptionsFile);
  SaveTrainingsPerSignal(SpinEdit3->Value(), FOptionsFile);
  FTrainings = LoadTrainingsPerSignal(FOptionsFile);
  SpinEdit3->SetValue(FTrainings);  // what the store keeps: 1 to 100
  SaveRecordBars(SpinEdit4->Value(), FOptionsFile);
  FRecordBars = LoadRecordBars(FOptionsFile);
  SpinEdit4->SetValue(FRecordBars);
}

void TFrmOptions::Button1Click() {
  // The dialog closes with OK even when storing failed; the error box has told the user.
  RunCommand([this] { Button4Click(); });
  accept();
}

void TFrmOptions::ShowDecimals(int Decimals) {
  const bool Listed = Decimals >= 1 && Decimals <= MaxDecimals;
  ComboBox1->setCurrentIndex((Listed ? Decimals : DefaultDecimals) - 1);
}

}  // namespace qv
