#pragma once
// Documented questions of the model pack as the question index holds them,
// how they are learned from the pack (where each input's value sits in the
// question, confirmed by the pack's variant questions), and how a user's
// question is read through one of them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ask/tokens.h"
#include "engine/input_value.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// How a question writes an input's value at its token.
struct PlainNumber {
  bool whole = false;          // the documented number is written as an integer
  bool integer_input = false;  // the input takes whole numbers only
  bool operator==(const PlainNumber&) const = default;
};
struct Percent {
  bool operator==(const Percent&) const = default;
};
struct NumberText {
  std::string suffix;  // the rest of the documented text after its number
  bool negated = false;
  bool operator==(const NumberText&) const = default;
};
struct NumberUnit {
  std::string unit_text;
  bool operator==(const NumberUnit&) const = default;
};
struct ListElement {
  std::size_t element = 0;
  bool whole = false;
  bool operator==(const ListElement&) const = default;
};
struct WholeList {
  bool operator==(const WholeList&) const = default;
};
struct ListText {
  bool bracketed = false;  // the documented text is written in square brackets
  bool operator==(const ListText&) const = default;
};
using FormValue = std::variant<PlainNumber, Percent, NumberText, NumberUnit, ListElement, WholeList, ListText>;

// The token at which the question states the value, and how.
struct FormPosition {
  FormValue way;
  std::size_t position = 0;
};

struct FormBinding {
  std::string name;
  // Positional, or the documented value itself (for a formula capability its
  // SI number).
  std::variant<FormPosition, Json> source;
};

struct DocumentedForm {
  std::vector<QuestionToken> tokens;      // the documented question's core tokens
  std::vector<std::uint8_t> value_marks;  // 1 on the unit tokens after a positional value
  std::string outcome;
  std::string key;                        // empty unless the form is answered
  std::vector<FormBinding> bindings;      // one per documented input, in order
  std::optional<std::string> target;
};

// The core of a question: without leading courtesy phrases ("please", "can
// you", "find", "the", ...) and trailing ".", "?" or "!". A phrase never
// takes the last token.
std::pair<std::size_t, std::size_t> trim_question(std::span<const QuestionToken> tokens);

// One form of the pack as a record, or nothing when it cannot be used (no
// question text; an answered form without key or inputs; a formula form with
// an input lacking its SI number).
std::optional<DocumentedForm> index_forms(const Model& model, const Json& form);

// The values a question states through a form, one per binding in the form's
// order, or nothing when the question does not follow the form.
std::optional<std::vector<NamedInput>> read_form(const DocumentedForm& form, std::span<const QuestionToken> core);

// A word that reads as a symbol: not a stop word, and shorter than three
// characters or with an upper-case letter after its first ("AR", "sMAPE").
bool is_symbol_like(const QuestionToken& token);

// The text without its Unicode white space.
std::string strip_white_space(std::string_view text);

// Whether a documented value and a variant's value agree: numbers within a
// relative 1e-6, texts as lists or token by token, arrays element by element;
// in SI mode objects by their "si" numbers.
bool values_match(const Json& a, const Json& b, bool si_mode);

}  // namespace nuvo
