// 測定データに合わせる's dialog: its choices shown and read back, the rows of the chosen model,
// the choices on the fit's road, and the window's fit through the real dialog: a 36-cell
// module's curve into the form as the one cell it is made of, the two-diode model that the form
// cannot take, a held value, refusals, a cancel, and the choices kept for the next fit.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fit.h"
#include "core/text_to_float.h"
#include "tests/ui/window_test_support.h"
#include "ui/fit_box.h"
#include "ui/fit_dialog.h"

namespace ketrano::test {
namespace {

constexpr std::size_t Index(TFitParameter parameter) {
  return static_cast<std::size_t>(parameter);
}
constexpr std::size_t Index(TParameterId id) { return static_cast<std::size_t>(id); }

// Choices of a two-diode fit of a module: 36 x 2, Jph held at 0, n2 freed.
TFitChoices ModuleChoices() {
  TFitChoices choices = StartFitChoices();
  choices.Given[Index(TParameterId::Ns)] = "36";
  choices.Given[Index(TParameterId::Np)] = "2";
  choices.Model = TDiodeModel::TwoDiode;
  choices.Held[Index(TFitParameter::Jph)] = true;
  choices.HeldTexts[Index(TFitParameter::Jph)] = "0";
  choices.Held[Index(TFitParameter::n2)] = false;
  return choices;
}

TEST(FitDialog, ShowsTheChoicesAndReadsThemBack) {
  for (const TFitChoices& choices : {StartFitChoices(), ModuleChoices()}) {
    TFitDialog dialog(choices, nullptr);
    EXPECT_EQ(dialog.Choices(), choices);
    EXPECT_EQ(dialog.GivenField(TParameterId::Ns)->text().toStdString(),
              choices.Given[Index(TParameterId::Ns)]);
    EXPECT_EQ(dialog.GivenField(TParameterId::S), nullptr) << "S is the form's";
    EXPECT_TRUE(dialog.ModelButton(choices.Model)->isChecked());
  }
  // At the start one cell and one diode, n2 held at 2 for the two-diode model.
  const TFitChoices start = StartFitChoices();
  EXPECT_EQ(start.Given[Index(TParameterId::Ns)], "1");
  EXPECT_EQ(start.Model, TDiodeModel::OneDiode);
  EXPECT_TRUE(start.Held[Index(TFitParameter::n2)]);
  EXPECT_EQ(start.HeldTexts[Index(TFitParameter::n2)], "2");
  EXPECT_EQ(std::count(start.Held.begin(), start.Held.end(), true), 1);
}

// The rows of the model chosen can be held, the others not; a value's field is open while its
// box holds it. Typed and clicked choices are what the dialog gives.
TEST(FitDialog, TheChosenModelOpensItsRows) {
  TFitDialog dialog(StartFitChoices(), nullptr);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_FALSE(dialog.HeldBox(TFitParameter::J02)->isEnabled());
  EXPECT_FALSE(dialog.HeldBox(TFitParameter::n2)->isEnabled());
  EXPECT_TRUE(dialog.HeldBox(TFitParameter::Jph)->isEnabled());
  EXPECT_FALSE(dialog.HeldField(TFitParameter::Jph)->isEnabled());
  QTest::mouseClick(dialog.ModelButton(TDiodeModel::TwoDiode), Qt::LeftButton);
  EXPECT_TRUE(dialog.HeldBox(TFitParameter::J02)->isEnabled());
  EXPECT_TRUE(dialog.HeldField(TFitParameter::n2)->isEnabled()) << "held at 2";
  EXPECT_FALSE(dialog.HeldField(TFitParameter::J02)->isEnabled());
  QTest::mouseClick(dialog.HeldBox(TFitParameter::Jph), Qt::LeftButton);
  ASSERT_TRUE(dialog.HeldField(TFitParameter::Jph)->isEnabled());
  QTest::keyClicks(dialog.HeldField(TFitParameter::Jph), "0");
  QTest::mouseClick(dialog.HeldBox(TFitParameter::n2), Qt::LeftButton);
  EXPECT_FALSE(dialog.HeldField(TFitParameter::n2)->isEnabled());
  dialog.GivenField(TParameterId::Ns)->clear();
  QTest::keyClicks(dialog.GivenField(TParameterId::Ns), "36");
  dialog.GivenField(TParameterId::Np)->clear();
  QTest::keyClicks(dialog.GivenField(TParameterId::Np), "2");
  EXPECT_EQ(dialog.Choices(), ModuleChoices());
  QTest::mouseClick(dialog.ModelButton(TDiodeModel::OneDiode), Qt::LeftButton);
  EXPECT_FALSE(dialog.HeldBox(TFitParameter::n2)->isEnabled());
  EXPECT_TRUE(dialog.HeldField(TFitParameter::Jph)->isEnabled());
}

struct TApplyCase {
  const char* Name;
  TFitChoices Choices;
  std::vector<TFixedText> Fixed;
  TFitFlags Freed;
};

TFitFlags Flag(TFitParameter parameter) {
  TFitFlags flags{};
  flags[Index(parameter)] = true;
  return flags;
}

// The choices on the fit's road: the model's held rows fixed at their texts, its held-unless-
// freed rows not held freed, the rows of another model ignored; the counts into the texts.
TEST(FitDialog, ChoicesGoOnTheFitsRoad) {
  TFitChoices oneDiodeWithJ02 = StartFitChoices();
  oneDiodeWithJ02.Held[Index(TFitParameter::J02)] = true;
  oneDiodeWithJ02.HeldTexts[Index(TFitParameter::J02)] = "1e-9";
  TFitChoices twoDiodes = StartFitChoices();
  twoDiodes.Model = TDiodeModel::TwoDiode;
  const TApplyCase cases[] = {
      {"start", StartFitChoices(), {}, {}},
      {"another_models_rows_ignored", oneDiodeWithJ02, {}, {}},
      {"two_diodes_n2_held", twoDiodes, {{TFitParameter::n2, "2"}}, {}},
      {"module_Jph_held_n2_freed", ModuleChoices(), {{TFitParameter::Jph, "0"}},
       Flag(TFitParameter::n2)},
  };
  for (const TApplyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFitInput input;
    input.Texts = StartRowTexts(TDecimalSeparator());
    input.Texts[Index(TParameterId::S)] = "156.25";
    input.Fixed = {{TFitParameter::Rs, "1"}};  // replaced
    ApplyFitChoices(c.Choices, input);
    EXPECT_EQ(input.Model, c.Choices.Model);
    EXPECT_EQ(input.Fixed, c.Fixed);
    EXPECT_EQ(input.Freed, c.Freed);
    EXPECT_EQ(input.Texts[Index(TParameterId::S)], "156.25") << "the form's own";
    for (const TParameterId id : {TParameterId::Ns, TParameterId::Np}) {
      EXPECT_EQ(input.Texts[Index(id)], c.Choices.Given[Index(id)]);
    }
  }
}

// The one cell of a module: the module's resistances times Np/Ns, the rest as fitted.
TEST(FitDialog, TheFormCellOfAModule) {
  TFitResult fit;
  fit.Cell = {156.25, 6e-10, 0.0384, 0.252, 144, 1.3, 298.15};
  fit.Values = TParameterValues(fit.Cell);
  fit.Values[TParameterId::Ns] = 36;
  fit.Values[TParameterId::Np] = 2;
  const TCellParameters cell = FormCell(fit);
  EXPECT_DOUBLE_EQ(cell.Rs, 0.014);
  EXPECT_DOUBLE_EQ(cell.Rsh, 8);
  EXPECT_EQ(cell.Jo, fit.Cell.Jo);
  EXPECT_EQ(cell.n, fit.Cell.n);
  fit.Values[TParameterId::Ns] = fit.Values[TParameterId::Np] = 1;
  EXPECT_EQ(FormCell(fit).Rs, fit.Cell.Rs) << "one cell: the same double";
}


double FieldValue(const QLineEdit* field, const TDecimalSeparator& separator) {
  return TextToFloat(field->text().toStdString(), separator);
}

// The window with its real fit dialog, which each test fills in when it opens.
class FitDialogWindowTest : public TWindowTest {
 protected:
  FitDialogWindowTest() {
    Form.ShowFitText = [this](const QString& text) { FitTexts.push_back(text.toStdString()); };
  }

  void Open(const char* name) {
    Form.ChooseOpenFile = [name](const QString&, const QString&, const QString&) {
      return DataFile(name);
    };
    TModalCloser closer;
    Form.OpenMeasured1->trigger();
    ASSERT_TRUE(closer.Records().empty());
  }

  // Fits with the dialog as `fill` leaves it, then OK (or Cancel when `cancel`); returns every
  // modal window that opened, the dialog first.
  std::vector<TModalRecord> FitThrough(const std::function<void(TFitDialog&)>& fill,
                                       bool cancel = false) {
    TModalCloser closer([&](QWidget* modal) {
      if (auto* dialog = qobject_cast<TFitDialog*>(modal)) {
        fill(*dialog);
        (cancel ? dialog->CancelButton() : dialog->OkButton())->click();
        return;
      }
      TModalCloser::PressDefault(modal);
    });
    Form.FitMeasured1->trigger();
    return closer.Records();
  }

  std::vector<std::string> FitTexts;
};

void SetText(QLineEdit* field, const char* text) {
  field->clear();
  QTest::keyClicks(field, QString::fromUtf8(text));
}

// The 36-cell module's curve, fitted through the dialog with 36 cells in series: the form gets
// the one cell of the module, whose fit is that of the per-cell twin of the curve (every voltage
// divided by 36), and the run of that cell follows; the box lists Ns and Np and says what the
// fields took. The dialog opens the next time as it was left.
TEST_F(FitDialogWindowTest, AModulesCurveGivesTheFormItsCell) {
  Open("module_36.csv");
  Form.Edit1->setText("156.25");
  Form.Edit7->setText("298.15");
  const std::vector<TModalRecord> opened =
      FitThrough([](TFitDialog& dialog) { SetText(dialog.GivenField(TParameterId::Ns), "36"); });
  ASSERT_EQ(opened.size(), 1u) << "the dialog alone";
  EXPECT_EQ(opened[0].Title.toStdString(), kFitDialogCaption);
  EXPECT_TRUE(opened[0].HasParent);
  // The per-cell twin fitted without the window.
  TFitRequest request;
  request.Points = PointsOf("module_36_per_cell.csv");
  request.S = 156.25;
  request.T = 298.15;
  const TFitResult cell = FitCurve(request);
  ASSERT_TRUE(cell.Converged);
  const TDecimalSeparator& separator = Form.DecimalSeparator();
  const std::pair<QLineEdit*, double> fields[] = {{Form.Edit2, cell.Cell.Jo},
                                                  {Form.Edit3, cell.Cell.Jph},
                                                  {Form.Edit4, cell.Cell.Rs},
                                                  {Form.Edit5, cell.Cell.Rsh},
                                                  {Form.Edit6, cell.Cell.n}};
  for (const auto& [field, value] : fields) {
    EXPECT_NEAR(FieldValue(field, separator) / value, 1, 1e-6) << field->objectName().toStdString();
  }
  EXPECT_EQ(Form.Edit1->text(), "156.25");
  EXPECT_GT(Form.Series1->Count(), 50u) << "the cell's run followed";
  // The module's fitted line over the module's voltages.
  ASSERT_FALSE(Form.Chart1->Measured().FittedLine.empty());
  EXPECT_NEAR(Form.Chart1->Measured().FittedLine.back().Voltage, 22, 0.1);
  ASSERT_EQ(FitTexts.size(), 1u);
  const std::string& box = FitTexts[0];
  for (const char* part : {"Ns = 36  (入力値)", "Np = 1  (入力値)", "Rs = 0", kModuleCellNote}) {
    EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
  }
  EXPECT_NE(box.find("\nRs = " + Form.Edit4->text().toStdString() + " Ω\n"), std::string::npos)
      << box;
  EXPECT_EQ(box.find(kFieldsUnchanged), std::string::npos) << box;
  EXPECT_EQ(box.find("J02"), std::string::npos) << "one diode";
  // Kept while the program runs: the next dialog starts with 36 cells; a cancel fits nothing.
  EXPECT_EQ(Form.FitChoices().Given[Index(TParameterId::Ns)], "36");
  QString shown;
  const std::vector<TModalRecord> again = FitThrough(
      [&shown](TFitDialog& dialog) { shown = dialog.GivenField(TParameterId::Ns)->text(); },
      true);
  EXPECT_EQ(shown, "36");
  EXPECT_EQ(again.size(), 1u);
  EXPECT_EQ(FitTexts.size(), 1u) << "no fit after a cancel";
}

// The two-diode model: the form, which has one diode, keeps its texts and no run follows; the
// box gives J02 and n2 (held at 2) and says why in Japanese; the fitted curve is drawn.
TEST_F(FitDialogWindowTest, TwoDiodesChangeNoFieldAndSayWhy) {
  Open("rtc_france.csv");
  Form.Edit1->setText("1");
  Form.Edit7->setText("306.15");
  const std::array<QLineEdit*, 7> inputs = Form.InputFields();
  std::array<QString, 7> before;
  for (std::size_t i = 0; i < inputs.size(); ++i) before[i] = inputs[i]->text();
  ASSERT_EQ(FitThrough([](TFitDialog& dialog) {
              QTest::mouseClick(dialog.ModelButton(TDiodeModel::TwoDiode), Qt::LeftButton);
            }).size(),
            1u);
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(inputs[i]->text(), before[i]) << i;
  EXPECT_EQ(Form.Series1->Count(), 0u) << "no run";
  EXPECT_EQ(Form.Chart1->Measured().FittedLine.size(), 200u);
  ASSERT_EQ(FitTexts.size(), 1u);
  const std::string& box = FitTexts[0];
  for (const char* part : {"J02 = ", "n2 = 2  (固定)", "RMSE = 0", "二つ目のダイオード",
                           kFieldsUnchanged}) {
    EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
  }
  EXPECT_EQ(Form.FitChoices().Model, TDiodeModel::TwoDiode);
}

// A value held in the dialog reaches the fit: Jph held at the value the 25 cm² cell was made
// with comes back in its field exactly and is marked held in the box.
TEST_F(FitDialogWindowTest, AHeldValueReachesTheFit) {
  Open("cell_25cm2.csv");
  Form.Edit1->setText("25");
  ASSERT_EQ(FitThrough([](TFitDialog& dialog) {
              QTest::mouseClick(dialog.HeldBox(TFitParameter::Jph), Qt::LeftButton);
              SetText(dialog.HeldField(TFitParameter::Jph), "0.0304");
            }).size(),
            1u);
  EXPECT_EQ(FieldValue(Form.Edit3, Form.DecimalSeparator()), 0.0304);
  ASSERT_EQ(FitTexts.size(), 1u);
  EXPECT_NE(FitTexts[0].find("Jph = 0.0304 A/cm^2  (固定)"), std::string::npos) << FitTexts[0];
}

// The dialog's texts are read by the run's rules and messages: a count that is no whole number
// is the plain box's rule, a text that is no number the error box; neither fits.
TEST_F(FitDialogWindowTest, TheDialogsTextsKeepTheRunsRules) {
  Open("module_36.csv");
  Form.Edit1->setText("156.25");
  const struct {
    const char* Ns;
    const char* Box;
  } cases[] = {{"2.5", " Ns エラー　"}, {"x", "'x' は浮動小数点数ではありません."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ns);
    const std::vector<TModalRecord> opened = FitThrough(
        [&c](TFitDialog& dialog) { SetText(dialog.GivenField(TParameterId::Ns), c.Ns); });
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].Text.toStdString(), c.Box);
  }
  EXPECT_TRUE(FitTexts.empty());
  EXPECT_TRUE(Form.Chart1->Measured().FittedLine.empty());
}

}  // namespace
}  // namespace ketrano::test
