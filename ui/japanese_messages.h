#pragma once
// The window's words for what the reader of measured curves, the parameter files, the translation
// to other conditions and the fit say in English, which ketrano-cli and Python keep: the refusals
// by their kind, the fit's messages by their fixed patterns (the fit gives its messages as texts
// only). Every text that reaches the window's boxes is Japanese.

#include <string>
#include <string_view>

#include "core/desoto_translation.h"
#include "formats/measured_curve.h"
#include "formats/parameter_file.h"

namespace ketrano {

// The reader's refusal, naming the file and the line as its English message does:
// "bad.csv:3: 電圧と電流の二つの数ではありません: '0.2;abc'".
std::string CurveRefusalText(const TCurveRefusalDetail& detail);

// What the reader notes of how it read a file, naming the file (and the curve of several) and
// the line as its English note does: "cell.txt:28: データではない行を、その後の行とともに読み
// 飛ばしました: 'T = 25.1'".
std::string CurveNoteText(const TCurveNote& note);

// The fit box's line for a dark curve whose Jph the fit held at 0 (TFitReport::DarkHeld).
inline constexpr std::string_view kDarkHeldText =
    "暗状態の曲線なので、Jph を 0 に固定して合わせました";

// A parameter file's refusal, naming the file: "set.json: 版 2 のパラメータファイルは読めません
// (読めるのは版 1)".
std::string ParameterFileRefusalText(const TParameterFileRefusalDetail& detail);

// Why a cell cannot be translated to other conditions (desoto_translation.h).
std::string TranslationRefusalText(TTranslationRefusal refusal);

// An EFitError's message; one of no known pattern gets a Japanese line that says the fit
// refused the request.
std::string FitErrorText(std::string_view message);

// Why the fit did not converge (TFitResult::Problem): the iterations it stopped at, or that the
// solver stopped for a reason of its own.
std::string FitProblemText(std::string_view problem);

}  // namespace ketrano
