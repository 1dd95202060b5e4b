#pragma once
// A parameter set as a small JSON file: the seven input texts exactly as the fields hold them
// (any text, a number or not, in the decimal separator it was written with), under the names of
// the parameter table, with the file's kind and format version:
//   {
//     "format": "ketrano-parameters",
//     "version": 1,
//     "parameters": {"S": "0.5", "Jo": "1e-13", "Jph": "0.01", "Rs": "10", "Rsh": "50000",
//                    "n": "1", "T": "300"}
//   }
// A file of another version, or one that is not such a file, is refused whole: one
// EParameterFileError names the kind of refusal and what it names, so that a program may word it
// in its own language.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/parameters.h"

namespace ketrano {

inline constexpr std::string_view kParameterFileFormat = "ketrano-parameters";
inline constexpr int kParameterFileVersion = 1;

// The file's text for the texts (S, Jo, Jph, Rs, Rsh, n, T), two-space indented, ending in "\n".
std::string ParameterFileText(const TParameterTexts& texts);

// Why a text is no parameter file, in the order they are looked for.
enum class TParameterFileRefusal {
  NotJson,           // not JSON at all (Offset: the byte where reading stopped)
  NotParameterFile,  // JSON, but no object with "format": "ketrano-parameters"
  NoVersion,         // no "version" that is a whole number
  OtherVersion,      // a version this program does not read (Version)
  NoParameters,      // no "parameters" object
  MissingText,       // a parameter of the form without its text (Name)
  NotText,           // a parameter whose value is no string (Name)
  UnknownName,       // a name among "parameters" that is none of the form's (Name)
};

struct TParameterFileRefusalDetail {
  TParameterFileRefusal Kind = TParameterFileRefusal::NotJson;
  std::string File;         // the name the reader was given
  std::size_t Offset = 0;   // NotJson: the byte (from 1) where the text stopped being JSON
  long long Version = 0;    // OtherVersion: the version the file gives
  std::string Name;         // MissingText, NotText, UnknownName
};

// The refusal's message in English: "set.json: version 2 cannot be read (this program reads 1)".
std::string ParameterFileRefusalMessage(const TParameterFileRefusalDetail& detail);

class EParameterFileError : public std::runtime_error {
 public:
  explicit EParameterFileError(TParameterFileRefusalDetail detail)
      : std::runtime_error(ParameterFileRefusalMessage(detail)), Detail_(std::move(detail)) {}
  const TParameterFileRefusalDetail& Detail() const { return Detail_; }

 private:
  TParameterFileRefusalDetail Detail_;
};

// The seven texts of the file's `text`; `name` is what messages call the file.
TParameterTexts ReadParameterFile(std::string_view text, std::string_view name);

}  // namespace ketrano
