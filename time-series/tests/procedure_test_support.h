// What the procedure tests share: asking the solving front, calling a body
// directly, tables of such cases, reading the golden files that CPython and
// the outside libraries wrote, and the tolerances the comparisons use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/solve.h"
#include "json.h"
#include "lib.h"
#include "procedures/dispatcher.h"
#include "py/budget.h"
#include "py/builtins.h"
#include "py/repr.h"

namespace time_series::testing {

// Tests use this namespace whole, and with it the runtime's names.
using namespace nuvo;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Short makers for the argument lists of body calls.
inline PyValue f(double x) { return make_float(x); }
inline PyValue i(std::int64_t x) { return make_int(x); }
inline PyValue none() { return make_none(); }
inline PyValue floats(std::vector<double> xs) { return make_float_list(xs); }

// ---- through the solving front ----

// The answer to a whole request; a request the reader refuses is a failure.
inline SolveResult solve_request(const Json& request) {
  const auto read = read_request(request);
  if (!read) {
    ADD_FAILURE() << "unread request " << json_text(request) << ": " << read.error();
    SolveResult unread;
    unread.outcome = "unread request";
    return unread;
  }
  return solve_capability(model(), read->key, read->inputs);
}

// The answer to `key` with `inputs`, the request's inputs object.
inline SolveResult answer_of(std::string_view key, const Json& inputs) {
  Json request = Json::object();
  request.add("key", Json::string(std::string(key)));
  request.add("inputs", inputs);
  return solve_request(request);
}

// How a test writes an answer it expects.
enum class AnswerText {
  Outcome,  // "SOLVED " and the answer JSON's values, or "OUTCOME message"
  Named,    // "name=value ..." with each value as the answer JSON writes it, or "OUTCOME: message"
};

inline std::string answer_text(const SolveResult& answer, AnswerText form) {
  if (form == AnswerText::Named) {
    if (answer.outcome != kSolved) return answer.outcome + ": " + answer.message;
    std::string text;
    for (const ValueRow& row : answer.values) {
      if (!text.empty()) text += ' ';
      text += row.name + "=" + json_text(row.value);
    }
    return text;
  }
  if (answer.outcome != kSolved) return answer.outcome + " " + answer.message;
  const Json json = answer_json(answer);
  const Json* values = json.find("values");
  return answer.outcome + " " + (values != nullptr ? json_text(*values) : "without values");
}

inline std::string outcome_of(std::string_view key, const Json& inputs) {
  return answer_text(answer_of(key, inputs), AnswerText::Outcome);
}

// The front's refusal of an input, in the Named form.
inline std::string invalid(std::string_view name, std::string_view sentence) {
  return std::string(kInvalidInput) + ": " + std::string(name) + ": " + std::string(sentence) + ".";
}

struct FrontCase {
  std::string key;
  std::string inputs;  // the request's inputs object, as JSON text
  std::string expected;
};

inline void expect_answers(const std::vector<FrontCase>& cases, AnswerText form = AnswerText::Outcome) {
  for (const FrontCase& c : cases) {
    const auto inputs = parse_json(c.inputs);
    if (!inputs) {
      ADD_FAILURE() << "bad inputs " << c.inputs;
      continue;
    }
    EXPECT_EQ(answer_text(answer_of(c.key, *inputs), form), c.expected) << c.key << " " << c.inputs;
  }
}

// ---- the pack's documented questions ----

// The documented questions (forms) of the pack whose key is one of `keys`.
inline std::vector<const Json*> documented_forms(const std::set<std::string>& keys) {
  std::vector<const Json*> forms;
  for (const Json& form : model().forms) {
    const Json* key = form.find("key");
    if (key != nullptr && keys.contains(key->as_string())) forms.push_back(&form);
  }
  return forms;
}

// Every variant the pack lists beside a documented question is solved.
inline void expect_variants_solved(const Json& form) {
  const std::string& key = form.find("key")->as_string();
  for (const Json& check : form.find("checks")->items()) {
    const SolveResult answer = answer_of(key, *check.find("inputs"));
    EXPECT_EQ(answer.outcome, kSolved) << check.find("q")->as_string() << ": " << answer.message;
  }
}

// ---- calling a body directly ----

// The body of a key called directly, as the dispatcher calls it.
inline PyResult call_body(std::string_view key, std::vector<PyValue> args) {
  const NativeProcedure* procedure = native_table().find(key);
  if (procedure == nullptr) {
    ADD_FAILURE() << "no body for " << key;
    return make_none();
  }
  return procedure->kernel(args);
}

// The repr of a result, or the error's debug text.
inline std::string shown(const PyResult& r) { return r ? py_repr(*r) : r.error().debug_text(); }

// What `shown` gives for a body's refusal with `message`.
inline std::string refused(std::string message) { return value_error(std::move(message)).debug_text(); }

struct BodyCase {
  std::string key;
  std::vector<PyValue> args;
  std::string expected;
};

// Each `expected` is the `shown` text of the result.
inline void expect_bodies(const std::vector<BodyCase>& cases) {
  for (const BodyCase& c : cases) EXPECT_EQ(shown(call_body(c.key, c.args)), c.expected) << c.key;
}

// Each `expected` is the message of the Value error the body refuses with.
inline void expect_refusals(const std::vector<BodyCase>& cases) {
  for (const BodyCase& c : cases) EXPECT_EQ(shown(call_body(c.key, c.args)), refused(c.expected)) << c.key;
}

// A work limit `allowed` steps ahead, passed inside the body, ends it with
// the runtime's error, unchanged.
inline void expect_work_limit_stops(std::string_view key, std::vector<PyValue> args, std::uint64_t allowed) {
  set_budget_limit(budget_counter() + allowed);
  const PyResult got = call_body(key, std::move(args));
  clear_budget_limit();
  clear_budget_flag();
  ASSERT_FALSE(got) << key << " " << allowed;
  EXPECT_EQ(got.error().debug_text(), R"(Unsupported("work limit"))") << key;
}

// ---- golden files ----

// The rows of a JSON-lines file under tests/data, e.g. "kalman/cases.jsonl";
// none when the file is missing (the callers check how many they read).
inline std::vector<Json> golden_rows(std::string_view file) {
  std::ifstream in(std::string(TIME_SERIES_TEST_DATA) + "/" + std::string(file));
  std::vector<Json> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    auto row = parse_json(line);
    if (row) rows.push_back(std::move(*row));
    else ADD_FAILURE() << file << ": not JSON: " << line;
  }
  return rows;
}

// A JSON argument as the value CPython had: numbers with a point or an
// exponent are floats, others ints; arrays are lists; null is None.
inline PyValue value_of(const Json& j) {
  switch (j.kind()) {
    case JsonKind::Null: return make_none();
    case JsonKind::Bool: return make_bool(j.as_bool());
    case JsonKind::String: return make_str(j.as_string());
    case JsonKind::Number: {
      const PyValue text = make_str(j.number_text());
      const bool is_float = j.number_text().find_first_of(".eE") != std::string::npos;
      return *(is_float ? py_float(text) : py_int(text));
    }
    case JsonKind::Array: {
      std::vector<PyValue> items;
      for (const Json& item : j.items()) items.push_back(value_of(item));
      return make_list(std::move(items));
    }
    default: ADD_FAILURE() << "unexpected JSON argument " << json_text(j); return make_none();
  }
}

// The error kind as CPython's transcription names it.
inline const char* kind_name(ErrorKind kind) {
  static const char* const names[] = {"Value", "ZeroDivision", "Overflow",    "Type",
                                      "Key",   "Index",        "Unsupported", "Other"};
  return names[static_cast<int>(kind)];
}

// One row of a CPython transcription: `run` on the row's "args" gives the
// recorded repr (or the error's kind, and message where one is recorded) in
// exactly the recorded number of work-budget steps, and leaves the arguments
// as they were.
inline void expect_as_recorded(const Json& row, const std::function<PyResult(std::vector<PyValue>)>& run) {
  const std::string line = json_text(row);
  std::vector<PyValue> args;
  for (const Json& arg : row.find("args")->items()) args.push_back(value_of(arg));
  std::vector<std::string> before;
  for (const PyValue& arg : args) before.push_back(py_repr(arg));

  const std::uint64_t start = budget_counter();
  const PyResult got = run(args);
  EXPECT_EQ(budget_counter() - start, static_cast<std::uint64_t>(*row.find("steps")->number_as_int64())) << line;
  if (const Json* error = row.find("error")) {
    ASSERT_FALSE(got) << line << "\n got " << py_repr(*got);
    EXPECT_EQ(kind_name(got.error().kind), error->as_string()) << line;
    if (const Json* message = row.find("message")) {
      EXPECT_EQ(got.error().message, message->as_string()) << line;
    }
  } else {
    ASSERT_TRUE(got) << line << "\n got " << got.error().debug_text();
    EXPECT_EQ(py_repr(*got), row.find("result")->as_string()) << line;
  }
  for (std::size_t a = 0; a < args.size(); ++a) EXPECT_EQ(py_repr(args[a]), before[a]) << "changed: " << line;
}

// The same through the body of the row's "key".
inline void expect_as_recorded(const Json& row) {
  expect_as_recorded(row, [&](std::vector<PyValue> args) { return call_body(row.find("key")->as_string(), args); });
}

// ---- tolerances ----

// |ours - theirs| at most `tolerance` times `scale`.
inline bool within(double ours, double theirs, double scale, double tolerance = 1e-12) {
  return std::abs(ours - theirs) <= tolerance * scale;
}

// Within `tolerance` of the larger magnitude of the two, or of `scale` when
// that is larger (a value near 0 compared on the scale of its data).
inline bool close(double ours, double theirs, double scale = 0.0, double tolerance = 1e-12) {
  return within(ours, theirs, std::max({std::abs(ours), std::abs(theirs), scale}), tolerance);
}

// The request a golden row carries, solved: each of its "expect" members is
// `close` to the output of that name on `scale`, item by item for a list.
inline void expect_outputs_close(const Json& row, double scale = 0.0) {
  const Json& request = *row.find("request");
  const std::string what = json_text(request).substr(0, 160);
  const SolveResult answer = solve_request(request);
  ASSERT_EQ(answer.outcome, kSolved) << what << ": " << answer.message;
  for (const JsonMember& expect : row.find("expect")->members()) {
    const auto output = std::ranges::find(answer.values, expect.key, &ValueRow::name);
    ASSERT_NE(output, answer.values.end()) << what << " " << expect.key;
    std::vector<const Json*> ours{&output->value};
    std::vector<const Json*> theirs{&expect.value};
    if (expect.value.kind() == JsonKind::Array) {
      ASSERT_EQ(output->value.items().size(), expect.value.items().size()) << what << " " << expect.key;
      ours.clear();
      theirs.clear();
      for (const Json& v : output->value.items()) ours.push_back(&v);
      for (const Json& v : expect.value.items()) theirs.push_back(&v);
    }
    for (std::size_t k = 0; k < ours.size(); ++k) {
      const double a = *ours[k]->number_as_double();
      const double b = *theirs[k]->number_as_double();
      EXPECT_TRUE(close(a, b, scale)) << what << " " << expect.key << "[" << k << "]: " << a << " vs " << b;
    }
  }
}

// A number of a result, int or float.
inline double number(const PyValue& v) { return v.is(Kind::Int) ? static_cast<double>(v.as_int()) : v.as_float(); }

// The floats of a list.
inline std::vector<double> floats_of(const PyValue& list) {
  std::vector<double> out;
  for (const PyValue& v : seq_items(list)) out.push_back(v.as_float());
  return out;
}

// A golden row {"key", "args", "ulps", "expect": {name: exact}}: the body's
// answer to the arguments, each output within "ulps" units in the last
// place of its largest exact magnitude (a list's); a log_likelihood, which
// is rounded to 12 digits, within 1e-11 of it.
inline void expect_within_ulps_of_exact(const Json& row) {
  const std::string line = json_text(row).substr(0, 200);
  std::vector<PyValue> args;
  for (const Json& arg : row.find("args")->items()) args.push_back(value_of(arg));
  const PyResult got = call_body(row.find("key")->as_string(), args);
  ASSERT_TRUE(got) << line << ": " << shown(got);
  const double ulps = *row.find("ulps")->number_as_double();
  for (const JsonMember& expect : row.find("expect")->members()) {
    const PyValue ours = *py_getitem(*got, make_str(expect.key));
    const bool list = expect.value.kind() == JsonKind::Array;
    std::vector<double> exact;
    for (const Json& v : list ? expect.value.items() : std::vector<Json>{expect.value})
      exact.push_back(*v.number_as_double());
    const std::vector<double> mine = list ? floats_of(ours) : std::vector{ours.as_float()};
    ASSERT_EQ(mine.size(), exact.size()) << line << " " << expect.key;
    double largest = 0.0;
    for (const double v : exact) largest = std::max(largest, std::abs(v));
    const double bound = expect.key == "log_likelihood" ? largest * 1e-11
                                                        : ulps * (std::nextafter(largest, kInf) - largest);
    for (std::size_t i = 0; i < mine.size(); ++i)
      EXPECT_LE(std::abs(mine[i] - exact[i]), bound)
          << line << " " << expect.key << "[" << i << "]: " << mine[i] << " vs " << exact[i];
  }
}

}  // namespace time_series::testing
