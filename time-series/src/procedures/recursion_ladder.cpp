#include "procedures/recursion_ladder.h"

#include <cmath>
#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "heap_budget.h"
#include "procedures/memory_bound.h"
#include "py/repr.h"
#include "text.h"

namespace time_series {

namespace {

std::string repr(double x) { return nuvo::py_repr(nuvo::make_float(x)); }

// The least power of ten no smaller than `bound` (positive and finite), as
// its text: past the doubles (1e+309) its text alone.
std::string power_of_ten_above(double bound) {
  int exponent = static_cast<int>(std::ceil(std::log10(bound)));
  // Infinite past the doubles (strtod; no decimal point to read by locale).
  const auto power = [&exponent] { return std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr); };
  if (power() < bound) ++exponent;
  return std::isfinite(power()) ? repr(power()) : "1e+" + std::to_string(exponent);
}

// 1e-12 of `scale` as the text of `scale` shifted by twelve places: the
// figure the sentence names beside it.
std::string trusted_part(double scale) {
  const std::string text = repr(scale);
  const std::size_t e = text.find('e');
  const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  const std::string shifted = text.substr(0, e) + "e" + std::to_string(exponent - 12);
  double part = 0.0;
  std::from_chars(shifted.data(), shifted.data() + shifted.size(), part);
  return repr(part);
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
  return text;
}

}  // namespace

std::vector<LooseOutput> loose_outputs(std::span<const BoundedOutput> outputs,
                                       std::initializer_list<std::string_view> names) {
  std::vector<LooseOutput> loose;
  auto name = names.begin();
  for (const BoundedOutput& out : outputs) {
    if (!name->empty() && own_value_lacking(std::span(&out, 1)) > 0.0) loose.push_back({*name, out.error, out.power});
    ++name;
  }
  return loose;
}

std::string loose_outputs_sentence(std::span<const LooseOutput> loose, LadderStop stop, double scale,
                                   std::string_view scale_of) {
  if (loose.empty()) return {};
  // Those that stand on the data's scale (within 1e-12 of it, and not ten
  // times nearer, which their own bound says better) in one clause, each
  // other of a finite bound in its own, and those of none in the last.
  std::vector<std::string_view> scaled, unbounded;
  std::vector<std::pair<std::string, std::string>> bounded;  // names, and what they stand within
  for (const LooseOutput& out : loose) {
    if (out.power == 1 && out.bound <= kTrustedError * scale && out.bound > 0.1 * kTrustedError * scale) {
      scaled.push_back(out.name);
    } else if (std::isfinite(out.bound)) {
      bounded.emplace_back(out.name, power_of_ten_above(out.bound));
    } else {
      unbounded.push_back(out.name);
    }
  }
  if (!scaled.empty())
    bounded.emplace(bounded.begin(), listed(scaled),
                    trusted_part(scale) + ", 1e-12 times the largest magnitude of " + std::string(scale_of) + " (" +
                        repr(scale) + ")");
  std::vector<std::string> clauses;
  for (const auto& [names, within] : bounded)
    clauses.push_back(names + (clauses.empty() ? " can be trusted" : "") + " only to within " + within);
  if (!unbounded.empty()) clauses.push_back("no bound is known for " + listed(unbounded));
  std::string sentence = stop == LadderStop::kWork
                             ? "as 12 significant digits would take longer than a request may, "
                             : "as 12 significant digits would take more than the program's most precision (" +
                                   nuvo::grouped_count(kUnboundedBits) + " bits), ";
  for (std::size_t i = 0; i < clauses.size(); ++i)
    sentence += (i == 0 ? "" : i + 1 == clauses.size() ? ", and " : ", ") + clauses[i];
  return sentence;
}

namespace {

// The bits of a number's limbs: what its arithmetic costs, and holds.
double limb_bits(long bits) { return 64.0 * std::ceil(static_cast<double>(bits) / 64.0); }

// Whether so many values of runs whose steps come to `work` keep within
// the budget.
bool within(std::int64_t values, double work) { return static_cast<double>(values) * work <= kMostWideWork; }

}  // namespace

double step_work(const StepCost& step, long bits) {
  const double wider = 1.0 + limb_bits(bits) / 2048.0;
  return step.fixed + step.growing * (step.divides ? wider * (1.0 + limb_bits(bits) / 1024.0) : wider);
}

bool within_work(const WideLadder& ladder, double spent, long bits) {
  return within(ladder.values, spent + step_work(ladder.step, bits));
}

std::expected<void, nuvo::PyError> check_wide_work(const WideLadder& ladder, double spent, long bits) {
  const std::string at = "a working precision of " + std::to_string(bits) + " bits";
  if (ladder.kept_numbers > 0) {
    // A number of `bits` bits: its head, and its limbs in an allocation of
    // their own (with the allocator's 16 bytes). A run keeps its numbers as
    // WideReal, 8 bytes more a head for its exactness flag, which the held
    // bytes' measure leaves room for: 3,412,315 smoothed values of
    // 23-character texts at 128 bits peak at 877 MiB of the 1 GiB.
    const double number_bytes = static_cast<double>(sizeof(nuvo::Mpf)) + 16.0 + limb_bits(bits) / 8.0;
    const double value_bytes = ladder.held_bytes + ladder.kept_numbers * number_bytes;
    const auto most =
        static_cast<std::int64_t>(static_cast<double>(kWorkingMemoryBytes - nuvo::kProgramResidentBytes) / value_bytes);
    NUVO_CHECK(check_memory_bound(ladder.series, ladder.values, most, at));
  }
  const double work = spent + step_work(ladder.step, bits);
  if (within(ladder.values, work)) return {};
  // The quotient may round past the count the check accepts, either way.
  auto most = static_cast<std::int64_t>(kMostWideWork / work);
  while (!within(most, work)) --most;
  while (within(most + 1, work)) ++most;
  return check_time_bound(ladder.series, ladder.values, most, at);
}

}  // namespace time_series
