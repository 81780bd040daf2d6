#pragma once
// Below the form: the answer card (the outcome's title, then the message or
// the output values with heading, assumptions and timing), the explanation
// card and the figures section.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/palette.h"
#include "app/state.h"
#include "compute/answer_view_data.h"

namespace qorven {

// The title of an outcome code.
std::string_view outcome_title(std::string_view outcome);
// "Computed in 12.3 ms on this computer."
std::string timing_line(double elapsed_ms);
// A value text as shown: at most 1500 characters, then " …".
std::string shown_value_text(std::string_view text);
// An explanation as shown: a list of more than 20 entries keeps its first 8
// and last 4 around "…", followed by its count ("(5,000 values)").
std::string shown_explanation(std::string_view text);
// What Copy puts on the clipboard: every digit, then the unit.
std::string copied_value_text(const ValueRow& row);
// "Assumes: a; b"
std::string assumptions_line(const std::vector<std::string>& assumptions);
// Figures per row in a section of the given width.
std::size_t figure_columns(float width);
// The section's note for a solved answer without figures, shown only while
// no computation runs.
bool shows_no_figure_note(const std::optional<ComputedAnswer>& answer, bool computing, std::size_t figures);

void draw_answer_card(const ComputedAnswer& answer, const Palette& palette);
void draw_value_row(std::size_t index, const ValueRow& row, const Palette& palette);
void draw_explanation_card(std::string_view explanation);
void draw_figure_card(const ShownFigure& figure, const Palette& palette);
// The figures section of a page (draws its own cards).
void draw_figures_section(const CapabilityPage& page, const Palette& palette);

}  // namespace qorven
