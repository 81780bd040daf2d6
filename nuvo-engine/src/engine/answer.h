#pragma once
// The answer record that every request to the solving front ends in: its
// fields, its JSON form, the builders of failure answers and the outcome
// decision over a computed result and its self-check residual.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json.h"
#include "pack/model.h"

namespace nuvo {

inline constexpr std::string_view kSolved = "SOLVED";
inline constexpr std::string_view kInvalidInput = "INVALID_INPUT";
inline constexpr std::string_view kNeedsInput = "NEEDS_INPUT";
inline constexpr std::string_view kInternalError = "INTERNAL_ERROR";
inline constexpr std::string_view kOutOfScope = "OUT_OF_SCOPE";

// The largest self-check residual a solved answer may have.
inline constexpr double kResidualLimit = 1e-9;

// The answer's number with the decimal text the JSON form writes for it.
struct AnswerValue {
  double number = 0.0;
  std::string text;  // a JSON number text; empty when the number is not finite
  // The number written as its shortest repr ("2.0", "1e-05").
  static AnswerValue of(double x);
  bool operator==(const AnswerValue&) const = default;
};

// A numeric input after unit conversion.
struct SiPair {
  std::string name;
  double value = 0.0;
  bool operator==(const SiPair&) const = default;
};

// One output of the computation.
struct ValueRow {
  std::string name;
  Json value;        // as the procedure produced it; numbers keep their text
  std::string unit;  // empty when the output's kind has no unit
  bool operator==(const ValueRow&) const = default;
};

// Echo of one input that was read, for in-process readers.
struct InputRow {
  std::string name;
  std::string unit;
  double number = 0.0;  // NaN for a text input
  std::string text;     // empty for a numeric input
};

struct SolveResult {
  std::string outcome;  // one of the codes above (or AMBIGUOUS from the formula path)
  std::string message;  // empty on SOLVED
  std::optional<AnswerValue> value;
  std::optional<std::string> unit;
  std::optional<std::string> solved_for;
  std::vector<SiPair> si;
  std::vector<ValueRow> values;
  std::optional<std::string> target;
  std::string phrase;
  std::vector<std::string> assumptions;
  std::string name;
  std::string equation;
  std::vector<InputRow> input_rows;  // not part of the JSON form
};

// The working tables of one procedure call that the answer echoes: numeric
// inputs by name (SI values) and text inputs by name. Text inputs are kept in
// name order so that the echo does not depend on hashing.
using NumberTable = std::unordered_map<std::string, double>;
using TextTable = std::map<std::string, std::string>;

// An answer with only an outcome and a message.
SolveResult error_answer(std::string_view outcome, std::string message);

// INVALID_INPUT after the inputs were read: "<name>: <sentence>." with the si
// pairs and the procedure's primary output as solved_for.
SolveResult reject_answer(const Procedure& procedure, std::vector<SiPair> si, std::string_view sentence);

// INTERNAL_ERROR for a defect of the engine or of the model.
SolveResult defect_answer();

// The unit text of a kind: empty for "number" and for kinds the model lacks.
std::string kind_unit(const Model& model, std::string_view kind);

// The outcome decision over a computed result: SOLVED when the self-check
// residual is at most kResidualLimit, else INTERNAL_ERROR with the rows
// withheld. `names` are the numeric inputs in first-given order; each must be
// in `numbers`. A solved answer's assumptions are the procedure's, then
// `added` (the computation's own about this answer).
SolveResult check_result(const Procedure& procedure, std::vector<ValueRow> rows, double residual,
                         std::vector<SiPair> si, const std::vector<std::string>& names,
                         const NumberTable& numbers, const TextTable& texts, const Model& model,
                         std::vector<std::string> added = {});

// The answer JSON object: outcome, message, value and unit always; the other
// fields only when present or non-empty. The answer's rows are moved into it.
Json answer_json(SolveResult answer);

}  // namespace nuvo
