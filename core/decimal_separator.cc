#include "core/decimal_separator.h"

#include <algorithm>

namespace ketrano {

namespace {

// Bytes of the UTF-8 character that starts with `lead`; 1 for a byte that cannot start one, so
// that a malformed setting still yields a separator of one byte.
std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

TDecimalSeparator::TDecimalSeparator(std::string_view setting) {
  if (setting.empty()) return;
  const std::size_t length =
      std::min(CharacterLength(static_cast<unsigned char>(setting.front())), setting.size());
  Text_.assign(setting.substr(0, length));
}

std::string TDecimalSeparator::Localize(std::string_view dotted) const {
  std::string text;
  text.reserve(dotted.size());
  for (const char c : dotted) {
    if (c == '.') {
      text += Text_;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace ketrano
