#pragma once
// The form card of a capability page: the inputs of the capability, edited in
// place, and the Compute and Reset buttons. Only a paste into a list field is
// checked here (app/paste_guard.h), for its size; any other text that cannot
// be used comes back as the answer's outcome.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/palette.h"
#include "app/state.h"
#include "compute/form_model.h"

namespace qorven {

// What the card asks of the page in this frame.
struct FormRequests {
  bool compute = false;
  bool reset = false;
};

std::string_view form_instruction(bool choose_target);
// Rows per line in a card of the given width: 1 to 3.
std::size_t form_columns(float width);
// The rows shown as inputs: every row but the target's, in order.
std::vector<std::size_t> shown_rows(const CapabilityForm& form);
// A row carries a unit field.
bool row_has_unit(const FormRow& row);
// Width of a row's value field in the width available.
float field_width(float available, bool has_unit);
// The hint of a row's text field; empty for none.
std::string_view input_hint(const FormRow& row);
// The closed text of a row's drop-down.
std::string choice_closed_text(const FormRow& row);
// "name — label" of a row, as the target chooser lists it.
std::string target_entry(const FormRow& row);
// The target chooser's closed text.
std::string target_closed_text(const CapabilityForm& form);
// The hover text of a unit field.
std::string unit_hover_text(const FormRow& row);
// The label beside a row: its label, marked when optional.
std::string row_caption(const FormRow& row);
// Sets the row's text from a choice of its drop-down; "" is the default.
void choose(FormRow& row, std::string_view choice);
// The answer shown for a paste into the page's form that was refused.
ComputedAnswer refused_paste_answer(const CapabilityPage& page, std::string_view refusal);
// Puts the worked example back into the form.
void restore_example(CapabilityForm& form);

// `focus` names the row to give the keyboard focus in this frame.
FormRequests draw_form_card(CapabilityPage& page, const Palette& palette, const std::optional<std::string>& focus);
// The row's name and its caption as one run of words that wraps within the
// width left, so that a long label shows whole.
void draw_row_caption(const FormRow& row, std::size_t index, const Palette& palette);
// One row's value field and unit field; true when Enter was pressed in them.
// A paste into a list row's field that the form would not take is refused.
bool draw_input_row(const CapabilityForm& form, FormRow& row, std::size_t index,
                    const std::optional<std::string>& focus);

}  // namespace qorven
