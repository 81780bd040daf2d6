#pragma once
// A procedure's answer on its series written in another unit (x * unit) or
// moved to another level (x + level), against its answer on the series
// itself: each named output moves as its unit power or with the series, to
// 1e-9 of itself; every other output stays as it was. An answer whose output
// no double holds in the new unit is refused in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/checks.h"
#include "procedures/series_frame.h"
#include "unit_and_level_series.h"

namespace time_series::testing {

// The first 60 quarters of real GDP, 1959 to 1973.
inline const std::vector<double> kRealGdp60 = leading(real_gdp(), 60);

// Small integer series, exact on every level below 2^53: one rising, one
// with level shifts, and four seasons of three on a trend.
inline const std::vector<double> kSmallRising = {3, 5, 4, 7, 6, 8, 7, 10, 9, 12, 10, 13, 11, 12, 14, 13, 15, 17, 16, 18};
inline const std::vector<double> kSmallSteps = {1, 2, 1, 1, 2, 1, 4, 5, 4, 4, 5, 4, 1, 2, 2, 1, 2, 1, 1, 2};
inline const std::vector<double> kSmallSeasons = {12, 15, 14, 18, 20, 19, 23, 25, 24, 28, 30, 29};

// An output and how it moves: kOnLevel or its power of the unit
// (procedures/series_frame.h).
struct Output {
  std::string name;
  int move;
};

// The series written as x * unit + level.
struct Rewriting {
  double unit = 1.0;
  double level = 0.0;

  std::vector<double> of(const std::vector<double>& x) const {
    std::vector<double> out;
    for (const double v : x) out.push_back(v * unit + level);
    return out;
  }
  // A value that moves as `move`, as the rewritten series has it.
  double value(double v, int move) const {
    if (move == kOnLevel) return v * unit + level;
    for (int k = 0; k < move; ++k) v *= unit;
    return v;
  }
  std::string text() const { return "unit " + py_repr(make_float(unit)) + " level " + py_repr(make_float(level)); }
};

// The rewritings most procedures are held to: units from 1e-300 to 1e300,
// and levels whose last place is 1e-4 and 1.
inline const std::vector<Rewriting> kUnits = {{1e-300}, {1e-6}, {1e12}, {1e300}};
inline const std::vector<Rewriting> kLevels = {{1.0, 1e12}, {1.0, 0x1p52}};

// Each rewriting of `first`, then each of `then`.
inline std::vector<Rewriting> followed_by(std::vector<Rewriting> first, const std::vector<Rewriting>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}
inline const std::vector<Rewriting> kUnitsAndLevels = followed_by(kUnits, kLevels);

inline std::vector<Rewriting> units(const std::vector<double>& us) {
  std::vector<Rewriting> out;
  for (const double u : us) out.push_back({u, 0.0});
  return out;
}
inline std::vector<Rewriting> levels(const std::vector<double>& ls) {
  std::vector<Rewriting> out;
  for (const double l : ls) out.push_back({1.0, l});
  return out;
}

// The refusal where an output's moved value leaves the doubles: above them
// always; below the smallest subnormal (where it would round to 0) only where
// the procedure refuses rather than give 0. `rescale` is what the sentence
// asks to rescale.
struct Refusal {
  std::string rescale = "the series";
  bool of_underflow = false;
};

// One output's numbers: a number, or a list's items in order.
inline std::vector<double> numbers_of(const PyValue& v) {
  if (v.is(Kind::Float) || v.is(Kind::Int)) return {number(v)};
  std::vector<double> out;
  for (const PyValue& item : seq_items(v)) out.push_back(number(item));
  return out;
}

// The procedure answering for its series rewritten by the argument.
using RunRewritten = std::function<PyResult(const Rewriting&)>;

// The body `key` on the series x rewritten, then the arguments `rest`.
inline RunRewritten body_on(std::string key, std::vector<double> x, std::vector<PyValue> rest = {}) {
  return [key = std::move(key), x = std::move(x), rest = std::move(rest)](const Rewriting& w) {
    std::vector<PyValue> args = {floats(w.of(x))};
    args.insert(args.end(), rest.begin(), rest.end());
    return call_body(key, args);
  };
}

// The answer of `run` on each rewriting against its answer on the series.
inline void expect_moves_with_series(const std::string& what, const RunRewritten& run,
                                     const std::vector<Output>& outputs, const std::vector<Rewriting>& rewritings,
                                     const Refusal& refusal = {}) {
  const PyResult base = run(Rewriting{});
  ASSERT_TRUE(base) << what << ": " << shown(base);
  const auto base_pairs = dict_pairs(*base);
  const auto move_of = [&](const std::string& name) {
    const auto o = std::ranges::find(outputs, name, &Output::name);
    return o == outputs.end() ? std::optional<int>{} : std::optional<int>{o->move};
  };
  for (const Output& o : outputs)
    EXPECT_TRUE(std::ranges::any_of(base_pairs, [&](const auto& p) { return str_text(p.first) == o.name; }))
        << what << ": no output " << o.name;
  for (const Rewriting& r : rewritings) {
    const std::string at = what + " at " + r.text();
    bool too_large = false, too_small = false;
    for (const auto& [name, v] : base_pairs)
      if (const auto move = move_of(str_text(name)))
        for (const double want : numbers_of(v)) {
          const double moved = r.value(want, *move);
          too_large = too_large || !std::isfinite(moved);
          too_small = too_small || (want != 0.0 && moved == 0.0 && refusal.of_underflow);
        }
    const PyResult got = run(r);
    if (too_large || too_small) {
      EXPECT_EQ(shown(got), refused(too_large ? too_large_to_compute(refusal.rescale)
                                              : too_small_to_compute(refusal.rescale)))
          << at;
      continue;
    }
    ASSERT_TRUE(got) << at << ": " << shown(got);
    const auto got_pairs = dict_pairs(*got);
    ASSERT_EQ(got_pairs.size(), base_pairs.size()) << at;
    for (std::size_t k = 0; k < base_pairs.size(); ++k) {
      const std::string name = str_text(base_pairs[k].first);
      ASSERT_EQ(str_text(got_pairs[k].first), name) << at;
      const auto move = move_of(name);
      if (!move) {
        EXPECT_EQ(py_repr(got_pairs[k].second), py_repr(base_pairs[k].second)) << at << " " << name;
        continue;
      }
      const std::vector<double> want = numbers_of(base_pairs[k].second);
      const std::vector<double> have = numbers_of(got_pairs[k].second);
      ASSERT_EQ(have.size(), want.size()) << at << " " << name;
      for (std::size_t i = 0; i < want.size(); ++i) {
        // A value on a level is held to 1e-9 of its own part and a few places
        // of the level; one that underflows to the smallest subnormals.
        const double expected = r.value(want[i], *move);
        const double last_place = std::nextafter(r.level, kInf) - r.level;
        const double size = *move == kOnLevel ? std::fabs(want[i] * r.unit) + 4 * last_place : std::fabs(expected);
        const double underflow = want[i] != 0.0 && std::fabs(expected) < DBL_MIN ? 0x1p-1072 : 0.0;
        EXPECT_LE(std::fabs(have[i] - expected), 1e-9 * size + underflow)
            << at << " " << name << "[" << i << "]: " << have[i] << " vs " << expected;
      }
    }
  }
}

}  // namespace time_series::testing
