// The fit's box lines its columns up and draws every character in its own font, under the
// locale the program runs in (KETRANO_TEST_LOCALE): C.UTF-8 among the window tests, and each
// test locale, ja_JP.UTF-8 among them, where "monospace" is IPA Gothic and the Greek letters had
// come from a taller fallback font, out of line.

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <clocale>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "chart/fonts.h"
#include "core/exact_figures.h"
#include "core/fit.h"
#include "core/measured_figures.h"
#include "formats/measured_curve.h"
#include "ui/fit_box.h"

namespace ketrano::test {
namespace {

// The fit of the 25 cm² cell's file with the locale's decimal separator, as the window makes it.
QString FitText(const TDecimalSeparator& separator) {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/cell_25cm2.csv");
  std::stringstream text;
  text << file.rdbuf();
  TFitRequest request;
  request.Points = ReadMeasuredCurve(text.str(), "cell_25cm2.csv").Points;
  request.S = 25;
  request.T = 300;
  TFitOutcome outcome;
  outcome.Source = "cell_25cm2.csv";
  outcome.Fit = FitCurve(request);
  outcome.Exact = ExactFigures(outcome.Fit->Cell);
  outcome.Measured = MeasuredFigures(request.Points, request.S);
  return QString::fromStdString(FitBoxText(outcome, separator));
}

// The families of the fonts that draw `text` in `font`: its own, and any that Qt falls back to
// for a character or a script (Greek letters, say) that it takes from elsewhere.
std::set<QString> FamiliesDrawing(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.setCacheEnabled(true);  // glyphRuns needs the shaped text kept
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  std::set<QString> families;
  for (const QGlyphRun& run : layout.glyphRuns()) families.insert(run.rawFont().familyName());
  return families;
}

TEST(FitBoxLayout, TheFiguresColumnsLineUpAndNoCharacterComesFromAFallbackFont) {
  const std::string_view locale = KETRANO_TEST_LOCALE;
  const char* const active = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_EQ(std::string(active != nullptr ? active : ""), locale)
      << "the C library did not switch to " << locale
      << "; the test_locales fixture (tests/make_locales.sh) makes it";
  if (locale == "ja_JP.UTF-8") {
    ASSERT_EQ(QLocale().language(), QLocale::Japanese);
    // The condition that broke the box: the locale's fixed-pitch font has no Greek letters of
    // its own, so η came from a fallback font.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    EXPECT_NE(FamiliesDrawing(QStringLiteral("0"), system),
              FamiliesDrawing(QStringLiteral("η"), system))
        << QFontInfo(system).family().toStdString();
  }
  const std::string point = QLocale().decimalPoint().toStdString();
  const TDecimalSeparator separator(point);
  TFitBox box(FitText(separator), nullptr);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const auto* edit = box.findChild<QPlainTextEdit*>(QStringLiteral("FitText"));
  ASSERT_NE(edit, nullptr);

  // Each cell's left edge as laid out, by column, over the lines that have columns.
  std::map<int, std::set<long>> starts;  // column -> x in 1/64 px
  int rows = 0;
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
    edit->document()->documentLayout()->blockBoundingRect(block);  // laid out now
    const QTextLayout* layout = block.layout();
    ASSERT_GE(layout->lineCount(), 1);
    const QString text = block.text();
    if (!text.contains(QLatin1Char('\t'))) continue;
    ++rows;
    const QTextLine line = layout->lineAt(0);
    int column = 0;
    for (int at = text.indexOf(QLatin1Char('\t')); at >= 0;
         at = text.indexOf(QLatin1Char('\t'), at + 1)) {
      ++column;
      const qreal cellEnd = line.cursorToX(at);
      const qreal nextStart = line.cursorToX(at + 1);
      EXPECT_LT(cellEnd, nextStart) << "cells apart: " << text.toStdString();
      starts[column].insert(std::lround(nextStart * 64));
    }
  }
  EXPECT_EQ(rows, 8) << "the heading and seven figures";
  ASSERT_EQ(starts.size(), 2u);
  for (const auto& [column, xs] : starts) {
    EXPECT_EQ(xs.size(), 1u) << "column " << column << " starts at " << xs.size() << " places";
  }
  // One font draws every line, the box's own, but for a separator it has no glyph for (the
  // Arabic one, which a fallback draws; the columns above line up all the same).
  const std::set<QString> own = FamiliesDrawing(QStringLiteral("0"), edit->font());
  ASSERT_EQ(own.size(), 1u);
  EXPECT_TRUE(FixedGothicFamilies().contains(*own.begin())) << own.begin()->toStdString();
  std::set<QString> expected = own;
  if (point.size() > 1) {
    expected.merge(FamiliesDrawing(QString::fromStdString(point), edit->font()));
  }
  for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
    for (const QString& family : FamiliesDrawing(block.text(), edit->font())) {
      EXPECT_TRUE(expected.contains(family))
          << family.toStdString() << " draws part of " << block.text().toStdString();
    }
  }
}

}  // namespace
}  // namespace ketrano::test
