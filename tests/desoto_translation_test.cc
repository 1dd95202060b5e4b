// The De Soto translation against pvlib's calcparams_desoto and singlediode (values stored in
// tests/data/desoto_pvlib.csv by its generator beside it), against the model's formula in quad
// precision where the doubles' range is tight, and its exact cases and refusals.
#include "core/desoto_translation.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_equation.h"
#include "core/exact_figures.h"
#include "tests/support/random_cells.h"

namespace ketrano {
namespace {

using TQuad = __float128;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kBoltzmannElectronvolts = kBoltzmannConstant / kElementaryCharge;  // eV/K

std::string Text(double value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

double Relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// One row of the pvlib file: the reference cell, the coefficients, the target, and pvlib's
// results in its module terms (Ns = 1, currents = densities times S).
struct TPvlibPoint {
  TCellParameters Reference;
  TDeSotoCoefficients Coefficients;
  TConditions Target;
  double Il, I0, Rs, Rsh, NNsVth;      // calcparams_desoto: A, A, ohm, ohm, V
  double Voc, Isc, Pmax, Vmp, Imp;     // singlediode: V, A, W, V, A
};

std::vector<TPvlibPoint> ReadPvlibPoints() {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/desoto_pvlib.csv");
  EXPECT_TRUE(file) << "cannot open desoto_pvlib.csv";
  std::string line;
  std::map<std::string, std::size_t> column;
  std::vector<TPvlibPoint> points;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    if (column.empty()) {
      for (std::size_t i = 0; i < fields.size(); ++i) column[fields[i]] = i;
      continue;
    }
    const auto value = [&](const char* name) {
      const auto it = column.find(name);
      EXPECT_NE(it, column.end()) << "no column " << name;
      if (it == column.end() || it->second >= fields.size()) return kNaN;
      const std::string& text = fields[it->second];
      double v = kNaN;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
      EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
      return v;
    };
    TPvlibPoint p;
    p.Reference = {value("S"),   value("Jo"), value("Jph"),  value("Rs"),
                   value("Rsh"), value("n"),  value("T_ref")};
    p.Coefficients = {value("alpha"), value("Eg_ref"), value("dEgdT"), value("G_ref")};
    p.Target = {value("G"), value("T")};
    p.Il = value("IL"), p.I0 = value("I0"), p.Rs = value("Rs_out"), p.Rsh = value("Rsh_out");
    p.NNsVth = value("nNsVth");
    p.Voc = value("Voc"), p.Isc = value("Isc"), p.Pmax = value("Pmax"), p.Vmp = value("Vmp");
    p.Imp = value("Imp");
    points.push_back(p);
  }
  return points;
}

const std::vector<TPvlibPoint>& PvlibPoints() {
  static const std::vector<TPvlibPoint> points = ReadPvlibPoints();
  return points;
}

// The file holds what its generator promises: 20 cells, each on 7 irradiances x 4 temperatures.
TEST(DeSotoAgainstPvlib, FileHoldsTheWholeGrid) {
  const std::vector<TPvlibPoint>& points = PvlibPoints();
  ASSERT_EQ(points.size(), 20u * 7u * 4u);
  std::set<double> areas, irradiances, temperatures;
  for (const TPvlibPoint& p : points) {
    areas.insert(p.Reference.S);
    irradiances.insert(p.Target.Irradiance);
    temperatures.insert(p.Target.Temperature);
  }
  EXPECT_EQ(areas.size(), 20u);
  EXPECT_EQ(irradiances.size(), 7u);
  EXPECT_EQ(temperatures.size(), 4u);
}

// Jph, Jo and Rsh within 1e-12 of pvlib's; Rs as it was; n k T/q as pvlib's nNsVth. The two
// differ by roundings: pvlib forms Jo's exponent as a difference of two terms near 45 (a few
// ulps of 45, 1e-14 relative in Jo) and works in currents rather than densities.
TEST(DeSotoAgainstPvlib, TranslatedParametersMatch) {
  double worst = 0;
  for (const TPvlibPoint& p : PvlibPoints()) {
    const TTranslation translation = TranslateCell(p.Reference, p.Coefficients, p.Target);
    ASSERT_TRUE(translation.Cell.has_value()) << RefusalMessage(translation.Refusal);
    const TCellParameters& c = *translation.Cell;
    const double s = p.Reference.S;
    const struct {
      const char* Name;
      double Value, Reference;
    } compared[] = {
        {"Jph", c.Jph * s, p.Il},
        {"Jo", c.Jo * s, p.I0},
        {"Rsh", c.Rsh, p.Rsh},
        {"n k T / q", c.n * c.T * kBoltzmannElectronvolts, p.NNsVth},
    };
    for (const auto& q : compared) {
      const double error = Relative(q.Value, q.Reference);
      worst = std::max(worst, error);
      EXPECT_LE(error, 1e-12) << q.Name << " at G " << p.Target.Irradiance << ", T "
                              << p.Target.Temperature << ": " << q.Value << " against "
                              << q.Reference;
    }
    EXPECT_EQ(c.Rs, p.Rs);
    EXPECT_EQ(c.S, p.Reference.S);
    EXPECT_EQ(c.n, p.Reference.n);
    EXPECT_EQ(c.T, p.Target.Temperature);
  }
  RecordProperty("worst_relative_difference", Text(worst));
}

// The exact figures of each translated cell within 1e-9 of pvlib's singlediode (Bishop's method
// with brentq, closed to double precision): both solve the same equation.
TEST(DeSotoAgainstPvlib, ExactFiguresMatchSinglediode) {
  int compared = 0;
  double worst = 0;
  for (const TPvlibPoint& p : PvlibPoints()) {
    const TTranslation translation = TranslateCell(p.Reference, p.Coefficients, p.Target);
    ASSERT_TRUE(translation.Cell.has_value());
    const std::optional<TExactFigures> f = ExactFigures(*translation.Cell);
    ASSERT_TRUE(f.has_value()) << "G " << p.Target.Irradiance << ", T " << p.Target.Temperature;
    const struct {
      const char* Name;
      double Value, Reference;
    } figures[] = {{"Voc", f->Voc, p.Voc}, {"Isc", f->Isc, p.Isc}, {"Pmax", f->Pmax, p.Pmax},
                   {"Vmp", f->Vmp, p.Vmp}, {"Imp", f->Imp, p.Imp}};
    for (const auto& q : figures) {
      worst = std::max(worst, Relative(q.Value, q.Reference));
      EXPECT_LE(Relative(q.Value, q.Reference), 1e-9)
          << q.Name << " at G " << p.Target.Irradiance << ", T " << p.Target.Temperature << ": "
          << q.Value << " against " << q.Reference;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 560);
  RecordProperty("worst_relative_difference", Text(worst));
}

// ln(Jo/Jo_ref) by the model's formula as pvlib writes it, in quad precision, whose range holds
// every term.
TQuad QuadLogSaturationFactor(const TDeSotoCoefficients& c, double referenceT, double t) {
  const TQuad k = kBoltzmannElectronvolts, tr = referenceT, tq = t;
  const TQuad gap = TQuad(c.BandGap) * (1 + TQuad(c.BandGapSlope) * (tq - tr));
  return 3 * logq(tq / tr) + TQuad(c.BandGap) / (k * tr) - gap / (k * tq);
}

// Jo against the formula in quad precision, where Jo_ref exp(...) has a factor outside the
// doubles and a finite result, and over a wide spread of random cells and temperatures. Jo's
// logarithm is formed to a few ulps of its terms, so Jo lies within a few ulps of |ln(Jo/Jo_ref)|
// (2^-52 of 700 is 1.6e-13): the bound is 1e-15 (1 + |ln(Jo/Jo_ref)|).
TEST(DeSotoSaturationCurrent, MatchesTheFormulaInQuadPrecision) {
  struct TCase {
    const char* Name;
    double ReferenceJo;  // A/cm^2
    double BandGap;      // eV
    double ReferenceT, T;  // K
  };
  std::vector<TCase> cases = {
      // exp(763) overflows; Jo is 1e-300 e^763, about 1e31.
      {"factor_above_the_doubles", 1e-300, 20, 298.15, 2981.5},
      // exp(-764) underflows to 0; Jo is 1e100 e^-764, about 1e-232.
      {"factor_below_the_doubles", 1e100, 1.121, 298.15, 17.5},
      {"silicon_at_75C", 1e-13, 1.121, 298.15, 348.15},
      {"silicon_frozen", 1e-13, 1.121, 298.15, 150},
  };
  std::mt19937_64 random(20061);
  for (int i = 0; i < 2000; ++i) {
    cases.push_back({"random", testing_support::LogUniform(random, 1e-300, 1),
                     testing_support::Uniform(random, 0.5, 3),
                     testing_support::Uniform(random, 250, 350),
                     testing_support::LogUniform(random, 20, 5000)});
  }
  int compared = 0;
  double worst = 0;
  for (const TCase& c : cases) {
    const TCellParameters reference = {1, c.ReferenceJo, 0.03, 0.1, 1e4, 1.2, c.ReferenceT};
    TDeSotoCoefficients coefficients;
    coefficients.BandGap = c.BandGap;
    const TQuad logFactor = QuadLogSaturationFactor(coefficients, c.ReferenceT, c.T);
    const TQuad expected = TQuad(c.ReferenceJo) * expq(logFactor);
    if (!(expected > TQuad(std::numeric_limits<double>::min()) &&
          expected < TQuad(std::numeric_limits<double>::max()))) {
      EXPECT_STREQ(c.Name, "random") << "a named case must have a normal Jo";
      continue;
    }
    const TTranslation t = TranslateCell(reference, coefficients, {1000, c.T});
    ASSERT_TRUE(t.Cell.has_value()) << c.Name << ": " << RefusalMessage(t.Refusal);
    const double bound = 1e-15 * (1 + std::fabs(static_cast<double>(logFactor)));
    const double error = Relative(t.Cell->Jo, static_cast<double>(expected));
    worst = std::max(worst, error / bound);
    EXPECT_LE(error, bound)
        << c.Name << ": Jo_ref " << c.ReferenceJo << ", Eg " << c.BandGap << ", T " << c.T;
    ++compared;
  }
  EXPECT_GE(compared, 1500);
  RecordProperty("worst_share_of_bound", Text(worst));
}

struct TReferenceCase {
  const char* Name;
  TCellParameters Cell;
  TDeSotoCoefficients Coefficients;
};

// At the reference irradiance and the cell's own temperature the translation is the identity,
// bit for bit, whatever the coefficients.
TEST(DeSotoAtReference, GivesTheReferenceCellExactly) {
  const TReferenceCase cases[] = {
      {"silicon_at_standard_conditions", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298.15}, {1e-5}},
      {"default_cell_at_300K", {0.5, 1e-13, 0.01, 10, 50000, 1, 300}, {}},
      {"negative_alpha_cdte_at_800", {100, 3e-9, 0.021, 0.004, 800, 1.7, 310.4},
       {-2e-6, 1.475, -0.0003, 800}},
      {"no_shunt", {1, 1e-11, 0.04, 0.02, kInf, 1.1, 298.15}, {3e-5}},
      {"uneven_reference", {0.1, 7.3e-15, 0.0123, 33.3, 1.7e6, 1.93, 287.3},
       {4.1e-6, 1.01, -0.00011, 1000.0 / 3}},
  };
  for (const TReferenceCase& c : cases) {
    const TTranslation t = TranslateCell(
        c.Cell, c.Coefficients, {c.Coefficients.ReferenceIrradiance, c.Cell.T});
    ASSERT_TRUE(t.Cell.has_value()) << c.Name;
    const TCellParameters& r = *t.Cell;
    EXPECT_TRUE(r.S == c.Cell.S && r.Jo == c.Cell.Jo && r.Jph == c.Cell.Jph &&
                r.Rs == c.Cell.Rs && r.Rsh == c.Cell.Rsh && r.n == c.Cell.n && r.T == c.Cell.T)
        << c.Name << ": Jo " << r.Jo << ", Jph " << r.Jph << ", Rsh " << r.Rsh;
  }
}

// alpha given in %/K of Jph_ref: converted, and Jph at the reference irradiance then rises by
// that share per kelvin.
TEST(DeSotoAlpha, InPercentPerKelvinOfTheReferencePhotocurrent) {
  const struct {
    const char* Name;
    double Percent;  // %/K
    double Jph;      // A/cm^2
    double Alpha;    // A/(cm^2 K)
  } cases[] = {
      {"silicon_datasheet", 0.05, 0.04, 2e-5},
      {"negative", -0.02, 0.025, -5e-6},
      {"zero", 0, 0.03, 0},
  };
  for (const auto& c : cases) {
    const double alpha = AlphaFromPercent(c.Percent, c.Jph);
    EXPECT_LE(std::fabs(alpha - c.Alpha), 1e-15 * std::fabs(c.Alpha)) << c.Name << ": " << alpha;
    const TCellParameters reference = {2, 1e-12, c.Jph, 0.1, 5000, 1.2, 298.15};
    for (double step : {-10.0, 25.0, 50.0}) {  // K
      const TTranslation t =
          TranslateCell(reference, {alpha}, {kReferenceIrradiance, reference.T + step});
      ASSERT_TRUE(t.Cell.has_value()) << c.Name;
      const double expected = c.Jph * (1 + c.Percent / 100 * step);
      EXPECT_LE(std::fabs(t.Cell->Jph - expected), 1e-15 * c.Jph) << c.Name << " at " << step;
    }
  }
}

// A cell without a shunt stays without one at any irradiance.
TEST(DeSotoShunt, InfiniteStaysInfinite) {
  const TCellParameters reference = {1, 1e-12, 0.03, 0.1, kInf, 1.2, 298.15};
  for (double g : {1e-3, 200.0, 1100.0, 1e6}) {
    const TTranslation t = TranslateCell(reference, {}, {g, 320});
    ASSERT_TRUE(t.Cell.has_value()) << g;
    EXPECT_EQ(t.Cell->Rsh, kInf) << g;
  }
}

struct TRefusalCase {
  const char* Name;
  TCellParameters Reference;
  TDeSotoCoefficients Coefficients;
  TConditions Target;
  TTranslationRefusal Expected;
};

constexpr TCellParameters kCell = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298.15};
constexpr TDeSotoCoefficients kSilicon = {1.5e-5};

TCellParameters With(double TCellParameters::*member, double value) {
  TCellParameters cell = kCell;
  cell.*member = value;
  return cell;
}

TDeSotoCoefficients WithCoefficient(double TDeSotoCoefficients::*member, double value) {
  TDeSotoCoefficients coefficients = kSilicon;
  coefficients.*member = value;
  return coefficients;
}

// Each refusal with its message, and the order in which they are looked for.
TEST(DeSotoRefusals, RefuseWhatGivesNoCell) {
  using R = TTranslationRefusal;
  using C = TCellParameters;
  using D = TDeSotoCoefficients;
  const TConditions at = {800, 320};
  const TRefusalCase cases[] = {
      {"no_light", kCell, kSilicon, {0, 320}, R::Irradiance},
      {"negative_irradiance", kCell, kSilicon, {-100, 320}, R::Irradiance},
      {"NaN_irradiance", kCell, kSilicon, {kNaN, 320}, R::Irradiance},
      {"infinite_irradiance", kCell, kSilicon, {kInf, 320}, R::Irradiance},
      {"zero_kelvin", kCell, kSilicon, {800, 0}, R::Temperature},
      {"negative_temperature", kCell, kSilicon, {800, -25}, R::Temperature},
      {"infinite_temperature", kCell, kSilicon, {800, kInf}, R::Temperature},
      {"no_reference_light", kCell, WithCoefficient(&D::ReferenceIrradiance, 0), at,
       R::ReferenceIrradiance},
      {"NaN_reference_light", kCell, WithCoefficient(&D::ReferenceIrradiance, kNaN), at,
       R::ReferenceIrradiance},
      {"reference_at_zero_kelvin", With(&C::T, 0), kSilicon, at, R::ReferenceTemperature},
      {"NaN_reference_temperature", With(&C::T, kNaN), kSilicon, at, R::ReferenceTemperature},
      {"NaN_reference_Jph", With(&C::Jph, kNaN), kSilicon, at, R::ReferencePhotocurrent},
      {"infinite_reference_Jph", With(&C::Jph, kInf), kSilicon, at, R::ReferencePhotocurrent},
      {"no_diode", With(&C::Jo, 0), kSilicon, at, R::ReferenceSaturationCurrent},
      {"negative_Jo", With(&C::Jo, -1e-12), kSilicon, at, R::ReferenceSaturationCurrent},
      {"infinite_Jo", With(&C::Jo, kInf), kSilicon, at, R::ReferenceSaturationCurrent},
      {"shorted_shunt", With(&C::Rsh, 0), kSilicon, at, R::ReferenceShunt},
      {"NaN_shunt", With(&C::Rsh, kNaN), kSilicon, at, R::ReferenceShunt},
      {"NaN_alpha", kCell, WithCoefficient(&D::Alpha, kNaN), at, R::Alpha},
      {"infinite_alpha", kCell, WithCoefficient(&D::Alpha, -kInf), at, R::Alpha},
      {"no_band_gap", kCell, WithCoefficient(&D::BandGap, 0), at, R::BandGap},
      {"NaN_band_gap", kCell, WithCoefficient(&D::BandGap, kNaN), at, R::BandGap},
      {"infinite_band_gap_slope", kCell, WithCoefficient(&D::BandGapSlope, kInf), at,
       R::BandGapSlope},
      // Results outside the doubles.
      {"Jph_overflows", kCell, WithCoefficient(&D::ReferenceIrradiance, 1e-300), {1e10, 320},
       R::Photocurrent},
      {"Jo_overflows", With(&C::Jo, 1e-3), WithCoefficient(&D::BandGap, 100), {800, 1e5},
       R::SaturationCurrent},
      {"Jo_underflows_at_one_kelvin", kCell, kSilicon, {800, 1}, R::SaturationCurrent},
      {"Rsh_overflows", With(&C::Rsh, 1e300), kSilicon, {1e-10, 320}, R::Shunt},
      {"Rsh_underflows", With(&C::Rsh, 1e-300), kSilicon, {1e300, 320}, R::Shunt},
      // The first rule that fails is reported.
      {"order_irradiance_before_temperature", kCell, kSilicon, {kNaN, kNaN}, R::Irradiance},
      {"order_temperature_before_reference", With(&C::Jo, 0), kSilicon, {800, 0},
       R::Temperature},
      {"order_reference_before_coefficients", With(&C::Rsh, 0),
       WithCoefficient(&D::BandGap, kNaN), at, R::ReferenceShunt},
  };
  std::set<TTranslationRefusal> seen;
  for (const TRefusalCase& c : cases) {
    const TTranslation t = TranslateCell(c.Reference, c.Coefficients, c.Target);
    EXPECT_FALSE(t.Cell.has_value()) << c.Name;
    EXPECT_TRUE(t.Refusal == c.Expected)
        << c.Name << ": " << RefusalMessage(t.Refusal) << ", not " << RefusalMessage(c.Expected);
    seen.insert(c.Expected);
  }
  EXPECT_EQ(seen.size(), kTranslationRefusals.size()) << "a refusal without a case";
}

// The messages as the user reads them, one line each.
TEST(DeSotoRefusals, Messages) {
  using R = TTranslationRefusal;
  const std::pair<TTranslationRefusal, std::string_view> expected[] = {
      {R::Irradiance, "the irradiance G must be positive and finite"},
      {R::Temperature, "the temperature T must be positive and finite"},
      {R::ReferenceIrradiance, "the reference irradiance must be positive and finite"},
      {R::ReferenceTemperature, "the reference cell's T must be positive and finite"},
      {R::ReferencePhotocurrent, "the reference cell's Jph must be finite"},
      {R::ReferenceSaturationCurrent, "the reference cell's Jo must be positive and finite"},
      {R::ReferenceShunt, "the reference cell's Rsh must be positive"},
      {R::Alpha, "the coefficient alpha must be finite"},
      {R::BandGap, "the band gap must be positive and finite"},
      {R::BandGapSlope, "the band gap's temperature slope must be finite"},
      {R::Photocurrent, "Jph at these conditions is not finite"},
      {R::SaturationCurrent, "Jo at these conditions lies outside the range of numbers"},
      {R::Shunt, "Rsh at these conditions lies outside the range of numbers"},
  };
  ASSERT_EQ(std::size(expected), kTranslationRefusals.size());
  for (const auto& [refusal, message] : expected) EXPECT_EQ(RefusalMessage(refusal), message);
}

}  // namespace
}  // namespace ketrano
