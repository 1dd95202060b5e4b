/*
 * Turns the typed list of irradiances or temperatures into a family of exact current-voltage
 * curves with legends. MakeFamily splits the list that the chosen variable selects, converts its
 * items to numbers, translates the reference cell to each condition and sweeps the result over the
 * voltage grid. Problems are raised as exceptions, so a caller gets the whole family or none of
 * it. The start texts and the parsing must use the same decimal separator, since it also decides
 * whether a comma divides items.
 */
#include "ui/curve_family.h"

#include <cmath>
#include <stdexcept>

#include "core/cell_equation.h"
#include "core/desoto_translation.h"
#include "core/exact_curve.h"
#include "core/sweep_loop.h"
#include "core/text_to_float.h"
#include "formats/csv_text.h"
#include "ui/japanese_messages.h"

namespace ketrano {

namespace {

// The list separator the start texts are written with.
std::string ListSeparator(const TDecimalSeparator& separator) {
  // With a decimal comma the items need a semicolon, because ValueListItems then keeps commas
  // inside the number.
  return separator.Text() == "," ? "; " : ", ";
}

// A number as the legend and the start texts write it: the shortest text that reads back.
std::string NumberText(double value, const TDecimalSeparator& separator) {
  return separator.Localize(ShortestText(value));
}

template <std::size_t N>
std::string ListText(const std::array<double, N>& values, const TDecimalSeparator& separator) {
  std::string text;
  for (const double value : values) {
    // Text is empty only before the first value, so the separator stands between values and not at
    // either end: 200 and 400 give "200, 400" with a decimal point.
    if (!text.empty()) text += ListSeparator(separator);
    text += NumberText(value, separator);
  }
  return text;
}

struct TVariableWords {
  std::string_view Symbol;
  std::string_view Unit;
  std::string_view Name;
};

TVariableWords WordsOf(TFamilyVariable variable) {
  return variable == TFamilyVariable::Irradiance ? TVariableWords{"G", "W/m²", "照度"}
                                                 : TVariableWords{"T", "K", "温度"};
}

}  // namespace

TFamilyTexts StartFamilyTexts(const TDecimalSeparator& separator) {
  return {TFamilyVariable::Irradiance, ListText(kStartIrradiances, separator),
          ListText(kStartTemperatures, separator), NumberText(kStartAlphaPercent, separator)};
}

// Runs of separators yield no empty items: "200, 400;;600" gives three with a decimal point. With
// a decimal comma, "0,5; 1" gives "0,5" and "1". Blank text gives an empty list, which MakeFamily
// refuses.
std::vector<std::string> ValueListItems(std::string_view text, const TDecimalSeparator& separator) {
  const bool commas = separator.Text() != ",";
  std::vector<std::string> items;
  std::string item;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == ';' || (commas && c == ',')) {
      if (!item.empty()) items.push_back(std::move(item));
      // A moved-from string has an unspecified value, so it is cleared before the next item is
      // collected.
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(std::move(item));
  return items;
}

// The points are a leading run of the voltage grid, without gaps. The limit itself is excluded,
// and the negated comparison also ends the sweep at a NaN current, which a plain >= would let
// through.
std::vector<TIVPoint> ExactSweepPoints(const TCellParameters& cell) {
  const TExactCurve curve(CircuitOf(cell));
  std::vector<TIVPoint> points;
  for (const TVoltageStep& step : kVoltageGrid) {
    const double current = curve.Current(step.Voltage);
    // The exact current rises with the voltage: past the limit no later step has a point.
    if (!(current < kCurrentLimit)) break;
    points.push_back({step.Voltage, current});
  }
  return points;
}

std::vector<TFamilyCurve> MakeFamily(const TCellParameters& reference, const TFamilyTexts& texts,
                                     const TDecimalSeparator& separator) {
  const TFamilyVariable variable = texts.Variable;
  const TVariableWords words = WordsOf(variable);
  const std::vector<std::string> items = ValueListItems(
      variable == TFamilyVariable::Irradiance ? texts.Irradiances : texts.Temperatures, separator);
  if (items.empty()) {
    throw std::runtime_error(std::string(words.Name) + "が一つもありません");
  }
  // Counted before conversion, so repeated values count separately.
  if (items.size() > kMostFamilyCurves) {
    throw std::runtime_error("曲線群は " + std::to_string(kMostFamilyCurves) + " 本までです (" +
                             std::string(words.Name) + "が " + std::to_string(items.size()) +
                             " 個あります)");
  }
  std::vector<double> values;
  // The whole list is converted before the first curve is calculated.
  for (const std::string& item : items) values.push_back(TextToFloat(item, separator));
  TDeSotoCoefficients coefficients;
  // At the cell's own T the coefficient has nothing to act on: its field is not read.
  if (variable == TFamilyVariable::Temperature) {
    coefficients.Alpha = AlphaFromPercent(TextToFloat(texts.Alpha, separator), reference.Jph);
  }
  std::vector<TFamilyCurve> family;
  for (const double value : values) {
    // Only one condition varies: an irradiance family keeps the reference cell's own temperature,
    // a temperature family holds the irradiance at kReferenceIrradiance.
    const TConditions conditions = variable == TFamilyVariable::Irradiance
                                       ? TConditions{value, reference.T}
                                       : TConditions{kReferenceIrradiance, value};
    // Built before the translation because a refusal message starts with it, telling the user
    // which value was refused.
    const std::string legend = std::string(words.Symbol) + " = " + NumberText(value, separator) +
                               " " + std::string(words.Unit);
    const TTranslation translation = TranslateCell(reference, coefficients, conditions);
    if (!translation.Cell) {
      throw std::runtime_error(legend + ": " + TranslationRefusalText(translation.Refusal));
    }
    // Curves stay in the order typed, duplicates included.
    family.push_back({legend, ExactSweepPoints(*translation.Cell)});
  }
  return family;
}

}  // namespace ketrano
