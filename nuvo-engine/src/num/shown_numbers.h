#pragma once
// How a number value reads wherever it is shown: in the figures, on the
// answer card and in its explanation. A value starts from a fixed count of
// significant digits (kFigureDigits in figures, kCardDigits on the card) and
// takes more only where they tell it from the different values listed or
// standing beside it, never more than kMostShownDigits: two values that
// agree to that many digits read the same, so a double's rounding noise is
// never shown (the hover and Copy keep every digit). A figure's text is the
// card's text at the figure's digits: the same form, fewer digits.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuvo {

inline constexpr int kFigureDigits = 4;
inline constexpr int kCardDigits = 6;
inline constexpr int kMostShownDigits = 12;

// The power of ten of the first digit of x > 0; 0 for 0.
int leading_power(double x);

// v to `digits` significant digits (at most kMostShownDigits) in C's %g
// form, except: a value below 10^kCardDigits is written without exponent,
// its units whole, as the card's digits write it; a whole number below
// 10^kMostShownDigits that the text would not read back as (-43576 as
// -4.358e+04) is written whole. Above that, the exponent form.
std::string number_text(double v, int digits);

// The digits a list's numbers take when more than `fewest` were needed to
// tell them apart: to their units (below 10^kMostShownDigits), rather than
// in exponent form.
int readable_digits(int lead, int digits, int fewest = kFigureDigits);

// The fewest significant digits, from `fewest` up to `most`, at which every
// two finite values of the list that differ at `most` digits read
// differently in C's %g form (the labels of an axis).
int telling_digits(std::span<const double> values, int fewest, int most);

// The digits the numbers of a list are written with (number_text): the
// fewest, from `fewest`, that tell apart every two of its values that
// differ within kMostShownDigits, made readable for the largest of them.
int listed_digits(std::span<const double> values, int fewest);

// Each value with the list's digits.
std::vector<std::string> listed_texts(std::span<const double> values, int fewest);

// The nearest finite values of the list below and above v that differ from
// it within kMostShownDigits.
std::pair<std::optional<double>, std::optional<double>> nearest_apart(double v, std::span<const double> list);

// The digits, `fewest` at least and kMostShownDigits at most, at which v's
// text still reads between the nearest values of the list on either side
// (nearest_apart): beside a value quoted exactly (a typed input),
// 98.6000007 is not written 98.60001 next to 98.600001.
int digits_beside(double v, std::span<const double> list, int fewest);

// The digits, readable and `fewest` at least, at which v reads differently
// from the nearest values of the list on either side (nearest_apart).
int digits_apart(double v, std::span<const double> list, int fewest);

}  // namespace nuvo
