#pragma once
// The measured curve of --fit, read from its input in pieces as they arrive, and refused as soon
// as the input passes one of the caps that keep a fit's memory and time bounded: reading stops
// there, so that /dev/zero, a line without end or an endless pipe cost no more than the caps.
// No current-voltage tracer writes a curve near them.
//  - A line holds at most kMaxCurveLineBytes bytes, its line end not counted.
//  - The input holds at most kMaxCurveLines lines of any kind (data, headers, comments, blank
//    lines): so at most that many points.
//  - The input holds at most kMaxCurveBytes bytes, line ends included.
// Lines end as the curve's reader ends them (formats/measured_curve.h): at LF, CRLF or a lone CR.
// The bytes within the caps go to the reader whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/fit_report.h"

namespace ketrano {

inline constexpr std::size_t kMaxCurveLineBytes = 4096;
inline constexpr std::size_t kMaxCurveLines = 1'000'000;
inline constexpr std::size_t kMaxCurveBytes = std::size_t{128} << 20;  // 128 MiB
static_assert(kMaxCurveBytes % (std::size_t{1} << 20) == 0, "a refusal names it in MiB");

// The refusals of an input named `name` past a cap, as TCurveTextReader words them; `line` is
// the number of the line past kMaxCurveLineBytes (1 for the first).
std::string LineCapRefusal(std::string_view name, std::size_t line);
std::string LinesCapRefusal(std::string_view name);
std::string BytesCapRefusal(std::string_view name);

// The bytes of an input up to the caps, fed in pieces of any size.
class TCurveTextReader {
 public:
  // `name` is what a refusal calls the input; `expectedBytes` (a regular file's size, or 0) is
  // room kept for its text at once.
  TCurveTextReader(std::string_view name, std::uint64_t expectedBytes);

  // Takes the next piece. False once the input has passed a cap: the piece and everything after
  // it are not kept, and the input need not be read on.
  bool Feed(std::string_view bytes);

  // The text read, or (Refusal) why the input passed a cap: "curve.txt:3: a line of more than
  // 4096 bytes; a fit reads lines of at most 4096", "curve.txt: more than 1000000 lines; a fit
  // reads at most 1000000", "curve.txt: more than 134217728 bytes; a fit reads at most
  // 134217728 (128 MiB)".
  const std::string& Text() const { return Text_; }
  const std::optional<std::string>& Refusal() const { return Refusal_; }

 private:
  bool Refuse(std::string reason);
  bool BeginLine();

  std::string Name_;
  std::string Text_;
  std::optional<std::string> Refusal_;
  std::size_t Lines_ = 0;      // lines begun
  std::size_t LineBytes_ = 0;  // bytes of the line begun last, so far
  bool InLine_ = false;        // a line is begun and its end not yet read
  bool AfterCr_ = false;       // the last byte was a CR, which a LF would join to a CRLF
};

// Reads at most `size` bytes into `buffer`: how many, 0 at the end of the input.
using TReadSome = std::function<std::size_t(char* buffer, std::size_t size)>;

// The curve of an input named `name`, read through `read` up to the caps and then by the curve's
// reader (FitCurveOfText): the points, or the refusal of either. A failure of `read` passes.
TFitCurve ReadFitCurve(const TReadSome& read, std::string_view name, std::uint64_t expectedBytes);

// The same read, then every curve of the text by the reader's options (FitCurvesOfText); one
// curve holding the refusal when the input passed a cap.
std::vector<TFitCurve> ReadFitCurves(const TReadSome& read, std::string_view name,
                                     std::uint64_t expectedBytes,
                                     const TCurveReadOptions& options);

// A curve of nothing but a refusal: the reader's, or that of an input past a cap.
TFitCurve RefusedFitCurve(std::string_view name, std::string refusal);

}  // namespace ketrano
