#pragma once
// A procedure's answer on a series written in another unit or moved to
// another level, against its answer on the series itself: what does not
// depend on the unit or level stays, a statistic of the unit's power p is
// the same times u^p (to 1e-9), and a value that moves with the series is
// the same times u plus the level. An answer one of whose statistics no
// double holds in the new unit is refused as too large.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/checks.h"

namespace time_series::testing {

// 60 quarters of a real output series (billions), from 1959.
inline const std::vector<double> kRealGdp = {
    2710.349, 2778.801, 2775.488, 2785.204, 2847.699, 2834.39,  2839.022, 2802.616, 2819.264, 2872.005,
    2918.419, 2977.83,  3031.241, 3064.709, 3093.047, 3100.563, 3141.087, 3180.447, 3240.332, 3264.967,
    3338.246, 3376.587, 3422.469, 3431.957, 3516.251, 3563.96,  3636.285, 3724.014, 3815.423, 3828.124,
    3853.301, 3884.52,  3918.74,  3919.556, 3950.826, 3980.97,  4063.013, 4131.998, 4160.267, 4178.293,
    4244.1,   4256.46,  4283.378, 4263.261, 4256.573, 4264.289, 4302.259, 4256.637, 4374.016, 4398.829,
    4433.943, 4446.264, 4525.769, 4633.101, 4677.503, 4754.546, 4876.166, 4932.571, 4906.252, 4953.05};

// A small integer series with level shifts, to be put on a large level.
inline const std::vector<double> kSmallSteps = {1, 2, 1, 1, 2, 1, 4, 5, 4, 4, 5, 4, 1, 2, 2, 1, 2, 1, 1, 2};

// The series written as unit * x + level.
struct Rewriting {
  double unit = 1.0;
  double level = 0.0;

  std::vector<double> of(const std::vector<double>& x) const {
    std::vector<double> out;
    for (const double v : x) out.push_back(v * unit + level);
    return out;
  }
  // A value of the unit's power p (p = -1 for a value that moves with the
  // series), as the rewritten series has it.
  double value(double v, int power) const {
    if (power < 0) return v * unit + level;
    for (int k = 0; k < power; ++k) v *= unit;
    return v;
  }
};

// How each output of a procedure changes: its power of the unit, or -1 for
// one that moves with the series; outputs not named keep their value.
using OutputPowers = std::map<std::string, int>;

// `run` answers for a series given as a rewriting of it.
inline void expect_invariant(const std::string& what, const std::function<PyResult(const Rewriting&)>& run,
                             const OutputPowers& powers, const Rewriting& r) {
  const PyResult base = run(Rewriting{});
  ASSERT_TRUE(base) << what << ": " << shown(base);
  const PyResult got = run(r);
  const auto pairs = dict_pairs(*base);
  bool held = true;
  for (const auto& [name, v] : pairs)
    if (const auto p = powers.find(str_text(name)); p != powers.end() && v.is(Kind::Float))
      held = held && std::isfinite(r.value(v.as_float(), p->second));
  if (!held) {
    ASSERT_FALSE(got) << what;
    EXPECT_TRUE(shown(got).starts_with(refused(too_large_to_compute("the series")).substr(0, 60))) << shown(got);
    return;
  }
  ASSERT_TRUE(got) << what << ": " << shown(got);
  const auto got_pairs = dict_pairs(*got);
  ASSERT_EQ(got_pairs.size(), pairs.size()) << what;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::string name = str_text(pairs[k].first);
    const auto p = powers.find(name);
    if (p == powers.end()) {
      EXPECT_EQ(py_repr(got_pairs[k].second), py_repr(pairs[k].second)) << what << " " << name;
      continue;
    }
    const std::vector<double> want = pairs[k].second.is(Kind::Float) ? std::vector<double>{pairs[k].second.as_float()}
                                                                     : floats_of(pairs[k].second);
    const std::vector<double> have = got_pairs[k].second.is(Kind::Float)
                                         ? std::vector<double>{got_pairs[k].second.as_float()}
                                         : floats_of(got_pairs[k].second);
    ASSERT_EQ(have.size(), want.size()) << what << " " << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
      // A value on a level is held to its last few places; a statistic to
      // 1e-9 of itself, or to the smallest subnormals where it underflows.
      const double expected = r.value(want[i], p->second);
      const double last_place = std::nextafter(r.level, kInf) - r.level;
      const double spread = p->second < 0 ? std::abs(want[i] * r.unit) + 4 * last_place : std::abs(expected);
      EXPECT_LE(std::abs(have[i] - expected), 1e-9 * spread + 0x1p-1072)
          << what << " " << name << "[" << i << "]: " << have[i] << " vs " << expected;
    }
  }
}

// The rewritings the procedures are held to: units from 1e-300 to 1e300,
// and the small integer series on levels whose last place is 1e-4 and 1.
inline const std::vector<Rewriting> kUnits = {{1e-300}, {1e-6}, {1e12}, {1e300}};
inline const std::vector<Rewriting> kLevels = {{1.0, 1e12}, {1.0, 0x1p52}};

}  // namespace time_series::testing
