#pragma once
// The reference tables of tests/data (each written by a generator script beside it):
// comma-separated rows without quotes under one header row of column names, after comment lines
// that start with "#". Numbers are read with std::from_chars, whatever the C locale; "inf" is
// infinity, and so is a number above the double range (a slope resistance of 2.6e318 ohm, say),
// one below it zero.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cell_model.h"

namespace ketrano::testing_support {

class TReferenceRow {
 public:
  TReferenceRow(const std::map<std::string, std::size_t>& columns, std::vector<std::string> fields)
      : Columns_(&columns), Fields_(std::move(fields)) {}

  // The text of a column; throws for a column the table lacks.
  const std::string& Text(const std::string& column) const {
    const auto at = Columns_->find(column);
    if (at == Columns_->end() || at->second >= Fields_.size()) {
      throw std::runtime_error("no column " + column);
    }
    return Fields_[at->second];
  }

  // The number of a column; throws for a text that is not wholly a number.
  double Number(const std::string& column) const {
    const std::string& text = Text(column);
    if (text == "inf") return HUGE_VAL;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
      throw std::runtime_error(column + ": not a number: " + text);
    }
    if (error == std::errc::result_out_of_range) {
      const bool above = text.find("e+") != std::string::npos;
      value = std::copysign(above ? HUGE_VAL : 0.0, text[0] == '-' ? -1.0 : 1.0);
    }
    return value;
  }

  // The cell of a row with the columns S, Jo, Jph, Rs, Rsh, n, T.
  TCellParameters Cell() const {
    return {Number("S"),   Number("Jo"), Number("Jph"), Number("Rs"),
            Number("Rsh"), Number("n"),  Number("T")};
  }

 private:
  const std::map<std::string, std::size_t>* Columns_;
  std::vector<std::string> Fields_;
};

class TReferenceTable {
 public:
  // Throws when the file cannot be read.
  explicit TReferenceTable(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open " + path);
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> fields;
      std::stringstream stream(line);
      for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
      if (Columns_.empty()) {
        for (std::size_t i = 0; i < fields.size(); ++i) Columns_[fields[i]] = i;
      } else {
        Rows_.emplace_back(Columns_, std::move(fields));
      }
    }
  }
  TReferenceTable(const TReferenceTable&) = delete;  // the rows point at Columns_
  TReferenceTable& operator=(const TReferenceTable&) = delete;

  const std::vector<TReferenceRow>& Rows() const { return Rows_; }
  std::size_t Size() const { return Rows_.size(); }
  const std::string& Text(std::size_t row, const std::string& column) const {
    return Rows_.at(row).Text(column);
  }
  double Number(std::size_t row, const std::string& column) const {
    return Rows_.at(row).Number(column);
  }
  TCellParameters Cell(std::size_t row) const { return Rows_.at(row).Cell(); }

 private:
  std::map<std::string, std::size_t> Columns_;
  std::vector<TReferenceRow> Rows_;
};

}  // namespace ketrano::testing_support
