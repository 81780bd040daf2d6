/*
 * Checks how a capability form turns its rows into captions, hints, widths and drop-down texts,
 * and how choosing a target or resetting changes it. Most tests use small rows built by the helper
 * below, so they depend on no real capability. The last one builds the ar1_forecast form and
 * therefore also depends on that capability's example values and row order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/form_view.h"

namespace qorven {
namespace {

// The default unit hint "1" marks a row without a unit field, so tests that don't care about units
// can leave it out.
FormRow row(std::string name, std::string type, bool required, std::string unit_hint = "1") {
  FormRow r;
  r.name = std::move(name);
  // Reads r.name because the parameter has already been moved from.
  r.label = "the " + r.name;
  r.type = std::move(type);
  r.required = required;
  r.unit_hint = std::move(unit_hint);
  return r;
}

TEST(FormView, InstructionsAndColumns) {
  EXPECT_EQ(form_instruction(false), "Fill in the inputs (prefilled with a worked example), then press Compute.");
  EXPECT_EQ(form_instruction(true),
            "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute.");
  // One column per full 330 of width, at least one and at most three: 659 still gives 1, 660 gives
  // 2, and 5000 stays at 3.
  const std::vector<std::pair<float, std::size_t>> cases = {{0, 1},   {329, 1}, {330, 1}, {659, 1},
                                                            {660, 2}, {989, 2}, {990, 3}, {5000, 3}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(form_columns(width), columns) << width;
}

// Numbers get a hint only when optional, since leaving them empty then means something. Vectors
// and matrices show their notation whether required or not.
TEST(FormView, HintsByTypeAndRequirement) {
  EXPECT_EQ(input_hint(row("x", "number", false)), "leave empty for the default");
  EXPECT_EQ(input_hint(row("x", "number", true)), "");
  EXPECT_EQ(input_hint(row("x", "integer", false)), "leave empty for the default");
  EXPECT_EQ(input_hint(row("v", "vector", true)), "e.g. 1, 2, 3");
  EXPECT_EQ(input_hint(row("v", "vector", false)), "e.g. 1, 2, 3");
  EXPECT_EQ(input_hint(row("m", "matrix", true)), "e.g. [[1, 2], [3, 4]]");
}

TEST(FormView, UnitFieldsAndWidths) {
  EXPECT_FALSE(row_has_unit(row("x", "number", true, "1")));
  EXPECT_FALSE(row_has_unit(row("x", "number", true, "")));
  EXPECT_TRUE(row_has_unit(row("x", "number", true, "m")));
  // 8 goes off the width in both cases, and 60 is the floor: 100 - 8 - 96 would be negative, so 60
  // is used.
  EXPECT_EQ(field_width(400, false), 392);
  EXPECT_EQ(field_width(400, true), 296);  // 96 narrower beside its unit field
  EXPECT_EQ(field_width(100, true), 60);
  EXPECT_EQ(field_width(10, false), 60);
  EXPECT_EQ(unit_hover_text(row("x", "number", true, "kg")), "Unit (any unit of the same kind, e.g. kg)");
  EXPECT_EQ(row_caption(row("h", "integer", false)), "the h (optional)");
  EXPECT_EQ(row_caption(row("x", "number", true)), "the x");
}

TEST(FormView, DropDownTextsAndChoices) {
  FormRow optional = row("regression", "choice", false);
  optional.choices = {"c", "ct"};
  EXPECT_EQ(choice_closed_text(optional), "— default —");
  choose(optional, "ct");
  EXPECT_EQ(choice_closed_text(optional), "ct");
  choose(optional, "");  // "— default —" empties the text again
  EXPECT_EQ(optional.text, "");
  EXPECT_EQ(choice_closed_text(row("flag", "boolean", true)), "— choose —");

  CapabilityForm form;
  form.rows = {row("a", "number", true), row("b", "number", true), row("c", "number", true)};
  EXPECT_EQ(target_closed_text(form), "");
  EXPECT_EQ(shown_rows(form), (std::vector<std::size_t>{0, 1, 2}));
  form.target = "b";
  EXPECT_EQ(target_closed_text(form), "b — the b");
  // The quantity to find is not an input, so its row drops out; the result holds row indexes, not
  // names.
  EXPECT_EQ(shown_rows(form), (std::vector<std::size_t>{0, 2}));
  form.target = "z";  // names no row: every row shows, the chooser shows the name
  EXPECT_EQ(target_closed_text(form), "z");
  EXPECT_EQ(shown_rows(form), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(FormView, ResetBringsBackTheWorkedExample) {
  std::optional<CapabilityForm> form = build_capability_form("ar1_forecast");
  ASSERT_TRUE(form);
  // Changes every row first, so one that the reset skipped would still show "edited" or "kg".
  for (FormRow& r : form->rows) {
    r.text = "edited";
    r.unit = "kg";
  }
  form->target = "mu";
  restore_example(*form);
  std::vector<std::string> texts;
  for (const FormRow& r : form->rows) {
    texts.push_back(r.text);
    EXPECT_EQ(r.unit, "1");
  }
  // The fifth row's example is an empty text, so resetting it means clearing it. The chosen target
  // is cleared as well.
  EXPECT_EQ(texts, (std::vector<std::string>{"58", "0.7", "50", "3", ""}));
  EXPECT_FALSE(form->target);
}

}  // namespace
}  // namespace qorven
