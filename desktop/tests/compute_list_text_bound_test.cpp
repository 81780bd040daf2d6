#include "compute/list_text_bound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorven {
namespace {

FormRow row(std::string name, std::string type, std::string text = {}) {
  FormRow made;
  made.name = std::move(name);
  made.type = std::move(type);
  made.text = std::move(text);
  return made;
}

// `count` values of 18 characters, written "v, v, ...": 20 characters a value.
std::string list_of(std::size_t count) {
  std::string text;
  text.reserve(count * 20);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += "100.00000000000001";
  }
  return text;
}

TEST(ListTextBound, ValuesAreTheRunsBetweenSeparators) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},        {" , ;", 0},   {"1", 1},        {"1, 2.5e-3, -3", 3},
      {"1 2\t3\n4", 4}, {"[[1, 2], [3, 4]]", 4}, {"1;2;;3", 3}, {",1,", 1}};
  for (const auto& [text, values] : cases) EXPECT_EQ(list_text_values(text), values) << text;
}

// A text the form would hold past what the window computes is refused with
// the count of values it takes at the text's characters a value; the other
// list texts count towards it, a row that holds no list is never refused.
TEST(ListTextBound, ATextPastTheBoundIsRefusedWithTheCountTaken) {
  CapabilityForm form;
  form.rows = {row("x", "vector"), row("k", "integer")};
  const std::string past = list_of(1'615'584);
  EXPECT_EQ(list_text_refusal(form, form.rows[0], past),
            "x has 1615584 values; with 20 characters a value in its text this computation accepts at most 1615583, "
            "as more would need over 1 GB of memory");
  EXPECT_FALSE(list_text_refusal(form, form.rows[0], list_of(1'615'583)));
  EXPECT_FALSE(list_text_refusal(form, form.rows[1], past));

  CapabilityForm two;
  two.rows = {row("y", "vector", list_of(807'792)), row("f", "vector")};
  EXPECT_EQ(list_text_refusal(two, two.rows[1], list_of(807'792)),
            "the lists f and y have 1615584 values together; with 20 characters a value in their texts this "
            "computation accepts at most 1615583, as more would need over 1 GB of memory");
  EXPECT_FALSE(list_text_refusal(two, two.rows[1], list_of(807'791)));
  // The text replaced is not counted twice.
  two.rows[1].text = list_of(807'791);
  EXPECT_FALSE(list_text_refusal(two, two.rows[1], two.rows[1].text));
}

// Where the procedure's time bound at the form's settings is below the
// window's count, a paste past the window's count names the time bound; a
// text within the window's memory is taken, and its job refuses it naming the
// same count.
TEST(ListTextBound, APastePastTheFormsCountNamesTheProceduresTimeBound) {
  CapabilityForm weighted = build_capability_form("linearly_weighted_moving_average").value_or(CapabilityForm{});
  ASSERT_EQ(weighted.rows.size(), 2u);
  weighted.rows[1].text = "1000000";
  EXPECT_EQ(list_text_refusal(weighted, weighted.rows[0], list_of(1'700'000)),
            "the series has 1700000 values; this computation accepts at most 1009999, as more would take more than "
            "about half a minute");
  EXPECT_FALSE(list_text_refusal(weighted, weighted.rows[0], list_of(1'600'000)));
}

// The toolkit draws no text of 2 MiB or more: a field holding one shows its
// count of values instead, so that what Compute answers for is in sight.
TEST(ListTextBound, AFieldShowsATextTooLongToDrawByItsCount) {
  const std::string longest(kLongestDrawnFieldText, '7');
  EXPECT_FALSE(undrawn_text_summary(longest));
  EXPECT_FALSE(undrawn_text_summary(list_of(3)));
  EXPECT_EQ(undrawn_text_summary(longest + "7"),
            "1 value, 2,097,152 characters: too long to show here");
  EXPECT_EQ(undrawn_text_summary(list_of(104'858)),
            "104,858 values, 2,097,158 characters: too long to show here");
}

}  // namespace
}  // namespace qorven
