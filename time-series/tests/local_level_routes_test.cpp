// Every route of the local-level filter and smoother (Route), each
// with rows that name the route they take and hold the exact recursion's
// outputs (tools/golden_kalman_routes.py): a change that sends a request
// down another route shows as the route, and one that loses its digits, or
// lands farther from the exact value than the recursion as written, as the
// values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "procedure_test_support.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/local_level_wide.h"

namespace time_series {
namespace {

using namespace testing;

std::string route_name(Route route) {
  switch (route) {
    case Route::kPlain: return "plain";
    case Route::kPair: return "pair";
    case Route::kWide: return "wide";
  }
  return "?";
}

std::vector<double> floats_in(const Json& exact) {
  if (exact.kind() != JsonKind::Array) return {*exact.number_as_double()};
  std::vector<double> values;
  for (const Json& v : exact.items()) values.push_back(*v.number_as_double());
  return values;
}

// Every output within 1e-12 of its own exact value (the log-likelihood,
// written to 12 digits, the exact value's 12); a mean no farther from its
// exact value than the recursion as written in doubles (`recursion`, where
// given).
void expect_exact(const PyValue& ours, const Json& exact, bool nearest, const std::vector<double>& recursion,
                  const std::string& what) {
  const std::vector<double> mine = ours.is(Kind::List) ? floats_of(ours) : std::vector<double>{ours.as_float()};
  const std::vector<double> theirs = floats_in(exact);
  ASSERT_EQ(mine.size(), theirs.size()) << what;
  for (std::size_t t = 0; t < mine.size(); ++t) {
    if (nearest) {
      EXPECT_EQ(mine[t], theirs[t]) << what << "[" << t << "]";
    } else {
      EXPECT_TRUE(close(mine[t], theirs[t])) << what << "[" << t << "]: " << mine[t] << " vs " << theirs[t];
    }
    if (!recursion.empty()) {
      EXPECT_LE(std::fabs(mine[t] - theirs[t]), std::fabs(recursion[t] - theirs[t]))
          << what << "[" << t << "]: farther than the recursion's " << recursion[t];
    }
  }
}

TEST(LocalLevelRoutes, EachRowTakesItsRouteAndAnswersTheExactValues) {
  const std::vector<Json> rows = golden_rows("kalman/routes.jsonl");
  ASSERT_FALSE(rows.empty()) << "missing golden file";
  std::set<std::string> filter_routes, smoother_routes;
  for (const Json& row : rows) {
    const std::string name = row.find("name")->as_string();
    std::vector<PyValue> args;
    for (const std::string_view input : {"x", "q", "r", "m0", "p0"}) {
      // A long series of zeros is given as its length.
      const Json* given = row.find(input);
      args.push_back(given ? value_of(*given)
                           : make_float_list(std::vector<double>(
                                 static_cast<std::size_t>(*row.find("zeros")->number_as_double()), 0.0)));
    }
    const std::vector<double> x = floats_of(args[0]);
    const LocalLevelInputs inputs{x, args[1].as_float(), args[2].as_float(), args[3].as_float(), args[4].as_float()};

    const auto filter_route = local_level_filter_route(args[0], args[1], args[2], args[3], args[4]);
    ASSERT_TRUE(filter_route) << name;
    EXPECT_EQ(route_name(*filter_route), row.find("filter_route")->as_string()) << name;
    filter_routes.insert(route_name(*filter_route));
    const PyResult filtered = kalman_filter_local_level(args[0], args[1], args[2], args[3], args[4]);
    const Json& filter_exact = *row.find("filter");
    if (filter_exact.kind() == JsonKind::Null) {
      // A log-likelihood past the float range: no double is the answer.
      EXPECT_FALSE(filtered) << name;
    } else {
      ASSERT_TRUE(filtered) << name << ": " << shown(filtered);
      for (const JsonMember& exact : filter_exact.members()) {
        const bool nearest = exact.key == "log_likelihood";
        const std::vector<double> recursion =
            exact.key == "estimates" ? local_level_recursion(inputs).means : std::vector<double>{};
        expect_exact(*py_getitem(*filtered, make_str(exact.key)), exact.value, nearest, recursion,
                     name + ": filter " + exact.key);
      }
    }

    const auto smoother_route = local_level_smoother_route(args[0], args[1], args[2], args[3], args[4]);
    ASSERT_TRUE(smoother_route) << name;
    EXPECT_EQ(route_name(*smoother_route), row.find("smoother_route")->as_string()) << name;
    smoother_routes.insert(route_name(*smoother_route));
    const PyResult smoothed = rts_smoother_local_level(args[0], args[1], args[2], args[3], args[4]);
    ASSERT_TRUE(smoothed) << name << ": " << shown(smoothed);
    for (const JsonMember& exact : row.find("smoother")->members()) {
      const std::vector<double> recursion =
          exact.key == "smoothed" ? local_level_recursion_smoothed(inputs) : std::vector<double>{};
      expect_exact(*py_getitem(*smoothed, make_str(exact.key)), exact.value, false, recursion,
                   name + ": smoother " + exact.key);
    }
  }
  // Each rung of the ladder has its rows, for the filter and the smoother.
  const std::set<std::string> rungs{"plain", "pair", "wide"};
  EXPECT_EQ(filter_routes, rungs);
  EXPECT_EQ(smoother_routes, rungs);
}

}  // namespace
}  // namespace time_series
