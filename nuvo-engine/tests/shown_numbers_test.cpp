// How a number reads: the digits that tell different values apart, from 4
// in figures and 6 on the card, never more than 12; whole numbers whole up
// to 12 digits.
#include "num/shown_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nuvo {
namespace {

TEST(ShownNumbers, ListedTextsTellDifferentValuesApart) {
  const struct {
    std::vector<double> values;
    int fewest;
    std::vector<std::string> texts;
  } cases[] = {
      // Far apart: the fewest digits.
      {{0.5, 0.25, 1200}, 4, {"0.5", "0.25", "1200"}},
      // Equal values keep equal texts; only different ones are told apart.
      {{1.5, 1.5, 2}, 4, {"1.5", "1.5", "2"}},
      // Moving averages of a level of 1e9 in unit steps: read to the unit and
      // beyond where two would meet, never in exponent form.
      {{1000000002.3333334, 1000000003, 1000000004.6666666, 1000000005},
       4,
       {"1000000002.3", "1000000003", "1000000004.7", "1000000005"}},
      // Two values that differ at 9 digits in exponent form meet again at
      // the 10 a whole number is read to: 11 tell them apart.
      {{1000000034.7297305, 1000000035.4594604}, 4, {"1000000034.7", "1000000035.5"}},
      // Steps of 0.01 near -1100, and of 1e-6 near 98.6.
      {{-1099.99, -1099.98, -1099.97}, 4, {"-1099.99", "-1099.98", "-1099.97"}},
      {{98.6, 98.6000005, 98.6000011}, 4, {"98.6", "98.6000005", "98.6000011"}},
      // Values that agree to 12 digits read the same: a double's rounding
      // noise is never told apart.
      {{1, 1.0000000000000002}, 4, {"1", "1"}},
      {{0.8, 0.7999999999999998, 2}, 4, {"0.8", "0.8", "2"}},
      {{1.3999999999999999e-11, 1.4e-11, 1.2e-11}, 4, {"1.4e-11", "1.4e-11", "1.2e-11"}},
      // Whole doubles past 12 digits carry noise digits: exponent form.
      {{8200000000000001, 6500000000000001, 4890000000000002}, 4, {"8.2e+15", "6.5e+15", "4.89e+15"}},
      // Apart at 12 digits and no sooner: 12.
      {{1.00000000001, 1.00000000002}, 4, {"1.00000000001", "1.00000000002"}},
      // The card starts from 6 and adds what tells values apart.
      {{1.0004999, 1.0005001}, 6, {"1.0004999", "1.0005001"}},
      {{0.6666666666666666, 2.5}, 6, {"0.666667", "2.5"}},
      // What is not finite neither needs nor takes digits from the rest.
      {{std::numeric_limits<double>::infinity(), 2.5, 2.5}, 4, {"inf", "2.5", "2.5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed_texts(c.values, c.fewest), c.texts) << c.texts.front();
}

TEST(ShownNumbers, OneFormForEveryCountOfDigits) {
  const struct {
    double v;
    int digits;
    const char* text;
  } cases[] = {
      {-43576, 4, "-43576"},                  // -4.358e+04 would not read back
      {30000000, 4, "3e+07"},                 // reads back as itself
      {81111130.27, 4, "8.111e+07"},          // not whole: the digits asked for
      {81111130.27, 6, "8.11111e+07"},        // the card's form
      {12345.678, 4, "12346"},                // below 10^6 as the card writes it
      {12345.678, 6, "12345.7"},
      {123456789012, 4, "123456789012"},      // whole up to 12 digits
      {4890000000000002, 4, "4.89e+15"},      // past 12 digits no whole form
      {4890000000000002, 6, "4.89e+15"},
      {0.7999999999999998, 17, "0.8"},        // never more than 12 digits
      {1.5, 4, "1.5"},
      {1.2345678901234568e17, 4, "1.235e+17"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.v, c.digits), c.text) << c.v << " at " << c.digits;
}

TEST(ShownNumbers, AnEntryIsToldFromTheEntriesBesideIt) {
  const std::vector<double> level{1000000001, 1000000002, 1000000004, 1000000003, 1000000005};
  EXPECT_EQ(digits_apart(1000000004, level, 4), 10);
  const std::vector<double> near{98.600004, 98.600005, 98.600006};
  EXPECT_EQ(digits_apart(98.600005, near, 4), 8);
  // 103.3 reads as 103.349 at 4 digits, not at 5.
  EXPECT_EQ(digits_apart(103.3, std::vector<double>{103.349, 99.5, 103.3}, 4), 5);
  // Without neighbours, or far from them: the fewest.
  EXPECT_EQ(digits_apart(2.5, std::vector<double>{}, 4), 4);
  EXPECT_EQ(digits_apart(2.5, std::vector<double>{1, 2.5, 4}, 6), 6);
}

TEST(ShownNumbers, TellingDigitsOfAxisLabels) {
  // The ticks' count: 9 digits tell these apart in exponent form, up to the
  // 17 that tell any two doubles apart.
  EXPECT_EQ(telling_digits(std::vector<double>{1000000010, 1000000020}, 4, 17), 9);
  EXPECT_EQ(telling_digits(std::vector<double>{1, 1.0000000000000002}, 4, 17), 17);
  EXPECT_EQ(listed_digits(std::vector<double>{1000000010, 1000000020}, 4), 10);
  EXPECT_EQ(leading_power(999.99), 2);
  EXPECT_EQ(leading_power(1000), 3);
  EXPECT_EQ(readable_digits(9, 4), 4);
  EXPECT_EQ(readable_digits(-3, 6), 6);
  EXPECT_EQ(readable_digits(9, 7, 6), 10);
}

TEST(ShownNumbers, ANumberReadsBetweenTheValuesAroundIt) {
  const struct {
    double v;
    std::vector<double> around;
    int fewest;
    int digits;
  } cases[] = {
      // 98.60001 would read past z = 98.600001, 98.600001 as z itself.
      {98.6 + 2.0 / 3 * 1e-6, {98.6, 98.600001}, 4, 9},
      // -1100 would read below y = -1099.98.
      {-1099.97, {-1100, -1099.99, -1099.98}, 4, 6},
      {0.6667, {1, 2}, 4, 4},
      {5, {5}, 4, 4},  // an equal value is no neighbour
      // Nor is one that agrees to 12 digits: 0.8 is 0.7999999999999998's text.
      {0.7999999999999998, {0.8, 1}, 4, 4},
      {0.7999999999999998, {0.8, 1}, 6, 6},
      // Apart from its neighbours at the 12th digit only.
      {1.00000000001, {1.00000000002, 1}, 4, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(digits_beside(c.v, c.around, c.fewest), c.digits) << c.v;
  EXPECT_EQ(digits_beside(std::numeric_limits<double>::infinity(), std::vector<double>{1}, 5), 5);
}

}  // namespace
}  // namespace nuvo
