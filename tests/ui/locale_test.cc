// The window under a system locale whose decimal separator is a comma (this program runs with
// LC_ALL=de_DE.UTF-8, set by its main).

#include <QLocale>
#include <QTest>

#include "window_test_support.h"

namespace ketrano::test {
namespace {

using CommaLocaleTest = TWindowTest;

TEST_F(CommaLocaleTest, StartTextsConvertAndTheDefaultRunWorks) {
  ASSERT_EQ(QLocale::system().decimalPoint(), ",") << "run with LC_ALL=de_DE.UTF-8";
  EXPECT_EQ(Form.DecimalSeparator(), ",");
  const std::vector<std::pair<QLineEdit*, const char*>> starts = {
      {Form.Edit1, "0,5"},  {Form.Edit2, "1e-13"}, {Form.Edit3, "0,01"}, {Form.Edit4, "10"},
      {Form.Edit5, "50000"}, {Form.Edit6, "1"},    {Form.Edit7, "300"}};
  for (const auto& [field, text] : starts) EXPECT_EQ(field->text(), text);

  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  EXPECT_TRUE(closer.Records().empty());
  EXPECT_EQ(Form.Edit8->text(), "0,66");
  EXPECT_TRUE(Form.Edit11->text().startsWith("0,7")) << Form.Edit11->text().toStdString();
  EXPECT_EQ(Form.Series1->Count(), 99u);
  EXPECT_EQ(Form.Chart1->Layout().Bottom.Labels.front().Text, "-0,2");
}

TEST_F(CommaLocaleTest, APointIsNoSeparatorThere) {
  Form.Edit1->setText("0.5");
  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  ASSERT_EQ(closer.Records().size(), 1u);
  EXPECT_EQ(closer.Records()[0].Text.toStdString(), "'0.5' は浮動小数点数ではありません.");
}

}  // namespace
}  // namespace ketrano::test
