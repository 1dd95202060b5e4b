// The run command driven through the real "実行" button.

#include <QSignalSpy>
#include <QTest>
#include <map>
#include <optional>

#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/parameters.h"
#include "core/sweep.h"
#include "tests/ui/window_test_support.h"
#include "ui/application.h"

namespace ketrano::test {
namespace {

// The updates the core yields for a parameter set, in order, and the number of points, up to the
// fault that ends the run if there is one.
struct TReference {
  // Holds one entry for each time a kind was set, so a kind may occur several times; its last
  // entry is the text the field should end with.
  std::vector<TResultUpdate> Updates;
  std::size_t Points = 0;
  // The last value given to OnProgress, not clamped to the bar's range; it stays 0 if none came.
  int LastProgress = 0;
  // Empty when the sweep and Finish both ended without an EMathError.
  std::optional<std::string> Fault;
};

// Drives the core without a window: the collector passes each point of the sweep to TCellResults
// and records the updates that come back. The tests then compare the window with this record.
TReference ReferenceRun(const TParameterTexts& texts) {
  class TCollector final : public TSweepListener {
   public:
    explicit TCollector(TCellResults& results, TReference& out) : Results_(results), Out_(out) {}
    void OnProgress(int value) override { Out_.LastProgress = value; }
    void OnPoint(const TIVPoint& point) override {
      ++Out_.Points;
      // Each text is read right after the point that set it, because a later point may set the
      // same kind again.
      for (const TResultKind kind : Results_.Accept(point)) {
        Out_.Updates.push_back(Results_.Update(kind));
      }
    }
    // These reports leave no trace in the reference; the tests check them through the boxes the
    // window shows.
    void OnMathError(std::string_view, std::string_view) override {}

   private:
    TCellResults& Results_;
    TReference& Out_;
  };
  // Parsing stands outside the try, so an exception from it leaves the function and only faults of
  // the sweep or of Finish land in Fault.
  const TCellParameters parameters = ParseParameters(texts, ".");
  TCellResults results(parameters, ".");
  TReference reference;
  TCollector collector(results, reference);
  try {
    RunSweep(parameters, collector);
    // Reached only if the sweep did not throw. After a fault in the sweep, Updates holds just what
    // the points themselves gave.
    for (const TResultKind kind : results.Finish()) reference.Updates.push_back(results.Update(kind));
  } catch (const EMathError& fault) {
    // Copied into a string, since the exception is gone once the handler ends.
    reference.Fault = fault.what();
  }
  return reference;
}

class RunCommandTest : public TWindowTest {
 protected:
  // The order must match kResultOrder, because the tooltip test uses one index for both the saved
  // texts and the kinds.
  std::vector<QLineEdit*> ResultFields() const {
    return {Form.Edit8, Form.Edit9, Form.Edit10, Form.Edit11, Form.Edit12, Form.Edit13, Form.Edit14};
  }
  QStringList ResultTexts() const {
    QStringList texts;
    for (const QLineEdit* field : ResultFields()) texts << field->text();
    return texts;
  }
  // Clicks "実行" with a closer watching for boxes; returns what the boxes showed.
  std::vector<TModalRecord> Click() {
    // Must exist before the click, so that it is already watching when a modal box opens during
    // it.
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    return closer.Records();
  }
  static double Number(const QLineEdit* field) { return field->text().toDouble(); }
};

TEST_F(RunCommandTest, DefaultRunFillsTheFieldsDrawsNinetyNinePointsAndResetsTheProgressBar) {
  const TReference reference = ReferenceRun(StartTexts("."));
  ASSERT_EQ(reference.Points, 99u);

  // Every change of a result field, in order.
  std::vector<std::pair<QString, QString>> changes;
  for (QLineEdit* field : ResultFields()) {
    // The lambda takes the field pointer by value, since the loop variable changes, and the list
    // by reference. textChanged fires only when the text really differs, which is why the expected
    // list below is filtered.
    QObject::connect(field, &QLineEdit::textChanged, [&changes, field](const QString& text) {
      changes.emplace_back(field->objectName(), text);
    });
  }
  std::vector<int> progress;
  QObject::connect(Form.ProgressBar1, &QProgressBar::valueChanged,
                   [&progress](int value) { progress.push_back(value); });

  EXPECT_TRUE(Click().empty()) << "no box";

  // The updates in the order yielded, less those that left their field's text as it was.
  std::map<QString, QString> shown;
  // Every result field is taken to start at " ", so a first update to that same text is expected
  // to give no signal.
  for (const QLineEdit* field : ResultFields()) shown[field->objectName()] = " ";
  std::vector<std::pair<QString, QString>> expected;
  for (const TResultUpdate& update : reference.Updates) {
    const QString name = Form.ResultField(update.Kind)->objectName();
    const QString text = QString::fromStdString(update.Text);
    // Two updates in a row with "0.66" for one field add a single entry, as the second would not
    // change the field.
    if (shown[name] != text) expected.emplace_back(name, text);
    shown[name] = text;
  }
  EXPECT_EQ(changes, expected);

  EXPECT_EQ(Form.Edit8->text(), "0.66");
  EXPECT_NEAR(Number(Form.Edit9), 0.005, 0.0001);    // Isc [A]
  EXPECT_NEAR(Number(Form.Edit10), 0.0025, 0.0001);  // Pmax [W]
  EXPECT_NEAR(Number(Form.Edit11), 0.76, 0.01);      // FF
  EXPECT_NEAR(Number(Form.Edit12), 5.0, 0.2);        // eta [%]
  EXPECT_NEAR(Number(Form.Edit13), 15, 2);           // Roc [ohm]
  EXPECT_NEAR(Number(Form.Edit14), 50000, 500);      // Rsc [ohm]
  // A field that got no update must still show " ".
  for (const QLineEdit* field : ResultFields()) EXPECT_EQ(field->text(), shown[field->objectName()]);

  EXPECT_EQ(Form.Series1->Count(), 99u);
  EXPECT_DOUBLE_EQ(Form.Series1->Points().front().X, -0.2);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 0);
  EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 1000) << "a full bar at the end";
  // The last value is the reset to 0 and is left out of the order check. The ASSERT_FALSE above
  // guarantees that end() - 1 is valid.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));

  QTest::qWait(50);
  ASSERT_TRUE(Form.grab().save(QString::fromStdString(OutputPath("ketrano_window_default_run.png"))));
}

// If the second run did not empty the series first, the count would be 198.
TEST_F(RunCommandTest, SecondClickGivesTheSameFieldsAndDoesNotDoubleThePoints) {
  Click();
  const QStringList first = ResultTexts();
  Click();
  EXPECT_EQ(ResultTexts(), first);
  EXPECT_EQ(Form.Series1->Count(), 99u);
}

TEST_F(RunCommandTest, FailedRuleShowsThePlainBoxEmptiesTheChartAndKeepsTheResults) {
  // A full run first, so that there are points to empty and results to keep.
  Click();
  const QStringList before = ResultTexts();
  // 250 differs from the 0 a completed run leaves, so a run that reset or moved the bar would
  // show.
  Form.ProgressBar1->setValue(250);
  Form.Edit6->setText("3");
  const std::vector<TModalRecord> boxes = Click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.toStdString(), " n エラー\u3000");
  EXPECT_EQ(boxes[0].Icon, TBoxIcon::None);
  EXPECT_EQ(Form.Series1->Count(), 0u);
  EXPECT_EQ(ResultTexts(), before);
  EXPECT_EQ(Form.ProgressBar1->value(), 250);
}

TEST_F(RunCommandTest, TextsThatAreNoNumberReachTheErrorBoxWithTheirExactMessage) {
  struct TRow { const char* Name; QLineEdit* Field; const char* Text; const char* Message; };
  // The first three messages quote the text as typed, spaces included. 1e309 is well formed but
  // above the largest double, about 1.8e308, and so gets the overflow message.
  const std::vector<TRow> rows = {
      {"letters_in_S", Form.Edit1, "abc", "'abc' は浮動小数点数ではありません."},
      {"empty_S", Form.Edit1, "", "'' は浮動小数点数ではありません."},
      {"comma_in_T", Form.Edit7, " 3,5 ", "' 3,5 ' は浮動小数点数ではありません."},
      {"above_double_range", Form.Edit5, "1e309", "浮動小数点数のオーバーフロー."},
  };
  Click();
  const QStringList before = ResultTexts();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString kept = row.Field->text();
    // Without this point the series would already be empty from the second row on, and the check
    // for 0 points would prove nothing.
    Form.Chart1->AppendPoint(0.1, -0.001);
    row.Field->setText(QString::fromUtf8(row.Text));
    const std::vector<TModalRecord> boxes = Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.toStdString(), row.Message);
    EXPECT_EQ(boxes[0].Icon, TBoxIcon::Error);
    EXPECT_EQ(boxes[0].Title, ApplicationTitle());
    EXPECT_EQ(Form.Series1->Count(), 0u) << "emptied before anything was read";
    EXPECT_EQ(ResultTexts(), before);
    EXPECT_EQ(Form.ProgressBar1->value(), 0);
    // Puts the good text back, so that each row has one bad field and the click after the loop
    // runs with valid input.
    row.Field->setText(kept);
  }
  EXPECT_TRUE(Click().empty()) << "the program goes on";
  EXPECT_EQ(Form.Series1->Count(), 99u);
}

TEST_F(RunCommandTest, HugeShuntResistanceCompletes) {
  Form.Edit5->setText("1e12");
  EXPECT_TRUE(Click().empty());
  EXPECT_GT(Form.Series1->Count(), 0u);
  EXPECT_EQ(Form.ProgressBar1->value(), 0);
  // The same seven inputs as in the window, in the order of Edit1 to Edit7, with only the fifth
  // changed.
  const TParameterTexts texts = {"0.5", "1e-13", "0.01", "10", "1e12", "1", "300"};
  const TReference reference = ReferenceRun(texts);
  EXPECT_EQ(Form.Series1->Count(), reference.Points);
  std::map<TResultKind, std::string> last;
  // Later updates overwrite earlier ones, which leaves the final text of each kind.
  for (const TResultUpdate& update : reference.Updates) last[update.Kind] = update.Text;
  for (const auto& [kind, text] : last) EXPECT_EQ(Form.ResultField(kind)->text().toStdString(), text);
  EXPECT_EQ(Form.Edit8->text(), "0.66");
}

TEST_F(RunCommandTest, RangeErrorIsShownOncePerRunAndTheRunGoesOn) {
  // At this temperature exp overflows during the sweep; for a double that happens above an
  // argument of about 709.
  Form.Edit7->setText("10");
  const std::vector<TModalRecord> boxes = Click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "exp: OVERFLOW error");
  EXPECT_EQ(boxes[0].Title, ProgramFileName());
  EXPECT_EQ(boxes[0].Icon, TBoxIcon::Error);
  // The box has no parent window, so it needs application modality to block the form.
  EXPECT_FALSE(boxes[0].HasParent);
  EXPECT_EQ(boxes[0].Modality, Qt::ApplicationModal);
  EXPECT_EQ(Form.Series1->Count(), 21u);
  EXPECT_EQ(Form.ProgressBar1->value(), 0) << "the run ended normally";
}

TEST_F(RunCommandTest, RangeErrorThenInvalidOperationKeepsThePointsAndTheProgress) {
  Form.Edit2->setText("0");
  Form.Edit7->setText("10");
  const std::vector<TModalRecord> boxes = Click();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, "exp: OVERFLOW error");
  // The window adds the full stop; the core's message, compared with Fault below, has none.
  EXPECT_EQ(boxes[1].Text.toStdString(), std::string(kInvalidOpMessage) + ".");
  EXPECT_EQ(boxes[1].Title, ApplicationTitle());
  // What was done before the fault stays: the points, the fields set and the bar.
  const TReference reference = ReferenceRun({"0.5", "0", "0.01", "10", "50000", "1", "10"});
  // An empty optional is unequal to any string, so this also fails if the reference run met no
  // fault.
  ASSERT_EQ(reference.Fault, std::string(kInvalidOpMessage));
  ASSERT_GT(reference.Points, 0u);
  EXPECT_EQ(Form.Series1->Count(), reference.Points);
  EXPECT_GT(Form.ProgressBar1->value(), 0);
  // The bar ends at 1000, so a higher last value from the core counts as 1000.
  EXPECT_EQ(Form.ProgressBar1->value(), std::min(reference.LastProgress, 1000));
  std::map<TResultKind, std::string> last;
  for (const TResultUpdate& update : reference.Updates) last[update.Kind] = update.Text;
  // Goes through the kinds rather than the map, so that fields without an update are checked too:
  // they must still show " ".
  for (TResultKind kind : {TResultKind::Voc, TResultKind::Isc, TResultKind::Pmax, TResultKind::FF,
                           TResultKind::Eta, TResultKind::Roc, TResultKind::Rsc}) {
    const auto set = last.find(kind);
    const QLineEdit* field = Form.ResultField(kind);
    EXPECT_EQ(field->text().toStdString(), set == last.end() ? " " : set->second)
        << field->objectName().toStdString();
  }
}

// The tooltip of the Voc, FF and Roc fields after a run whose searches ran up to 0.01 A.
const char* const kLimitTip =
    "電流の探索が上限の 0.01 A まで点を見つけられなかったため、開放電圧は求められません。\n"
    "FF と Roc も開放電圧から求めるため、求められません。";

TEST_F(RunCommandTest, AFieldLeftBlankByTheCurrentLimitSaysWhyInItsTooltip) {
  struct TRow {
    const char* Name;
    TParameterTexts Texts;
    bool Tip;
  };
  // The rows share one window and their order matters, since a field that a run does not write
  // keeps the text of the row before.
  const std::vector<TRow> rows = {
      {"wafer_243_square_centimetres", {"243", "1e-12", "0.04", "0.005", "1000", "1.2", "300"}, true},
      {"default_cell", {"0.5", "1e-13", "0.01", "10", "50000", "1", "300"}, false},
      {"lab_cell_4_square_centimetres", {"4", "1e-12", "0.035", "0.5", "5000", "1.3", "298"}, true},
      {"one_square_centimetre_at_35_milliamperes", {"1", "1e-13", "0.035", "10", "50000", "1", "300"},
       false},
      {"sweep_ends_before_open_circuit", {"0.5", "1e-60", "0.01", "10", "50000", "1", "300"}, false},
      {"start_above_the_limit", {"0.5", "1e-13", "-0.0202", "10", "50000", "1", "300"}, false},
      {"wafer_again", {"243", "1e-12", "0.04", "0.005", "1000", "1.2", "300"}, true},
  };
  const std::array<QLineEdit*, 7> inputs = Form.InputFields();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs[i]->setText(QString::fromStdString(row.Texts[i]));
    }
    // Taken before the click, because afterwards an old text could not be told from a new one.
    const QStringList before = ResultTexts();
    EXPECT_TRUE(Click().empty());
    // The texts are the run's own: the last update of each kind, or what the field had before.
    const TReference reference = ReferenceRun(row.Texts);
    std::map<TResultKind, std::string> last;
    for (const TResultUpdate& update : reference.Updates) last[update.Kind] = update.Text;
    for (std::size_t i = 0; i < kResultOrder.size(); ++i) {
      const auto set = last.find(kResultOrder[i]);
      const QLineEdit* field = Form.ResultField(kResultOrder[i]);
      const QString& earlier = before[static_cast<qsizetype>(i)];
      EXPECT_EQ(field->text().toStdString(),
                set == last.end() ? earlier.toStdString() : set->second)
          << field->objectName().toStdString();
      // A text the run did not write is an earlier run's, and says so first, unless blank.
      const bool stale = set == last.end() && earlier != " ";
      EXPECT_EQ(Form.ResultIsStale(kResultOrder[i]), stale) << field->objectName().toStdString();
      const bool tipped = row.Tip && (field == Form.Edit8 || field == Form.Edit11 ||
                                      field == Form.Edit13);
      // In the lab cell row the Voc field still has the default cell's text, so its tooltip is the
      // stale line, a line break and the limit text. In the first row the field was blank before,
      // so the limit text stands alone.
      std::string tip = stale ? kStaleResultTip : "";
      if (tipped) tip += (stale ? "\n" : "") + std::string(kLimitTip);
      EXPECT_EQ(field->toolTip().toStdString(), tip) << field->objectName().toStdString();
    }
    if (row.Tip) {
      // Checks the updates and not Edit8, which may still show an earlier run's Voc. FF and Roc,
      // in contrast, must read blank.
      EXPECT_EQ(last.count(TResultKind::Voc), 0u) << "no Voc point";
      EXPECT_EQ(Form.Edit11->text(), " ");
      EXPECT_EQ(Form.Edit13->text(), " ");
    }
  }
  // クリア, and a run that ends at a rule, clear the tooltip too (the wafer is in the fields).
  Form.Button2Click();
  EXPECT_TRUE(Form.Edit8->toolTip().isEmpty());
  Click();
  // The exact match also shows that no stale line comes first: クリア had blanked the field.
  ASSERT_EQ(Form.Edit8->toolTip().toStdString(), kLimitTip);
  Form.Edit6->setText("3");
  ASSERT_EQ(Click().size(), 1u);
  for (QLineEdit* field : {Form.Edit8, Form.Edit11, Form.Edit13}) {
    EXPECT_TRUE(field->toolTip().isEmpty()) << field->objectName().toStdString();
  }
}

}  // namespace
}  // namespace ketrano::test
