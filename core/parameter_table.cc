#include "core/parameter_table.h"

#include "core/text_to_float.h"

namespace ketrano {

double StartValue(TParameterId id) {
  // Read once: the start texts are plain decimal numbers that every conversion reads alike.
  static const std::array<double, kParameterCount> values = [] {
    std::array<double, kParameterCount> v{};
    for (const TParameter& p : kParameters) {
      v[static_cast<std::size_t>(p.Id)] = TextToFloat(p.StartText, TDecimalSeparator());
    }
    return v;
  }();
  return values[static_cast<std::size_t>(id)];
}

TParameterValues::TParameterValues() {
  for (const TParameter& p : kParameters) (*this)[p.Id] = StartValue(p.Id);
}

TParameterValues::TParameterValues(const TCellParameters& cell) : TParameterValues() {
  for (const TParameter& p : kParameters) {
    if (p.Member != nullptr) (*this)[p.Id] = cell.*p.Member;
  }
}

TCellParameters TParameterValues::Cell() const {
  TCellParameters cell;
  for (const TParameter& p : kParameters) {
    if (p.Member != nullptr) cell.*p.Member = (*this)[p.Id];
  }
  return cell;
}

}  // namespace ketrano
