#include "procedures/finisher.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/answer.h"
#include "engine/value_bridge.h"
#include "py/arith.h"
#include "py/budget.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/iter.h"
#include "py/methods.h"
#include "py/repr.h"

namespace time_series {

using nuvo::Kind;
using nuvo::PyError;
using nuvo::PyResult;
using nuvo::PyValue;

namespace {

// Read anew at each decision: any value, the empty one included, switches
// the lines on.
bool debug_enabled() { return std::getenv("NUVO_DEBUG") != nullptr; }

// One whole line in one write: stdio locks the stream for the call, so lines
// of different threads do not interleave.
void debug_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The shortest text that reads back as the same double, without an exponent.
std::string positional_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[400];  // the longest fixed text of a double is under 330 characters
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr;
  return std::string(buf, end);
}

// The largest item of a list of gaps, 0.0 for an empty one; of equal largest
// items the first.
PyResult largest(const PyValue& gaps) {
  if (nuvo::seq_size(gaps) == 0) return nuvo::make_float(0.0);
  return nuvo::py_min_max(std::span<const PyValue>(&gaps, 1), true);
}

bool is_sequence(const PyValue& v) { return v.is(Kind::List) || v.is(Kind::Tuple); }

// The items of a list or tuple as doubles when every one is a float: a
// packed list's own storage, else copies kept in `unpacked`.
std::optional<std::span<const double>> float_values(const PyValue& v, std::vector<double>& unpacked) {
  const nuvo::SeqView view = nuvo::seq_view(v);
  if (const auto floats = view.floats()) return *floats;
  unpacked.reserve(view.size());
  for (const PyValue item : view) {
    if (!item.is(Kind::Float)) return std::nullopt;
    unpacked.push_back(item.as_float());
  }
  return unpacked;
}

// sequence_gap of two runs of floats of one length, on their doubles: per
// pair number_gap's difference, moduli, scale and quotient with its four
// counted steps, then the comparisons that pick the largest gap, the steps
// charged in bulk. The modulus of a real is its absolute value, exactly (its
// imaginary part is zero), and never overflows.
PyResult float_sequence_gap(std::span<const double> a, std::span<const double> b) {
  const std::size_t n = a.size();
  double largest_gap = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = a[i];
    const double y = b[i];
    double scale = 1.0;
    if (scale < std::fabs(x)) scale = std::fabs(x);
    if (scale < std::fabs(y)) scale = std::fabs(y);
    const double q = std::fabs(x - y) / scale;
    const double gap = q != q ? 1.0 : q;
    if (i == 0 || largest_gap < gap) largest_gap = gap;
  }
  NUVO_CHECK(nuvo::budget_steps(4 * n + (n == 0 ? 0 : n - 1)));
  return nuvo::make_float(largest_gap);
}

PyResult sequence_gap(const PyValue& a, const PyValue& b) {
  if (!is_sequence(a) || !is_sequence(b)) return nuvo::make_float(1.0);
  NUVO_TRY(length_a, nuvo::py_len(a));
  NUVO_TRY(length_b, nuvo::py_len(b));
  if (!nuvo::values_equal(length_a, length_b)) return nuvo::make_float(1.0);
  std::vector<double> unpacked_a, unpacked_b;
  if (const auto floats_a = float_values(a, unpacked_a))
    if (const auto floats_b = float_values(b, unpacked_b)) return float_sequence_gap(*floats_a, *floats_b);
  NUVO_TRY(pairs, nuvo::py_zip(a, b));
  std::vector<PyValue> gaps;
  for (const PyValue& pair : nuvo::seq_items(pairs)) {
    const std::vector<PyValue>& items = nuvo::seq_items(pair);
    NUVO_TRY(gap, result_gap(items[0], items[1]));
    gaps.push_back(std::move(gap));
  }
  return largest(nuvo::make_list(std::move(gaps)));
}

PyResult number_gap(const PyValue& a, const PyValue& b) {
  const std::optional<PyValue::ComplexParts> za = nuvo::to_complex(a);
  if (!za) return std::unexpected(nuvo::unsupported_operand("complex"));
  const std::optional<PyValue::ComplexParts> zb = nuvo::to_complex(b);
  if (!zb) return std::unexpected(nuvo::unsupported_operand("complex"));
  const PyValue ca = nuvo::make_complex(za->re, za->im);
  const PyValue cb = nuvo::make_complex(zb->re, zb->im);
  NUVO_TRY(difference, nuvo::py_sub(ca, cb));
  NUVO_TRY(distance, nuvo::py_abs(difference));
  NUVO_TRY(modulus_a, nuvo::py_abs(ca));
  NUVO_TRY(modulus_b, nuvo::py_abs(cb));
  const PyValue scales = nuvo::make_list({nuvo::make_float(1.0), std::move(modulus_a), std::move(modulus_b)});
  NUVO_TRY(scale, nuvo::py_min_max(std::span<const PyValue>(&scales, 1), true));
  NUVO_TRY(q, nuvo::py_truediv(distance, scale));
  if (!nuvo::values_equal(q, q)) return nuvo::make_float(1.0);
  return q;
}

// The body's second run on arguments fetched by name from a keyword dict of
// the named inputs, with the row's defaults and flag; its gap from the first.
std::expected<double, PyError> self_check(const NativeProcedure& procedure, const PyValue& first,
                                          const nuvo::NativeInputs& inputs) {
  std::vector<std::pair<PyValue, PyValue>> entries;
  entries.reserve(inputs.size());
  for (const auto& [symbol, input] : inputs) entries.emplace_back(nuvo::make_str(symbol), nuvo::input_to_value(input));
  const PyValue keywords = nuvo::make_dict(std::move(entries));

  const KeyRow& row = procedure.row;
  std::vector<PyValue> args;
  args.reserve(row.arity());
  for (const Param& param : row.inputs()) {
    PyValue name = nuvo::make_str(std::string(param.symbol));
    if (param.required) {
      NUVO_TRY(value, nuvo::py_getitem(keywords, name));
      args.push_back(std::move(value));
    } else {
      const PyValue get_args[] = {std::move(name), default_value(param.fallback)};
      NUVO_TRY(value, nuvo::call_method(keywords, "get", get_args));
      args.push_back(std::move(value));
    }
  }
  if (row.flag) {
    const PyValue get_args[] = {nuvo::make_str(std::string(row.flag->name)), nuvo::make_bool(row.flag->value)};
    NUVO_TRY(value, nuvo::call_method(keywords, "get", get_args));
    args.push_back(std::move(value));
  }

  NUVO_TRY(rerun, procedure.kernel(args));
  NUVO_TRY(residual, result_residual(rerun, first));
  return nuvo::to_float(residual);
}

}  // namespace

nuvo::NativeResult finish_native(const NativeProcedure& procedure, PyResult first,
                                 const nuvo::NativeInputs& inputs) {
  if (!first) {
    if (first.error().kind == nuvo::ErrorKind::Value) return nuvo::Rejected{std::move(first.error().message)};
    if (debug_enabled()) debug_line("internal error: " + first.error().debug_text());
    return nuvo::NotNative{};
  }
  if (!first->is(Kind::Dict)) return nuvo::NotNative{};

  nuvo::Solved solved;
  const auto& pairs = nuvo::dict_pairs(*first);
  solved.outputs.reserve(pairs.size());
  for (const auto& [key, value] : pairs) solved.outputs.push_back({nuvo::py_str(key), nuvo::value_to_output(value)});

  if (const std::expected<double, PyError> residual = self_check(procedure, *first, inputs)) {
    solved.residual = *residual;
  } else {
    if (debug_enabled()) debug_line("check error: " + residual.error().debug_text());
    solved.residual = std::nan("");
  }
  if (debug_enabled() && !(solved.residual <= nuvo::kResidualLimit))
    debug_line("check failed: residual " + positional_text(solved.residual));
  return solved;
}

PyResult result_residual(const PyValue& rerun, const PyValue& old) {
  NUVO_TRY(keys, nuvo::iterate_value(old));
  std::vector<PyValue> gaps;
  for (const PyValue& key : keys) {
    NUVO_TRY(present, nuvo::py_contains(rerun, key));
    if (!present) continue;
    NUVO_TRY(new_value, nuvo::py_getitem(rerun, key));
    NUVO_TRY(old_value, nuvo::py_getitem(old, key));
    NUVO_TRY(gap, result_gap(new_value, old_value));
    gaps.push_back(std::move(gap));
  }
  return largest(nuvo::make_list(std::move(gaps)));
}

PyResult result_gap(const PyValue& a, const PyValue& b) {
  if (a.is(Kind::Str) || b.is(Kind::Str)) return nuvo::make_float(nuvo::values_equal(a, b) ? 0.0 : 1.0);
  if (is_sequence(a) || is_sequence(b)) return sequence_gap(a, b);
  if (a.is(Kind::None) || b.is(Kind::None)) return nuvo::make_float(a.is(Kind::None) && b.is(Kind::None) ? 0.0 : 1.0);
  return number_gap(a, b);
}

}  // namespace time_series
