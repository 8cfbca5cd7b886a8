// Second implementations of the input and output fields, written apart from
// console/fields.cpp and in another manner (the "(F12.0)" grammar read piece
// by piece from the squeezed field, "F12.6" rounded on the exact decimal
// expansion of the binary value), so that the differential tests and the fuzz targets can hold the
// console layer against them.
#pragma once

#include <string>
#include <string_view>

namespace bcross::reference {

struct Converted {
  int failure;   // 0 or the input-failure number
  double value;  // the INTEGER or REAL value when failure is 0
};

// An integer field of `width` characters.
Converted integer_field(std::string_view line, int width);

// "(F12.0)": the digits of the field, normalised to "<digits>e<power>" and
// rounded to REAL by strtof.
Converted real_field(std::string_view line);

// "Iw": right-aligned digits, or w asterisks.
std::string integer_output(long value, int width);

// "F12.6" from the exact decimal expansion of the binary value, a tie
// rounded away from zero.
std::string fixed_output(float value);

// True when `field` is a well-formed F12.6 output: 12 characters, either one
// fill character repeated (asterisks, question marks, plus or minus signs) or
// blanks, an optional minus, 1 to 5 digits, a point and 6 digits.
bool well_formed_fixed(std::string_view field);

// True when `field` is a well-formed Iw output of width field.size().
bool well_formed_integer(std::string_view field);

}  // namespace bcross::reference
