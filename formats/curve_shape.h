#pragma once
// What the shape of a measured curve tells, model-free: whether the current rises or falls with
// the voltage (the sign convention), whether it bends as a diode's does (which column is the
// voltage), whether the cell was dark, where the voltage turns back (scans in both directions)
// and whether the curve reaches its open-circuit voltage. Points are taken as given: voltages in
// any unit, currents in any unit; the functions are blind to the scale of either.

#include <cstddef>
#include <vector>

#include "core/cell_model.h"

namespace ketrano {

// Spearman's rank correlation of current with voltage (ties take their mean rank), in [-1, 1]:
// the sign of a least-squares slope on ranks, robust to noise and to any one point. 0 when
// either has one value only.
double RankCorrelation(const std::vector<TIVPoint>& points);

// Whether a rank correlation of n points tells a sign convention: at least kMinRankCorrelation in
// size, or kSignStandardErrors times its standard error under no correlation, 1 / sqrt(n - 1) (a
// long noisy curve's trend is clear at a smaller correlation). Otherwise the current neither
// clearly rises nor falls.
bool TellsSign(double correlation, std::size_t n);

inline constexpr double kMinRankCorrelation = 0.5;
inline constexpr double kSignStandardErrors = 3;

// The current's trend with the voltage, whose sign tells the sign convention: the rank
// correlation where it tells a sign (TellsSign); otherwise, where the current at the two highest
// voltages (their mean) lies beyond that at the two lowest by more than kEndsFraction of the
// current's whole range, in the direction of the correlation, kMinRankCorrelation of that sign. A short curve of a flat
// plateau and a steep end (a few points up to Voc) has its plateau's noise scramble the ranks, but
// its ends still tell the trend; a dark curve's noise near 0 V does not make them.
double SignTrend(const std::vector<TIVPoint>& points);

inline constexpr double kEndsFraction = 0.5;
// The rank correlation, in size, of a curve whose bend may tell swapped columns: a noisier one's
// bend tells nothing.
inline constexpr double kShapeRankCorrelation = 0.9;

// How the current bends against the voltage: the least-squares quadratic's part, its swing over
// the points divided by the current's: > 0 convex (a diode's current in the load convention),
// < 0 concave, 0 straight. In [-1, 1] up to the quadratic's overshoot.
double Bow(const std::vector<TIVPoint>& points);

// Bows smaller than this tell no bend.
inline constexpr double kClearBow = 0.05;

// How a curve in Ketrano's convention bends: as a diode's (convex), as a diode's with its columns
// swapped (concave, and neither the lower nor the upper half of its voltages clearly convex), or
// neither clearly (straight, or convex in one part and concave in another).
enum class TBend { Diode, Swapped, Unclear };
TBend BendOf(const std::vector<TIVPoint>& points);

// Whether points in Ketrano's convention are a dark curve: no point delivers power (-V I > 0)
// beyond kDarkPowerFraction of the largest |V I|, and where the points reach 0 V, the current
// there (a least-squares line through the kZeroNeighbours points nearest 0 V) is within
// kNoiseSigmas of the line's residual scatter of zero.
bool IsDark(const std::vector<TIVPoint>& points);

inline constexpr double kDarkPowerFraction = 1e-3;
inline constexpr std::size_t kZeroNeighbours = 8;
inline constexpr double kNoiseSigmas = 3;

// Whether, in voltage order, the current of points in Ketrano's convention turns from negative to
// >= 0 between neighbours: the curve reaches its open-circuit voltage (as core/measured_figures
// finds Voc).
bool ReachesOpenCircuit(const std::vector<TIVPoint>& points);

// One scan of a sweep whose voltage turns back: where it begins among the points, and whether its
// voltage rises (a forward scan) or falls (a reverse one).
struct TScan {
  std::size_t Begin;
  bool Rising;
  bool operator==(const TScan&) const = default;
};

// The scans of voltages in the given order, when they turn back; otherwise none. A turn counts
// once the voltage has gone back from the farthest point of its scan by more than kTurnFraction
// of the whole span (so that jitter is no turn); the next scan begins after that farthest point.
// The voltages are split only when every scan has at least `minPoints` points and `minVoltages`
// distinct voltages, and runs its way from its first voltage to its last by more than
// kTurnFraction of the span without its largest step (a single wild voltage turns twice, and is
// no scan).
std::vector<TScan> Scans(const std::vector<double>& voltages, std::size_t minPoints,
                         std::size_t minVoltages);

inline constexpr double kTurnFraction = 0.1;

// The number of distinct values.
std::size_t DistinctCount(std::vector<double> values);

}  // namespace ketrano
