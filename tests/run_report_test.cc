#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/parameters.h"
#include "run_report.h"

namespace ketrano {
namespace {

using nlohmann::json;

TParameterTexts With(std::size_t index, std::string text) {
  TParameterTexts texts = StartTexts(".");
  texts[index] = std::move(text);
  return texts;
}

TEST(CliReport, DefaultRunAsJson) {
  const json document = json::parse(ToJson(RunCell(StartTexts("."))));
  EXPECT_EQ(document["parameters"]["S"], 0.5);
  EXPECT_EQ(document["parameters"]["Jo"], 1e-13);
  EXPECT_EQ(document["parameters"]["T"], 300.0);
  ASSERT_EQ(document["progress"].size(), 180u);
  EXPECT_EQ(document["progress"][179], 1790);
  ASSERT_EQ(document["points"].size(), 99u);
  EXPECT_EQ(document["points"][0][0], -0.2);
  EXPECT_EQ(document["range_error"], false);
  EXPECT_EQ(document["results"]["Voc"]["text"], "0.66");
  // Isc's value is the negated current of the point it was taken from.
  EXPECT_EQ(document["results"]["Isc"]["value"].get<double>(),
            -document["points"][20][1].get<double>());
  EXPECT_EQ(document["results"]["FF"]["text"].get<std::string>().substr(0, 4), "0.76");
  EXPECT_TRUE(document["error"].is_null());
  const std::vector<std::string> keys = {"parameters", "progress", "points",
                                         "range_error", "results", "error"};
  std::vector<std::string> order;
  for (auto it = document.begin(); it != document.end(); ++it) order.push_back(it.key());
  std::sort(order.begin(), order.end());
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(order, sorted);
}

TEST(CliReport, PointsReadBackToTheSameDoubles) {
  const TRunReport report = RunCell(StartTexts("."));
  const json document = json::parse(ToJson(report));
  for (std::size_t i = 0; i < report.Points.size(); ++i) {
    EXPECT_EQ(document["points"][i][0].get<double>(), report.Points[i].Voltage);
    EXPECT_EQ(document["points"][i][1].get<double>(), report.Points[i].Current);
  }
}

struct TErrorCase {
  const char* Name;
  TParameterTexts Texts;
  const char* Kind;
  const char* Message;
  std::size_t ConvertedParameters;
};

class CliError : public testing::TestWithParam<TErrorCase> {};

TEST_P(CliError, ReportsKindAndMessage) {
  const TErrorCase& c = GetParam();
  const json document = json::parse(ToJson(RunCell(c.Texts)));
  EXPECT_EQ(document["error"]["kind"], c.Kind);
  EXPECT_EQ(document["error"]["message"], c.Message);
  std::size_t converted = 0;
  for (const auto& [name, value] : document["parameters"].items()) converted += !value.is_null();
  EXPECT_EQ(converted, c.ConvertedParameters);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliError,
    testing::Values(
        TErrorCase{"conversion", With(1, "abc"), "conversion", "'abc' は浮動小数点数ではありません",
                   1},
        TErrorCase{"empty_text", With(0, ""), "conversion", "'' は浮動小数点数ではありません", 0},
        TErrorCase{"overflow_text", With(6, "1e309"), "overflow", "浮動小数点数のオーバーフロー",
                   6},
        TErrorCase{"validation", With(5, "3"), "validation", " n エラー　", 7},
        TErrorCase{"tiny_shunt", With(4, "1e-320"), "overflow", "浮動小数点数のオーバーフロー", 7}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return info.param.Name; });

TEST(CliReport, InvalidOperationKeepsWhatCameBefore) {
  TParameterTexts texts = With(6, "10");
  texts[1] = "0";
  const json document = json::parse(ToJson(RunCell(texts)));
  EXPECT_EQ(document["error"]["kind"], "invalid");
  EXPECT_EQ(document["range_error"], true);
  EXPECT_GT(document["points"].size(), 0u);
  EXPECT_FALSE(document["results"]["Pmax"].is_null());
  EXPECT_TRUE(document["results"]["FF"].is_null());  // never reached
}

TEST(CliReport, BlankResultHasNullValue) {
  const json document = json::parse(ToJson(RunCell(With(4, "1e12"))));
  EXPECT_EQ(document["results"]["Rsc"]["text"], " ");
  EXPECT_TRUE(document["results"]["Rsc"]["value"].is_null());
}

}  // namespace
}  // namespace ketrano
