#include "report/report_error.h"

#include <gtest/gtest.h>

#include <string>

namespace ketrano {
namespace {

// The names every output prints for the kinds, runs' and fits' alike.
TEST(ReportError, KindNames) {
  const std::pair<TErrorKind, std::string_view> names[] = {
      {TErrorKind::Conversion, "conversion"}, {TErrorKind::Validation, "validation"},
      {TErrorKind::Overflow, "overflow"},     {TErrorKind::ZeroDivide, "zerodivide"},
      {TErrorKind::InvalidOp, "invalid"},     {TErrorKind::Input, "input"},
      {TErrorKind::Fit, "fit"},               {TErrorKind::Convergence, "convergence"},
      {TErrorKind::Memory, "memory"}};
  for (const auto& [kind, name] : names) EXPECT_EQ(ErrorKindName(kind), name);
}

// The line names the parameter whose text failed to convert, and only that one.
TEST(ReportError, LineNamesTheParameterOfTheText) {
  EXPECT_EQ(ErrorLine({TErrorKind::Conversion, "'x' は浮動小数点数ではありません", TParameterId::Rsh}),
            "Rsh: 'x' は浮動小数点数ではありません");
  EXPECT_EQ(ErrorLine({TErrorKind::Overflow, "浮動小数点数のオーバーフロー", TParameterId::T}),
            "T: 浮動小数点数のオーバーフロー");
  EXPECT_EQ(ErrorLine({TErrorKind::Validation, " T エラー　", std::nullopt}), " T エラー　");
  const std::string withNul = std::string("'3") + '\0' + "0' は浮動小数点数ではありません";
  EXPECT_EQ(ErrorLine({TErrorKind::Conversion, withNul, TParameterId::S}), "S: " + withNul);
}

}  // namespace
}  // namespace ketrano
