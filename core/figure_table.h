#pragma once
// Every figure of merit once: its symbol, names and units, and which sets of figures have it (the
// stepping sweep's run, the exact curve's, the measured points'). Whatever lists figures (the
// window's fields and the fit box, the clipboard, ketrano-cli's JSON, summaries and columns,
// Python's names) iterates over this table or over a list built from it below.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/cell_model.h"

namespace ketrano {

// The seven results of a run (TResultKind, in its order), then the maximum power point.
enum class TFigureId : std::size_t { Voc, Isc, Pmax, FF, Eta, Roc, Rsc, Vmp, Imp };

// The sets of figures a figure belongs to, as bits of TFigure::Sets.
enum TFigureSet : unsigned {
  // A run of the stepping sweep: the seven results (the window's fields) and the maximum power
  // point of the accepted points.
  kRunFigure = 1u << 0,
  // The cell's exact continuous curve (exact_figures.h): the figures printed beside a run's.
  kExactFigure = 1u << 1,
  kMeasuredFigure = 1u << 2,  // read off measured points (measured_figures.h)
  // The exact curve's slope resistances at Voc and at 0 V: listed only where the exact figures
  // stand alone (kExactOnlyFigures), after the others.
  kExactSlopeFigure = 1u << 3,
};

struct TFigure {
  TFigureId Id;
  std::string_view Symbol;     // as the window's label writes it, without " =": "η"
  std::string_view Name;       // in ASCII, for outputs that programs read: "eta"
  std::string_view Unit;       // its symbol, "%" for the window's "㌫" that a spreadsheet lacks
  std::string_view AsciiUnit;  // in ASCII: "ohm"; empty for FF
  unsigned Sets;               // TFigureSet bits
};

// The rows in TFigureId's order, which is the order every list of figures follows: the window's
// fields from top to bottom, then Vmp and Imp.
inline constexpr std::array<TFigure, 9> kFigures = {{
    {TFigureId::Voc, "Voc", "Voc", "V", "V", kRunFigure | kExactFigure | kMeasuredFigure},
    {TFigureId::Isc, "Isc", "Isc", "A", "A", kRunFigure | kExactFigure | kMeasuredFigure},
    {TFigureId::Pmax, "Pmax", "Pmax", "W", "W", kRunFigure | kExactFigure | kMeasuredFigure},
    {TFigureId::FF, "FF", "FF", "", "", kRunFigure | kExactFigure | kMeasuredFigure},
    {TFigureId::Eta, "η", "eta", "%", "%", kRunFigure | kExactFigure | kMeasuredFigure},
    {TFigureId::Roc, "Roc", "Roc", "Ω", "ohm", kRunFigure | kExactSlopeFigure},
    {TFigureId::Rsc, "Rsc", "Rsc", "Ω", "ohm", kRunFigure | kExactSlopeFigure},
    {TFigureId::Vmp, "Vmp", "Vmp", "V", "V", kRunFigure | kExactFigure | kMeasuredFigure},
    {TFigureId::Imp, "Imp", "Imp", "A", "A", kRunFigure | kExactFigure | kMeasuredFigure},
}};

inline constexpr std::size_t kFigureCount = kFigures.size();
// The first seven rows are the run's results, by TResultKind.
inline constexpr std::size_t kResultCount = 7;

static_assert(
    [] {
      for (std::size_t i = 0; i < kFigures.size(); ++i) {
        if (kFigures[i].Id != static_cast<TFigureId>(i)) return false;
      }
      return kFigures[static_cast<std::size_t>(TResultKind::Rsc)].Id == TFigureId::Rsc &&
             kFigures[static_cast<std::size_t>(TResultKind::Eta)].Id == TFigureId::Eta;
    }(),
    "kFigures is indexed by TFigureId, and its first rows by TResultKind");

constexpr const TFigure& FigureRow(TFigureId id) { return kFigures[static_cast<std::size_t>(id)]; }
constexpr const TFigure& FigureRow(TResultKind kind) {
  return kFigures[static_cast<std::size_t>(kind)];
}
constexpr TFigureId FigureOf(TResultKind kind) { return static_cast<TFigureId>(kind); }

// How many rows a set has.
constexpr std::size_t FigureCount(unsigned set) {
  std::size_t count = 0;
  for (const TFigure& f : kFigures) count += (f.Sets & set) != 0;
  return count;
}

// The ids of a set's rows, in table order.
template <unsigned Set>
constexpr std::array<TFigureId, FigureCount(Set)> FiguresOf() {
  std::array<TFigureId, FigureCount(Set)> ids{};
  std::size_t k = 0;
  for (const TFigure& f : kFigures) {
    if (f.Sets & Set) ids[k++] = f.Id;
  }
  return ids;
}

// The results in TResultKind's order.
inline constexpr std::array<TResultKind, kResultCount> kResultOrder = [] {
  std::array<TResultKind, kResultCount> kinds{};
  for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = static_cast<TResultKind>(i);
  return kinds;
}();

// The ASCII name of a result: "eta" for η.
constexpr std::string_view ResultName(TResultKind kind) { return FigureRow(kind).Name; }

// One list after another.
template <std::size_t N, std::size_t M>
constexpr std::array<TFigureId, N + M> Concatenated(const std::array<TFigureId, N>& first,
                                                    const std::array<TFigureId, M>& second) {
  std::array<TFigureId, N + M> ids{};
  for (std::size_t i = 0; i < N; ++i) ids[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) ids[N + i] = second[i];
  return ids;
}

inline constexpr auto kRunFigures = FiguresOf<kRunFigure>();
inline constexpr auto kExactFigures = FiguresOf<kExactFigure>();
inline constexpr auto kMeasuredFigures = FiguresOf<kMeasuredFigure>();
// What a road that gives the exact figures alone lists: the exact figures, then the slopes.
inline constexpr auto kExactOnlyFigures =
    Concatenated(kExactFigures, FiguresOf<kExactSlopeFigure>());

}  // namespace ketrano
