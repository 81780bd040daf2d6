/*
 * Draws a capability's form from its rows and edits those rows in place. draw_form_card draws the
 * target chooser if the form has one, then the rows other than the target in tables, then the
 * buttons, and returns what was asked for without starting a computation itself. Enter in a text
 * field and the Compute button set the same request. Two cases leave the plain path: a text too
 * long to draw is replaced on screen by a summary, and a refused paste becomes an answer on the
 * page.
 */
#include "app/views/form_view.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/fonts.h"
#include "app/paste_guard.h"
#include "app/views/widgets.h"
#include "compute/list_text_bound.h"

namespace qorven {
namespace {

constexpr std::string_view kDefaultEntry = "— default —";
constexpr std::string_view kChooseEntry = "— choose —";
constexpr ImU32 kComputeFill = IM_COL32(0xe0, 0x30, 0x6f, 0xff);
constexpr ImU32 kWhite = IM_COL32(0xff, 0xff, 0xff, 0xff);

// A one-line text field of the given width; true when Enter was pressed in it.
bool text_field(const char* id, std::string& text, std::string_view hint, float width, bool focus) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
  ImGui::SetNextItemWidth(width);
  // Applies to the next item, so it must stand directly before the input.
  if (focus) ImGui::SetKeyboardFocusHere();
  // The toolkit wants a zero-terminated string, which a string_view does not promise.
  const std::string hint_text(hint);
  const bool entered = ImGui::InputTextWithHint(id, hint_text.c_str(), &text, ImGuiInputTextFlags_EnterReturnsTrue);
  want_glyphs(text);
  ImGui::PopStyleVar();
  return entered;
}

// The row's text field. A text too long to draw is shown by its summary, as
// the hint of a field that starts empty: what is typed or pasted there
// replaces the text. An edit that leaves a text too long to draw ends the
// field's editing, so that the toolkit's copy of the text (which it would
// show blank) gives way to the summary.
bool value_field(FormRow& row, float width, bool focus) {
  bool entered = false;
  if (const std::optional<std::string> summary = undrawn_text_summary(row.text)) {
    std::string replacement;
    entered = text_field("##value", replacement, *summary, width, focus);
    // Empty means that nothing was typed. Without this test, merely drawing the field would wipe
    // the long text.
    if (!replacement.empty()) row.text = std::move(replacement);
  } else {
    entered = text_field("##value", row.text, input_hint(row), width, focus);
  }
  if (ImGui::IsItemEdited() && row.text.size() > kLongestDrawnFieldText) ImGui::ClearActiveID();
  return entered;
}

void choice_field(FormRow& row, std::size_t index, float width, const std::vector<std::string>& choices) {
  ImGui::SetNextItemWidth(width);
  const std::string id = "##choice" + std::to_string(index) + row.name;
  want_glyphs(row.text);
  // BeginCombo is false while the list is closed, and EndCombo may be called only after it
  // returned true.
  if (!ImGui::BeginCombo(id.c_str(), choice_closed_text(row).c_str())) return;
  // An empty text stands for the default, so a required row is not offered this entry.
  if (!row.required && ImGui::Selectable(std::string(kDefaultEntry).c_str(), row.text.empty())) choose(row, "");
  for (const std::string& choice : choices) {
    want_glyphs(choice);
    if (ImGui::Selectable(choice.c_str(), row.text == choice)) choose(row, choice);
  }
  ImGui::EndCombo();
}

// The toolkit has no spinner: an arc turning with time, a widget high.
void spinner(ImU32 colour) {
  const float size = ImGui::GetFrameHeight();
  // Painting on the draw list takes up no space in the layout, so this item reserves the square
  // that the arc is drawn in.
  ImGui::Dummy(ImVec2(size, size));
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 centre(min.x + size / 2, min.y + size / 2);
  // The angle grows by 6 radians a second, about one turn in 1.05 seconds; the arc itself spans
  // three quarters of a circle.
  const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  painter.PathArcTo(centre, size * 0.35f, start, start + 1.5f * std::numbers::pi_v<float>, 24);
  painter.PathStroke(colour, 0, 2.5f);
}

void target_chooser(CapabilityForm& form) {
  WrapRow row;
  const float width = std::min(ImGui::GetContentRegionAvail().x - 8.0f, 460.0f);
  row.next(text_size("Find", bold()).x);
  label("Find", bold());
  row.next(width);
  ImGui::SetNextItemWidth(width);
  const std::string closed = target_closed_text(form);
  want_glyphs(closed);
  if (ImGui::BeginCombo(("##target" + form.key).c_str(), closed.c_str())) {
    for (const FormRow& entry : form.rows) {
      const std::string text = target_entry(entry);
      want_glyphs(text);
      // Only the target changes. The former target's row comes back with the text it had, and the
      // new one is hidden with its text kept.
      if (ImGui::Selectable(text.c_str(), form.target == entry.name) && form.target != entry.name)
        form.target = entry.name;
    }
    ImGui::EndCombo();
  }
}

}  // namespace

// The refusal must come without a full stop, as one is added: title "T" and refusal "too many
// values" give "T: too many values."
ComputedAnswer refused_paste_answer(const CapabilityPage& page, std::string_view refusal) {
  ComputedAnswer answer;
  answer.outcome = "INVALID_INPUT";
  answer.message = page.title + ": " + std::string(refusal) + ".";
  return answer;
}

std::string_view form_instruction(bool choose_target) {
  return choose_target
             ? "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute."
             : "Fill in the inputs (prefilled with a worked example), then press Compute.";
}

// A column takes 330 points: 700 gives 2, 200 is raised to 1 and 1400 is cut from 4 to 3.
std::size_t form_columns(float width) {
  const float whole = std::floor(width / 330.0f);
  return whole < 1.0f ? 1 : whole > 3.0f ? 3 : static_cast<std::size_t>(whole);
}

// Returns positions in form.rows, so the caller can edit the rows themselves. Rows x, y, z with
// target y give 0 and 2; without a target the comparison is unequal for each row and all are
// listed.
std::vector<std::size_t> shown_rows(const CapabilityForm& form) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < form.rows.size(); ++i)
    if (form.target != form.rows[i].name) shown.push_back(i);
  return shown;
}

// A hint that is empty or "1" means no unit: the row gets no unit field, and a question's unit is
// not written to it.
bool row_has_unit(const FormRow& row) { return !row.unit_hint.empty() && row.unit_hint != "1"; }

// The 96 points hold the unit field of 84 and the space before it. 300 available gives 196 with a
// unit and 292 without; a narrow column stops at 60.
float field_width(float available, bool has_unit) {
  return std::max(60.0f, available - (has_unit ? 96.0f : 0.0f) - 8.0f);
}

// The type is tested first, so an optional list shows how to write it and not the remark about the
// default.
std::string_view input_hint(const FormRow& row) {
  if (row.type == "vector") return "e.g. 1, 2, 3";
  if (row.type == "matrix") return "e.g. [[1, 2], [3, 4]]";
  return row.required ? "" : "leave empty for the default";
}

std::string choice_closed_text(const FormRow& row) {
  if (!row.text.empty()) return row.text;
  return std::string(row.required ? kChooseEntry : kDefaultEntry);
}

std::string target_entry(const FormRow& row) { return row.name + " — " + row.label; }

// A target that matches no row is shown by its bare name.
std::string target_closed_text(const CapabilityForm& form) {
  if (!form.target) return "";
  for (const FormRow& row : form.rows)
    if (row.name == *form.target) return target_entry(row);
  return *form.target;
}

std::string unit_hover_text(const FormRow& row) {
  return "Unit (any unit of the same kind, e.g. " + row.unit_hint + ")";
}

std::string row_caption(const FormRow& row) { return row.required ? row.label : row.label + " (optional)"; }

void choose(FormRow& row, std::string_view choice) {
  if (row.text != choice) row.text = std::string(choice);
}

// The target goes back along with texts and units; otherwise the form could hide another row than
// the example does.
void restore_example(CapabilityForm& form) {
  for (FormRow& row : form.rows) {
    row.text = row.example_text;
    row.unit = row.example_unit;
  }
  form.target = form.example_target;
}

void draw_row_caption(const FormRow& row, std::size_t index, const Palette& palette) {
  ImGui::PushID(static_cast<int>(index));
  runs_label("caption", {{row.name + " ", mono(kMonoSize, palette.accent)}, {row_caption(row), small(palette.muted)}},
             ImGui::GetContentRegionAvail().x);
  ImGui::PopID();
}

bool draw_input_row(const CapabilityForm& form, FormRow& row, std::size_t index,
                    const std::optional<std::string>& focus) {
  const bool unit = row_has_unit(row);
  const float width = field_width(ImGui::GetContentRegionAvail().x, unit);
  ImGui::PushID(static_cast<int>(index));
  // Stays false for the two kinds of combo below, so picking an entry does not start a computation
  // as Enter in a text field does.
  bool entered = false;
  if (row.type == "boolean") {
    choice_field(row, index, width, {"true", "false"});
  } else if (row.type == "choice") {
    choice_field(row, index, width, row.choices);
  } else {
    // Must exist while value_field runs. It ends with this block, so it spans the value field and
    // not the unit field.
    const ListPasteCheck paste(form, row);
    entered = value_field(row, width, focus == row.name);
  }
  if (unit) {
    ImGui::SameLine();
    // text_field stands left of the ||: with entered first, Enter in the value field would skip
    // the call and the unit field would be missing for a frame.
    entered = text_field("##unit", row.unit, "", 84.0f, false) || entered;
    if (ImGui::IsItemHovered()) tooltip(unit_hover_text(row));
  }
  ImGui::PopID();
  return entered;
}

FormRequests draw_form_card(CapabilityPage& page, const Palette& palette, const std::optional<std::string>& focus) {
  FormRequests requests;
  CapabilityForm& form = page.form;
  label("Compute", bold(17.0f));
  wrapped_label(form_instruction(form.choose_target), small(palette.muted));
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  if (form.choose_target) {
    target_chooser(form);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
  }
  // Read after the chooser, so a target picked in this frame already hides its row and shows the
  // former one.
  const std::vector<std::size_t> shown = shown_rows(form);
  const std::size_t columns = form_columns(ImGui::GetContentRegionAvail().x);
  // One table for each line of fields: five shown rows in two columns start tables at 0, 2 and 4.
  for (std::size_t first = 0; first < shown.size(); first += columns) {
    ImGui::PushID(static_cast<int>(first));
    if (ImGui::BeginTable("rows", static_cast<int>(columns), ImGuiTableFlags_SizingStretchSame)) {
      for (std::size_t at = first; at < std::min(first + columns, shown.size()); ++at) {
        ImGui::TableNextColumn();
        FormRow& row = form.rows[shown[at]];
        draw_row_caption(row, shown[at], palette);
        if (draw_input_row(form, row, shown[at], focus)) requests.compute = true;
      }
      ImGui::EndTable();
    }
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
  }
  // Asked for after the rows are drawn, so a paste refused in this frame is answered in it too.
  // The refusal takes the place of an earlier answer.
  if (std::optional<std::string> refused = take_refused_paste()) page.answer = refused_paste_answer(page, *refused);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));

  WrapRow buttons;
  {
    const TextStyle compute_style = bold(kBodySize, kWhite);
    const ImVec2 size(std::max(110.0f, text_size("Compute", compute_style).x + 20.0f), 30.0f);
    buttons.next(size.x);
    // Disables Compute alone: while a job runs, Reset can still be pressed and Enter in a field
    // still sets the request.
    ImGui::BeginDisabled(page.computing);
    // The three states share one fill, so the colour does not change under the mouse. The count in
    // PopStyleColor must match these pushes.
    ImGui::PushStyleColor(ImGuiCol_Button, kComputeFill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kComputeFill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kComputeFill);
    {
      // The inner block ends the bold white style before the tooltip is drawn.
      FontScope font(compute_style);
      if (ImGui::Button("Compute", size)) requests.compute = true;
    }
    ImGui::PopStyleColor(3);
    ImGui::EndDisabled();
    // A disabled item normally reports no hover; the flag keeps the tooltip while a job runs.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Enter");
  }
  buttons.next(80.0f);
  if (ImGui::Button("Reset", ImVec2(std::max(80.0f, ImGui::CalcTextSize("Reset").x + 20.0f), 30.0f)))
    requests.reset = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the worked example");
  if (page.computing) {
    // The spinner is a square of the frame height, so this is also its width.
    buttons.next(ImGui::GetFrameHeight());
    spinner(palette.accent);
  }
  constexpr std::string_view kOffline = "Runs on this computer, offline.";
  buttons.next(text_size(kOffline, small()).x);
  label(kOffline, small(palette.muted));
  return requests;
}

}  // namespace qorven
