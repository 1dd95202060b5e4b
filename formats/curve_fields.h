#pragma once
// The fields of one line of a measured curve's text and the numbers in them. Which character
// separates the fields, and whether a comma is a decimal mark, is told by the line itself, never
// guessed where it could be either:
//  - a line with a semicolon is split at semicolons; where a field with a comma reads as a number
//    with a decimal comma, a comma in a number is its decimal mark ("0,5;-0,03"); otherwise a
//    line of two or three numbers split at commas, semicolons and blanks ("0.6,-2.1 ; 0.031")
//    reads as such, as it always did;
//  - a line with a tab and a comma but no "." is split at tabs, the comma a decimal mark;
//  - when decimal commas are asked for, every line is split at semicolons, else at tabs, else at
//    blanks, the comma a decimal mark;
//  - any other line is split at commas, semicolons and blanks, and "." is the decimal point.
// Blanks around a field are removed; one separator at the end of a line (a trailing separator)
// adds no field.

#include <optional>
#include <string_view>
#include <vector>

namespace ketrano {

enum class TDecimalMark { Point, Comma };

// The fields of `line` (no line break) into `fields`, which is cleared first; returns the mark
// its numbers are read with.
TDecimalMark SplitFields(std::string_view line, bool decimalComma,
                         std::vector<std::string_view>& fields);

// A finite number by std::from_chars, the whole field, with an optional leading "+"; with
// TDecimalMark::Comma a comma stands for the decimal point (a field with both is no number).
std::optional<double> FieldNumber(std::string_view field, TDecimalMark mark);

}  // namespace ketrano
