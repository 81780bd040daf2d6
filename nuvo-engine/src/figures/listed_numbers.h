#pragma once
// The digits of numbers that a figure lists side by side (a caption's
// entries, the value texts of bars, a note's values): as many significant
// digits as tell the different values apart, 4 at least, the rule the tick
// labels follow. Equal values keep equal texts.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuvo {

// The nearest finite values of the list below and above v.
std::pair<std::optional<double>, std::optional<double>> nearest_around(double v, std::span<const double> list);

// The power of ten of the first digit of x > 0; 0 for 0.
int leading_power(double x);

// The digits a number read to `digits` takes: 4 at least; a whole number
// (leading power `lead`) needing more is read to its last digit rather than
// in exponent form.
int readable_digits(int lead, int digits);

// The fewest significant digits, from 4 up to 17, at which every two
// different finite values of the list read differently.
int telling_digits(std::span<const double> values);

// The digits the numbers of a list are written with: telling_digits, made
// readable for the largest of them.
int listed_digits(std::span<const double> values);

// Each value with the list's digits (value_text).
std::vector<std::string> listed_number_texts(std::span<const double> values);

// v to `digits` significant digits, made readable (readable_digits); a
// whole number that text would not read back as exactly (-43576 as
// -4.358e+04) is written whole, to 17 digits.
std::string value_text(double v, int digits);

// The digits, `fewest` at least, at which v's text still reads between the
// nearest different values of the list on either side: beside a value
// quoted exactly (a typed input), 98.6000007 is not written 98.60001 next
// to 98.600001.
int digits_beside(double v, std::span<const double> list, int fewest);

// The digits, readable and 4 at least, at which v reads differently from
// the nearest different values of the list on either side.
int digits_apart(double v, std::span<const double> list);

}  // namespace nuvo
