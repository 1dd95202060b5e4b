// A number in powers of ten that is longer than its field shows its leading digits and its
// exponent while the field has no focus; its text stays the fit's, whole.

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <optional>
#include <string>

#include "core/text_to_float.h"
#include "tests/ui/window_test_support.h"
#include "ui/number_field.h"

namespace ketrano::test {
namespace {

struct TRoundedRow {
  const char* Name;
  const char* Text;
  const char* Separator;
  std::size_t Room;                // characters that fit
  std::optional<std::string> Shown;
};

TEST(RoundedNumberText, KeepsTheExponentAndAsManyRoundedDigitsAsFit) {
  const std::vector<TRoundedRow> rows = {
      {"fitted_jo", "3.1068459416329373e-07", ".", 16, "3.1068459416e-07"},
      {"fitted_jo_in_a_narrow_field", "3.1068459416329373e-07", ".", 9, "3.107e-07"},
      {"only_the_leading_digit", "3.1068459416329373e-07", ".", 5, "3e-07"},
      {"rounds_up_into_the_next_power", "9.9999999999999995e-08", ".", 10, "1.0000e-07"},
      {"capital_e", "3.1068459416329373E-07", ".", 16, "3.1068459416e-07"},
      {"positive_exponent", "6.0221407600000003e+23", ".", 12, "6.022141e+23"},
      {"comma", "3,1068459416329373e-07", ",", 16, "3,1068459416e-07"},
      {"separator_of_two_bytes", "3\u066b1068459416329373e-07", "\u066b", 16,
       "3\u066b1068459416e-07"},
      {"fits_already", "1e-13", ".", 16, std::nullopt},
      {"no_exponent", "0.76078797839979123", ".", 10, std::nullopt},
      {"no_number", "3.1x068459416329373e-07", ".", 16, std::nullopt},
      {"not_even_one_digit_fits", "3.1068459416329373e-07", ".", 4, std::nullopt},
  };
  for (const TRoundedRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Characters, not bytes: the two-byte separator is one.
    const auto fits = [&row](std::string_view text) {
      std::size_t characters = 0;
      for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      return characters <= row.Room;
    };
    const std::optional<std::string> shown = RoundedNumberText(row.Text, row.Separator, fits);
    EXPECT_EQ(shown, row.Shown);
    if (shown) {
      // The same number to the digits shown.
      const double full = TextToFloat(row.Text, row.Separator);
      const double rounded = TextToFloat(*shown, row.Separator);
      EXPECT_NEAR(rounded, full, std::abs(full) * 1e-1);
    }
  }
}

using NumberFieldTest = TWindowTest;

// The field as a plain QLineEdit of the same place, font and palette draws `text` from its start
// (cursorAtEnd false) or scrolled to its end.
QImage PlainField(const QLineEdit& like, const QString& text, bool cursorAtEnd) {
  QLineEdit plain(like.parentWidget());
  plain.setGeometry(like.geometry());
  plain.setText(text);
  plain.setCursorPosition(cursorAtEnd ? static_cast<int>(text.size()) : 0);
  plain.show();
  return plain.grab().toImage();
}

TEST_F(NumberFieldTest, TheFittedJoOfRtcFranceShowsItsExponentAndKeepsItsText) {
  Form.ChooseOpenFile = [](const QString&, const QString&, const QString&) {
    return QString::fromUtf8(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
  };
  Form.ShowFitText = [](const QString&) {};
  Form.ChooseFit = [](const TFitChoices& start) { return start; };
  Form.Edit1->setText("1");
  Form.Edit7->setText("306.15");
  {
    TModalCloser closer;
    Form.OpenMeasured1->trigger();
    Form.FitMeasured1->trigger();
    ASSERT_TRUE(closer.Records().empty());
  }
  Form.Button1->setFocus();
  auto* jo = qobject_cast<TNumberField*>(Form.Edit2);
  ASSERT_NE(jo, nullptr);
  const QString text = jo->text();
  ASSERT_TRUE(text.contains("e-07")) << text.toStdString();
  ASSERT_GT(text.size(), 16) << "a text the field cannot show whole";
  const QString shown = jo->ShownText();
  EXPECT_NE(shown, text);
  EXPECT_TRUE(shown.endsWith("e-07")) << shown.toStdString();
  EXPECT_NEAR(TextToFloat(shown.toStdString(), "."), TextToFloat(text.toStdString(), "."),
              1e-9 * TextToFloat(text.toStdString(), "."))
      << "eight digits or more";
  // What the field draws is the rounded text, whole: a plain field draws it alike from its start
  // and scrolled to its end. The fit's text, in the plain field, is cut.
  const QImage drawn = jo->grab().toImage();
  EXPECT_EQ(drawn, PlainField(*jo, shown, false));
  EXPECT_EQ(drawn, PlainField(*jo, shown, true));
  EXPECT_NE(PlainField(*jo, text, false), PlainField(*jo, text, true));
  // With the focus the field shows its whole text for editing, and the tooltip shows it too.
  jo->setFocus();
  EXPECT_EQ(jo->ShownText(), text);
  Form.Button1->setFocus();
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), jo->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(jo, &help);
  EXPECT_EQ(QToolTip::text(), text);
  QToolTip::hideText();
  // A text that fits is drawn as always.
  auto* jph = qobject_cast<TNumberField*>(Form.Edit3);
  ASSERT_NE(jph, nullptr);
  jph->setText("1e-13");
  EXPECT_EQ(jph->ShownText(), "1e-13");
  EXPECT_EQ(jph->grab().toImage(), PlainField(*jph, "1e-13", false));
}

}  // namespace
}  // namespace ketrano::test
