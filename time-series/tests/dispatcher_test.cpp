#include "procedures/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib.h"
#include "panic.h"
#include "procedures/body_support.h"
#include "py/repr.h"

namespace time_series {
namespace {

using nuvo::NativeInput;
using nuvo::NativeInputs;
using nuvo::PyResult;
using nuvo::PyValue;

// Each call of a recording body: the repr of its argument list.
std::vector<std::string> g_calls;

PyResult record(std::vector<PyValue> args) {
  g_calls.push_back(nuvo::py_repr(nuvo::make_list(std::move(args))));
  return nuvo::make_dict({{nuvo::make_str("ok"), nuvo::make_bool(true)}});
}
PyResult record2(PyValue a, PyValue b) { return record({a, b}); }
// A recording body that states a sentence of its answer at every run.
PyResult record2_stating(PyValue a, PyValue b) {
  state_assumption("ok holds to the series' scale");
  return record({a, b});
}
PyResult record4(PyValue a, PyValue b, PyValue c, PyValue d) { return record({a, b, c, d}); }
PyResult record7(PyValue a, PyValue b, PyValue c, PyValue d, PyValue e, PyValue f, PyValue g) {
  return record({a, b, c, d, e, f, g});
}

// The model's row of `key` with the recording body.
template <auto Recorder>
NativeProcedure recording(std::string_view key) {
  return body<Recorder>(native_table().find(key)->row);
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }

  // The argument lists of the first run and of the self-check's re-run,
  // which must be the same.
  std::string run(std::string_view key, const NativeInputs& inputs) {
    const NativeProcedure* procedure = table_.find(key);
    if (procedure == nullptr) return "no row";
    const nuvo::NativeResult result = run_native(*procedure, inputs);
    if (const auto* solved = std::get_if<nuvo::Solved>(&result)) {
      EXPECT_EQ(solved->residual, 0.0) << key;
      EXPECT_TRUE(solved->assumptions.empty()) << key;
    }
    EXPECT_EQ(g_calls.size(), 2u) << key;
    if (g_calls.size() != 2) return "not run twice";
    EXPECT_EQ(g_calls[0], g_calls[1]) << key;
    return g_calls[0];
  }

  const NativeProcedure recorders_[8] = {
      recording<record4>("ar1_properties"),        recording<record2>("ma_theoretical_acf"),
      recording<record2>("dickey_fuller_test"),    recording<record4>("differencing"),
      recording<record7>("holt_winters_additive"), recording<record7>("holt_winters_multiplicative"),
      recording<record4>("box_pierce_test"),       recording<record4>("ljung_box_test"),
  };
  NativeTable table_{{recorders_}};
};

TEST_F(Dispatch, DefaultsKeepTheirExactKinds) {
  const NativeInputs series{{"x", NativeInput::vector({1.0, 2.0})}};
  const struct {
    std::string_view key;
    NativeInputs inputs;
    std::string_view args;
  } cases[] = {
      {"ar1_properties", {{"phi", NativeInput::number(0.5)}, {"sigma2", NativeInput::number(2.0)}},
       "[0.5, 2.0, 1, 0.0]"},
      {"ar1_properties",
       {{"phi", NativeInput::number(0.5)}, {"sigma2", NativeInput::number(2.0)}, {"k", NativeInput::integer(3)}},
       "[0.5, 2.0, 3, 0.0]"},
      {"ma_theoretical_acf", {{"theta", NativeInput::vector({0.4})}}, "[[0.4], None]"},
      {"dickey_fuller_test", series, "[[1.0, 2.0], 'c']"},
      {"dickey_fuller_test", {{"x", NativeInput::vector({1.0})}, {"regression", NativeInput::text("ct")}},
       "[[1.0], 'ct']"},
      {"differencing", series, "[[1.0, 2.0], 1, 0, None]"},
      // Inputs the row does not name are not passed on.
      {"differencing", {{"x", NativeInput::vector({})}, {"s", NativeInput::integer(4)}, {"zz", NativeInput::number(1)}},
       "[[], 1, 0, 4]"},
      {"box_pierce_test", {{"x", NativeInput::vector({})}, {"h", NativeInput::integer(2)}}, "[[], 2, 0, False]"},
      {"ljung_box_test", {{"x", NativeInput::vector({})}, {"h", NativeInput::integer(2)}}, "[[], 2, 0, True]"},
      {"holt_winters_additive",
       {{"x", NativeInput::vector({})}, {"m", NativeInput::integer(4)}, {"alpha", NativeInput::number(0.5)},
        {"beta", NativeInput::number(0.25)}, {"gamma", NativeInput::number(0.125)}},
       "[[], 4, 0.5, 0.25, 0.125, 1, False]"},
      {"holt_winters_multiplicative",
       {{"x", NativeInput::vector({})}, {"m", NativeInput::integer(4)}, {"alpha", NativeInput::number(0.5)},
        {"beta", NativeInput::number(0.25)}, {"gamma", NativeInput::number(0.125)}},
       "[[], 4, 0.5, 0.25, 0.125, 1, True]"},
  };
  for (const auto& [key, inputs, args] : cases) {
    g_calls.clear();
    EXPECT_EQ(run(key, inputs), args) << key;
  }
}

// What a body states of its answer is heard from the run that answers: once,
// though the self-check runs the body again; and nothing outside a run.
TEST_F(Dispatch, ABodysStatedAssumptionComesOutOnce) {
  state_assumption("unheard");
  const NativeProcedure stating = recording<record2_stating>("dickey_fuller_test");
  const nuvo::NativeResult result = run_native(stating, {{"x", NativeInput::vector({1.0, 2.0})}});
  const auto* solved = std::get_if<nuvo::Solved>(&result);
  ASSERT_NE(solved, nullptr);
  EXPECT_EQ(solved->residual, 0.0);
  EXPECT_EQ(solved->assumptions, std::vector<std::string>{"ok holds to the series' scale"});
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(Dispatch, NotNativeWithoutRowOrRequiredInput) {
  // A required input absent: the body is not called.
  const nuvo::NativeResult missing = run_native(*table_.find("ar1_properties"), {{"phi", NativeInput::number(0.5)}});
  EXPECT_TRUE(std::holds_alternative<nuvo::NotNative>(missing));
  EXPECT_TRUE(g_calls.empty());
  // Keys match byte for byte.
  for (std::string_view key : {"", "AR1_properties", "ar1_properties ", " ar1_properties"}) {
    EXPECT_EQ(table_.find(key), nullptr) << key;
    EXPECT_TRUE(std::holds_alternative<nuvo::NotNative>(native_dispatch(key, {})));
  }
  EXPECT_NE(native_table().find("cross_correlation_at_lag"), nullptr);
}

TEST(NativeTableBuild, BadRegistrationsAreDefects) {
  // A key registered twice, in one family or in two.
  const NativeProcedure once[] = {recording<record2>("ma_theoretical_acf")};
  const NativeProcedure twice[] = {once[0], once[0]};
  EXPECT_NO_THROW(NativeTable({once}));
  EXPECT_THROW(NativeTable({twice}), nuvo::Panic);
  EXPECT_THROW(NativeTable({once, once}), nuvo::Panic);
  // A body's arity is its row's inputs and flag.
  EXPECT_THROW(recording<record2>("ar1_properties"), nuvo::Panic);
  EXPECT_THROW(recording<record2>("seasonal_indices_additive"), nuvo::Panic);  // x, m and the flag
  // The model's own table is consistent.
  EXPECT_NO_THROW(native_table());
}

}  // namespace
}  // namespace time_series
