#include "cli/curve_input.h"

#include <algorithm>
#include <array>

namespace ketrano {

namespace {

constexpr std::size_t kReadPiece = 65536;  // bytes read at a time

}  // namespace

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
  return Refuse(Name_ + ": more than " + std::to_string(kMaxCurveLines) +
                " lines; a fit reads at most " + std::to_string(kMaxCurveLines));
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
        return Refuse(Name_ + ":" + std::to_string(Lines_) + ": a line of more than " +
                      std::to_string(kMaxCurveLineBytes) + " bytes; a fit reads lines of at most " +
                      std::to_string(kMaxCurveLineBytes));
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
    return Refuse(Name_ + ": more than " + std::to_string(kMaxCurveBytes) +
                  " bytes; a fit reads at most " + std::to_string(kMaxCurveBytes) + " (" +
                  std::to_string(kMaxCurveBytes >> 20) + " MiB)");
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

TFitCurve ReadFitCurve(const TReadSome& read, std::string_view name, std::uint64_t expectedBytes) {
  TCurveTextReader reader(name, expectedBytes);
  std::array<char, kReadPiece> piece;
  while (const std::size_t got = read(piece.data(), piece.size())) {
    if (!reader.Feed({piece.data(), got})) break;
  }
  if (!reader.Refusal()) return FitCurveOfText(reader.Text(), name);
  TFitCurve refused;
  refused.Refusal = reader.Refusal();
  return refused;
}

}  // namespace ketrano
