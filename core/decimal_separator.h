#pragma once
// The decimal separator that number texts are read and written with: the first character of the
// user's locale setting, "." when the setting gives none. Kept as UTF-8, so a separator outside
// ASCII (U+066B, the Arabic decimal separator, say) is one character of several bytes.

#include <string>
#include <string_view>

namespace ketrano {

class TDecimalSeparator {
 public:
  TDecimalSeparator() = default;  // "."

  // From a locale's setting (UTF-8): its first character, "." when the setting is empty.
  // Implicit, so that a literal such as "," stands for the separator it names.
  TDecimalSeparator(std::string_view setting);
  TDecimalSeparator(const char* setting) : TDecimalSeparator(std::string_view(setting)) {}
  TDecimalSeparator(const std::string& setting) : TDecimalSeparator(std::string_view(setting)) {}

  // One character, never empty.
  std::string_view Text() const { return Text_; }

  // The text with every "." replaced by this separator: a number written with ".", as
  // std::to_chars writes it, turned into this separator's form.
  std::string Localize(std::string_view dotted) const;

  bool operator==(const TDecimalSeparator&) const = default;

 private:
  std::string Text_ = ".";
};

}  // namespace ketrano
