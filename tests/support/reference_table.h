#pragma once
// A table of stored references (tests/data/*.csv, written by a generator script beside it): a
// header row of column names, then rows of comma-separated fields without quotes. Numbers are read
// with std::from_chars, whatever the process's locale; "inf" is infinity, and so is a number
// above the double range (a slope resistance of 2.6e318 ohm, say).

#include <charconv>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cell_model.h"

namespace ketrano::testing_support {

class TReferenceTable {
 public:
  // The table of a file in the tests' data folder; throws std::runtime_error when it cannot be
  // read or a row has the wrong number of fields.
  explicit TReferenceTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = Split(line);
    for (std::size_t k = 0; k < names.size(); ++k) Columns_[names[k]] = k;
    while (std::getline(in, line)) {
      Rows_.push_back(Split(line));
      if (Rows_.back().size() != names.size()) throw std::runtime_error("bad row in " + path);
    }
  }

  std::size_t Size() const { return Rows_.size(); }
  const std::string& Text(std::size_t row, const std::string& column) const {
    return Rows_.at(row).at(Columns_.at(column));
  }
  double Number(std::size_t row, const std::string& column) const {
    const std::string& text = Text(row, column);
    if (text == "inf") return HUGE_VAL;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
      throw std::runtime_error("not a number: " + text);
    }
    if (error == std::errc::result_out_of_range) {
      // A reference beyond the double range: infinity above it, zero below.
      const bool above = text.find("e+") != std::string::npos;
      value = std::copysign(above ? HUGE_VAL : 0.0, text[0] == '-' ? -1.0 : 1.0);
    }
    return value;
  }
  // The cell of a row with the columns S, Jo, Jph, Rs, Rsh, n, T.
  TCellParameters Cell(std::size_t row) const {
    return {Number(row, "S"),  Number(row, "Jo"), Number(row, "Jph"), Number(row, "Rs"),
            Number(row, "Rsh"), Number(row, "n"),  Number(row, "T")};
  }

 private:
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    return fields;
  }

  std::map<std::string, std::size_t> Columns_;
  std::vector<std::vector<std::string>> Rows_;
};

}  // namespace ketrano::testing_support
