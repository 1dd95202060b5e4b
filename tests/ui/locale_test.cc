// The window under a system locale whose decimal separator is not ".", with the C library really
// switched to it (as QApplication switches it to the user's). The program runs once per test
// locale: KETRANO_TEST_LOCALE names it, and its main sets LC_ALL and LOCPATH before the
// application object exists.

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <string>
#include <vector>

#include "tests/test_locales.h"
#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

// Checks that the numbers the window shows, copies and reads carry the decimal separator of the
// locale under test. SetUp stops a test unless the C library and Qt's default locale both report
// that separator, so each body can rely on it. Expected texts are written with "." and go through
// Local, while the actual ones come from the fields, the clipboard and the chart's layout. The
// tests that click Button1 keep a TModalCloser alive and use its records to tell whether a message
// box appeared.
class LocaleWindowTest : public TWindowTest {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so this check also guards each
    // later use of Locale_.
    ASSERT_NE(Locale_, nullptr) << KETRANO_TEST_LOCALE << " is no test locale";
    // Failing, not skipping: without the switched C library these tests would prove nothing.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), Locale_->DecimalPoint)
        << "the C library did not switch to " << KETRANO_TEST_LOCALE
        << "; the test_locales fixture (tests/make_locales.sh) makes it";
    // Qt keeps its own default locale beside the C library's, so one can be switched while the
    // other is not.
    ASSERT_EQ(QLocale().decimalPoint().toStdString(), Locale_->DecimalPoint);
  }

  // The text with every "." replaced by the locale's separator.
  std::string Local(std::string text) const {
    // The search resumes behind the inserted separator, whatever its length in bytes. With ",",
    // "-0.2" is changed at index 2 and searched again from index 3.
    for (std::size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at)) {
      text.replace(at, 1, Locale_->DecimalPoint);
      at += Locale_->DecimalPoint.size();
    }
    return text;
  }

  static std::vector<std::string> Texts(const std::vector<TPlacedText>& labels) {
    std::vector<std::string> texts;
    for (const TPlacedText& label : labels) texts.push_back(label.Text);
    return texts;
  }

  std::vector<std::string> Local(const std::vector<std::string>& texts) const {
    std::vector<std::string> local;
    for (const std::string& text : texts) local.push_back(Local(text));
    return local;
  }

  const TTestLocale* Locale_ = FindTestLocale(KETRANO_TEST_LOCALE);
};

TEST_F(LocaleWindowTest, StartTextsUseTheSeparator) {
  EXPECT_EQ(Form.DecimalSeparator().Text(), Locale_->DecimalPoint);
  const std::vector<std::pair<QLineEdit*, const char*>> starts = {
      {Form.Edit1, "0.5"},   {Form.Edit2, "1e-13"}, {Form.Edit3, "0.01"}, {Form.Edit4, "10"},
      {Form.Edit5, "50000"}, {Form.Edit6, "1"},     {Form.Edit7, "300"}};
  for (const auto& [field, text] : starts) {
    EXPECT_EQ(field->text().toStdString(), Local(text)) << field->objectName().toStdString();
  }
}

TEST_F(LocaleWindowTest, DefaultRunShowsTheFiguresWithTheSeparator) {
  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  EXPECT_TRUE(closer.Records().empty());
  EXPECT_EQ(Form.Series1->Count(), 99u);
  const std::vector<std::pair<QLineEdit*, const char*>> results = {
      {Form.Edit8, "0.66"},     {Form.Edit9, "0.004999"},  {Form.Edit10, "0.002512"},
      {Form.Edit11, "0.761417"}, {Form.Edit12, "5.0244"},  {Form.Edit13, "15.18649"},
      {Form.Edit14, "50000"}};
  for (const auto& [field, text] : results) {
    EXPECT_EQ(field->text().toStdString(), Local(text)) << field->objectName().toStdString();
  }
}

TEST_F(LocaleWindowTest, PointsOnTheClipboardUseTheSeparator) {
  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  ASSERT_EQ(Form.Series1->Count(), 99u);
  Form.CopyPoints1->trigger();
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  // Cuts out the header and the first row. Without a second line break, npos + 1 wraps to 0, and
  // the empty text fails the comparison.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "電圧 [V]\t電流 [A]\n" + Local("-0.2\t-0.005003040000000576\n"));
  EXPECT_EQ(text.find('.'), std::string::npos);
  EXPECT_TRUE(closer.Records().empty());
}

TEST_F(LocaleWindowTest, AxisLabelsUseTheSeparator) {
  const TChartLayout layout = Form.Chart1->Layout();
  EXPECT_EQ(Texts(layout.Bottom.Labels),
            Local({"-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1", "1.2", "1.4", "1.6"}));
  EXPECT_EQ(Texts(layout.Left.Labels),
            Local({"-0.01", "-0.009", "-0.008", "-0.007", "-0.006", "-0.005", "-0.004", "-0.003",
                   "-0.002", "-0.001", "0", "0.001", "0.002", "0.003", "0.004", "0.005"}));
}

TEST_F(LocaleWindowTest, APointIsNoSeparatorThere) {
  Form.Edit1->setText("0.5");
  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  // The size is asserted first because the next line indexes the records.
  ASSERT_EQ(closer.Records().size(), 1u);
  EXPECT_EQ(closer.Records()[0].Text.toStdString(), "'0.5' は浮動小数点数ではありません.");
}

}  // namespace
}  // namespace ketrano::test
