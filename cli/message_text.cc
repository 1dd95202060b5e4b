#include "cli/message_text.h"

#include <algorithm>
#include <array>

namespace ketrano {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026

// The bounds of a well-formed UTF-8 sequence's second byte for each lead byte (Unicode's table
// 3-7): they exclude overlong forms, the surrogates U+D800..U+DFFF and code points past U+10FFFF.
// Every later byte lies in 80..BF.
struct TLead {
  std::size_t Length = 0;  // 0: no lead byte
  unsigned char Low = 0x80;
  unsigned char High = 0xBF;
};

TLead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1};
  if (byte >= 0xC2 && byte <= 0xDF) return {2};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// The next piece of the clean line at the front of `text`: a character as it is, its escape, or
// U+FFFD; `text` loses the bytes it stood for.
std::string_view NextPiece(std::string_view& text, std::array<char, 8>& escape) {
  const auto byte = static_cast<unsigned char>(text[0]);
  const TLead lead = LeadOf(byte);
  std::size_t length = lead.Length == 0 ? 0 : 1;
  while (length > 0 && length < lead.Length && length < text.size()) {
    const auto next = static_cast<unsigned char>(text[length]);
    const bool fits =
        length == 1 ? next >= lead.Low && next <= lead.High : next >= 0x80 && next <= 0xBF;
    if (!fits) break;
    ++length;
  }
  if (length == 0 || length < lead.Length) {
    // An ill-formed subpart: the bytes read so far, or the one byte that cannot begin a sequence.
    text.remove_prefix(std::max<std::size_t>(length, 1));
    return kReplacement;
  }
  const std::string_view piece = text.substr(0, length);
  text.remove_prefix(length);
  constexpr char kHex[] = "0123456789abcdef";
  if (byte < 0x20 || byte == 0x7F) {
    switch (byte) {
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '\t':
        return "\\t";
    }
    escape = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    return {escape.data(), 4};
  }
  // C1 controls U+0080..U+009F: C2 80..C2 9F.
  if (byte == 0xC2 && static_cast<unsigned char>(piece[1]) <= 0x9F) {
    const auto low = static_cast<unsigned char>(piece[1]);
    escape = {'\\', 'u', '0', '0', kHex[low >> 4], kHex[low & 0xF]};
    return {escape.data(), 6};
  }
  return piece;
}

std::string Clean(std::string_view text, std::size_t maxCharacters) {
  std::string out;
  out.reserve(text.size());
  std::array<char, 8> escape{};
  for (std::size_t characters = 0; !text.empty(); ++characters) {
    if (characters == maxCharacters) {
      out += kEllipsis;
      break;
    }
    out += NextPiece(text, escape);
  }
  return out;
}

}  // namespace

std::string OneLine(std::string_view text) { return Clean(text, std::string_view::npos); }

std::string Echoed(std::string_view text, std::size_t maxCharacters) {
  return Clean(text, maxCharacters);
}

std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

}  // namespace ketrano
