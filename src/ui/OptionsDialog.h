// The options dialog: the stored stop loss and take profit of each time frame and the shared
// number of decimals, viewed, reset to the defaults and applied.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "files/Options.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace qv {

class TSpinEdit;

/// The options dialog TFrmOptions. It opens on time frame "5 Min" with what the options
/// store holds for it; every change of time frame reloads from the store (values typed but
/// not applied are dropped), Defaults fills the fields without storing, Apply stores and stays
/// open, OK stores and closes, Cancel, Esc and the close box store nothing.
///
/// A stored number of decimals outside 1 to 5 (a hand-edited options file) has no entry in
/// the decimals list: the list then shows "4", the value the store gives when it has none,
/// and Apply or OK store what the list shows.
///
/// Beside them the dialog shows the trainings per signal and the bars of the record beside a
/// signal (one value each for all time frames), loaded, reset (to 1 and 200) and stored with
/// the other fields.
///
/// The stop loss, take profit and decimals are those of one instrument, named in the title
/// ("Options - GOLD"): the instrument of the window the dialog was opened from, or typed
/// prices (an empty name, the title "Options"). No other instrument's settings change.
class TFrmOptions : public QDialog {
  Q_OBJECT

public:
  /// Reads and writes the settings of Instrument in the options file OptionsFile ("SYS"), with
  /// QuotedDecimals the decimals its prices are quoted in, where known. Runs FormCreate.
  explicit TFrmOptions(std::string OptionsFile = OptionsFileName(), QWidget* Parent = nullptr,
                       std::string Instrument = {}, std::optional<int> QuotedDecimals = {});
  ~TFrmOptions() override;

  void FormCreate();       // selects "5 Min" and loads it
  void ComboBox2Change();  // loads the options of the selected time frame into the fields
  void Button3Click();     // Defaults: the default values of the selected time frame, "4"
  void Button4Click();     // Apply: stores the fields for the selected time frame
  void Button1Click();     // OK: Apply (an error is shown), then closes with the result OK

  /// The values last loaded or applied.
  int StopLoss() const { return FStopLoss; }
  int TakeProfit() const { return FTakeProfit; }
  int Decimals() const { return FDecimals; }
  int Trainings() const { return FTrainings; }
  int RecordBars() const { return FRecordBars; }

  // Controls, in tab order, with their labels.
  QLabel* Label21 = nullptr;       // "TimeFrame"
  QComboBox* ComboBox2 = nullptr;  // the time frames; the item index is TimeFrameIndex
  QFrame* Bevel1 = nullptr;        // frame around the stop-loss and take-profit fields
  QLabel* Label1 = nullptr;        // "Stop loss"
  TSpinEdit* SpinEdit1 = nullptr;  // stop loss in pips
  QLabel* Label2 = nullptr;        // "Take profit"
  TSpinEdit* SpinEdit2 = nullptr;  // take profit in pips
  QLabel* Label3 = nullptr;        // "Decimals"
  QComboBox* ComboBox1 = nullptr;  // "1" to "4"; the item index is decimals - 1
  QLabel* Label4 = nullptr;        // "Trainings per signal"
  TSpinEdit* SpinEdit3 = nullptr;  // trainings per signal, 1 to 100
  QLabel* Label5 = nullptr;        // "Record of the last"
  TSpinEdit* SpinEdit4 = nullptr;  // bars of the record, MinRecordBars to MaxRecordBars
  QPushButton* Button3 = nullptr;  // "Defaults"
  QPushButton* Button1 = nullptr;  // "OK", the default button
  QPushButton* Button4 = nullptr;  // "Apply"
  QPushButton* Button2 = nullptr;  // "Cancel", also Esc

private:
  // The constructor's steps: each builds its controls with their captions; PlaceControls sets
  // every geometry from the one table of places.
  void BuildTimeFrame();
  void BuildLevels();
  void BuildDecimals();
  void BuildTrainingsAndRecord();
  void BuildButtons();
  void PlaceControls();
  void SetTabOrder();
  void ConnectCommands();
  QLabel* AddLabel(const char* Name, const QString& Caption, QWidget* Buddy);
  TSpinEdit* AddSpinEdit(const char* Name);
  void ShowDecimals(int Decimals);

  std::string FOptionsFile;
  std::string FInstrument;              // whose settings the dialog shows; empty: typed prices
  std::optional<int> FQuotedDecimals;   // its prices' decimals, for an instrument without its own
  int FStopLoss = 0;    // stop loss last loaded or applied
  int FTakeProfit = 0;  // take profit last loaded or applied
  int FDecimals = 0;    // decimals last loaded or applied, as stored
  int FTrainings = 1;   // trainings per signal last loaded or applied
  int FRecordBars = DefaultRecordBars;  // bars of the record last loaded or applied
};

}  // namespace qv
