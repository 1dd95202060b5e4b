#pragma once
// The texts of ketrano-cli --help that name parameters or figures, built from the parameter and
// figure tables (the options' own texts list them with name_list.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/parameter_table.h"

namespace ketrano {

// The text's words in lines of at most `width` characters (a longer word keeps a line of its
// own), also broken where the text holds a line break; each line after the first starts with
// `indent`. Words are what single spaces separate; the text is ASCII.
std::string Wrapped(std::string_view text, std::size_t width, std::string_view indent = {});

// The help of a parameter's option: its description, symbol and ASCII unit, "series resistance
// Rs [ohm]", or without brackets when it has no unit, "ideality factor n".
std::string ParameterOptionHelp(const TParameter& row);

// What the program does, above the options.
std::string HelpDescription();

// The examples and the exit statuses, below the options.
std::string HelpFooter();

}  // namespace ketrano
