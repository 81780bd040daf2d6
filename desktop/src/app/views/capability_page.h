#pragma once
// The page in the central column: a model's overview, or the page of one
// capability (question card, heading card, form, answer, figures), and the two
// ways a capability page opens: plainly with its worked example, or after a
// question with the values the question states.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/palette.h"
#include "app/state.h"
#include "search/ask.h"
#include "search/cache.h"
#include "compute/form_model.h"
#include "data.h"

namespace qorven {

// The page title of a capability: its display name, else the key with spaces
// for underscores.
std::string capability_title(const ModelData& index, std::string_view key);
// The name of the first topic of the model's catalogue row that lists the
// key; empty when none does.
std::string capability_topic(std::span<const IndexModel> rows, std::string_view model_id, std::string_view key);
// The display name of a model, its id when the catalogue lacks it.
std::string model_display(std::span<const IndexModel> rows, std::string_view model_id);
// "MODEL · TOPIC" in upper case.
std::string breadcrumb(std::string_view display, std::string_view topic);
// "Read from the question: x = 58, phi = 0.7."
std::string read_from_question_line(const std::vector<ReadInput>& inputs);
// "77 capabilities in 14 topics · version 1.0.3"
std::string model_counts_line(const IndexModel& row);
std::size_t capability_count(const IndexModel& row);
// Topic cards per row of the overview in the given width: 1 to 3.
std::size_t overview_columns(float width);

// What a question does to a freshly opened form: whether to compute, and
// which row to give the keyboard focus when not.
struct QuestionFill {
  bool compute = false;
  std::optional<std::string> focus;
};
// Fills the form from the question's stated values (is_read: the form is the
// capability the question was read as).
QuestionFill fill_from_question(CapabilityForm& form, const Read& result, bool is_read);

void load_capability(DesktopApp& app, const ToolkitHandle& toolkit, std::string_view model_id, std::string_view key,
                     bool start);
void open_capability(DesktopApp& app, const ToolkitHandle& toolkit, std::string_view model_id, std::string_view key);

void draw_capability_page(float column_width, DesktopApp& app, const Palette& palette, const ToolkitHandle& toolkit);
// A model's overview page; returns the capability whose link was clicked.
std::optional<CapabilityRef> draw_overview(const Palette& palette, std::string_view model_id);
void draw_heading_card(const CapabilityPage& page, const Palette& palette);
// Returns the reading chosen under "Or read as:".
std::optional<CapabilityRef> draw_question_card(const CapabilityPage& page, const Palette& palette,
                                                std::string_view question_text, const Read& result,
                                                bool is_read);

}  // namespace qorven
