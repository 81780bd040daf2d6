// The digits of numbers listed side by side: as many as tell the different
// values apart, 4 at least, whole numbers read to their last digit.
#include "figures/listed_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nuvo {
namespace {

TEST(FigureListedNumbers, TextsTellDifferentValuesApart) {
  const struct {
    std::vector<double> values;
    std::vector<std::string> texts;
  } cases[] = {
      // Far apart: 4 digits.
      {{0.5, 0.25, 1200}, {"0.5", "0.25", "1200"}},
      // Equal values keep equal texts; only different ones are told apart.
      {{1.5, 1.5, 2}, {"1.5", "1.5", "2"}},
      // Moving averages of a level of 1e9 in unit steps: read to the unit and
      // beyond where two would meet, never in exponent form.
      {{1000000002.3333334, 1000000003, 1000000004.6666666, 1000000005},
       {"1000000002.3", "1000000003", "1000000004.7", "1000000005"}},
      // Two values that differ at 9 digits in exponent form meet again at
      // the 10 a whole number is read to: 11 tell them apart.
      {{1000000034.7297305, 1000000035.4594604}, {"1000000034.7", "1000000035.5"}},
      // Steps of 0.01 near -1100, and of 1e-6 near 98.6.
      {{-1099.99, -1099.98, -1099.97}, {"-1099.99", "-1099.98", "-1099.97"}},
      {{98.6, 98.6000005, 98.6000011}, {"98.6", "98.6000005", "98.6000011"}},
      // One ulp apart: all 17 digits.
      {{1, 1.0000000000000002}, {"1", "1.0000000000000002"}},
      // What is not finite neither needs nor takes digits from the rest.
      {{std::numeric_limits<double>::infinity(), 2.5, 2.5}, {"inf", "2.5", "2.5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed_number_texts(c.values), c.texts) << c.texts.front();
}

TEST(FigureListedNumbers, AnEntryIsToldFromTheEntriesBesideIt) {
  const std::vector<double> level{1000000001, 1000000002, 1000000004, 1000000003, 1000000005};
  EXPECT_EQ(digits_apart(1000000004, level), 10);
  const std::vector<double> near{98.600004, 98.600005, 98.600006};
  EXPECT_EQ(digits_apart(98.600005, near), 8);
  // 103.3 reads as 103.349 at 4 digits, not at 5.
  EXPECT_EQ(digits_apart(103.3, std::vector<double>{103.349, 99.5, 103.3}), 5);
  // Without neighbours, or far from them: 4.
  EXPECT_EQ(digits_apart(2.5, std::vector<double>{}), 4);
  EXPECT_EQ(digits_apart(2.5, std::vector<double>{1, 2.5, 4}), 4);
}

TEST(FigureListedNumbers, TellingDigitsAloneAreNotRaisedForWholeNumbers) {
  // The ticks' count: 9 digits tell these apart in exponent form.
  EXPECT_EQ(telling_digits(std::vector<double>{1000000010, 1000000020}), 9);
  EXPECT_EQ(listed_digits(std::vector<double>{1000000010, 1000000020}), 10);
  EXPECT_EQ(leading_power(999.99), 2);
  EXPECT_EQ(leading_power(1000), 3);
  EXPECT_EQ(readable_digits(9, 4), 4);
  EXPECT_EQ(readable_digits(-3, 6), 6);
}

TEST(FigureListedNumbers, WholeNumbersReadWholeAndLongNumbersWithoutExponent) {
  const struct {
    double v;
    int digits;
    const char* text;
  } cases[] = {
      {-43576, 4, "-43576"},              // -4.358e+04 would not read back
      {30000000, 4, "3e+07"},             // reads back as itself
      {81111130.27, 4, "8.111e+07"},      // not whole: the digits asked for
      {123456792.773, 9, "123456793"},    // to its units rather than 1.2345679e+08
      {1.5, 4, "1.5"},
      {1.2345678901234568e17, 4, "1.235e+17"},  // past 17 digits no whole form
  };
  for (const auto& c : cases) EXPECT_EQ(value_text(c.v, c.digits), c.text) << c.v;
  EXPECT_EQ(listed_number_texts(std::vector<double>{-43576, 12}), (std::vector<std::string>{"-43576", "12"}));
}

TEST(FigureListedNumbers, ANumberReadsBetweenTheValuesAroundIt) {
  const struct {
    double v;
    std::vector<double> around;
    int digits;
  } cases[] = {
      // 98.60001 would read past z = 98.600001, 98.600001 as z itself.
      {98.6 + 2.0 / 3 * 1e-6, {98.6, 98.600001}, 9},
      // -1100 would read below y = -1099.98.
      {-1099.97, {-1100, -1099.99, -1099.98}, 6},
      {0.6667, {1, 2}, 4},
      {5, {5}, 4},  // an equal value is no neighbour
  };
  for (const auto& c : cases) EXPECT_EQ(digits_beside(c.v, c.around, 4), c.digits) << c.v;
  EXPECT_EQ(digits_beside(std::numeric_limits<double>::infinity(), std::vector<double>{1}, 5), 5);
}

}  // namespace
}  // namespace nuvo
