#pragma once
// One run of the computation without a window: what the run command would show, gathered as data
// for ketrano-cli's outputs and Python's objects.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/cell_run.h"
#include "core/figure_table.h"
#include "core/parameters.h"
#include "report/exact_rows.h"
#include "report/report_error.h"

namespace ketrano {

// A value with the text the figures of merit would show for it.
struct TFigureValue {
  double Value = 0;
  std::string Text;
};

struct TRunReport {
  TRowTexts Texts;  // every row's, the start texts of those not given
  // Converted values in the order of kFormParameters; absent for the text that failed to convert
  // and for those after it, which are never read.
  std::array<std::optional<double>, kFormParameters.size()> Parameters;
  // The same for the rows beyond the form's, in the order of kBeyondFormParameters; absent also
  // where they were not read (RunCell reads the form's alone).
  std::array<std::optional<double>, kBeyondFormParameters.size()> BeyondForm;
  // The rows beyond the form's describe more than one cell with one diode (Ns or Np other than
  // 1, J02 other than 0) or another light (G other than 1000 W/m^2): the run took the exact road
  // alone, without the sweep (ExactOnlyNote).
  bool ExactOnly = false;
  std::vector<int> Progress;
  std::vector<TIVPoint> Points;
  bool RangeError = false;
  // The sweep spent its work limit: the steps after that point have no point.
  bool WorkLimit = false;
  // The last update of each kind, indexed by TResultKind; absent when never yielded.
  std::array<std::optional<TResultUpdate>, kResultCount> Results;
  // The maximum power point (the point that set Pmax): its voltage Vmp [V] and |I| as Imp [A],
  // formatted as the figures are; absent when no point with negative current was accepted.
  std::optional<TFigureValue> Vmp;
  std::optional<TFigureValue> Imp;
  // A conversion's, a rule's or a fault's error (kinds Conversion to InvalidOp).
  std::optional<TReportError> Error;
  // --exact: whether the exact figures were asked for (or the run took the exact road alone),
  // and then the exact figures of the cell or module of every row (core/cell_curve.h) in the
  // order of kExactFigures, formatted as the others; absent when it has none (it does not
  // generate, or its texts did not convert or pass the rules).
  bool ExactAsked = false;
  std::optional<std::array<TFigureValue, kExactFigures.size()>> Exact;
};

// The run's figures after its results are the maximum power point, which a report holds as Vmp
// and Imp, and a batch row writes from the run's record after the results.
static_assert(kRunFigures.size() == kResultCount + 2 &&
              kRunFigures[kResultCount] == TFigureId::Vmp &&
              kRunFigures[kResultCount + 1] == TFigureId::Imp);

// What a report keeps besides the results: everything (the progress values and the points, for
// the JSON, CSV, summary and PNG), or the figures alone, for a batch row that prints nothing else.
enum class TReportContent { Everything, FiguresOnly };

// A figure of kRunFigures as a report holds it: its value (none for a blank result) and its text.
struct TShownFigure {
  std::optional<double> Value;
  const std::string* Text = nullptr;
};

// A figure of kRunFigures in a report; none when the run did not produce it.
std::optional<TShownFigure> ShownFigure(const TRunReport& report, TFigureId id);

// Runs the cell as the run command does (RunCellFromTexts); never throws for a bad cell. Each
// result's text is the one its last update would show in the window, formatted once, at the end.
// The rows beyond the form's keep their start texts.
TRunReport RunCell(const TParameterTexts& texts, const TDecimalSeparator& separator = {},
                   TReportContent content = TReportContent::Everything);

// Adds the exact figures of the report's cell (--exact), texts with the given separator.
void AddExactFigures(TRunReport& report, const TDecimalSeparator& separator = {});

// What a run says when the rows beyond the form's ask for what the sweep does not model.
inline constexpr std::string_view kExactOnlyNote =
    "Ns, Np or J02 is given: the stepping sweep models one cell with one diode; only the exact "
    "figures are given";

// What a run says when G alone takes it off the sweep: the sweep's eta is at 1000 W/m^2.
inline constexpr std::string_view kOtherLightNote =
    "G is given: the stepping sweep's eta is at 1000 W/m^2; only the exact figures are given, "
    "eta at G";

// The note of a run that took the exact road alone: kExactOnlyNote for a module or a second
// diode, kOtherLightNote for one cell with one diode at another G.
std::string_view ExactOnlyNote(const TRunReport& report);

// A run of every row's texts; never throws for a bad cell. The rows beyond the form's are read
// first, silently, since they choose the road. Where they convert and describe one cell with one
// diode at G = 1000 W/m^2 (TakesTheSweep), RunCell of the form's seven, with AddExactFigures
// when `exact`: the same report as before there were such rows. Otherwise the exact road alone,
// ExactOnly where they converted: the form's texts are converted as the run converts them (its
// errors first), then the error of the first row beyond them that did not convert, the form's
// rules (ValidateParameters), the rules of the rows beyond (ValidateBeyondForm), and the exact
// figures, eta referred to G.
TRunReport RunRows(const TRowTexts& texts, const TDecimalSeparator& separator = {},
                   TReportContent content = TReportContent::Everything, bool exact = false);

// Whether a report lists the rows beyond the form's beside the form's (JSON, Python): where they
// took the run off the sweep, or one of them failed to convert.
bool ListsRowsBeyondForm(const TRunReport& report);

// Fills a report's run flags, and its progress values and points unless it keeps the figures
// alone, while the run goes; RunCell takes the figures from the run's record at its end.
class TReportListener final : public TCellRunListener {
 public:
  explicit TReportListener(TRunReport& report,
                           TReportContent content = TReportContent::Everything)
      : Report_(report), KeepCurve_(content == TReportContent::Everything) {}

  void OnRuleFailed(const std::string& message) override {
    Report_.Error = TReportError{TErrorKind::Validation, message};
  }
  void OnProgress(int value) override {
    if (KeepCurve_) Report_.Progress.push_back(value);
  }
  void OnPoint(const TIVPoint& point) override {
    if (KeepCurve_) Report_.Points.push_back(point);
  }
  void OnMathError(std::string_view, std::string_view) override { Report_.RangeError = true; }
  void OnWorkLimit() override { Report_.WorkLimit = true; }

 private:
  TRunReport& Report_;
  bool KeepCurve_;
};

// The error of a run in one line for ketrano-cli's stderr and its batch rows (ErrorLine of its
// error); empty when the run ended without an error.
std::string ErrorLine(const TRunReport& report);

// What a run that ends at the work limit says about it.
inline constexpr std::string_view kWorkLimitNote =
    "the search stopped at its work limit; the steps after it have no point";

// The error column of a batch row: ErrorLine, then the work-limit note when the run reached it
// and ExactOnlyNote when the run took the exact road alone, "; " between them.
std::string BatchErrorText(const TRunReport& report);

// The names of every figure a report lists, those of kRunFigures: the seven results, then Vmp
// and Imp.
std::vector<std::string_view> FigureNames();
// Their texts in the same order; empty for a figure the run did not produce.
std::vector<std::string> FigureTexts(const TRunReport& report);
// The batch columns of the exact figures, Voc_exact ... Imp_exact, and their texts in a report
// (empty where the cell has none).
std::vector<std::string> ExactFigureNames();
// The batch column of an exact figure: its name and "_exact", "Roc_exact".
std::string ExactColumnName(TFigureId id);
std::vector<std::string> ExactFigureTexts(const TRunReport& report);

}  // namespace ketrano
