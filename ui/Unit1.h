#pragma once
// The main window: seven input fields, seven result fields, the chart, the run and clear buttons,
// the progress bar and the menu, at the designed pixel positions (96 dpi).

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "core/cell_model.h"
#include "core/figure_table.h"
#include "core/parameter_table.h"
#include "formats/csv_text.h"
#include "ui/curve_family.h"
#include "ui/curve_set.h"
#include "ui/fit_dialog.h"

class QMimeData;
class QPrinter;

namespace ketrano {

// The tooltip of the Voc, FF and Roc fields after a run whose searches ran up to the current
// limit before any point had a positive current.
inline constexpr const char* kVocLimitTip =
    "電流の探索が上限の 0.01 A まで点を見つけられなかったため、開放電圧は求められません。\n"
    "FF と Roc も開放電圧から求めるため、求められません。";

// The tooltip of a result field whose text the last run did not write: the field keeps its
// earlier text, greyed, so that it is not taken for a figure of the cell now in the fields.
inline constexpr const char* kStaleResultTip =
    "この値は前の実行のものです。今回の実行ではこの欄の値は求められていません。";

// The files a file chooser gave; none when the user cancelled. A chooser of one file may give its
// name alone, and an empty name for a cancel.
struct TChosenFiles {
  TChosenFiles() = default;
  TChosenFiles(const QString& path) {  // NOLINT(google-explicit-constructor): a chooser's answer
    if (!path.isEmpty()) Paths << path;
  }
  TChosenFiles(QStringList paths) : Paths(std::move(paths)) {}  // NOLINT(google-explicit-...)
  QStringList Paths;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The components, in their designed order. Each carries its name as objectName; the window
  // owns them through Qt's parent links.
  TChart* Chart1;
  TFastLineSeries* Series1;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QPushButton* Button1;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label13;
  QGroupBox* GroupBox2;
  QLineEdit* Edit8;
  QLineEdit* Edit9;
  QLineEdit* Edit10;
  QLineEdit* Edit11;
  QLineEdit* Edit12;
  QLineEdit* Edit13;
  QLineEdit* Edit14;
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label17;
  QLabel* Label18;
  QLabel* Label19;
  QLabel* Label20;
  QLabel* Label21;
  QLabel* Label22;
  QLabel* Label23;
  QLabel* Label24;
  QProgressBar* ProgressBar1;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QMenu* Help1;
  QAction* ver1;
  QAction* Exit1;
  QLabel* Label25;
  QLabel* Label26;
  QGroupBox* GroupBox3;
  QPushButton* Button2;

  // "実行": sweeps the cell of the input fields into the chart and the result fields.
  void Button1Click();
  // "クリア": blanks the result fields and empties the chart.
  void Button2Click();
  // "終了": closes the window, which ends the program.
  void Exit1Click();
  // "バージョン": shows the version dialog modally.
  void ver1Click();

  // The chart's menu, opened by a still right click on the chart, or by Shift+F10 and the Menu
  // key (at the chart's centre) wherever the focus is; its actions work on the chart's points and
  // the result fields as they are. Ctrl+C and Ctrl+S reach the first two from anywhere in the
  // window but an edit field, which keeps its own Ctrl+C.
  QMenu* PopupMenu1;
  QAction* CopyPoints1;   // "点をコピー", Ctrl+C
  QAction* SaveCsv1;      // "CSVで保存…", Ctrl+S
  QAction* SavePng1;      // "画像で保存…"
  QAction* Print1;        // "印刷…"
  QAction* CopyResults1;  // "結果をコピー"
  // The measured curves (after a separator): opened by the menu or by files dropped on the window.
  QAction* OpenMeasured1;   // "測定データを開く…"
  QAction* ClearMeasured1;  // "測定データを消す", enabled while a curve is shown
  QAction* ShowWhole1;      // "全体を表示", Home on the chart
  QAction* FitMeasured1;    // "測定データに合わせる", enabled while a curve is shown
  // The lines beside the run.
  QAction* KeepRun1;            // "この曲線を残す", enabled while the red line is drawn
  QAction* CurveFamily1;        // "照度・温度を変えた曲線…"
  QAction* ClearKeptAndFamily1; // "残した曲線と曲線群を消す", enabled while either is shown
  // The seven input texts as a file (after a separator).
  QAction* SaveParameters1;  // "パラメータを保存…"
  QAction* OpenParameters1;  // "パラメータを開く…"

  // Opens the chart's menu at this place on the screen.
  void Chart1ContextPopup(QPoint globalPos);
  // "点をコピー": the points as tab-separated text in the locale's decimal separator.
  void CopyPoints1Click();
  // "CSVで保存…": the points as ketrano-cli's CSV, into a file the user chooses.
  void SaveCsv1Click();
  // "画像で保存…": the chart as ketrano-cli's PNG at the chart's size, into a file the user
  // chooses.
  void SavePng1Click();
  // "印刷…": the chart on a printer the user chooses.
  void Print1Click();
  // "結果をコピー": the seven result fields as "name<TAB>text<TAB>unit" lines.
  void CopyResults1Click();
  // "測定データを開く…": asks for files (ChooseOpenFile) and opens them (OpenMeasuredFiles).
  void OpenMeasured1Click();
  // Reads the files as ketrano-cli --fit reads a measured curve and shows the points of each as
  // markers of their own colour and shape, with the file's name in the legend, beside the curves
  // shown before (a file shown already is read again in its place), and brings them into view
  // when the view misses most of their points (TChart::BringIntoView). Every file is read before
  // anything changes: a file that cannot be read or is no curve raises std::runtime_error with
  // the reason in Japanese (the reader's refusal as CurveRefusalText words it, naming the file
  // and line), and so do more curves than kMostMeasuredCurves; the chart stays as it was.
  void OpenMeasuredFiles(const QStringList& paths);
  void OpenMeasured(const QString& path) { OpenMeasuredFiles({path}); }
  // "測定データを消す": removes the chosen measured curve, or all of them when none is chosen,
  // with their fitted lines and legend lines; the view they brought returns to the one before.
  void ClearMeasured1Click();
  // "全体を表示": the view that holds every accepted point and every curve (TChart::ShowWhole).
  void ShowWhole1Click();
  // "測定データに合わせる": asks how to fit (ChooseFit, starting from the choices made last while
  // the program runs; a cancel fits nothing), then fits the chosen model to the points of the
  // measured curve chosen in the legend, or of the last opened, with S and T from their fields
  // and Ns and Np from the dialog (converted and checked by the run's rules and messages, as the
  // held values are), writes the fitted texts of the form's cell (FormCell: a module's cell)
  // into Edit2..Edit6, draws the fitted curve over the measured voltages and runs as "実行" does,
  // then shows the fit (FitBoxText). A fit that fails or is not determined changes no field and
  // draws nothing; a two-diode fit draws its curve and changes no field either.
  void FitMeasured1Click();
  // A click on a measured curve's legend line: chooses it for the fit and for 測定データを消す,
  // or takes the choice back.
  void MeasuredLegendClick(std::size_t measured);

  // "この曲線を残す": the red line stays on the chart as a thin line of its own colour when the
  // next run starts, named in the legend by what differs from the run beside it. Raises
  // std::runtime_error with the Japanese reason beyond kMostKeptRuns.
  void KeepRun1Click();
  // "照度・温度を変えた曲線…": asks for the family's irradiances or temperatures (ChooseFamily)
  // and draws the exact curves of the fields' cell (converted and checked as a run does, with
  // its messages) at each, in place of the family shown before (MakeFamily's refusals as a run's
  // field's or in Japanese).
  void CurveFamily1Click();
  // "残した曲線と曲線群を消す".
  void ClearKeptAndFamily1Click();
  // "パラメータを保存…": the seven input texts as the fields hold them, as a parameter file
  // (formats/parameter_file.h), written whole or not at all.
  void SaveParameters1Click();
  // "パラメータを開く…": asks for a parameter file (ChooseParameterFile) and opens it.
  void OpenParameters1Click();
  // Puts the file's seven texts into the fields and runs as "実行" does. A file that cannot be
  // read, or is no parameter file of this version, raises std::runtime_error with the reason in
  // Japanese (ParameterFileRefusalText) and changes no field.
  void OpenParameters(const QString& path);

  // The measured curve the fit works on, with the fitted current at each point after a fit; no
  // points when none is shown.
  const TMeasuredColumns& MeasuredColumns() const;
  // Every curve beside the run.
  const TCurveSet& Curves() const { return Curves_; }

  // Asks for the files to open in `folder`; none means the user cancelled. A QFileDialog that
  // takes several unless replaced (tests replace it).
  using TChooseOpenFile = std::function<TChosenFiles(const QString& caption,
                                                     const QString& folder, const QString& filter)>;
  TChooseOpenFile ChooseOpenFile;
  // Asks for one file to open; an empty name means the user cancelled. A QFileDialog unless
  // replaced.
  using TChooseParameterFile = std::function<QString(const QString& caption,
                                                     const QString& folder, const QString& filter)>;
  TChooseParameterFile ChooseParameterFile;
  // Asks for a family, starting with the texts of the last one; none means the user cancelled.
  // A TFamilyDialog unless replaced.
  using TChooseFamily = std::function<std::optional<TFamilyTexts>(const TFamilyTexts& start)>;
  TChooseFamily ChooseFamily;
  // Shows the fit's text: a TFitBox unless replaced.
  using TShowFitText = std::function<void(const QString& text)>;
  TShowFitText ShowFitText;
  // Shows what the reader noted of the files just opened, a line each: a message box unless
  // replaced.
  TShowFitText ShowReadNotes;
  // Asks how to fit, starting with the last choices; none means the user cancelled. A TFitDialog
  // unless replaced.
  using TChooseFit = std::function<std::optional<TFitChoices>(const TFitChoices& start)>;
  TChooseFit ChooseFit;
  // The choices the next fit starts with: the last accepted, kept while the program runs.
  const TFitChoices& FitChoices() const { return FitChoices_; }

  // Asks for the file to save to, starting at `fileName`; an empty name means the user cancelled.
  // AskForSaveFile unless replaced (tests replace it, since the dialog is modal).
  using TChooseSaveFile = std::function<QString(const QString& caption, const QString& fileName,
                                                const QString& filter)>;
  TChooseSaveFile ChooseSaveFile;
  // The save dialog, starting at `fileName` with its extension as the default suffix: a name
  // typed without one gets it (".csv", ".png"). The dialog asks before an existing file is
  // replaced.
  QString AskForSaveFile(const QString& caption, const QString& fileName, const QString& filter);

  // Draws the chart as it is on the printer's first page, scaled to the page's printable area.
  // Raises std::runtime_error when the printer cannot be painted on.
  void PrintChart(QPrinter& printer);

  // The chart's points, in the series' order.
  std::vector<TIVPoint> ChartPoints() const;

  // The locale's decimal separator that conversion and formatting use.
  const TDecimalSeparator& DecimalSeparator() const { return DecimalSeparator_; }
  // The area below the menu bar that the controls are placed in.
  QWidget* ClientArea() const { return ClientArea_; }

  // Sets the progress bar; values above its maximum show as a full bar.
  void SetProgress(int value);
  // Puts a result text into the field of its kind; the field is this run's.
  void ShowResult(const TResultUpdate& update);
  // Whether a result field's text is from an earlier run: a run starts by marking every field
  // that is not blank, and each text it writes is its own. A marked field shows its text greyed,
  // with kStaleResultTip first in its tooltip. クリア blanks them all, which marks none.
  bool ResultIsStale(TResultKind kind) const;
  // Why Voc, FF and Roc got no figure from the run (TVocLimitWatch): kVocLimitTip in the tooltip
  // of their fields, whose texts stay as the run left them. The next run and クリア clear it.
  void ShowVocLimitTips();
  void ClearVocLimitTips();
  std::array<QLineEdit*, 3> VocLimitFields() const;  // Edit8, Edit11, Edit13
  QLineEdit* ResultField(TResultKind kind) const;
  // Edit1 to Edit7, in the order S, Jo, Jph, Rs, Rsh, n, T.
  std::array<QLineEdit*, 7> InputFields() const;
  // Their texts.
  TParameterTexts InputTexts() const;
  // The field of a parameter of the form; null for a parameter the form has no field for.
  QLineEdit* InputField(TParameterId id) const;
  // Edit8 to Edit14, in the order Voc, Isc, Pmax, FF, η, Roc, Rsc.
  std::array<QLineEdit*, 7> ResultFields() const;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // Files dropped on the window are opened as measured curves.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The S field's area [cm²] for a measured curve of current densities (named `curve`).
  double AreaForCurrentDensities(const std::string& curve) const;
  void ReadLocale();
  // Sizes the window so that its frame is 583 x 637 px at (241, 92), once the frame is known.
  void PlaceFrame();
  void BuildChartMenu();
  // Marks every result field that is not blank as from an earlier run.
  void MarkResultsStale();
  // Shows a result field's state: its text greyed when stale, and its tooltip's notes.
  void ShowResultState(TResultKind kind);
  // The chart's menu's entries as the curves and the red line stand: enabled or not, and the
  // measured curve's entries naming the curve they work on when several are shown.
  void UpdateCurveActions();
  // Gives the chart the curves as they stand.
  void ShowCurves();
  // Opens the local files of a drop on the window or on an edit field.
  void OpenDropped(const QMimeData& data);
  // Ctrl+C and Ctrl+S outside an edit field.
  void CopyKeyPressed();
  void SaveKeyPressed();
  // Asks for a file and writes the bytes into it whole.
  void SaveAs(const QString& caption, const QString& fileName, const QString& filter,
              const std::function<std::string()>& bytes);

  QScrollArea* Scroller_;
  QWidget* ClientArea_;
  TDecimalSeparator DecimalSeparator_;
  bool FramePlaced_ = false;
  QString SaveFolder_;  // where the last file was saved, for the next file dialog
  QString OpenFolder_;  // where the last measured curve or parameter file was opened from
  TCurveSet Curves_;
  TParameterTexts RunTexts_;   // the input texts of the last run, the red line's
  TFamilyTexts FamilyTexts_;   // the last family asked for
  TFitChoices FitChoices_ = StartFitChoices();  // the last accepted in the fit's dialog
  std::array<bool, kResultCount> StaleResults_{};  // by TResultKind
  bool VocLimitTips_ = false;
};

// The main window, created first by the program entry.
extern TForm1* Form1;

}  // namespace ketrano
