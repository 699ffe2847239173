#include "ui/BacktestWindow.h"

#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "backtest/Report.h"
#include "ui/Commands.h"
#include "ui/EquityChartBox.h"

namespace qv {

namespace {

QString Text(const std::string& S) { return QString::fromStdString(S); }

// Wide enough for both tables' figures side by side.
constexpr int PleasantWidth = 1100;
// The height the charts gain over their least where the screen has room.
constexpr int ChartRoom = 150;
// Room for a window manager's title bar and borders around the window.
constexpr QSize FrameRoom(16, 48);

// The summary of one series under its title: a row per figure, a column for the signal and
// each baseline, then the verdict and the predicted price's error; a caveat above the table
// where few trades closed. The table is named Name, the caveat Name + "Caveat", the notes
// under it NotesName.
QWidget* SummaryBox(const TSeriesReport& Series, const char* Title, const char* Name, const char* NotesName,
                    QWidget* Parent) {
  auto* Box = new QWidget(Parent);
  auto* Layout = new QVBoxLayout(Box);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Head = new QLabel(QLatin1String(Title), Box);
  QFont Bold = Head->font();
  Bold.setBold(true);
  Head->setFont(Bold);
  Layout->addWidget(Head);
  // Few closed trades: said before the figures, whose pips then stand without emphasis.
  const std::optional<std::string> Caveat = ClosedCaveat(Series);
  if (Caveat) {
    auto* Warning = new QLabel(Text(*Caveat), Box);
    Warning->setObjectName(QLatin1String(Name) + QLatin1String("Caveat"));
    Warning->setTextFormat(Qt::PlainText);
    Warning->setWordWrap(true);
    Warning->setStyleSheet(QStringLiteral("color: #963200;"));
    Layout->addWidget(Warning);
  }
  const bool FewSignalClosed = FewClosed(Series.Signal.Stats);

  const std::vector<TSummaryRow> Rows = SummaryRows(Series);
  auto* Table = new QTableWidget(static_cast<int>(Rows.size()), 3, Box);
  Table->setObjectName(QLatin1String(Name));
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionMode(QAbstractItemView::NoSelection);
  Table->setFocusPolicy(Qt::NoFocus);
  QStringList Heads;
  for (const char* Column : SummaryColumns) Heads << QLatin1String(Column);
  Table->setHorizontalHeaderLabels(Heads);
  for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
    const TSummaryRow& Row = Rows[static_cast<std::size_t>(r)];
    Table->setVerticalHeaderItem(r, new QTableWidgetItem(Text(Row.Label)));
    for (int c = 0; c < 3; ++c) {
      auto* Cell = new QTableWidgetItem(Text(Row.Values[static_cast<std::size_t>(c)]));
      Cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c == 0 && !(Row.ClosedOnly && FewSignalClosed)) {  // the signal stands out from its baselines
        QFont Strong = Cell->font();
        Strong.setBold(true);
        Cell->setFont(Strong);
      }
      Table->setItem(r, c, Cell);
    }
  }
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Every row one line high, the whole table shown without scrolling.
  const int RowHeight = Table->fontMetrics().height() + 4;
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Table->verticalHeader()->setDefaultSectionSize(RowHeight);
  Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Table->setFixedHeight(Table->horizontalHeader()->sizeHint().height() + RowHeight * Table->rowCount() +
                        2 * Table->frameWidth());
  Layout->addWidget(Table);

  std::string Notes;
  for (const std::string& Line : SeriesNotes(Series)) Notes += (Notes.empty() ? "" : "\n") + Line;
  auto* Verdict = new QLabel(Text(Notes), Box);
  Verdict->setObjectName(QLatin1String(NotesName));
  Verdict->setTextFormat(Qt::PlainText);
  Verdict->setWordWrap(true);
  Layout->addWidget(Verdict);
  return Box;
}

}  // namespace

TBacktestWindow::TBacktestWindow(TBacktestResult Result, THistory History, const std::string& Title, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FResult(std::move(Result)), FHistory(std::move(History)) {
  setObjectName(QStringLiteral("BacktestWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Backtest - %1").arg(Text(Title)));
  FSaveDialog.Filter = "CSV (Spreadsheet)|*.CSV";
  FSaveDialog.DefaultExt = "*.CSV";
  FSaveDialog.OverwritePrompt = true;

  FLayout = new QVBoxLayout(this);
  // The figures fill the window, their charts taking what room there is; on a screen too low
  // even for the charts' least they scroll, and the buttons under them stay in view.
  FScroll = new QScrollArea(this);
  FScroll->setObjectName(QStringLiteral("Figures"));
  FScroll->setWidgetResizable(true);
  FScroll->setFrameShape(QFrame::NoFrame);
  FLayout->addWidget(FScroll, 1);
  auto* Buttons = FButtons = new QHBoxLayout;
  auto* Export = new QPushButton(QStringLiteral("Export CSV..."), this);
  Export->setObjectName(QStringLiteral("ExportCsv"));
  // Another spread or horizon scores the same signals again at once: no teaching.
  auto* SpreadLabel = new QLabel(QStringLiteral("Spread (pips):"), this);
  FSpread = new QDoubleSpinBox(this);
  FSpread->setObjectName(QStringLiteral("Spread"));
  FSpread->setDecimals(1);
  FSpread->setRange(0, 100000);
  FSpread->setValue(FResult.Settings.Spread);
  SpreadLabel->setBuddy(FSpread);
  auto* HorizonLabel = new QLabel(QStringLiteral("Horizon (bars):"), this);
  FHorizon = new QSpinBox(this);
  FHorizon->setObjectName(QStringLiteral("Horizon"));
  FHorizon->setRange(1, std::numeric_limits<int>::max());
  FHorizon->setValue(FResult.Settings.Horizon);
  HorizonLabel->setBuddy(FHorizon);
  auto* Again = new QPushButton(QStringLiteral("Score again"), this);
  Again->setObjectName(QStringLiteral("ScoreAgain"));
  auto* Close = new QPushButton(QStringLiteral("Close"), this);
  Close->setObjectName(QStringLiteral("Close"));
  Buttons->addWidget(Export);
  Buttons->addStretch(1);
  Buttons->addWidget(SpreadLabel);
  Buttons->addWidget(FSpread);
  Buttons->addWidget(HorizonLabel);
  Buttons->addWidget(FHorizon);
  Buttons->addWidget(Again);
  Buttons->addStretch(1);
  Buttons->addWidget(Close);
  FLayout->addLayout(Buttons);
  connect(Export, &QPushButton::clicked, this, [this] { RunCommand([this] { ExportCsv(); }); });
  connect(Again, &QPushButton::clicked, this, [this] { RunCommand([this] { ScoreAgain(); }); });
  // Enter in a field (or leaving it) scores again when its value differs from the shown run.
  const auto ScoreIfChanged = [this] {
    if (FSpread->value() != FResult.Settings.Spread || FHorizon->value() != FResult.Settings.Horizon)
      RunCommand([this] { ScoreAgain(); });
  };
  connect(FSpread, &QDoubleSpinBox::editingFinished, this, ScoreIfChanged);
  connect(FHorizon, &QSpinBox::editingFinished, this, ScoreIfChanged);
  connect(Close, &QPushButton::clicked, this, &QWidget::close);
  ShowResult();
  resize(sizeHint());
}

QSize TBacktestWindow::SizeFor(const QSize& Available) const {
  const QMargins Margins = FLayout->contentsMargins();
  const QWidget* Body = FScroll->widget();
  const int BodyWidth = std::max({PleasantWidth, Body->sizeHint().width(), FButtons->sizeHint().width()});
  const int Width = BodyWidth + Margins.left() + Margins.right();
  // The wrapped texts are as high as this width makes them, the charts at their least.
  const int BodyHeight = Body->hasHeightForWidth() ? Body->heightForWidth(BodyWidth) : Body->sizeHint().height();
  const int Height = BodyHeight + ChartRoom + FLayout->spacing() + FButtons->sizeHint().height() + Margins.top() +
                     Margins.bottom();
  return QSize(Width, Height).boundedTo(Available - FrameRoom).expandedTo(minimumSizeHint());
}

QSize TBacktestWindow::sizeHint() const {
  const QScreen* Screen = screen();
  return SizeFor(Screen ? Screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void TBacktestWindow::ShowResult() {
  auto* Body = new QWidget(this);
  auto* Layout = new QVBoxLayout(Body);
  Layout->setContentsMargins(0, 0, 0, 0);
  std::string Description;
  for (const std::string& Line : BacktestDescription(FResult)) Description += (Description.empty() ? "" : "\n") + Line;
  auto* About = new QLabel(Text(Description), Body);
  About->setObjectName(QStringLiteral("Description"));
  About->setTextFormat(Qt::PlainText);
  Layout->addWidget(About);

  auto* Tables = new QHBoxLayout;
  Tables->addWidget(SummaryBox(FResult.Short, "Short term", "ShortTermSummary", "ShortTermVerdict", Body));
  Tables->addWidget(SummaryBox(FResult.Long, "Long term", "LongTermSummary", "LongTermVerdict", Body));
  Layout->addLayout(Tables);

  auto* Charts = new QHBoxLayout;
  auto* ShortChart = new TEquityChartBox(FResult.Short, "Short term: pips of the trades closed up to each bar", Body);
  auto* LongChart = new TEquityChartBox(FResult.Long, "Long term: pips of the trades closed up to each bar", Body);
  ShortChart->setObjectName(QStringLiteral("ShortTermEquity"));
  LongChart->setObjectName(QStringLiteral("LongTermEquity"));
  Charts->addWidget(ShortChart);
  Charts->addWidget(LongChart);
  Layout->addLayout(Charts, 1);

  delete FScroll->takeWidget();
  FScroll->setWidget(Body);
}

void TBacktestWindow::ScoreAgain() {
  FResult = RescoreBacktest(FHistory, FResult, FSpread->value(), FHorizon->value());
  ShowResult();
}

void TBacktestWindow::ExportCsv() {
  if (!Services().ExecuteSaveDialog(FSaveDialog)) return;
  WriteBacktestCsv(FResult, FSaveDialog.FileName);
}

}  // namespace qv
