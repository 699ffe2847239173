/*
 * Builds the options dialog in code and ties it to the options store. The constructor runs fixed
 * steps. The Build functions create controls with object names and captions. PlaceControls finds
 * each control by that name and gives it its geometry from kPlaces. FormCreate loads the first
 * time frame, and only then are the signals connected. ComboBox2Change copies stored values into
 * the fields and the F members. Button4Click writes the fields back and reloads the values the
 * store may have changed. The combo and button handlers run inside RunCommand.
 */
#include "ui/OptionsDialog.h"

#include <array>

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

// Where every control of the dialog sits, by its name: the time frame on top, the framed
// stop-loss and take-profit fields, the decimals, the trainings and the record's bars, then
// one row of buttons.
struct TPlace {
  const char* Name;
  int Left, Top, Width, Height;
};
// Each Name must match an objectName set by a Build function, or PlaceControls stops the program.
// Label6 is reached only through this table because no member points to it.
constexpr std::array<TPlace, 18> kPlaces = {{
    {"Label21", 18, 12, 96, 22},    {"ComboBox2", 124, 12, 121, 22}, {"Bevel1", 8, 44, 313, 66},
    {"Label1", 18, 51, 96, 22},     {"SpinEdit1", 124, 51, 89, 22},  {"Label2", 18, 80, 96, 22},
    {"SpinEdit2", 124, 80, 89, 22}, {"Label3", 18, 117, 96, 22},     {"ComboBox1", 124, 117, 57, 22},
    {"Label4", 18, 146, 140, 22},   {"SpinEdit3", 164, 146, 57, 22}, {"Label5", 18, 175, 140, 22},
    {"SpinEdit4", 164, 175, 57, 22}, {"Label6", 228, 175, 96, 22},   {"Button3", 8, 205, 75, 25},
    {"Button1", 87, 205, 75, 25},   {"Button4", 166, 205, 75, 25},   {"Button2", 245, 205, 75, 25},
}};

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
  // The fixed size must enclose every place in kPlaces. The lowest buttons end at 205 + 25 = 230,
  // within the height of 235.
  setFixedSize(kClientWidth, kClientHeight);
  setSizeGripEnabled(false);

  BuildTimeFrame();
  BuildLevels();
  BuildDecimals();
  BuildTrainingsAndRecord();
  BuildButtons();
  PlaceControls();
  SetTabOrder();
  // Both FormCreate and ComboBox2Change read FInstrument and FOptionsFile, so the member
  // initializers must have run first.
  FormCreate();
  ConnectCommands();  // after FormCreate, which runs ComboBox2Change itself
}

QLabel* TFrmOptions::AddLabel(const char* Name, const QString& Caption, QWidget* Buddy) {
  auto* Label = new QLabel(Caption, this);
  Label->setObjectName(QLatin1String(Name));
  Label->setFont(LabelFont());
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (Buddy != nullptr) Label->setBuddy(Buddy);
  return Label;
}

TSpinEdit* TFrmOptions::AddSpinEdit(const char* Name) {
  auto* Edit = new TSpinEdit(this);
  Edit->setObjectName(QLatin1String(Name));
  return Edit;
}

void TFrmOptions::BuildTimeFrame() {
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  for (const std::string_view Name : TimeFrameNames)
    ComboBox2->addItem(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
  Label21 = AddLabel("Label21", QStringLiteral("TimeFrame"), ComboBox2);
}

void TFrmOptions::BuildLevels() {
  // The frame lies beneath the two spin fields and their labels.
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  SpinEdit1 = AddSpinEdit("SpinEdit1");
  Label1 = AddLabel("Label1", QStringLiteral("Stop loss"), SpinEdit1);
  SpinEdit2 = AddSpinEdit("SpinEdit2");
  Label2 = AddLabel("Label2", QStringLiteral("Take profit"), SpinEdit2);
}

void TFrmOptions::BuildDecimals() {
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  for (int Decimals = 1; Decimals <= MaxDecimals; ++Decimals) ComboBox1->addItem(QString::number(Decimals));
  Label3 = AddLabel("Label3", QStringLiteral("Decimals"), ComboBox1);
}

void TFrmOptions::BuildTrainingsAndRecord() {
  SpinEdit3 = AddSpinEdit("SpinEdit3");
  SpinEdit3->setToolTip(
      QStringLiteral("Each signal is the consensus of this many independent trainings (1 to %1)").arg(MaxTrainings));
  Label4 = AddLabel("Label4", QStringLiteral("Trainings per signal"), SpinEdit3);
  SpinEdit4 = AddSpinEdit("SpinEdit4");
  SpinEdit4->setToolTip(QStringLiteral("How often each signal was right on this many of the file's last bars (%1 to %2)")
                            .arg(MinRecordBars)
                            .arg(MaxRecordBars));
  Label5 = AddLabel("Label5", QStringLiteral("Record of the last"), SpinEdit4);
  // setFont(font()) gives the trailing "bars" label the dialog's plain font, unlike the bold font
  // AddLabel sets.
  AddLabel("Label6", QStringLiteral("bars"), nullptr)->setFont(font());
}

void TFrmOptions::BuildButtons() {
  const auto AddButton = [this](const char* Name, const QString& Caption) {
    auto* Button = new QPushButton(Caption, this);
    Button->setObjectName(QLatin1String(Name));
    return Button;
  };
  Button3 = AddButton("Button3", QStringLiteral("Defaults"));
  Button1 = AddButton("Button1", QStringLiteral("OK"));
  Button4 = AddButton("Button4", QStringLiteral("Apply"));
  Button2 = AddButton("Button2", QStringLiteral("Cancel"));
  Button1->setDefault(true);
}

void TFrmOptions::PlaceControls() {
  for (const TPlace& Place : kPlaces) {
    // The search is limited to direct children, which is every control here, since each is created
    // with the dialog as its parent.
    auto* Control = findChild<QWidget*>(QLatin1String(Place.Name), Qt::FindDirectChildrenOnly);
    if (Control == nullptr) qFatal("The options dialog has no control %s", Place.Name);
    Control->setGeometry(Place.Left, Place.Top, Place.Width, Place.Height);
  }
}

void TFrmOptions::SetTabOrder() {
  const std::array<QWidget*, 10> Order = {ComboBox2, SpinEdit1, SpinEdit2, ComboBox1, SpinEdit3,
                                          SpinEdit4, Button3,   Button1,   Button4,   Button2};
  // Linking each control to the one before it gives a single chain. For example, ComboBox2 leads
  // to SpinEdit1, and so on through Cancel.
  for (std::size_t i = 1; i < Order.size(); ++i) QWidget::setTabOrder(Order[i - 1], Order[i]);
}

void TFrmOptions::ConnectCommands() {
  // The lambdas wrap the handlers in RunCommand so a failing load or store is reported instead of
  // escaping the signal. Button1Click calls RunCommand itself.
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { RunCommand([this] { ComboBox2Change(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { RunCommand([this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { RunCommand([this] { Button4Click(); }); });
  connect(Button1, &QPushButton::clicked, this, &TFrmOptions::Button1Click);
  // Cancel, like Esc and the close box, closes without storing.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmOptions::~TFrmOptions() = default;

void TFrmOptions::FormCreate() {
  // The combo box already selects its first item when filled, so this call may not emit a signal.
  // ComboBox2Change is therefore called directly.
  ComboBox2->setCurrentIndex(0);
  ComboBox2Change();
  ComboBox2->setFocus();
}

void TFrmOptions::ComboBox2Change() {
  // An empty instrument reads the time frame's plain options into the F members. A named one reads
  // its own settings, with FQuotedDecimals passed for an instrument that has none stored.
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
  // Trainings and record bars are shared by all time frames, yet they are reloaded on every change
  // of time frame. Values typed there but not applied are dropped too.
  FTrainings = LoadTrainingsPerSignal(FOptionsFile);
  SpinEdit3->SetValue(FTrainings);
  FRecordBars = LoadRecordBars(FOptionsFile);
  SpinEdit4->SetValue(FRecordBars);
}

void TFrmOptions::Button3Click() {
  // DefaultStopLoss and DefaultTakeProfit give 0 when no time frame is selected.
  const int Index = ComboBox2->currentIndex();
  // Only the fields change, and nothing is stored until Apply or OK. The F members keep the last
  // loaded or applied values.
  SpinEdit1->SetValue(DefaultStopLoss(Index));
  SpinEdit2->SetValue(DefaultTakeProfit(Index));
  ShowDecimals(DefaultDecimals);
  SpinEdit3->SetValue(DefaultTrainings);
  SpinEdit4->SetValue(DefaultRecordBars);
}

void TFrmOptions::Button4Click() {
  FStopLoss = SpinEdit1->Value();
  FTakeProfit = SpinEdit2->Value();
  // The list holds "1" upward from index 0, so index 3 stores 4 decimals.
  FDecimals = ComboBox1->currentIndex() + 1;
  SaveInstrumentOptions(FInstrument, ComboBox2->currentIndex(), {FStopLoss, FTakeProfit, FDecimals}, FOptionsFile);
  SaveTrainingsPerSignal(SpinEdit3->Value(), FOptionsFile);
  // Reading the value back shows in the field what the store actually kept in place of what was
  // typed.
  FTrainings = LoadTrainingsPerSignal(FOptionsFile);
  SpinEdit3->SetValue(FTrainings);  // what the store keeps: 1 to 100
  SaveRecordBars(SpinEdit4->Value(), FOptionsFile);
  FRecordBars = LoadRecordBars(FOptionsFile);
  SpinEdit4->SetValue(FRecordBars);
}

void TFrmOptions::Button1Click() {
  // The dialog closes with OK even when storing failed; the error box has told the user.
  RunCommand([this] { Button4Click(); });
  // accept runs after the store attempt has returned, whether it succeeded or not.
  accept();
}

void TFrmOptions::ShowDecimals(int Decimals) {
  const bool Listed = Decimals >= 1 && Decimals <= MaxDecimals;
  // For example, a stored 3 selects index 2. A stored 7 with MaxDecimals 5 is not listed, so
  // DefaultDecimals is shown and would be what Apply stores.
  ComboBox1->setCurrentIndex((Listed ? Decimals : DefaultDecimals) - 1);
}

}  // namespace qv
