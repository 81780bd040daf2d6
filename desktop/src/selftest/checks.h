#pragma once
// The self-test's two checks that need no worker: the question reader reads
// each worked question as its own capability, and each formula of the
// display index typesets.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data.h"
#include "math/box.h"
#include "search/ask.h"

namespace qorven {

struct QuestionCheck {
  std::size_t example_questions = 0;
  std::size_t read_as_own = 0;
  std::size_t own_in_top6 = 0;
};

// Counts one worked question of a capability by how it was read: as the
// capability itself, or with it among the alternatives.
void count_reading(QuestionCheck& check, std::string_view model_id, std::string_view key, const AskResult& result);

// Asks every worked question of the display index of each catalogue model
// that the program registers.
QuestionCheck check_questions();

struct FormulaCheck {
  std::size_t formulas = 0;
  std::size_t typeset = 0;
  std::size_t conditions = 0;
  std::size_t conditions_typeset = 0;
  std::vector<std::string> failures;
};

inline constexpr float kFormulaSize = 21.0f;
inline constexpr float kConditionSize = 15.5f;

// Typesets one capability's formula and condition formulas.
void check_capability_formulas(FormulaCheck& check, const MathFonts& fonts, std::string_view model_id,
                               std::string_view key, const CapData& cap);

// Typesets every formula of the display indexes with the program's fonts, in
// one frame of an offscreen toolkit context.
FormulaCheck check_formulas();

}  // namespace qorven
