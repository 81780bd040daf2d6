/*
 * Walks the display index in two separate passes: one puts the worked questions to ask_question
 * and counts where the capability itself turns up, the other typesets formula and condition trees.
 * Both only add to counters and lists, so an entry that fails to typeset does not stop the rest.
 * Typesetting needs fonts and these need a toolkit context, which OffscreenFrame provides for the
 * length of the formula pass.
 */
#include "selftest/checks.h"

#include <imgui.h>

#include <algorithm>

#include "app/fonts.h"
#include "math/typeset.h"
#include "selftest/record.h"

namespace qorven {
namespace {

// Calls `each` with the model id, key and data of every capability in the
// display index of each catalogue model the program registers.
template <class Each>
void for_each_indexed_capability(Each each) {
  for (const IndexModel& row : catalogue()) {
    const std::optional<std::size_t> position = registry_position(row.id);
    // A catalogue model without a registry position has no index to look up here and is passed
    // over, so it adds to no count.
    if (!position) continue;
    for (const auto& [key, cap] : model_data(*position).caps) each(std::string_view(row.id), key, cap);
  }
}

// A toolkit context of its own, with the program's fonts built, inside one
// frame; the context current before is current again afterwards.
class OffscreenFrame {
 public:
  // `previous_` is declared first and so initialised first; this matters because CreateContext
  // makes the new context current when there was none.
  OffscreenFrame() : previous_(ImGui::GetCurrentContext()), context_(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The toolkit's default size is negative, which NewFrame asserts against. Nothing is shown, so
    // one pixel will do.
    io.DisplaySize = ImVec2(1, 1);
    install_fonts(*io.Fonts);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Asking for the pixels builds the font atlas, which has to be ready before NewFrame; the
    // pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    fonts_ = math_fonts(*io.Fonts);
  }
  OffscreenFrame(const OffscreenFrame&) = delete;
  OffscreenFrame& operator=(const OffscreenFrame&) = delete;
  ~OffscreenFrame() {
    ImGui::EndFrame();
    ImGui::DestroyContext(context_);
    // Restored last, because destroying the current context leaves none current.
    ImGui::SetCurrentContext(previous_);
  }
  const MathFonts& fonts() const { return fonts_; }

 private:
  ImGuiContext* previous_;
  ImGuiContext* context_;
  MathFonts fonts_;
};

}  // namespace

void count_reading(QuestionCheck& check, std::string_view model_id, std::string_view key, const AskResult& result) {
  const Read* read = std::get_if<Read>(&result);
  if (read == nullptr) return;
  const auto is_own = [&](const SearchHit& hit) { return hit.model_id == model_id && hit.key == key; };
  // A question read as its own capability counts in both figures. Of three questions, one read as
  // its own, one with it among the alternatives and one not read give read_as_own 1 and
  // own_in_top6 2.
  if (is_own(read->hit)) {
    ++check.read_as_own;
    ++check.own_in_top6;
  } else if (std::ranges::any_of(read->alternatives, is_own)) {
    ++check.own_in_top6;
  }
}

QuestionCheck check_questions() {
  QuestionCheck check;
  for_each_indexed_capability([&](std::string_view model_id, std::string_view key, const CapData& cap) {
    if (cap.question.empty()) return;
    ++check.example_questions;
    count_reading(check, model_id, key, ask_question(cap.question));
  });
  return check;
}

void check_capability_formulas(FormulaCheck& check, const MathFonts& fonts, std::string_view model_id,
                               std::string_view key, const CapData& cap) {
  const std::string label = capability_label(model_id, key);
  // Text or tree is enough to count as a formula. Counting a tree without text keeps `typeset`
  // from exceeding `formulas`, whose unsigned difference the report prints.
  if (!cap.eq.empty() || cap.math) ++check.formulas;
  if (cap.math) {
    if (const auto typeset = typeset_formula(fonts, *cap.math, kFormulaSize))
      ++check.typeset;
    else
      check.failures.push_back(label + ": " + typeset.error());
  }
  check.conditions += cap.conditions.size();
  for (const std::optional<nuvo::Json>& tree : cap.cond_math) {
    if (!tree) continue;
    if (const auto typeset = typeset_formula(fonts, *tree, kConditionSize))
      ++check.conditions_typeset;
    else
      check.failures.push_back(label + " (condition): " + typeset.error());
  }
}

FormulaCheck check_formulas() {
  FormulaCheck check;
  // Has to live through the whole walk, as the fonts handed to each call belong to its context.
  const OffscreenFrame frame;
  for_each_indexed_capability([&](std::string_view model_id, std::string_view key, const CapData& cap) {
    check_capability_formulas(check, frame.fonts(), model_id, key, cap);
  });
  return check;
}

}  // namespace qorven
