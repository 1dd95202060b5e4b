#include "ui/Unit1.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "chart/chart_png.h"
#include "chart/fonts.h"
#include "core/cell_curve.h"
#include "core/cell_run.h"
#include "core/figure_table.h"
#include "core/fit.h"
#include "core/parameters.h"
#include "core/voc_limit.h"
#include "formats/clipboard_text.h"
#include "formats/csv_text.h"
#include "formats/measured_curve.h"
#include "formats/parameter_file.h"
#include "report/fit_report.h"
#include "report/text_value.h"
#include "ui/Unit2.h"
#include "ui/application.h"
#include "ui/chart_export.h"
#include "ui/family_dialog.h"
#include "ui/fit_box.h"
#include "ui/japanese_messages.h"
#include "ui/menu_keys.h"
#include "ui/number_field.h"

namespace ketrano {

TForm1* Form1 = nullptr;

namespace {

constexpr QPoint kWindowPosition(241, 92);  // px on the screen, the frame's top-left
constexpr QSize kWindowOuterSize(583, 637); // px, frame included
constexpr QSize kControlsExtent(529, 585);  // px, right and bottom edge of the outermost controls
constexpr int kLabelHeight = 12;            // px
constexpr QSize kFieldSize(121, 20);        // px, every edit field
constexpr int kProgressMaximum = 1000;
constexpr int kFittedLinePoints = 200;      // of the fitted curve, over the measured voltages

// The rows of the two groups: for each parameter of the form and each result, its field and
// labels as members of TForm1, their object names and their designed places. The input labels'
// texts are the parameter table's symbols and units; the result labels are the window's own.

// A field: its member of TForm1, its object name and its top-left corner in its parent.
struct TFieldPlace {
  QLineEdit* TForm1::*Member;
  const char* Name;
  QPoint At;
};

// A label likewise; its width is its text's, its height kLabelHeight.
struct TLabelPlace {
  QLabel* TForm1::*Member;
  const char* Name;
  QPoint At;
};

// An input row: its field in the client area, its label (the symbol and " =") in GroupBox1.
struct TInputRow {
  TParameterId Parameter;
  TFieldPlace Field;
  TLabelPlace Label;
};

// The form's seven in their order, which is also the creation and tab order of the fields.
constexpr std::array<TInputRow, 7> kInputRows = {{
    {TParameterId::S, {&TForm1::Edit1, "Edit1", {96, 32}}, {&TForm1::Label1, "Label1", {48, 32}}},
    {TParameterId::Jo, {&TForm1::Edit2, "Edit2", {96, 56}}, {&TForm1::Label2, "Label2", {40, 56}}},
    {TParameterId::Jph, {&TForm1::Edit3, "Edit3", {96, 80}}, {&TForm1::Label3, "Label3", {40, 80}}},
    {TParameterId::Rs, {&TForm1::Edit4, "Edit4", {96, 104}},
     {&TForm1::Label4, "Label4", {40, 104}}},
    {TParameterId::Rsh, {&TForm1::Edit5, "Edit5", {96, 128}},
     {&TForm1::Label5, "Label5", {40, 128}}},
    {TParameterId::n, {&TForm1::Edit6, "Edit6", {96, 152}}, {&TForm1::Label6, "Label6", {48, 152}}},
    {TParameterId::T, {&TForm1::Edit7, "Edit7", {96, 176}}, {&TForm1::Label7, "Label7", {48, 176}}},
}};

// The unit labels ("[" unit "]") in GroupBox1, in their designed creation order, which is their
// stacking order: Jph's, Label12, comes after Rsh's. A parameter without a unit (n) has none.
struct TInputUnitLabel {
  TParameterId Parameter;
  TLabelPlace Label;
};

constexpr std::array<TInputUnitLabel, 6> kInputUnitLabels = {{
    {TParameterId::S, {&TForm1::Label8, "Label8", {200, 32}}},
    {TParameterId::Jo, {&TForm1::Label9, "Label9", {200, 56}}},
    {TParameterId::Rs, {&TForm1::Label10, "Label10", {200, 104}}},
    {TParameterId::Rsh, {&TForm1::Label11, "Label11", {200, 128}}},
    {TParameterId::Jph, {&TForm1::Label12, "Label12", {200, 80}}},
    {TParameterId::T, {&TForm1::Label13, "Label13", {200, 176}}},
}};

// A result row in GroupBox2: its field, and its label with the window's own caption.
struct TResultRow {
  TResultKind Kind;
  TFieldPlace Field;
  TLabelPlace Label;
  std::string_view Caption;
};

// In TResultKind's order, which is also the creation and tab order of the fields.
constexpr std::array<TResultRow, kResultCount> kResultRows = {{
    {TResultKind::Voc, {&TForm1::Edit8, "Edit8", {56, 24}}, {&TForm1::Label14, "Label14", {16, 24}},
     "Voc ="},
    {TResultKind::Isc, {&TForm1::Edit9, "Edit9", {56, 48}}, {&TForm1::Label15, "Label15", {24, 48}},
     "Isc ="},
    {TResultKind::Pmax, {&TForm1::Edit10, "Edit10", {56, 72}},
     {&TForm1::Label16, "Label16", {16, 72}}, "Pmax ="},
    {TResultKind::FF, {&TForm1::Edit11, "Edit11", {56, 96}},
     {&TForm1::Label17, "Label17", {24, 104}}, "FF ="},
    {TResultKind::Eta, {&TForm1::Edit12, "Edit12", {56, 120}},
     {&TForm1::Label18, "Label18", {24, 128}}, "η  ="},
    {TResultKind::Roc, {&TForm1::Edit13, "Edit13", {56, 144}},
     {&TForm1::Label19, "Label19", {16, 152}}, "Roc ="},
    {TResultKind::Rsc, {&TForm1::Edit14, "Edit14", {56, 168}},
     {&TForm1::Label20, "Label20", {16, 176}}, "Rsc ="},
}};

// The result unit labels in GroupBox2, in creation order: "[" and the figure table's unit and
// "]", or the window's own unit where it writes another. FF, which has no unit, has none.
struct TResultUnitLabel {
  TResultKind Kind;
  TLabelPlace Label;
  std::string_view OwnUnit;  // empty: the figure table's
};

constexpr std::array<TResultUnitLabel, 6> kResultUnitLabels = {{
    {TResultKind::Voc, {&TForm1::Label21, "Label21", {184, 32}}, {}},
    {TResultKind::Isc, {&TForm1::Label22, "Label22", {184, 56}}, {}},
    {TResultKind::Pmax, {&TForm1::Label23, "Label23", {184, 80}}, {}},
    {TResultKind::Eta, {&TForm1::Label24, "Label24", {184, 128}}, "㌫"},
    {TResultKind::Roc, {&TForm1::Label25, "Label25", {184, 152}}, {}},
    {TResultKind::Rsc, {&TForm1::Label26, "Label26", {184, 176}}, {}},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kInputRows.size(); ++i) {
        if (kInputRows[i].Parameter != kFormParameters[i]) return false;
      }
      for (std::size_t i = 0; i < kResultRows.size(); ++i) {
        if (kResultRows[i].Kind != kResultOrder[i]) return false;
      }
      // A unit label for every row with a unit, and only for those.
      for (const TInputRow& row : kInputRows) {
        int labels = 0;
        for (const TInputUnitLabel& unit : kInputUnitLabels) {
          labels += unit.Parameter == row.Parameter;
        }
        if (labels != (ParameterRow(row.Parameter).Unit.empty() ? 0 : 1)) return false;
      }
      for (const TResultRow& row : kResultRows) {
        int labels = 0;
        for (const TResultUnitLabel& unit : kResultUnitLabels) labels += unit.Kind == row.Kind;
        if (labels != (FigureRow(row.Kind).Unit.empty() ? 0 : 1)) return false;
      }
      return true;
    }(),
    "the rows follow the form's parameters and the results in order; a unit label stands beside "
    "every row with a unit");

template <class T>
T* Make(QWidget* parent, const char* name) {
  T* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

template <class TField>
TField* MakeEdit(QWidget* parent, const TFieldPlace& place) {
  TField* edit = Make<TField>(parent, place.Name);
  edit->setGeometry(QRect(place.At, kFieldSize));
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const TLabelPlace& place, const QString& text) {
  QLabel* label = Make<QLabel>(parent, place.Name);
  label->setText(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setContentsMargins(0, 0, 0, 0);
  label->setGeometry(place.At.x(), place.At.y(), label->sizeHint().width(), kLabelHeight);
  return label;
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A unit label's text: "[Ω]".
QString Bracketed(std::string_view unit) { return "[" + Utf8(unit) + "]"; }

template <class T>
T* Place(T* widget, int x, int y, int width, int height) {
  widget->setGeometry(x, y, width, height);
  return widget;
}

// A push button that Enter and the keypad's Enter press while it has the focus, as Space does.
// Outside a dialog an auto-default button is never made the default, so Enter in a field still
// presses nothing.
QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int width, int height,
                        const QString& text) {
  QPushButton* button = Place(Make<QPushButton>(parent, name), x, y, width, height);
  button->setText(text);
  button->setAutoDefault(true);
  return button;
}

// The files of a drag the window opens as measured curves: files of this computer, each named
// once; none for any other drag.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile() || paths.contains(url.toLocalFile())) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

// What an edit field must not do with the keyboard here. A QLineEdit inserts the text of every
// key it has no use for, so Alt+F put "f" into S where the user meant a menu's access key, and
// the next run failed; AltGr is not Alt (X11 reports it as a level shift, Windows as Ctrl+Alt),
// so the characters typed with it still reach the field. And on X11 the Menu key also sends the
// focus widget a context-menu event ahead of the key itself, which opened the field's own menu
// instead of the chart's; the key then reaches the window's shortcut. A file dragged over a
// field is the window's too: a file manager's drag carries the path as text as well, which the
// field would have inserted; its drop is handed to `openDropped`, as a drop on the window is.
class TFieldKeyFilter final : public QObject {
 public:
  TFieldKeyFilter(QObject* parent, std::function<void(const QMimeData&)> openDropped)
      : QObject(parent), OpenDropped_(std::move(openDropped)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override try {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
        if (DroppedFiles(static_cast<const QDropEvent*>(event)->mimeData()).isEmpty()) {
          return false;
        }
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
      case QEvent::Drop:
        if (DroppedFiles(static_cast<const QDropEvent*>(event)->mimeData()).isEmpty()) {
          return false;
        }
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        OpenDropped_(*static_cast<const QDropEvent*>(event)->mimeData());
        return true;
      default:
        break;
    }
    if (event->type() == QEvent::ContextMenu) {
      return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    return modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier) &&
           !key->text().isEmpty() && key->text().front().isPrint();
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }

 private:
  std::function<void(const QMimeData&)> OpenDropped_;
};

// Holds the progress bar's painting while it lives, so that a run costs one repaint after it.
// The bar is the one control that paints when it is set: QProgressBar::setValue repaints at once,
// which also flushes every control changed so far, some fifty times a run. The chart and the
// fields only mark themselves, so once the bar is held they all wait for the event loop, or the
// loop of a box, and are painted together. (Holding their parent instead would cost two full
// passes over the client area when it ends, one for the parent and one for its children.)
class TPaintHold {
 public:
  explicit TPaintHold(QWidget& bar) : Bar_(bar) { Bar_.setUpdatesEnabled(false); }
  ~TPaintHold() { Bar_.setUpdatesEnabled(true); }
  TPaintHold(const TPaintHold&) = delete;
  TPaintHold& operator=(const TPaintHold&) = delete;

  // Shows a modal box with painting allowed, so that its event loop draws the run's state so far.
  template <class TShowBox>
  void WhileBoxIsOpen(TShowBox&& showBox) {
    Bar_.setUpdatesEnabled(true);
    showBox();
    Bar_.setUpdatesEnabled(false);
  }

 private:
  QWidget& Bar_;
};

// Shows one run in the window. A failed rule leaves the result fields and the progress bar as
// they were; a fault leaves them, and the chart, as the run had set them.
class TRunView final : public TCellRunListener {
 public:
  using TConverted = std::array<std::optional<double>, 7>;
  // `converted`: the run's parameters as RunCellFromTexts converts them, all seven known once the
  // sweep reports its first progress.
  TRunView(TForm1& form, TPaintHold& hold, const TConverted& converted)
      : Form_(form), Hold_(hold), Converted_(converted) {}

  void OnRuleFailed(const std::string& message) override {
    Hold_.WhileBoxIsOpen([&] { ShowMessage(QString::fromStdString(message)); });
  }

  void OnProgress(int value) override {
    if (!VocLimit_) {
      TCellParameters cell;
      for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
        cell.*ParameterRow(kFormParameters[i]).Member = *Converted_[i];
      }
      VocLimit_.emplace(cell);
    }
    VocLimit_->OnProgress();
    Form_.SetProgress(value);
  }

  void OnPoint(const TIVPoint& point) override {
    VocLimit_->OnPoint(point);
    Form_.Chart1->AppendPoint(point.Voltage, point.Current);
  }

  // Every update at each point, as the fields have always shown them.
  void OnResults(const TCellResults& results, const TResultChanges& changes) override {
    for (const TResultKind kind : changes) Form_.ShowResult(results.Update(kind));
  }

  // The sweep reports the range error once per run.
  void OnMathError(std::string_view function, std::string_view kind) override {
    Hold_.WhileBoxIsOpen([&] { ShowRangeErrorBox(function, kind); });
  }

  void OnWorkLimit() override { VocLimit_->OnWorkLimit(); }

  void OnRunEnd() override {
    if (VocLimit_ && VocLimit_->VocStoppedAtCurrentLimit()) Form_.ShowVocLimitTips();
    Form_.SetProgress(0);
  }

 private:
  TForm1& Form_;
  TPaintHold& Hold_;
  const TConverted& Converted_;
  std::optional<TVocLimitWatch> VocLimit_;  // from the sweep's first step on
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Ketrano"));
  setFont(GothicFont());
  setAttribute(Qt::WA_QuitOnClose, true);

  Scroller_ = new QScrollArea(this);
  Scroller_->setFrameShape(QFrame::NoFrame);
  Scroller_->setWidgetResizable(true);
  // Not a tab stop of its own: the focus starts in Edit1 and Tab visits only the controls.
  Scroller_->setFocusPolicy(Qt::NoFocus);
  ClientArea_ = new QWidget;
  ClientArea_->setObjectName(QStringLiteral("ClientArea"));
  ClientArea_->setMinimumSize(kControlsExtent);
  ClientArea_->setBackgroundRole(QPalette::Button);
  ClientArea_->setAutoFillBackground(true);
  Scroller_->setWidget(ClientArea_);
  setCentralWidget(Scroller_);
  QWidget* client = ClientArea_;

  Chart1 = Place(Make<TChart>(client, "Chart1"), 24, 216, 400, 321);
  // A click gives the chart the focus (for Home), Tab never does: the designed order stays.
  Chart1->setFocusPolicy(Qt::ClickFocus);
  Series1 = new TFastLineSeries(Chart1);
  Series1->setObjectName(QStringLiteral("Series1"));
  for (const TInputRow& row : kInputRows) {
    this->*row.Field.Member = MakeEdit<TNumberField>(client, row.Field);
  }
  Button1 = MakeButton(client, "Button1", 440, 216, 89, 193, QStringLiteral("実行"));
  GroupBox1 = Place(Make<QGroupBox>(client, "GroupBox1"), 24, 8, 265, 201);
  GroupBox1->setTitle(QStringLiteral("入力値"));
  for (const TInputRow& row : kInputRows) {
    this->*row.Label.Member =
        MakeLabel(GroupBox1, row.Label, Utf8(ParameterRow(row.Parameter).Symbol) + " =");
  }
  for (const TInputUnitLabel& unit : kInputUnitLabels) {
    this->*unit.Label.Member =
        MakeLabel(GroupBox1, unit.Label, Bracketed(ParameterRow(unit.Parameter).Unit));
  }
  GroupBox2 = Place(Make<QGroupBox>(client, "GroupBox2"), 296, 8, 233, 201);
  GroupBox2->setTitle(QStringLiteral("結果"));
  for (const TResultRow& row : kResultRows) {
    this->*row.Field.Member = MakeEdit<QLineEdit>(GroupBox2, row.Field);
  }
  for (const TResultRow& row : kResultRows) {
    this->*row.Label.Member = MakeLabel(GroupBox2, row.Label, Utf8(row.Caption));
  }
  for (const TResultUnitLabel& unit : kResultUnitLabels) {
    const std::string_view text = unit.OwnUnit.empty() ? FigureRow(unit.Kind).Unit : unit.OwnUnit;
    this->*unit.Label.Member = MakeLabel(GroupBox2, unit.Label, Bracketed(text));
  }
  ProgressBar1 = Place(Make<QProgressBar>(client, "ProgressBar1"), 32, 560, 489, 16);
  ProgressBar1->setRange(0, kProgressMaximum);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(MainMenu1);
  File1 = MainMenu1->addMenu(QStringLiteral("ファイル"));
  File1->setObjectName(QStringLiteral("File1"));
  Help1 = MainMenu1->addMenu(QStringLiteral("ヘルプ"));
  Help1->setObjectName(QStringLiteral("Help1"));
  ver1 = Help1->addAction(QStringLiteral("バージョン"));
  ver1->setObjectName(QStringLiteral("ver1"));
  Exit1 = File1->addAction(QStringLiteral("終了"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  new TMenuKeys(*this, *MainMenu1, {{File1, Qt::Key_F}, {Help1, Qt::Key_H}});

  GroupBox3 = Place(Make<QGroupBox>(client, "GroupBox3"), 24, 544, 505, 41);
  Button2 = MakeButton(client, "Button2", 440, 416, 89, 121, QStringLiteral("クリア"));

  // The input fields and the progress bar lie over the group boxes that frame them.
  GroupBox1->lower();
  GroupBox3->lower();

  // The designed tab order: the window's children by tab index (Chart1 0, Edit1..Edit7 1..7,
  // Button1 8, GroupBox1 9, GroupBox2 10 with Edit8..Edit14 at 0..6 inside it, ProgressBar1 11,
  // GroupBox3 12, Button2 13), of which these take the focus. Tab runs through them and wraps
  // round; the first, Edit1, has the focus when the window first becomes active.
  const std::array<QLineEdit*, 7> inputs = InputFields();
  std::vector<QWidget*> focusChain(inputs.begin(), inputs.end());
  focusChain.push_back(Button1);
  for (QLineEdit* field : ResultFields()) focusChain.push_back(field);
  focusChain.push_back(Button2);
  for (std::size_t i = 0; i + 1 < focusChain.size(); ++i) {
    setTabOrder(focusChain[i], focusChain[i + 1]);
  }
  auto* fieldKeys =
      new TFieldKeyFilter(this, [this](const QMimeData& data) { OpenDropped(data); });
  for (QLineEdit* field : InputFields()) field->installEventFilter(fieldKeys);
  for (QLineEdit* field : ResultFields()) field->installEventFilter(fieldKeys);

  ConnectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  ConnectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  ConnectHandler(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
  ConnectHandler(ver1, &QAction::triggered, this, &TForm1::ver1Click);
  BuildChartMenu();
  setAcceptDrops(true);

  resize(kWindowOuterSize);
  move(kWindowPosition);

  ReadLocale();
  FamilyTexts_ = StartFamilyTexts(DecimalSeparator_);
  const TParameterTexts starts = StartTexts(DecimalSeparator_);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    inputs[i]->setText(QString::fromStdString(starts[i]));
  }
  for (QLineEdit* field : ResultFields()) field->setText(QStringLiteral(" "));
}

void TForm1::BuildChartMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  const auto add = [this](const char* name, const QString& text, void (TForm1::*handler)()) {
    QAction* action = PopupMenu1->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    ConnectHandler(action, &QAction::triggered, this, handler);
    return action;
  };
  CopyPoints1 = add("CopyPoints1", QStringLiteral("点をコピー"), &TForm1::CopyPoints1Click);
  SaveCsv1 = add("SaveCsv1", QStringLiteral("CSVで保存…"), &TForm1::SaveCsv1Click);
  SavePng1 = add("SavePng1", QStringLiteral("画像で保存…"), &TForm1::SavePng1Click);
  Print1 = add("Print1", QStringLiteral("印刷…"), &TForm1::Print1Click);
  CopyResults1 = add("CopyResults1", QStringLiteral("結果をコピー"), &TForm1::CopyResults1Click);
  PopupMenu1->addSeparator();
  OpenMeasured1 =
      add("OpenMeasured1", QStringLiteral("測定データを開く…"), &TForm1::OpenMeasured1Click);
  ShowWhole1 = add("ShowWhole1", QStringLiteral("全体を表示"), &TForm1::ShowWhole1Click);
  FitMeasured1 =
      add("FitMeasured1", QStringLiteral("測定データに合わせる"), &TForm1::FitMeasured1Click);
  ClearMeasured1 =
      add("ClearMeasured1", QStringLiteral("測定データを消す"), &TForm1::ClearMeasured1Click);
  KeepRun1 = add("KeepRun1", QStringLiteral("この曲線を残す"), &TForm1::KeepRun1Click);
  CurveFamily1 =
      add("CurveFamily1", QStringLiteral("照度・温度を変えた曲線…"), &TForm1::CurveFamily1Click);
  ClearKeptAndFamily1 = add("ClearKeptAndFamily1", QStringLiteral("残した曲線と曲線群を消す"),
                            &TForm1::ClearKeptAndFamily1Click);
  PopupMenu1->addSeparator();
  SaveParameters1 =
      add("SaveParameters1", QStringLiteral("パラメータを保存…"), &TForm1::SaveParameters1Click);
  OpenParameters1 =
      add("OpenParameters1", QStringLiteral("パラメータを開く…"), &TForm1::OpenParameters1Click);
  // The chart's own key: it has the focus after a click on it. In an edit field Home stays the
  // field's.
  ShowWhole1->setShortcut(QKeySequence(Qt::Key_Home));
  ShowWhole1->setShortcutVisibleInContextMenu(true);
  ConnectHandler(Chart1, &TChart::WholeViewRequested, this, &TForm1::ShowWhole1Click);
  connect(Chart1, &TChart::MeasuredLegendClicked, this,
          [this](std::size_t measured) { RunHandler([&] { MeasuredLegendClick(measured); }); });
  UpdateCurveActions();

  // The keys are shown in the menu; the window's shortcuts below carry them, because they must
  // look at the focus first, and the menu's own actions must not (the menu may be opened while an
  // edit field has the focus).
  const QKeySequence copyKey(Qt::CTRL | Qt::Key_C);
  const QKeySequence saveKey(Qt::CTRL | Qt::Key_S);
  CopyPoints1->setShortcut(copyKey);
  SaveCsv1->setShortcut(saveKey);
  for (QAction* action : {CopyPoints1, SaveCsv1}) action->setShortcutVisibleInContextMenu(true);
  ConnectHandler(new QShortcut(copyKey, this), &QShortcut::activated, this,
                 &TForm1::CopyKeyPressed);
  ConnectHandler(new QShortcut(saveKey, this), &QShortcut::activated, this,
                 &TForm1::SaveKeyPressed);
  // The keyboard's way to the menu, wherever the focus is in the window: an edit field lets both
  // keys through (it claims only the keys it edits with), so its own menu does not open instead.
  for (const QKeySequence& key : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    connect(new QShortcut(key, this), &QShortcut::activated, this, [this] {
      RunHandler([this] { Chart1ContextPopup(Chart1->mapToGlobal(Chart1->rect().center())); });
    });
  }

  connect(Chart1, &TChart::ContextMenuRequested, this,
          [this](QPoint globalPos) { RunHandler([&] { Chart1ContextPopup(globalPos); }); });
  Chart1->SetHandlerExceptionSink(HandleException);
  SaveFolder_ = QDir::currentPath();
  OpenFolder_ = SaveFolder_;
  ChooseOpenFile = [this](const QString& caption, const QString& folder, const QString& filter) {
    return TChosenFiles(QFileDialog::getOpenFileNames(this, caption, folder, filter));
  };
  ChooseParameterFile = [this](const QString& caption, const QString& folder,
                               const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, folder, filter);
  };
  ChooseFamily = [this](const TFamilyTexts& start) -> std::optional<TFamilyTexts> {
    TFamilyDialog dialog(start, DecimalSeparator_, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Texts();
  };
  ShowFitText = [this](const QString& text) {
    TFitBox box(text, this);
    box.exec();
  };
  ShowReadNotes = [](const QString& text) { ShowMessage(text); };
  ChooseFit = [this](const TFitChoices& start) -> std::optional<TFitChoices> {
    TFitDialog dialog(start, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choices();
  };
  ChooseSaveFile = [this](const QString& caption, const QString& fileName, const QString& filter) {
    return AskForSaveFile(caption, fileName, filter);
  };
}

QString TForm1::AskForSaveFile(const QString& caption, const QString& fileName,
                               const QString& filter) {
  QFileDialog dialog(this, caption, fileName, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets the start name's ("ketrano.csv": ".csv").
  dialog.setDefaultSuffix(QFileInfo(fileName).suffix());
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

void TForm1::ReadLocale() {
  // The application's default locale is the system's unless the program sets another.
  const QLocale locale;
  DecimalSeparator_ = TDecimalSeparator(locale.decimalPoint().toStdString());
  for (QLineEdit* field : InputFields()) {
    if (auto* number = qobject_cast<TNumberField*>(field)) {
      number->SetDecimalSeparator(DecimalSeparator_);
    }
  }
  Chart1->SetSeparators(DecimalSeparator_, locale.groupSeparator().toStdString());
}

void TForm1::changeEvent(QEvent* event) try {
  if (event->type() == QEvent::LocaleChange) ReadLocale();
  QMainWindow::changeEvent(event);
} catch (...) {
  HandleException(std::current_exception());
}

void TForm1::showEvent(QShowEvent* event) try {
  QMainWindow::showEvent(event);
  PlaceFrame();
} catch (...) {
  HandleException(std::current_exception());
}

void TForm1::moveEvent(QMoveEvent* event) try {
  QMainWindow::moveEvent(event);
  PlaceFrame();
} catch (...) {
  HandleException(std::current_exception());
}

void TForm1::PlaceFrame() {
  // The frame's size is known only once the window manager has framed the window, which on
  // some platforms happens after the window is shown; until then it reads as zero.
  if (FramePlaced_ || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  FramePlaced_ = true;
  resize(kWindowOuterSize.width() - frame.left() - frame.right(),
         kWindowOuterSize.height() - frame.top() - frame.bottom());
  move(kWindowPosition);
}

void TForm1::SetProgress(int value) {
  ProgressBar1->setValue(std::clamp(value, ProgressBar1->minimum(), ProgressBar1->maximum()));
}

std::array<QLineEdit*, 7> TForm1::InputFields() const {
  std::array<QLineEdit*, 7> fields{};
  for (std::size_t i = 0; i < kInputRows.size(); ++i) fields[i] = this->*kInputRows[i].Field.Member;
  return fields;
}

QLineEdit* TForm1::InputField(TParameterId id) const {
  for (const TInputRow& row : kInputRows) {
    if (row.Parameter == id) return this->*row.Field.Member;
  }
  return nullptr;
}

TParameterTexts TForm1::InputTexts() const {
  TParameterTexts texts;
  const std::array<QLineEdit*, 7> inputs = InputFields();
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = inputs[i]->text().toStdString();
  return texts;
}

std::array<QLineEdit*, 7> TForm1::ResultFields() const {
  std::array<QLineEdit*, 7> fields{};
  for (std::size_t i = 0; i < kResultOrder.size(); ++i) fields[i] = ResultField(kResultOrder[i]);
  return fields;
}

QLineEdit* TForm1::ResultField(TResultKind kind) const {
  return this->*kResultRows[static_cast<std::size_t>(kind)].Field.Member;
}

void TForm1::ShowResult(const TResultUpdate& update) {
  QLineEdit* field = ResultField(update.Kind);
  field->setText(QString::fromStdString(update.Text));
  field->setCursorPosition(0);
  bool& stale = StaleResults_[static_cast<std::size_t>(update.Kind)];
  if (stale) {
    stale = false;
    ShowResultState(update.Kind);
  }
}

bool TForm1::ResultIsStale(TResultKind kind) const {
  return StaleResults_[static_cast<std::size_t>(kind)];
}

void TForm1::MarkResultsStale() {
  for (const TResultKind kind : kResultOrder) {
    StaleResults_[static_cast<std::size_t>(kind)] = !ResultField(kind)->text().trimmed().isEmpty();
    ShowResultState(kind);
  }
}

void TForm1::ShowResultState(TResultKind kind) {
  QLineEdit* field = ResultField(kind);
  const bool stale = ResultIsStale(kind);
  QPalette palette;  // the inherited one, as long as it resolves nothing of its own
  if (stale) {
    palette = field->palette();
    const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Text, grey);
    }
  }
  field->setPalette(palette);
  QStringList notes;
  if (stale) notes << QString::fromUtf8(kStaleResultTip);
  const std::array<QLineEdit*, 3> limited = VocLimitFields();
  if (VocLimitTips_ && std::ranges::find(limited, field) != limited.end()) {
    notes << QString::fromUtf8(kVocLimitTip);
  }
  field->setToolTip(notes.join(QLatin1Char('\n')));
}

void TForm1::Button1Click() {
  // Released before every box and when the handler is left, by a return or an exception.
  TPaintHold hold(*ProgressBar1);
  Chart1->ClearSeries();
  const TParameterTexts texts = InputTexts();
  RunTexts_ = texts;
  // The kept runs' legends name what differs from this run.
  if (!Curves_.Kept().empty()) ShowCurves();
  VocLimitTips_ = false;
  MarkResultsStale();
  // A text that is no number and a fault are exceptions, which reach the error box.
  TRunView::TConverted converted;
  TRunView view(*this, hold, converted);
  TCellRunOptions options;
  options.Converted = &converted;
  RunCellFromTexts(texts, DecimalSeparator_, view, options);
  UpdateCurveActions();
}

void TForm1::Button2Click() {
  for (QLineEdit* field : ResultFields()) field->setText(QStringLiteral(" "));
  StaleResults_ = {};
  ClearVocLimitTips();
  Chart1->ClearSeries();
  Curves_.Clear();
  ShowCurves();
  Chart1->ReleaseBroughtView();
  UpdateCurveActions();
}

std::array<QLineEdit*, 3> TForm1::VocLimitFields() const {
  return {ResultField(TResultKind::Voc), ResultField(TResultKind::FF), ResultField(TResultKind::Roc)};
}

void TForm1::ShowVocLimitTips() {
  VocLimitTips_ = true;
  for (const TResultKind kind : kResultOrder) ShowResultState(kind);
}

void TForm1::ClearVocLimitTips() {
  VocLimitTips_ = false;
  for (const TResultKind kind : kResultOrder) ShowResultState(kind);
}

void TForm1::Exit1Click() { close(); }

void TForm1::ver1Click() {
  if (AboutBox != nullptr) AboutBox->exec();
}

namespace {

bool EditFieldHasFocus() {
  return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
}

}  // namespace

void TForm1::CopyKeyPressed() {
  // An edit field takes Ctrl+C before any shortcut; this is for the focus anywhere else.
  if (!EditFieldHasFocus()) CopyPoints1->trigger();
}

void TForm1::SaveKeyPressed() {
  if (!EditFieldHasFocus()) SaveCsv1->trigger();
}

void TForm1::Chart1ContextPopup(QPoint globalPos) {
  UpdateCurveActions();
  PopupMenu1->popup(globalPos);
}

namespace {

// A name in an entry's text, where "&" would mark an access key.
QString EntryName(const std::string& name) {
  return QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::string_view BytesOf(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

void TForm1::UpdateCurveActions() {
  const std::vector<TShownMeasured>& measured = Curves_.Measured();
  const bool shown = !measured.empty();
  ClearMeasured1->setEnabled(shown);
  FitMeasured1->setEnabled(shown);
  const QString fit = QStringLiteral("測定データに合わせる");
  const QString clear = QStringLiteral("測定データを消す");
  if (measured.size() < 2) {
    FitMeasured1->setText(fit);
    ClearMeasured1->setText(clear);
  } else {
    FitMeasured1->setText(fit + ": " + EntryName(measured[*Curves_.Target()].Name));
    ClearMeasured1->setText(
        clear + ": " +
        (Curves_.Chosen() ? EntryName(measured[*Curves_.Chosen()].Name) : QStringLiteral("すべて")));
  }
  KeepRun1->setEnabled(Series1->Count() >= 2);
  ClearKeptAndFamily1->setEnabled(!Curves_.Kept().empty() || !Curves_.Family().empty());
}

void TForm1::ShowCurves() {
  Chart1->SetCurves(Curves_.ChartCurves(RunTexts_, DecimalSeparator_));
}

const TMeasuredColumns& TForm1::MeasuredColumns() const {
  static const TMeasuredColumns kNone;
  const std::optional<std::size_t> target = Curves_.Target();
  return target ? Curves_.Measured()[*target].Columns : kNone;
}

void TForm1::OpenMeasured1Click() {
  const QStringList paths =
      ChooseOpenFile(QStringLiteral("測定データを開く"), OpenFolder_,
                     QStringLiteral("測定データ (*.csv *.txt *.dat);;すべてのファイル (*)"))
          .Paths;
  if (paths.isEmpty()) return;
  OpenFolder_ = QFileInfo(paths.back()).absolutePath();
  OpenMeasuredFiles(paths);
}

void TForm1::OpenMeasuredFiles(const QStringList& paths) {
  // Every file is read, and every refusal raised in the window's words, before anything of the
  // window changes. A file of several curves (scans, blocks, a curve column) opens them all.
  std::vector<TOpenedCurve> opened;
  std::vector<std::string> notes;
  for (const QString& path : paths) {
    const QByteArray bytes = ReadWhole(path);
    const QFileInfo info(path);
    const std::string name = info.fileName().toStdString();
    TMeasuredCurves read;
    try {
      read = ReadMeasuredCurves(BytesOf(bytes), name);
    } catch (const EMeasuredCurveError& error) {
      throw std::runtime_error(CurveRefusalText(error.Detail()));
    }
    for (TMeasuredCurve& curve : read.Curves) {
      if (curve.PerArea) MultiplyByArea(curve, AreaForCurrentDensities(curve.Name));
      // The curve's label after the file's name tells the path of each curve of the file.
      const std::string path = info.absoluteFilePath().toStdString() +
                               curve.Name.substr(std::min(name.size(), curve.Name.size()));
      opened.push_back({path, curve.Name, std::move(curve.Points), curve.Dark});
    }
    for (const TCurveNote& note : read.Notes) notes.push_back(CurveNoteText(note));
  }
  Curves_.AddMeasured(opened);
  ShowCurves();
  std::vector<TIVPoint> added;
  for (const TOpenedCurve& curve : opened) {
    added.insert(added.end(), curve.Points.begin(), curve.Points.end());
  }
  Chart1->BringIntoView(added);
  UpdateCurveActions();
  if (!notes.empty()) {
    QStringList lines;
    for (const std::string& note : notes) lines.append(QString::fromStdString(note));
    ShowReadNotes(lines.join(QLatin1Char('\n')));
  }
}

// The S field's area [cm²] by the run's conversion and rule, for a curve of current densities
// [A/cm²]; a text that is no number or an area that is not positive refuses the curve.
double TForm1::AreaForCurrentDensities(const std::string& curve) const {
  double area = 0;
  const std::optional<TReportError> error = ConvertText(
      InputField(TParameterId::S)->text().toStdString(), DecimalSeparator_, area, TParameterId::S);
  if (error || !(area > 0)) {
    throw std::runtime_error(curve + ": 電流が 1 cm² あたりの値なので、S に正の面積が要ります");
  }
  return area;
}

void TForm1::ClearMeasured1Click() {
  Curves_.RemoveMeasured();
  ShowCurves();
  if (Curves_.Measured().empty() && Curves_.Family().empty()) Chart1->ReleaseBroughtView();
  UpdateCurveActions();
}

void TForm1::MeasuredLegendClick(std::size_t measured) {
  Curves_.Choose(measured);
  ShowCurves();
  UpdateCurveActions();
}

void TForm1::KeepRun1Click() {
  const std::vector<TIVPoint> points = ChartPoints();
  if (points.size() < 2) return;
  Curves_.Keep(points, RunTexts_);
  ShowCurves();
  UpdateCurveActions();
}

void TForm1::CurveFamily1Click() {
  const std::optional<TFamilyTexts> texts = ChooseFamily(FamilyTexts_);
  if (!texts) return;
  FamilyTexts_ = *texts;
  // The fields' cell as a run converts and checks it: a text that is no number reaches the
  // error box, a failed rule the run's message.
  const TCellParameters cell = ParseParameters(InputTexts(), DecimalSeparator_);
  if (const std::optional<std::string> rule = ValidateParameters(cell)) {
    ShowMessage(QString::fromStdString(*rule));
    return;
  }
  std::vector<TFamilyCurve> family = MakeFamily(cell, *texts, DecimalSeparator_);
  std::vector<TIVPoint> added;
  for (const TFamilyCurve& curve : family) {
    added.insert(added.end(), curve.Points.begin(), curve.Points.end());
  }
  Curves_.SetFamily(std::move(family));
  ShowCurves();
  Chart1->BringIntoView(added);
  UpdateCurveActions();
}

void TForm1::ClearKeptAndFamily1Click() {
  Curves_.RemoveKeptAndFamily();
  ShowCurves();
  if (Curves_.Measured().empty()) Chart1->ReleaseBroughtView();
  UpdateCurveActions();
}

void TForm1::SaveParameters1Click() {
  SaveAs(QStringLiteral("パラメータを保存"), QStringLiteral("ketrano-parameters.json"),
         QStringLiteral("パラメータ (*.json)"), [this] { return ParameterFileText(InputTexts()); });
}

void TForm1::OpenParameters1Click() {
  const QString path =
      ChooseParameterFile(QStringLiteral("パラメータを開く"), OpenFolder_,
                          QStringLiteral("パラメータ (*.json);;すべてのファイル (*)"));
  if (path.isEmpty()) return;
  OpenFolder_ = QFileInfo(path).absolutePath();
  OpenParameters(path);
}

void TForm1::OpenParameters(const QString& path) {
  const QByteArray bytes = ReadWhole(path);
  TParameterTexts texts;
  try {
    texts = ReadParameterFile(BytesOf(bytes), QFileInfo(path).fileName().toStdString());
  } catch (const EParameterFileError& error) {
    throw std::runtime_error(ParameterFileRefusalText(error.Detail()));
  }
  const std::array<QLineEdit*, 7> inputs = InputFields();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    inputs[i]->setText(QString::fromStdString(texts[i]));
    inputs[i]->setCursorPosition(0);
  }
  Button1Click();
}

void TForm1::ShowWhole1Click() { Chart1->ShowWhole(); }

namespace {

// The wait cursor while the fit runs on the event loop's thread.
class TWaitCursor {
 public:
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The fitted cell's or module's curve at kFittedLinePoints voltages evenly over the measured ones.
std::vector<TIVPoint> FittedLine(const TCellCurve& curve, const std::vector<TIVPoint>& points) {
  const auto [lowest, highest] = std::ranges::minmax(points, {}, &TIVPoint::Voltage);
  std::vector<TIVPoint> line;
  line.reserve(kFittedLinePoints);
  for (int i = 0; i < kFittedLinePoints; ++i) {
    const double v = i + 1 == kFittedLinePoints
                         ? highest.Voltage
                         : lowest.Voltage + (highest.Voltage - lowest.Voltage) * i /
                                                (kFittedLinePoints - 1);
    line.push_back({v, curve.Current(v)});
  }
  return line;
}

}  // namespace

void TForm1::FitMeasured1Click() {
  const std::optional<std::size_t> target = Curves_.Target();
  if (!target) return;
  const std::optional<TFitChoices> choices = ChooseFit(FitChoices_);
  if (!choices) return;
  FitChoices_ = *choices;
  const TShownMeasured& measured = Curves_.Measured()[*target];
  // The fit reads the texts of S and T by the run's conversion and rules; the other fields'
  // texts do not matter, since it finds their values.
  TFitInput input;
  input.Source = measured.Name;
  input.Curve.Points = measured.Columns.Points;
  input.Curve.Dark = measured.Dark;
  for (const TParameterId id : kFormParameters) {
    input.Texts[static_cast<std::size_t>(id)] = InputField(id)->text().toStdString();
  }
  input.Separator = DecimalSeparator_;
  ApplyFitChoices(*choices, input);
  TFitReport report;
  {
    const TWaitCursor wait;
    report = FitPoints(input, FitCurve);
  }
  if (report.Error) {
    switch (report.Error->Kind) {
      case TErrorKind::Conversion:
      case TErrorKind::Overflow:
        // As the run shows the exception of a text that converts to no double; its message, as
        // an exception's, ends at a NUL.
        ShowErrorBox(report.Error->Message.c_str());
        return;
      case TErrorKind::Validation:
        ShowMessage(QString::fromStdString(report.Error->Message));
        return;
      default:
        break;
    }
  }
  TFitOutcome outcome{report.Source,
                      report.Fit,
                      report.Error && report.Error->Kind == TErrorKind::Fit ? report.Error->Message
                                                                            : std::string(),
                      report.Exact,
                      report.Measured,
                      report.Model,
                      report.Fixed};
  const std::optional<std::vector<TFittedText>> fitted =
      FittedFieldTexts(outcome, DecimalSeparator_);
  if (fitted) {
    for (const TFittedText& fittedText : *fitted) {
      QLineEdit* field = InputField(fittedText.Parameter);
      field->setText(QString::fromStdString(fittedText.Text));
      field->setCursorPosition(0);  // the text's start shows, as the results' fields do
    }
  }
  if (DrawsFittedCurve(outcome, DecimalSeparator_)) {
    const TCellCurve curve(outcome.Fit->Values);
    std::vector<double> fittedCurrents;
    for (const TIVPoint& p : measured.Columns.Points) {
      fittedCurrents.push_back(curve.Current(p.Voltage));
    }
    Curves_.SetFit(*target, std::move(fittedCurrents), FittedLine(curve, input.Curve.Points));
    ShowCurves();
  }
  if (fitted) Button1Click();
  std::string boxText = FitBoxText(outcome, DecimalSeparator_);
  if (report.DarkHeld) boxText.append(1, '\n').append(kDarkHeldText);
  ShowFitText(QString::fromStdString(boxText));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) try {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
} catch (...) {
  HandleException(std::current_exception());
}

void TForm1::dropEvent(QDropEvent* event) try {
  if (DroppedFiles(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
  OpenDropped(*event->mimeData());
} catch (...) {
  HandleException(std::current_exception());
}

void TForm1::OpenDropped(const QMimeData& data) {
  const QStringList paths = DroppedFiles(&data);
  // The handler's own boundary: a bad file shows the error box and the drop ends normally.
  RunHandler([&] { OpenMeasuredFiles(paths); });
}

std::vector<TIVPoint> TForm1::ChartPoints() const {
  std::vector<TIVPoint> points;
  points.reserve(Series1->Count());
  for (const TChartPoint& point : Series1->Points()) points.push_back({point.X, point.Y});
  return points;
}

void TForm1::CopyPoints1Click() {
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(PointsClipboardText(ChartPoints(), DecimalSeparator_,
                                                 Curves_.Columns(RunTexts_, DecimalSeparator_))));
}

void TForm1::CopyResults1Click() {
  std::array<std::string, 7> texts;
  const std::array<QLineEdit*, 7> fields = ResultFields();
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = fields[i]->text().toStdString();
  QGuiApplication::clipboard()->setText(QString::fromStdString(ResultsClipboardText(texts)));
}

void TForm1::SaveAs(const QString& caption, const QString& fileName, const QString& filter,
                    const std::function<std::string()>& bytes) {
  const QString path = ChooseSaveFile(caption, QDir(SaveFolder_).filePath(fileName), filter);
  if (path.isEmpty()) return;
  SaveFolder_ = QFileInfo(path).absolutePath();
  SaveWhole(path, bytes());
}

void TForm1::SaveCsv1Click() {
  SaveAs(QStringLiteral("CSVで保存"), QStringLiteral("ketrano.csv"),
         QStringLiteral("CSV ファイル (*.csv)"),
         [this] {
           return PointsCsv(ChartPoints(), Curves_.Columns(RunTexts_, DecimalSeparator_));
         });
}

void TForm1::SavePng1Click() {
  SaveAs(QStringLiteral("画像で保存"), QStringLiteral("ketrano.png"),
         QStringLiteral("PNG 画像 (*.png)"), [this] {
           TChartPngWriter writer;
           return writer.Draw(ChartPoints(), Chart1->width(), Chart1->height(), Chart1->View(),
                              Chart1->Curves());
         });
}

void TForm1::Print1Click() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("印刷"));
  if (dialog.exec() != QDialog::Accepted) return;
  PrintChart(printer);
}

void TForm1::PrintChart(QPrinter& printer) {
  const auto fail = [&printer] {
    const QString target =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    throw std::runtime_error(("'" + target + "' に印刷できません").toStdString());
  };
  QPainter painter;
  if (!painter.begin(&printer)) fail();
  // The painter's origin is the printable area's top-left corner.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const TPagePlacement place =
      PlaceOnPage(Chart1->width(), Chart1->height(), page.width(), page.height());
  painter.translate(place.Left, place.Top);
  painter.scale(place.Scale, place.Scale);
  Chart1->Paint(painter);
  if (!painter.end() || printer.printerState() == QPrinter::Error) fail();
}

}  // namespace ketrano
