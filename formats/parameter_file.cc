/*
 * Turns a parameter set into JSON text and reads such text back, with a failed check ending in an
 * exception that carries its kind and details. The reader works from the outside in: JSON syntax,
 * format, version, the parameters object, then the single names. One detail record is filled along
 * the way and moved into the exception, which words its message from it. Both directions pair
 * texts with names by index.
 */
#include "formats/parameter_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace ketrano {

namespace {

[[noreturn]] void Refuse(TParameterFileRefusalDetail detail) {
  throw EParameterFileError(std::move(detail));
}

}  // namespace

std::string ParameterFileRefusalMessage(const TParameterFileRefusalDetail& d) {
  const std::string file = d.File + ": ";
  switch (d.Kind) {
    case TParameterFileRefusal::NotJson:
      return file + "not JSON (at byte " + std::to_string(d.Offset) + ")";
    case TParameterFileRefusal::NotParameterFile:
      return file + "not a parameter file of Ketrano";
    case TParameterFileRefusal::NoVersion:
      return file + "no version number";
    case TParameterFileRefusal::OtherVersion:
      return file + "version " + std::to_string(d.Version) + " cannot be read (this program reads " +
             std::to_string(kParameterFileVersion) + ")";
    case TParameterFileRefusal::NoParameters:
      return file + "no parameters";
    case TParameterFileRefusal::MissingText:
      return file + "no text for " + d.Name;
    case TParameterFileRefusal::NotText:
      return file + "the value of " + d.Name + " is not a text";
    case TParameterFileRefusal::UnknownName:
      return file + "no parameter is called " + d.Name;
  }
  // Reached only when Kind holds none of the listed enumerators. As the switch has no default
  // label, compilers can warn when a new enumerator lacks its case.
  return file + "not a parameter file of Ketrano";
}

std::string ParameterFileText(const TParameterTexts& texts) {
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  // The ordered JSON type keeps insertion order, so the names come out in table order instead of
  // sorted. Index i has to mean the same parameter in both arrays.
  for (std::size_t i = 0; i < texts.size(); ++i) parameters[std::string(kParameterNames[i])] = texts[i];
  nlohmann::ordered_json file = {{"format", kParameterFileFormat},
                                 {"version", kParameterFileVersion},
                                 {"parameters", parameters}};
  // A text that is no valid UTF-8 is written with the replacement character rather than refused.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

TParameterTexts ReadParameterFile(std::string_view text, std::string_view name) {
  TParameterFileRefusalDetail detail;
  detail.File = std::string(name);
  nlohmann::json file;
  try {
    file = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    detail.Kind = TParameterFileRefusal::NotJson;
    detail.Offset = error.byte;
    Refuse(detail);
  }
  // This throws, so the code after a call may dereference the iterator that was just tested. The
  // detail is captured by reference: Version or Name must be set before the call.
  const auto refuse = [&detail](TParameterFileRefusal kind) {
    detail.Kind = kind;
    Refuse(detail);
  };
  const auto format = file.is_object() ? file.find("format") : file.end();
  if (!file.is_object() || format == file.end() || *format != kParameterFileFormat) {
    refuse(TParameterFileRefusal::NotParameterFile);
  }
  const auto version = file.find("version");
  // A whole number written as a fraction does not count: 1.0 is parsed as a float and refused
  // here, while 2 passes and is refused below as another version.
  if (version == file.end() || !version->is_number_integer()) {
    refuse(TParameterFileRefusal::NoVersion);
  }
  if (version->get<long long>() != kParameterFileVersion) {
    detail.Version = version->get<long long>();
    refuse(TParameterFileRefusal::OtherVersion);
  }
  const auto parameters = file.find("parameters");
  if (parameters == file.end() || !parameters->is_object()) {
    refuse(TParameterFileRefusal::NoParameters);
  }
  TParameterTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Set before the two checks, so that either refusal names this parameter.
    detail.Name = std::string(kParameterNames[i]);
    const auto value = parameters->find(detail.Name);
    if (value == parameters->end()) refuse(TParameterFileRefusal::MissingText);
    if (!value->is_string()) refuse(TParameterFileRefusal::NotText);
    texts[i] = value->get<std::string>();
  }
  // The known names are all present by now, so only a surplus key can fail. nlohmann::json keeps
  // its keys sorted, so of several unknown names the first in that order is reported, wherever it
  // stands in the text.
  for (const auto& [key, value] : parameters->items()) {
    if (std::ranges::find(kParameterNames, key) == kParameterNames.end()) {
      detail.Name = key;
      refuse(TParameterFileRefusal::UnknownName);
    }
  }
  return texts;
}

}  // namespace ketrano
