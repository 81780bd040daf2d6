// Every route of the local-level filter and smoother (LocalLevelRoute), each
// with rows that name the route they take and hold the exact recursion's
// outputs (tools/golden_kalman_routes.py): a change that sends a request
// down another route shows as the route, and one that loses its digits as
// the values.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "num/error_free.h"
#include "procedure_test_support.h"
#include "procedures/kalman/local_level_filter.h"
#include "procedures/kalman/local_level_smoother.h"

namespace time_series {
namespace {

using namespace testing;

bool is_wide(LocalLevelRoute route) {
  return route == LocalLevelRoute::kWideRange || route == LocalLevelRoute::kWideBound;
}

std::string route_name(LocalLevelRoute route) {
  switch (route) {
    case LocalLevelRoute::kPlain: return "plain";
    case LocalLevelRoute::kCarried: return "carried";
    case LocalLevelRoute::kCarriedPass: return "carried pass";
    case LocalLevelRoute::kCarriedAgain: return "carried again";
    case LocalLevelRoute::kWideRange: return "wide range";
    case LocalLevelRoute::kWideBound: return "wide bound";
  }
  return "?";
}

// A multiprecision route answers the exact recursion's nearest doubles; the
// others the doubles' recursion within 1e-12 of the exact, relative, or of
// the series' typical step for a value near zero.
void expect_exact(const PyValue& ours, const Json& exact, bool nearest, double scale, const std::string& what) {
  const std::vector<double> mine = ours.is(Kind::List) ? floats_of(ours) : std::vector<double>{ours.as_float()};
  std::vector<double> theirs;
  if (exact.kind() == JsonKind::Array) {
    for (const Json& v : exact.items()) theirs.push_back(*v.number_as_double());
  } else {
    theirs.push_back(*exact.number_as_double());
  }
  ASSERT_EQ(mine.size(), theirs.size()) << what;
  for (std::size_t t = 0; t < mine.size(); ++t) {
    if (nearest)
      EXPECT_EQ(mine[t], theirs[t]) << what << "[" << t << "]";
    else
      EXPECT_TRUE(close(mine[t], theirs[t], scale)) << what << "[" << t << "]: " << mine[t] << " vs " << theirs[t];
  }
}

TEST(LocalLevelRoutes, EachRowTakesItsRouteAndAnswersTheExactValues) {
  const std::vector<Json> rows = golden_rows("kalman/routes.jsonl");
  ASSERT_FALSE(rows.empty()) << "missing golden file";
  std::set<std::string> filter_routes, smoother_routes;
  for (const Json& row : rows) {
    const std::string name = row.find("name")->as_string();
    std::vector<PyValue> args;
    for (const std::string_view input : {"x", "q", "r", "m0", "p0"}) args.push_back(value_of(*row.find(input)));
    const double scale = *row.find("scale")->number_as_double();
    std::set<std::string> nearest_outputs;
    for (const Json& output : row.find("nearest")->items()) nearest_outputs.insert(output.as_string());
    // The decided filter takes fused products; elsewhere such a row's filter
    // answers by another route.
    if (nearest_outputs.contains("estimates") && !nuvo::has_fma()) continue;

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
        const PyValue ours = *py_getitem(*filtered, make_str(exact.key));
        // Written to 12 digits, the log-likelihood is the exact value's 12.
        const bool nearest = is_wide(*filter_route) || exact.key == "log_likelihood" ||
                             nearest_outputs.contains(exact.key);
        expect_exact(ours, exact.value, nearest, scale, name + ": filter " + exact.key);
      }
    }

    const auto smoother_route = local_level_smoother_route(args[0], args[1], args[2], args[3], args[4]);
    ASSERT_TRUE(smoother_route) << name;
    EXPECT_EQ(route_name(*smoother_route), row.find("smoother_route")->as_string()) << name;
    smoother_routes.insert(route_name(*smoother_route));
    const PyResult smoothed = rts_smoother_local_level(args[0], args[1], args[2], args[3], args[4]);
    ASSERT_TRUE(smoothed) << name << ": " << shown(smoothed);
    for (const JsonMember& exact : row.find("smoother")->members())
      expect_exact(*py_getitem(*smoothed, make_str(exact.key)), exact.value,
                   is_wide(*smoother_route) || nearest_outputs.contains(exact.key), scale,
                   name + ": smoother " + exact.key);
  }
  // The filter takes four routes, the smoother all six.
  EXPECT_EQ(filter_routes, (std::set<std::string>{"plain", "carried", "wide range", "wide bound"}));
  EXPECT_EQ(smoother_routes, (std::set<std::string>{"plain", "carried", "carried pass", "carried again", "wide range",
                                                    "wide bound"}));
}

}  // namespace
}  // namespace time_series
