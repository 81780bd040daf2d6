#pragma once
// The question bar of the top panel, what submitting a question does, the
// card of a question that nothing read, and the two rows of readings on the
// question card of a capability page.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/palette.h"
#include "app/state.h"
#include "search/ask.h"
#include "search/cache.h"

namespace qorven {

// The question box's hint quotes a question the reader reads and computes.
inline constexpr std::string_view kExampleQuestion =
    "Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.";
inline constexpr std::string_view kQuestionHint =
    "Ask in words, e.g. Forecast 3 steps ahead for an AR(1) process with mean 50, phi = 0.7 and last value 58.";

// "name (model)"
std::string closest_link_text(const SearchHit& hit);
// A reading's link: its name alone within the page's model.
std::string reading_link_text(const SearchHit& hit, std::string_view page_model_id);
// Width of the question box in the row's available width.
float question_box_width(float available);

void draw_ask_bar(ImU32 accent, DesktopApp& app, const ToolkitHandle& toolkit);
void submit_question(DesktopApp& app, const ToolkitHandle& toolkit);
// Applies what a question gave: opens what it was read as, or keeps the
// not-read outcome for the page to show.
void apply_question(DesktopApp& app, const ToolkitHandle& toolkit, AskResult outcome);

// The not-read card's contents; returns the capability chosen in it.
std::optional<CapabilityRef> draw_not_read_card(std::string_view question_text, const Palette& palette,
                                                std::string_view message, const std::vector<SearchHit>& closest);
void draw_read_as_row(std::string_view title, bool is_read, const Palette& palette);
// Draws nothing without readings; returns the reading chosen.
std::optional<CapabilityRef> draw_or_read_as_row(const std::vector<SearchHit>& readings,
                                                 std::string_view page_model_id, const Palette& palette);

}  // namespace qorven
