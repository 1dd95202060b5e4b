#pragma once
// The reference tables of tests/data: comma-separated rows under one header row, after comment
// lines that start with "#". Numbers are read as the nearest double, whatever the C locale.

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
      throw std::runtime_error(column + ": not a number: " + text);
    }
    return value;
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

 private:
  std::map<std::string, std::size_t> Columns_;
  std::vector<TReferenceRow> Rows_;
};

}  // namespace ketrano::testing_support
