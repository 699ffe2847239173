// The calculator window as a model: its controls as plain state, the two price series, the
// market settings, the two networks, the signal pipelines and the Calculate command. The Qt
// view and the command line drive it through the operations named after the window's
// handlers; notices go through the application services.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/Controls.h"
#include "calculator/SignalBatch.h"
#include "calculator/SignalInputs.h"
#include "calculator/SignalSteps.h"
#include "data/NeuralNetExtended.h"
#include "data/WavUtils.h"
#include "rtl/AppServices.h"
#include "rtl/Classes.h"
#include "files/Options.h"
#include "files/PriceList.h"
#include "rtl/SysUtils.h"

namespace qv {

/// How a command of the window ended. Errors are raised, not returned; a refusal has been
/// explained to the user already (a notice), a cancel is the user's own choice.
enum class TCommandOutcome {
  Done,       // the command did its work
  Cancelled,  // the user cancelled its file dialog
  Refused,    // it did nothing: a calculation runs, nothing to save, a file it does not read
};

struct TSignalRecord;

inline constexpr int BackgroundWidth = 1000;   // the background picture sets the client size
inline constexpr int BackgroundHeight = 649;
inline constexpr int ChartWidth = 425;         // PaintBox1 and PaintBox2
inline constexpr int ChartHeight = 249;

/// One calculator window (the "frm" of its name says so): its controls as plain state and its
/// commands. It owns one TNeuralNetExtended (data/: a network with its learning data) per series.
/// Code outside calculator/ and ui/ reaches its series and parameters through WindowViews.h.
class TfrmNeuralNetExtend : public TComponent {
public:
  /// Creates the window's state and runs FormCreate; its options live in OptionsFile ("SYS").
  explicit TfrmNeuralNetExtend(TComponent* AOwner, std::string OptionsFile = OptionsFileName());
  ~TfrmNeuralNetExtend() override;

  // ---- Controls -----------------------------------------------------------------------
  std::array<TEditState, 20> Edits;     // Edit1 to Edit20: Edits[0] is Edit1
  TEditState& Edit(int Number) { return Edits.at(static_cast<std::size_t>(Number - 1)); }
  const TEditState& Edit(int Number) const { return Edits.at(static_cast<std::size_t>(Number - 1)); }
  TEditState ShortTermAddEdit, LongTermAddEdit;
  TEditState StopLossEdit, TakeProfitEdit;
  TComboBoxState ComboBox1;             // long-term source: "Manual", "From File"
  TComboBoxState TimeFrameComboBox, CurrencyComboBox, MarketComboBox, DecimalComboBox;
  TLabelState Label1, Label2;           // probability texts
  /// Under each probability text, the consensus of several trainings in words ("Sell in 8
  /// of 10 trainings"); empty when each signal comes from one training.
  TLabelState ShortTermConsensusText, LongTermConsensusText;
  TLabelState PredictedPriceShortStaticText, StopLossShortStaticText, TakeProfitShortStaticText;
  TLabelState PredictedPriceLongStaticText, StopLossLongStaticText, TakeProfitLongStaticText;
  /// After a Calculate on a loaded list: a line telling that the stop loss or take profit lies
  /// within the typical move of one bar of that list; empty otherwise.
  TLabelState LevelNoticeText;
  TImageState Image4, Image5;           // signal pictures
  TImageState Image7, Image8;           // chart badges (drawn into the charts)
  TImageState Image20, Image21;         // signal marks
  TImageState Image30, Image31;         // help marks beside the probability texts
  TControlState PaintBox1, PaintBox2;   // the charts
  TProgressBarState ProgressBar1;
  TCheckBoxState CheckBox1;             // "Normalize signals": smoothing of both series
  TPriceList Memo5;                     // the loaded price list, oldest first
  /// The high and low of each line of the loaded price list, when the export it came from
  /// has them; empty otherwise. The open too where the export has it with them.
  std::vector<double> LoadedHigh, LoadedLow, LoadedOpen;
  /// Whether Load keeps LoadedHigh, LoadedLow and LoadedOpen, read with the prices, for the
  /// window's backtest. The command line, which runs no backtest of a window, saves the memory.
  bool KeepsLoadedRanges = true;
  TStringList DataMemo;                 // a learning file being composed

  /// The control named Name ("Edit7", "StopLossEdit", "Image30"), as the window's view binds
  /// its widgets by name; null for a name the model keeps no state for.
  TControlState* FindControl(std::string_view Name);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string Value);
  /// The title the window shows: the instrument, the time frame and the file of the last load
  /// or save ("EUR/USD 15 Min - EURUSD-M15.csv"); without a file only the first two.
  std::string WindowTitle() const;
  /// The instrument as the title names it: the currency chosen when the window's instrument is
  /// that currency or it has none (the market where the currency is hidden), else the name of
  /// the loaded file's instrument ("GOLD").
  std::string InstrumentTitle() const;
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  TChangeSignal FormChanged;            // caption or client size changed
  TChangeSignal ChartsChanged;          // chart series or badges changed: repaint the charts

  // ---- Settings and working data ------------------------------------------------------
  /// The instrument of the window's prices: that of the file they were loaded from (its name
  /// says it), or empty for typed prices. Its decimals, stop loss and take profit are stored
  /// and read for it alone; typed prices have the settings of no instrument.
  std::string Instrument;
  /// The decimals the loaded prices are quoted in, where known: an instrument without decimals
  /// of its own has these.
  std::optional<int> QuotedDecimals() const { return FQuotedDecimals; }
  int StopLoss = 0;                     // pips as last read from the options store
  int TakeProfit = 0;
  int Decimals = 4;                     // decimals of the prices and of the result texts
  int PipFactor = 10000;                // 10 to the power Decimals
  /// Independent trainings per signal, read from the options store with the others. With
  /// more than one, each signal is their consensus, taught together on the batch teacher.
  int TrainingsPerSignal = 1;
  /// When set, a refused store of the options does not stop Calculate: the signals are
  /// computed and the refusal kept in OptionsError (the command line prints its result and
  /// then says so). The window leaves it unset: its error box shows the refusal instead.
  bool CalculateDespiteOptions = false;
  std::string OptionsError;             // the refused store of the last Calculate; empty when stored
  TConsensus ShortTermConsensus, LongTermConsensus;  // of the last calculation (Runs 0 with one training)
  TVector ShortTermPrices, ShortTermSeries, SumSignal;
  TVector LongTermPrices, LongTermSeries, SumSignal_2;
  TDecomposition Decomposition;
  float ShortTermBuy = 0, ShortTermSell = 0;  // percentages of the last short-term result
  float LongTermBuy = 0, LongTermSell = 0;    // percentages of the last long-term result
  // The window's own signal: another window's calculation, load or save never touches it.
  int BuySell = SignalKind::Buy;        // short-term signal kind of the last calculation or load
  int BuySell_2 = SignalKind::Buy;      // long-term signal kind
  bool ShortTermNoData = false;         // a short-term price field was empty at the last calculation
  bool LongTermNoData = false;          // a long-term price field was empty
  bool NotCalculated = true;            // inputs changed since the last completed calculation
  const std::string& OptionsFile() const { return FOptionsFile; }

  std::unique_ptr<TNeuralNetExtended> NeuralNetExtended;   // short term
  std::unique_ptr<TNeuralNetExtended> NeuralNetExtended1;  // long term

  // ---- Operations ---------------------------------------------------------------------
  void FormCreate();
  void AddShortButtonClick();
  void AddLongButtonClick();
  void Image32Click();                  // clears the short-term series
  void Image33Click();                  // clears the long-term series
  void ClearButtonClick();
  void ResetResults();
  void TimeFrameComboBoxChange();
  /// TrainingsPerSignal from the options store: at creation and after the options dialog.
  void ReadTrainingsPerSignal();
  void MarketComboBoxChange();
  void DecimalComboBoxPropertiesChange();
  void StopLossEditExit();
  void Edit1PropertiesChange();
  /// How often the options were stored or tried to be stored from the fields (leaving an
  /// option field, Calculate): a deferred store that another one overtook has nothing to do.
  int OptionsStoreCount() const { return FOptionsStoreCount; }
  /// The text pasted into price field Number when it holds a list of prices (two or more, see
  /// PastedPrices): fills that field's series from that field on, oldest first, the newest
  /// last; a list longer than the fields left keeps its newest prices. Returns false and
  /// changes nothing for a text of one price or none, which is an ordinary paste. A piece of
  /// the list that is not a number raises the conversion error and changes nothing; while a
  /// calculation runs the list is refused.
  bool PastePrices(int Number, std::string_view Text);

  void CalculateShortTermSignal();
  void CalculateLongTermSignal();
  /// Calculate. Cancelled when CancelCalculation was asked while it taught: the results,
  /// charts and signals are then as they were before it started.
  TCommandOutcome CalculateButtonClick();
  /// Asks a running Calculate to stop: teaching ends after the epoch it is in.
  void CancelCalculation();
  void NeuralNetExtendedEpochPassed(TObject* Sender);
  /// After a completed Calculate, which series gave no result and why (one line each);
  /// empty when both did.
  std::string MissingDataNotice() const;

  // Files (the Save and Load commands)
  /// Saves into the file chosen in the save dialog. A name without a file part and the export
  /// the window last loaded its prices from are refused ("Unable to write to %s").
  TCommandOutcome SaveButtonClick();
  /// Offers to save results that no file holds yet (after a completed calculation, before a
  /// save): Yes, No, Cancel, the question naming the window. Returns whether the window may
  /// close: not while a calculation runs, not when the question was cancelled, not when Yes
  /// did not save (the save dialog cancelled).
  bool FormClose();
  TCommandOutcome LoadButtonClick();
  /// The Load command with FileName chosen in its dialog (files opened with the program).
  TCommandOutcome LoadFromFile(const std::string& FileName);
  TCommandOutcome ComboBox1PropertiesChange();  // the source choice; "From File" loads
  /// Loads the file chosen in the open dialog, or Chosen without a dialog.
  TCommandOutcome LoadPriceFile(const std::optional<std::string>& Chosen = std::nullopt);
  TFileDialog OpenDialog1;              // remembers its filter and file between loads
  TFileDialog SaveDialog1;

  /// True while a Calculate command runs: the commands that would rebuild or destroy what
  /// the run uses are refused until it has unwound.
  bool Calculating() const { return FCalculating; }
  TChangeSignal CalculatingChanged;

  /// Takes every value of a signal data record into the controls: prices, chart series, the
  /// loaded price list, choices, kinds, texts and flags.
  void ShowSignalRecord(const TSignalRecord& Record);
  /// Restores the result display after ShowSignalRecord when the record holds a completed
  /// calculation (NotCalculated false).
  void RestoreResultDisplay();
  /// Shows the pictures of a signal kind in a signal picture, chart badge and signal mark;
  /// a kind outside 0 to 2 leaves them as they are.
  void ShowSignal(int Kind, TImageState& Picture, TImageState& Badge, TImageState& Mark);
  /// Gives the client area the size of the background picture.
  void SetClientSizeToBackground();
  /// A price as the result texts show it: "%4.<Decimals>f".
  std::string PriceText(double Value) const;
  /// Writes the ten newest prices of the loaded price list into the short-term fields with
  /// the window's decimals, and from there into the long-term ones, as Load does. A price that
  /// is no number, or missing from a list of fewer than ten, raises its conversion error
  /// saying where it is, and no field changes.
  void ShowLoadedPrices();
  /// The settings the fields give a signal: stop loss and take profit (whole numbers of pips
  /// above 0; another text marks its field and raises a clear error), decimals, smoothing.
  TSignalSettings FieldSettings();

private:
  /// What one series shows its result in.
  struct TSeriesView {
    const TSeriesRule& Rule;
    int NewestEdit;          // the price field of the newest price
    TLabelState &Probability, &Predicted, &StopLoss, &TakeProfit;
    TImageState &Picture, &Badge, &Mark, &HelpMark;
    TControlState& Chart;
  };
  void SetCalculating(bool Value);
  /// The integer a field holds; one that holds none is marked and raises the conversion error.
  int FieldInteger(TEditState& Field);
  /// The price a field holds (TryFieldPrice); one that holds none, or no usable price, is
  /// marked and raises the conversion error naming the series and the field.
  double FieldPrice(TEditState& Field);
  /// The stop loss or take profit in pips a field holds (Name says which): a whole number
  /// above 0; anything else marks the field and raises a clear error.
  int FieldLevel(TEditState& Field, const char* Name);
  /// The stop loss, take profit and decimals of the fields, as they are stored; raises for a
  /// level that is no whole number above 0 (FieldLevel).
  TInstrumentOptions FieldOptions();
  /// Where a field is, for error texts: "short-term price 3".
  std::string FieldDescription(const TEditState& Field) const;
  void UnmarkFields();
  struct TResultSnapshot;
  TResultSnapshot TakeResultSnapshot() const;
  void RestoreResultSnapshot(const TResultSnapshot& Snapshot);
  void ThrowIfCancelled() const;  // a cancelled Calculate leaves its pipeline here
  TCommandOutcome LoadCommand(const std::optional<std::string>& FileName);
  /// LoadPriceFile; when it does not load (cancelled, refused, failed) the source choice goes
  /// back to SourceBefore.
  TCommandOutcome LoadOrGoBack(const std::optional<std::string>& FileName, int SourceBefore);
  /// The ten newest of the prices loaded from FileName as Load reads them into the fields;
  /// raises the conversion error of a bad or missing one, saying where.
  std::array<double, SeriesFields> NewestPrices(const TPriceList& Prices, const std::string& FileName) const;
  void ApplySource();  // the long-term fields follow the source choice
  /// Teaches Net the series and predicts from the newest fields of the series whose first
  /// price field is FirstField.
  double TrainAndPredict(TNeuralNetExtended& Net, const TVector& Prices, const TVector& Series, int FirstField,
                         const char* FilePrefix);
  /// The prices of the ten fields from Edit(First) on (FieldPrice each).
  std::array<double, SeriesFields> SeriesFieldPrices(int First);
  int ShowSeriesResult(const TSeriesView& View, const TVector& Chart, double MaxTestErrorValue, float& Buy,
                       float& Sell);
  /// Shows a decision and its texts in a series' displays; returns its kind.
  int ShowDecision(const TSeriesView& View, const TDecision& Decision, const TResultTexts& Texts);
  /// Trains a series TrainingsPerSignal times on the batch teacher, off this thread, with the
  /// progress bar following; shows their consensus and fills Chart. Returns the kind shown.
  int ShowConsensus(const TSeriesView& View, const TVector& Prices, TVector& Chart,
                    TConsensus& Consensus, TLabelState& Text, float& Buy, float& Sell);
  /// Shows or clears LevelNoticeText for the settings just calculated with.
  void ShowLevelNotice(const TSignalSettings& Settings);
  /// Takes the instrument and time frame a file's name gives, and the decimals its prices are
  /// quoted in, with the stored settings of that instrument and time frame.
  void TakeInstrumentOf(const std::string& FileName, std::optional<int> QuotedDecimals);

  std::string FOptionsFile;
  std::string FCaption = "Calculate";
  int FClientWidth = BackgroundWidth;
  int FClientHeight = BackgroundHeight;
  bool FCalculating = false;
  bool FCancelRequested = false;        // CancelCalculation during the running Calculate
  int FOptionsStoreCount = 0;
  int FSourceIndex = 0;                 // the long-term source last accepted (ComboBox1)
  std::string FLoadedExport;            // the export of the loaded price list, "" when none
  std::optional<int> FQuotedDecimals;   // the decimals the loaded prices are quoted in, if known
  bool FResultsSaved = false;           // the results shown are in a file: saved, or loaded from one
};

/// What a stop loss or take profit counts in with prices of Decimals decimals, for the
/// fields' tooltips: units of the last decimal ("with 5 decimals, 30 means 0.00030").
std::string LevelUnitText(int Decimals);

/// The prices of a pasted text as a platform or a spreadsheet copies them: the pieces between
/// line breaks, commas, blanks, tabs and semicolons, in order, unchecked. A list whose pieces
/// between the other separators are all numbers, some written with a decimal comma ("1,0842"
/// on each line, as spreadsheets set to a European language copy them), is a list of those
/// numbers instead, each with a decimal point.
std::vector<std::string> PastedPrices(std::string_view Text);

/// The price a field's text holds: a number with "." as its decimal point or, since a price
/// field has no other use for a comma, with a decimal comma instead ("1,0842" is 1.0842).
/// False for any other text.
bool TryFieldPrice(std::string_view Text, double& Value);

/// Shows a picture of a signal kind; a kind outside 0 to 2 leaves the image unchanged.
TPicture PictureOfKind(int Kind);

/// The item of the window's currency choice that names Instrument, written with or without
/// its slash and in any case ("EURUSD", "eur/usd"); -1 when none does.
int CurrencyIndexOf(std::string_view Instrument);

/// The loaded price list a signal data file gives: the prices its long-term chart was drawn
/// from, or, for a file saved before any calculation, its long-term prices when all are there.
std::vector<std::string> LoadedPriceList(const TSignalRecord& Record);

/// Price Line (from 0) of the Count prices of a window's loaded price list as Calculate reads
/// it (TryFieldPrice); one that is no usable price raises the conversion error saying which.
double ListedPrice(const std::string& Text, int Line, int Count);

/// Price Line (from 0) of a list of Count prices loaded from FileName, as Load reads it into
/// a field; one that is no usable price (IsUsablePrice), or missing from a list of fewer than
/// ten (Line < 0), raises the conversion error saying where it is.
double LoadedPrice(const std::string& Text, int Line, int Count, const std::string& FileName);

}  // namespace qv
