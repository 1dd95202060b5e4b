#include "cli/curve_input.h"

#include <algorithm>
#include <array>

namespace ketrano {

namespace {

constexpr std::size_t kReadPiece = 65536;  // bytes read at a time

}  // namespace

std::string LineCapRefusal(std::string_view name, std::size_t line) {
  return std::string(name) + ":" + std::to_string(line) + ": a line of more than " +
         std::to_string(kMaxCurveLineBytes) + " bytes; a fit reads lines of at most " +
         std::to_string(kMaxCurveLineBytes);
}

std::string LinesCapRefusal(std::string_view name) {
  return std::string(name) + ": more than " + std::to_string(kMaxCurveLines) +
         " lines; a fit reads at most " + std::to_string(kMaxCurveLines);
}

std::string BytesCapRefusal(std::string_view name) {
  return std::string(name) + ": more than " + std::to_string(kMaxCurveBytes) +
         " bytes; a fit reads at most " + std::to_string(kMaxCurveBytes) + " (" +
         std::to_string(kMaxCurveBytes >> 20) + " MiB)";
}

TCurveTextReader::TCurveTextReader(std::string_view name, std::uint64_t expectedBytes)
    : Name_(name) {
  Text_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expectedBytes, kMaxCurveBytes)));
}

bool TCurveTextReader::Refuse(std::string reason) {
  Refusal_ = std::move(reason);
  Text_ = {};
  return false;
}

bool TCurveTextReader::BeginLine() {
  if (++Lines_ <= kMaxCurveLines) return true;
  return Refuse(LinesCapRefusal(Name_));
}

bool TCurveTextReader::Feed(std::string_view bytes) {
  if (Refusal_) return false;
  // The bytes within the cap on the whole are read line by line; a byte past it is refused
  // after them, so that the first fault in the input is the one reported.
  const std::size_t room = kMaxCurveBytes - Text_.size();
  const std::string_view kept = bytes.substr(0, room);
  for (std::size_t at = 0; at < kept.size();) {
    const auto end = static_cast<std::size_t>(
        std::find_if(kept.begin() + static_cast<std::ptrdiff_t>(at), kept.end(),
                     [](char c) { return c == '\n' || c == '\r'; }) -
        kept.begin());
    if (end > at) {
      AfterCr_ = false;
      if (!InLine_ && !BeginLine()) return false;
      InLine_ = true;
      LineBytes_ += end - at;
      if (LineBytes_ > kMaxCurveLineBytes) {
        return Refuse(LineCapRefusal(Name_, Lines_));
      }
      at = end;
      continue;
    }
    const char ending = kept[at++];
    if (ending == '\n' && AfterCr_) {  // the LF of a CRLF
      AfterCr_ = false;
      continue;
    }
    if (!InLine_ && !BeginLine()) return false;  // a blank line
    InLine_ = false;
    LineBytes_ = 0;
    AfterCr_ = ending == '\r';
  }
  if (kept.size() < bytes.size()) {
    return Refuse(BytesCapRefusal(Name_));
  }
  if (Text_.size() + kept.size() > Text_.capacity()) {
    // Doubling from a power of two up to the cap, never past it: the text holds at most
    // kMaxCurveBytes, and while it grows at most half as much again.
    Text_.reserve(std::min(kMaxCurveBytes, std::max({2 * Text_.capacity(),
                                                     Text_.size() + kept.size(), kReadPiece})));
  }
  Text_.append(kept);
  return true;
}

namespace {

// The text of an input up to the caps, in a reader that holds it or its refusal.
TCurveTextReader ReadCapped(const TReadSome& read, std::string_view name,
                            std::uint64_t expectedBytes) {
  TCurveTextReader reader(name, expectedBytes);
  std::array<char, kReadPiece> piece;
  while (const std::size_t got = read(piece.data(), piece.size())) {
    if (!reader.Feed({piece.data(), got})) break;
  }
  return reader;
}

}  // namespace

TFitCurve RefusedFitCurve(std::string_view name, std::string refusal) {
  TFitCurve refused;
  refused.Name = name;
  refused.Refusal = std::move(refusal);
  return refused;
}

TFitCurve ReadFitCurve(const TReadSome& read, std::string_view name, std::uint64_t expectedBytes) {
  const TCurveTextReader reader = ReadCapped(read, name, expectedBytes);
  if (!reader.Refusal()) return FitCurveOfText(reader.Text(), name);
  return RefusedFitCurve(name, *reader.Refusal());
}

std::vector<TFitCurve> ReadFitCurves(const TReadSome& read, std::string_view name,
                                     std::uint64_t expectedBytes,
                                     const TCurveReadOptions& options) {
  const TCurveTextReader reader = ReadCapped(read, name, expectedBytes);
  if (!reader.Refusal()) return FitCurvesOfText(reader.Text(), name, options);
  return {RefusedFitCurve(name, *reader.Refusal())};
}

}  // namespace ketrano
