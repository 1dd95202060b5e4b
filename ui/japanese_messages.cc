#include "ui/japanese_messages.h"

#include <array>
#include <optional>
#include <vector>

#include "formats/curve_units.h"

namespace ketrano {

namespace {

// A refusal's words by its kind.
template <class TKind>
struct TKindWords {
  TKind Kind;
  std::string_view Text;
};

// Whether the rows stand in the order of their kinds, so that a kind indexes its row.
template <class TKind, std::size_t N>
constexpr bool IndexedByKind(const std::array<TKindWords<TKind>, N>& rows) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].Kind != static_cast<TKind>(i)) return false;
  }
  return true;
}

// The reader's refusals; {file}, {line}, {count}, {needed}, {quoted}, {column} and {header} stand
// for what the refusal names, {file} with the curve's label when the file holds several. The
// error box appends the full stop.
constexpr std::array<TKindWords<TCurveRefusal>, 7> kRefusalWords = {{
    {TCurveRefusal::NotTwoNumbers, "{file}:{line}: 電圧と電流の二つの数ではありません: {quoted}"},
    {TCurveRefusal::TooFewPoints,
     "{file}: 点が {count} 個では合わせられません (少なくとも {needed} 個要ります)"},
    {TCurveRefusal::TooFewVoltages,
     "{file}: 電圧が {count} 通りでは合わせられません (少なくとも {needed} 通り要ります)"},
    {TCurveRefusal::SignUnclear,
     "{file}: 電圧が上がるにつれて電流が上がるとも下がるとも言えず、電流の符号の向きが決まりません"},
    {TCurveRefusal::ColumnsUnclear,
     "{file}: どの列が電圧かについて曲線の形が食い違います。電圧と電流を名付けた見出しか、列の指定が"
     "要ります"},
    {TCurveRefusal::NoSuchColumn, "{file}:{line}: 列 {column} がありません: {quoted}"},
    {TCurveRefusal::CommaAmbiguous,
     "{file}:{line}: {header} 行目の見出しは {needed} 列ですが、この行は {count} 列です: {quoted} "
     "(小数点のコンマは、セミコロンかタブで区切った行でだけ読めます)"},
}};

// The reader's notes; {file} (with the curve's label where the file holds several), {line},
// {quoted}, {vcolumn}, {icolumn}, {vunit}, {iunit}, {condition} and {value} stand for what the
// note names, {perarea} for the words of currents per cm², and {at} for ":{line}" where the note
// has a line.
constexpr std::array<TKindWords<TCurveNoteKind>, 10> kNoteWords = {{
    {TCurveNoteKind::SkippedAfterData,
     "{file}:{line}: データではない行を、その後の行とともに読み飛ばしました: {quoted}"},
    {TCurveNoteKind::DecimalCommas, "{file}:{line}: この行から、数を小数点のコンマで読みました"},
    {TCurveNoteKind::ColumnsFromHeader,
     "{file}:{line}: 見出しのとおり、電圧を {vcolumn} 列目、電流を {icolumn} 列目から読みました"},
    {TCurveNoteKind::ColumnsSwapped,
     "{file}: 電圧を {vcolumn} 列目、電流を {icolumn} 列目から読みました (逆に読むと、電流がどの"
     "ダイオードにもない曲がり方をします)"},
    {TCurveNoteKind::Units, "{file}{at}: 電圧を {vunit}、電流を {iunit} として読みました{perarea}"},
    {TCurveNoteKind::NewCurve, "{file}:{line}: データの後の見出しから、別の曲線として読みました"},
    {TCurveNoteKind::TurnsBack,
     "{file}:{line}: 電圧が折り返すので、掃引ごとに別の曲線として読みました"},
    {TCurveNoteKind::NoOpenCircuit,
     "{file}: 電流が負から 0 以上に変わらず、曲線が開放電圧に届かないので、測定の Voc と FF は"
     "ありません"},
    {TCurveNoteKind::Dark,
     "{file}: 暗状態の曲線です (電力を出す点がなく、0 V での電流は雑音の範囲で 0 です)"},
    {TCurveNoteKind::ConditionVaries,
     "{file}:{line}: {condition} の値 {quoted} が曲線の最初の値 '{value}' と違います。最初の値を"
     "使います"},
}};
constexpr std::string_view kPerAreaWords = " (電流は 1 cm² あたりで、S を掛けて A にします)";

// A parameter file's refusals; {file}, {offset}, {version}, {readable} and {name} stand for what
// the refusal names.
constexpr std::array<TKindWords<TParameterFileRefusal>, 8> kParameterFileWords = {{
    {TParameterFileRefusal::NotJson, "{file}: JSON として読めません ({offset} バイト目)"},
    {TParameterFileRefusal::NotParameterFile, "{file}: Ketrano のパラメータファイルではありません"},
    {TParameterFileRefusal::NoVersion, "{file}: 版の番号がありません"},
    {TParameterFileRefusal::OtherVersion,
     "{file}: 版 {version} のパラメータファイルは読めません (読めるのは版 {readable})"},
    {TParameterFileRefusal::NoParameters, "{file}: パラメータがありません"},
    {TParameterFileRefusal::MissingText, "{file}: {name} の値がありません"},
    {TParameterFileRefusal::NotText, "{file}: {name} の値が文字列ではありません"},
    {TParameterFileRefusal::UnknownName, "{file}: {name} というパラメータはありません"},
}};

constexpr std::array<TKindWords<TTranslationRefusal>, kTranslationRefusals.size()>
    kTranslationWords = {{
    {TTranslationRefusal::Irradiance, "照度 G は正の有限な値でなければなりません"},
    {TTranslationRefusal::Temperature, "温度 T は正の有限な値でなければなりません"},
    {TTranslationRefusal::ReferenceIrradiance, "基準の照度は正の有限な値でなければなりません"},
    {TTranslationRefusal::ReferenceTemperature, "基準のセルの T は正の有限な値でなければなりません"},
    {TTranslationRefusal::ReferencePhotocurrent, "基準のセルの Jph は有限な値でなければなりません"},
    {TTranslationRefusal::ReferenceSaturationCurrent,
     "基準のセルの Jo は正の有限な値でなければなりません"},
    {TTranslationRefusal::ReferenceShunt, "基準のセルの Rsh は正でなければなりません"},
    {TTranslationRefusal::Alpha, "係数 α は有限な値でなければなりません"},
    {TTranslationRefusal::BandGap, "バンドギャップは正の有限な値でなければなりません"},
    {TTranslationRefusal::BandGapSlope, "バンドギャップの温度係数は有限な値でなければなりません"},
    {TTranslationRefusal::Photocurrent, "この条件での Jph が有限な値になりません"},
    {TTranslationRefusal::SaturationCurrent, "この条件での Jo が数の範囲を外れます"},
    {TTranslationRefusal::Shunt, "この条件での Rsh が数の範囲を外れます"},
}};

static_assert(IndexedByKind(kRefusalWords) && IndexedByKind(kParameterFileWords) &&
                  IndexedByKind(kTranslationWords) && IndexedByKind(kNoteWords),
              "kRefusalWords, kParameterFileWords, kTranslationWords and kNoteWords are indexed "
              "by their kinds");

// The fit's messages: the English with {1}, {2}… for what varies, and the Japanese that puts
// those parts in its own places.
struct TPatternWords {
  std::string_view English;
  std::string_view Text;
};

constexpr std::array<TPatternWords, 5> kFitErrorWords = {{
    {"{1} must be positive and finite, not {2}", "{1} が正の有限な値ではありません: {2}"},
    {"a point that is not finite: {1} V, {2} A", "有限でない点があります: {1} V, {2} A"},
    {"the fixed {1} = {2} is outside the fit's range: {3}",
     "固定した {1} = {2} が合わせ込みの範囲の外です: {3}"},
    {"{1} points are too few for {2} free parameters",
     "点が {1} 個では、求める {2} 個のパラメータに足りません"},
    {"the points have one voltage only", "点の電圧が一通りしかありません"},
}};
constexpr std::string_view kOtherFitError = "合わせ込みが要求を受け付けませんでした";

constexpr std::array<TPatternWords, 1> kFitProblemWords = {{
    {"no convergence in {1} iterations", "反復 {1} 回で打ち切りました"},
}};
// Ceres Solver's own reasons (a failed evaluation, a step that found no decrease…).
constexpr std::string_view kOtherFitProblem = "最適化の計算が途中で止まりました";

// `text` with every "{name}" of `values` replaced.
std::string Filled(std::string_view text,
                   const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    if (text[at] == '{') {
      for (const auto& [name, value] : values) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" +
        // std::string.
        std::string key(1, '{');
        key.append(name).append(1, '}');
        if (text.substr(at, key.size()) == key) {
          out += value;
          at += key.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// The parts of `message` that the pattern's "{1}", "{2}"… stand for, in order; absent when the
// message is not of the pattern. A part is the shortest that lets the rest match, except the
// last, which runs to the end.
std::optional<std::vector<std::string>> Match(std::string_view pattern, std::string_view message) {
  std::vector<std::string_view> literals;  // between the parts, the first and last maybe empty
  std::size_t start = 0;
  for (std::size_t open = pattern.find('{'); open != pattern.npos;
       open = pattern.find('{', start)) {
    literals.push_back(pattern.substr(start, open - start));
    start = pattern.find('}', open) + 1;
  }
  literals.push_back(pattern.substr(start));
  if (!message.starts_with(literals.front())) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t at = literals.front().size();
  for (std::size_t i = 1; i < literals.size(); ++i) {
    const bool last = i + 1 == literals.size();
    std::size_t end;
    if (last) {
      if (!message.ends_with(literals[i]) || message.size() - literals[i].size() < at) {
        return std::nullopt;
      }
      end = message.size() - literals[i].size();
    } else {
      end = message.find(literals[i], at);
      if (end == message.npos) return std::nullopt;
    }
    parts.emplace_back(message.substr(at, end - at));
    at = end + literals[i].size();
  }
  if (literals.size() == 1 && message != literals.front()) return std::nullopt;
  return parts;
}

template <std::size_t N>
std::string Worded(const std::array<TPatternWords, N>& words, std::string_view message,
                   std::string_view otherwise) {
  for (const TPatternWords& row : words) {
    if (const auto parts = Match(row.English, message)) {
      std::vector<std::pair<std::string_view, std::string>> values;
      static constexpr std::array<std::string_view, 3> kNames = {"1", "2", "3"};
      for (std::size_t i = 0; i < parts->size() && i < kNames.size(); ++i) {
        values.emplace_back(kNames[i], (*parts)[i]);
      }
      return Filled(row.Text, values);
    }
  }
  return std::string(otherwise);
}

}  // namespace

std::string CurveRefusalText(const TCurveRefusalDetail& d) {
  for (const TKindWords<TCurveRefusal>& row : kRefusalWords) {
    if (row.Kind != d.Kind) continue;
    return Filled(row.Text, {{"file", CurveName(d.File, d.Curve)},
                             {"line", std::to_string(d.Line)},
                             {"count", std::to_string(d.Count)},
                             {"needed", std::to_string(d.Needed)},
                             {"quoted", d.Quoted},
                             {"column", d.Column},
                             {"header", std::to_string(d.HeaderLine)}});
  }
  return d.File + ": 測定データとして読めません";
}

std::string CurveNoteText(const TCurveNote& n) {
  // The curve's label is named where the note concerns one curve; a note of the whole file
  // names the file alone.
  const bool ofCurve = n.Kind == TCurveNoteKind::TurnsBack ||
                       n.Kind == TCurveNoteKind::NoOpenCircuit || n.Kind == TCurveNoteKind::Dark ||
                       n.Kind == TCurveNoteKind::ConditionVaries;
  std::string at;
  if (n.Line != 0) at.append(1, ':').append(std::to_string(n.Line));
  return Filled(kNoteWords[static_cast<std::size_t>(n.Kind)].Text,
                {{"file", ofCurve ? CurveName(n.File, n.Curve) : n.File},
                 {"line", std::to_string(n.Line)},
                 {"at", at},
                 {"quoted", n.Quoted},
                 {"vcolumn", std::to_string(n.VoltageColumn)},
                 {"icolumn", std::to_string(n.CurrentColumn)},
                 {"vunit", std::string(UnitRow(n.VoltageUnit).Text)},
                 {"iunit", std::string(UnitRow(n.CurrentUnit).Text)},
                 {"perarea", UnitRow(n.CurrentUnit).PerArea ? std::string(kPerAreaWords) : ""},
                 {"condition", n.Condition},
                 {"value", n.Value}});
}

std::string ParameterFileRefusalText(const TParameterFileRefusalDetail& d) {
  return Filled(kParameterFileWords[static_cast<std::size_t>(d.Kind)].Text,
                {{"file", d.File},
                 {"offset", std::to_string(d.Offset)},
                 {"version", std::to_string(d.Version)},
                 {"readable", std::to_string(kParameterFileVersion)},
                 {"name", d.Name}});
}

std::string TranslationRefusalText(TTranslationRefusal refusal) {
  return std::string(kTranslationWords[static_cast<std::size_t>(refusal)].Text);
}

std::string FitErrorText(std::string_view message) {
  return Worded(kFitErrorWords, message, kOtherFitError);
}

std::string FitProblemText(std::string_view problem) {
  return Worded(kFitProblemWords, problem, kOtherFitProblem);
}

}  // namespace ketrano
