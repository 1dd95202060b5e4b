// Result fields that a run leaves as they were keep their texts but show that they are an
// earlier run's: greyed, with a tooltip that says so; the run's own fields look as always.

#include <QPalette>
#include <QTest>
#include <functional>
#include <set>

#include "core/figure_table.h"
#include "core/parameters.h"
#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

class EarlierResultsTest : public TWindowTest {
 protected:
  EarlierResultsTest() {
    Form.ChooseOpenFile = [](const QString&, const QString&, const QString&) {
      return QString::fromUtf8(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
    };
    Form.ShowFitText = [](const QString&) {};
    Form.ChooseFit = [](const TFitChoices& start) { return start; };
  }

  // Clicks "実行", pressing OK on whatever box the run shows.
  std::size_t Click() {
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    return closer.Records().size();
  }

  void SetStartTexts() {
    const TParameterTexts starts = StartTexts(Form.DecimalSeparator());
    const std::array<QLineEdit*, 7> inputs = Form.InputFields();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs[i]->setText(QString::fromStdString(starts[i]));
    }
  }

  // Every field's text, state, text colour and tooltip as the test expects them.
  void ExpectFields(const std::map<TResultKind, QString>& texts,
                    const std::set<TResultKind>& stale) {
    const QColor usual = Form.palette().color(QPalette::Active, QPalette::Text);
    const QColor grey = Form.palette().color(QPalette::Disabled, QPalette::Text);
    ASSERT_NE(usual, grey) << "the style greys no disabled text, so this test could see nothing";
    for (const TResultKind kind : kResultOrder) {
      const QLineEdit* field = Form.ResultField(kind);
      SCOPED_TRACE(field->objectName().toStdString());
      if (const auto text = texts.find(kind); text != texts.end()) {
        EXPECT_EQ(field->text(), text->second);
      }
      const bool earlier = stale.contains(kind);
      EXPECT_EQ(Form.ResultIsStale(kind), earlier);
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(field->palette().color(group, QPalette::Text), earlier ? grey : usual);
      }
      EXPECT_EQ(field->toolTip().startsWith(QString::fromUtf8(kStaleResultTip)), earlier)
          << field->toolTip().toStdString();
    }
  }
};

// The default run's figures, as every case sees them before its own action.
const std::map<TResultKind, QString> kDefaultTexts = {{TResultKind::Voc, "0.66"}};

const std::set<TResultKind> kAll(kResultOrder.begin(), kResultOrder.end());

TEST_F(EarlierResultsTest, FieldsTheRunDidNotWriteAreGreyedAndSaySoUntilTheNextRunWritesThem) {
  struct TCase {
    const char* Name;
    std::function<void(TForm1&)> Act;      // after the default run
    std::size_t Boxes;                             // that the action shows
    std::map<TResultKind, QString> Texts;
    std::set<TResultKind> Stale;
    bool VocLimit;  // the searches ran up to the current limit without a Voc point
  };
  const auto click = [](TForm1& form) { QTest::mouseClick(form.Button1, Qt::LeftButton); };
  const std::vector<TCase> cases = {
      // No Voc below the current limit: the default run's 0.66 stays beside the wafer's Isc.
      {"wafer_243_square_centimetres",
       [&](TForm1& form) {
         const TParameterTexts wafer = {"243", "1e-12", "0.04", "0.005", "1000", "1.2", "300"};
         for (std::size_t i = 0; i < wafer.size(); ++i) {
           form.InputFields()[i]->setText(QString::fromStdString(wafer[i]));
         }
         click(form);
       },
       0,
       {{TResultKind::Voc, "0.66"}, {TResultKind::Isc, "9.719951"}, {TResultKind::FF, " "},
        {TResultKind::Roc, " "}},
       {TResultKind::Voc},
       true},
      // The fit's run of RTC France (Voc 0.5728 V) writes no Voc either.
      {"fit_of_rtc_france",
       [](TForm1& form) {
         form.Edit1->setText("1");
         form.Edit7->setText("306.15");
         form.OpenMeasured1->trigger();
         form.FitMeasured1->trigger();
       },
       0, kDefaultTexts, {TResultKind::Voc}, true},
      {"text_that_is_no_number",
       [&](TForm1& form) {
         form.Edit2->setText("1e-13x");
         click(form);
       },
       1, kDefaultTexts, kAll, false},
      {"failed_rule",
       [&](TForm1& form) {
         form.Edit6->setText("3");
         click(form);
       },
       1, kDefaultTexts, kAll, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetStartTexts();
    Form.Button2Click();
    ASSERT_EQ(Click(), 0u);
    ExpectFields(kDefaultTexts, {});
    {
      TModalCloser closer;
      c.Act(Form);
      EXPECT_EQ(closer.Records().size(), c.Boxes);
    }
    ExpectFields(c.Texts, c.Stale);
    // Why there is no Voc follows the note in the same tooltip.
    EXPECT_EQ(Form.Edit8->toolTip().endsWith(QString::fromUtf8(kVocLimitTip)), c.VocLimit);
  }
  // The next run that writes them makes them its own again; クリア leaves nothing stale.
  SetStartTexts();
  ASSERT_EQ(Click(), 0u);
  ExpectFields(kDefaultTexts, {});
  Form.Edit6->setText("3");
  ASSERT_EQ(Click(), 1u);
  ExpectFields(kDefaultTexts, kAll);
  Form.Button2Click();
  ExpectFields({}, {});
  for (const QLineEdit* field : Form.ResultFields()) EXPECT_TRUE(field->toolTip().isEmpty());
}

}  // namespace
}  // namespace ketrano::test
