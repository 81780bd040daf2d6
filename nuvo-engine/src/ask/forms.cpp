/*
 * Learns from a documented question where its input values stand and reads such values out of a
 * question worded alike. index_forms trims and tokenises the documented text, placement_scan finds
 * the tokens that state an input, unique_placements and confirmed_placements drop the doubtful
 * ones, and an input without a place is bound as a constant. read_form then compares a new
 * question with the form token by token and lets FormValueReader turn the placed tokens into
 * inputs. Confirming a placement goes through read_form as well, so a change to the reader also
 * changes what is learned.
 */
#include "ask/forms.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "ask/answer_json.h"
#include "ask/values.h"
#include "ask/words.h"
#include "panic.h"
#include "py/lookup.h"
#include "text.h"
#include "units/units.h"

namespace nuvo {
namespace {

// ------------------------------------------------------------ trimming

constexpr std::array<std::array<std::string_view, 2>, 19> kCourtesyPhrases = {{
    {"please", ""}, {"can", "you"}, {"could", "you"}, {"what", "is"}, {"what", "are"}, {"what's", ""},
    {"whats", ""}, {"find", ""}, {"compute", ""}, {"calculate", ""}, {"determine", ""}, {"evaluate", ""},
    {"give", ""}, {"get", ""}, {"obtain", ""}, {"tell", "me"}, {"work", "out"}, {"me", ""}, {"the", ""},
}};

// The number of tokens the phrase takes at start, or 0.
std::size_t phrase_match(const std::array<std::string_view, 2>& phrase, std::span<const QuestionToken> tokens,
                         std::size_t start) {
  const std::size_t length = phrase[1].empty() ? 1 : 2;
  // A phrase has to leave at least one token behind, so a question of the single word "find" is
  // not trimmed to nothing.
  if (length >= tokens.size() - start) return 0;
  for (std::size_t j = 0; j < length; ++j) {
    const QuestionToken& t = tokens[start + j];
    if (t.kind != TokenKind::Word || t.lower != phrase[j]) return 0;
  }
  return length;
}

std::vector<QuestionToken> core_tokens(std::string_view text) {
  std::vector<QuestionToken> tokens = tokenize_question(text);
  const auto [start, end] = trim_question(tokens);
  // The tail goes first, since removing the front would shift the position that end refers to.
  tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(end), tokens.end());
  tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(start));
  return tokens;
}

// ------------------------------------------------------------ numbers

std::optional<double> finite_number(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const std::optional<double> x = read_decimal(value.number_text());
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

double number_or_nan(const Json& value) { return finite_number(value).value_or(NAN); }

// The documented number is written as a 64-bit integer, signed or unsigned.
bool is_whole_text(const Json& value) {
  if (value.number_as_int64()) return true;
  const std::string& text = value.number_text();
  // Covers whole numbers above the signed range. The parse has to use up the text, so "2.0" fails
  // here at the point.
  std::uint64_t unused = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), unused);
  return error == std::errc() && end == text.data() + text.size();
}

// A value read from a question as a whole number, or as a float.
std::optional<InputValue> number_value(double x, bool whole) {
  if (!std::isfinite(x)) return std::nullopt;
  if (!whole) return InputValue::real(x);
  // A fraction in a whole-number place gives nothing, as with 2.5. The limit lies below 2^53, up
  // to which a double holds each integer exactly, and keeps the cast within 64 bits.
  if (x != std::trunc(x) || std::fabs(x) > 9e15) return std::nullopt;
  return InputValue::integer(static_cast<std::int64_t>(x));
}

bool within(double x, double y, double tolerance) {
  // The tolerance is relative to the larger value: with 1e-6, 1000 and 1000.0005 agree, 1000 and
  // 1000.01 do not. The floor 1e-300 keeps the scale above zero, and a NaN makes the comparison
  // false.
  return std::fmax(std::fmax(std::fabs(x), std::fabs(y)), 1e-300) * tolerance >= std::fabs(x - y);
}

// ------------------------------------------------------------ lists

std::size_t nesting_depth(const Json& value) {
  if (!value.is_array()) return 0;
  // Judged by the first element alone: [] and [1, 2] have depth 1, [[1, 2], [3]] has depth 2.
  if (value.items().empty() || !value.items().front().is_array()) return 1;
  return 1 + nesting_depth(value.items().front());
}

// A text value read as a list: as written, else wrapped in brackets.
std::optional<Json> text_as_list(const std::string& text) {
  if (std::optional<Json> list = parse_list_literal(text)) return list;
  // Lets a text without brackets such as "1, 2" be read as [1, 2].
  return parse_list_literal("[" + text + "]");
}

// ------------------------------------------------------------ reading

struct FormValueReader {
  // q is the token of the question being read, f the form's token at the same position. Both are
  // references, so the reader must not outlive the token lists.
  const QuestionToken& q;
  const QuestionToken& f;

  std::optional<InputValue> operator()(const PlainNumber& way) const {
    // For an integer input the token itself is tried first, because q.value is a double and large
    // whole numbers may not fit it exactly.
    if (way.integer_input)
      if (std::optional<InputValue> exact = exact_whole_number(q)) return exact;
    return number_value(q.value, way.whole);
  }
  std::optional<InputValue> operator()(const Percent&) const { return number_input(q, q.value / 100.0); }
  std::optional<InputValue> operator()(const NumberText& way) const {
    if (way.negated) {
      // The documented value has the opposite sign of the number its question writes, so "5" is
      // handed on as "-5". A leading plus is dropped first, or "+5" would give "-+5".
      std::string_view digits = q.text;
      while (digits.starts_with('+')) digits.remove_prefix(1);
      return InputValue::text("-" + std::string(digits));
    }
    std::string text = q.text;
    // Two minus signs cancel: "--5" becomes "5", and "---5" becomes "-5" because the search goes
    // on from the place of the cut.
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) text.erase(at, 2);
    if (!way.suffix.empty()) text += " " + way.suffix;
    return InputValue::text(std::move(text));
  }
  std::optional<InputValue> operator()(const NumberUnit& way) const {
    const std::expected<Unit, std::string> unit = parse_unit_text(way.unit_text);
    if (!unit) return std::nullopt;
    // The unit comes from the form, whose unit tokens read_form has already matched against the
    // question. A unit with scale 1 and offset 273.15 turns 25 into 298.15.
    return InputValue::real(q.value * unit->scale + unit->offset);
  }
  std::optional<InputValue> operator()(const ListElement& way) const {
    const std::optional<Json> list = parse_list_literal(q.text);
    if (!list || way.element >= list->items().size()) return std::nullopt;
    const std::optional<double> x = finite_number(list->items()[way.element]);
    if (!x) return std::nullopt;
    return number_value(*x, way.whole);
  }
  std::optional<InputValue> operator()(const WholeList&) const {
    if (f.kind != TokenKind::Group) return std::nullopt;
    std::optional<Json> list = same_depth_list();
    if (!list) return std::nullopt;
    return InputValue::json(std::move(*list));
  }
  std::optional<InputValue> operator()(const ListText& way) const {
    if (!same_depth_list()) return std::nullopt;
    const std::vector<char32_t> chars = collect_chars(trim_white_space(q.text));
    if (chars.size() < 2) return std::nullopt;
    // Drops the outer brackets by character, not by byte; square brackets return only if the
    // documented text had them, so "[1, 2]" may be handed on as "1, 2".
    std::string inner = chars_to_string(std::span(chars).subspan(1, chars.size() - 2));
    return InputValue::text(way.bracketed ? "[" + inner + "]" : inner);
  }

  // The question's list, when both texts read as lists of one nesting depth.
  std::optional<Json> same_depth_list() const {
    std::optional<Json> asked = parse_list_literal(q.text);
    const std::optional<Json> documented = parse_list_literal(f.text);
    if (!asked || !documented || nesting_depth(*asked) != nesting_depth(*documented)) return std::nullopt;
    return asked;
  }
};

// At a position of list elements: the other elements agree and all are numbers.
bool list_elements_fit(const QuestionToken& f, const QuestionToken& q, const std::vector<std::size_t>& named) {
  const std::optional<Json> documented = parse_list_literal(f.text);
  const std::optional<Json> asked = parse_list_literal(q.text);
  if (!documented || !asked || !documented->is_array() || !asked->is_array()) return false;
  if (documented->items().size() != asked->items().size()) return false;
  for (std::size_t e = 0; e < asked->items().size(); ++e) {
    if (!asked->items()[e].is_number()) return false;
    const bool is_named = std::ranges::find(named, e) != named.end();
    // An element that no input takes belongs to the wording: if a form writes [1, 2, 3] and binds
    // element 1, [1, 7, 3] fits and [4, 7, 3] does not.
    if (!is_named && !json_values_close(documented->items()[e], asked->items()[e])) return false;
  }
  return true;
}

bool tokens_match(const QuestionToken& f, const QuestionToken& q, bool marked) {
  // Plain words are compared without regard to case, but symbols and marked unit tokens have to
  // agree in case, since "mW" and "MW" mean different things. Lists may still differ in spacing.
  if (!marked && !is_symbol_like(f) && !is_symbol_like(q)) {
    if (f.kind == q.kind && f.lower == q.lower) return true;
  } else if (f.text == q.text) {
    return true;
  }
  return f.kind == TokenKind::Group && q.kind == TokenKind::Group &&
         strip_white_space(f.lower) == strip_white_space(q.lower);
}

// ------------------------------------------------------------ learning

struct Placement {
  std::string name;
  std::size_t position;
  // Set when the value is one element of a list token; without it the placement covers the whole
  // token.
  std::optional<std::size_t> element;
  FormValue way;
};

// The ways the token at i states the documented value of one input.
void place_procedure_value(std::span<const QuestionToken> tokens, std::size_t i, const std::string& name,
                           const Json& value, std::vector<Placement>& out) {
  const QuestionToken& t = tokens[i];
  if (t.kind == TokenKind::Number && value.is_number()) {
    const double documented = number_or_nan(value);
    // The first way that fits wins: for a documented 0.05, "5 %" fails as a plain number and fits
    // as a percentage, while a documented 5 is placed as the plain number.
    if (numbers_close(t.value, documented)) {
      out.push_back({name, i, std::nullopt, PlainNumber{is_whole_text(value)}});
    } else if (i + 1 < tokens.size() && tokens[i + 1].text == "%" && numbers_close(t.value / 100.0, documented)) {
      out.push_back({name, i, std::nullopt, Percent{}});
    } else if (const auto unit = read_unit_after(tokens, i);
               unit && numbers_close(t.value * unit->unit.scale + unit->unit.offset, documented)) {
      out.push_back({name, i, std::nullopt, NumberUnit{unit->text}});
    }
  } else if (t.kind == TokenKind::Number && value.is_string()) {
    const std::string_view text = trim_white_space(value.as_string());
    const std::vector<QuestionToken> parts = tokenize_question(text);
    if (parts.empty() || parts[0].kind != TokenKind::Number || !numbers_close(parts[0].value, t.value)) return;
    if (!text.starts_with(parts[0].text)) return;
    // The documented text must be a number followed by exactly the unit written after the
    // question's number; a text with a number alone gets no place here.
    const std::string_view rest = trim_white_space(text.substr(parts[0].text.size()));
    const auto unit = read_unit_after(tokens, i);
    if (!rest.empty() && unit && unit->text == rest) {
      out.push_back({name, i, std::nullopt, NumberText{std::string(rest), false}});
    }
  } else if (t.kind == TokenKind::Group && value.is_string()) {
    const std::string_view text = trim_white_space(value.as_string());
    // Remembered in the placement so that the reader can return the list in the same writing, with
    // or without brackets.
    const bool bracketed = text.starts_with('[');
    const std::optional<Json> asked = parse_list_literal(t.text);
    const std::optional<Json> documented =
        parse_list_literal(bracketed ? std::string(text) : "[" + std::string(text) + "]");
    if (asked && documented && json_values_close(*asked, *documented)) {
      out.push_back({name, i, std::nullopt, ListText{bracketed}});
    }
  } else if (t.kind == TokenKind::Group && value.is_array()) {
    const std::optional<Json> asked = parse_list_literal(t.text);
    if (asked && json_values_close(*asked, value)) out.push_back({name, i, std::nullopt, WholeList{}});
  } else if (t.kind == TokenKind::Group && value.is_number()) {
    const std::optional<Json> asked = parse_list_literal(t.text);
    if (!asked) return;
    // Each equal element gives a placement of its own. For 2 in [2, 2] that makes two of one name,
    // which unique_placements then drops.
    for (std::size_t e = 0; e < asked->items().size(); ++e) {
      const std::optional<double> x = finite_number(asked->items()[e]);
      if (x && numbers_close(*x, number_or_nan(value))) {
        out.push_back({name, i, e, ListElement{e, is_whole_text(value)}});
      }
    }
  }
}

// Null when the relation has no such symbol or the model does not list its kind. The pointer
// refers into the model.
const QuantityKind* quantity_kind(const Model& model, const Relation& relation, std::string_view name) {
  for (const Quantity& quantity : relation.symbols) {
    if (quantity.symbol != name) continue;
    const auto kind = model.kinds.find(quantity.kind);
    return kind == model.kinds.end() ? nullptr : &kind->second;
  }
  return nullptr;
}

std::optional<double> si_number(const Json& value) {
  const Json* si = value.is_object() ? value.find("si") : nullptr;
  if (si == nullptr || !si->is_number()) return std::nullopt;
  return read_decimal(si->number_text());
}

// A formula capability's value at a number token: the number in SI units of
// the quantity's kind, or its negation.
void place_formula_value(const Model& model, const Relation& relation, std::span<const QuestionToken> tokens,
                         std::size_t i, const std::string& name, const Json& value, std::vector<Placement>& out) {
  const QuantityKind* kind = quantity_kind(model, relation, name);
  const std::optional<double> si = si_number(value);
  if (kind == nullptr || !si || tokens[i].kind != TokenKind::Number) return;
  double w = 0.0;
  std::string suffix;
  const std::optional<UnitReading> unit = read_unit_after(tokens, i);
  if (unit && unit->unit.dims == kind->dims) {
    // A difference takes the scale without the offset: with scale 1 and offset 273.15, 20 is 20 as
    // a difference and 293.15 otherwise.
    w = tokens[i].value * unit->unit.scale + (kind->difference ? 0.0 : unit->unit.offset);
    suffix = unit->text;
  } else if (kind->dims == Dimension{}) {
    // A dimensionless quantity is taken as written, with no suffix; one with a dimension needs a
    // fitting unit and otherwise gets no place.
    w = tokens[i].value;
  } else {
    return;
  }
  if (numbers_close(w, *si)) {
    out.push_back({name, i, std::nullopt, NumberText{suffix, false}});
  } else if (numbers_close(-w, *si)) {
    out.push_back({name, i, std::nullopt, NumberText{suffix, true}});
  }
}

std::vector<Placement> placement_scan(const Model& model, std::span<const QuestionToken> tokens,
                                      const JsonObject& inputs, const Relation* relation) {
  std::vector<Placement> placements;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i - 1].text == "^") continue;
    if (tokens[i].kind != TokenKind::Number && tokens[i].kind != TokenKind::Group) continue;
    for (const JsonMember& input : inputs) {
      if (relation != nullptr) {
        place_formula_value(model, *relation, tokens, i, input.key, input.value, placements);
      } else {
        place_procedure_value(tokens, i, input.key, input.value, placements);
      }
    }
  }
  return placements;
}

bool elements_overlap(const Placement& a, const Placement& b) {
  // A placement without an element takes the whole token and so overlaps with anything at that
  // position; two elements of one list overlap only if they are the same one.
  return !a.element || !b.element || *a.element == *b.element;
}

// Placements at a position of their own, of an input placed once, at a token
// that the question writes nowhere else.
std::vector<Placement> unique_placements(std::vector<Placement> placements, std::span<const QuestionToken> tokens) {
  std::vector<Placement> kept;
  for (const Placement& p : placements) {
    // The counts include p itself, so 1 means that nothing else competes. Two inputs documented as
    // 2 with a single "2" in the question share a spot, and both are dropped.
    const auto same_spot = std::ranges::count_if(placements, [&p](const Placement& o) {
      return o.position == p.position && elements_overlap(o, p);
    });
    const auto same_name = std::ranges::count_if(placements, [&p](const Placement& o) { return o.name == p.name; });
    const QuestionToken& token = tokens[p.position];
    bool repeated = false;
    for (std::size_t j = 0; j < tokens.size() && !repeated; ++j) {
      if (j == p.position || (j > 0 && tokens[j - 1].text == "^")) continue;
      // If the same number stands elsewhere, the token that states the input cannot be told apart.
      // Exponents are left out of this search as they are in placement_scan.
      repeated = tokens[j].kind == token.kind && tokens[j].lower == token.lower;
    }
    if (same_spot == 1 && same_name == 1 && !repeated) kept.push_back(p);
  }
  return kept;
}

std::vector<std::size_t> token_differences(std::span<const QuestionToken> a, std::span<const QuestionToken> b) {
  std::vector<std::size_t> positions;
  // Walks the length of a and indexes b with it, so b must be at least as long;
  // confirmed_placements compares the sizes first.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text) positions.push_back(i);
  }
  return positions;
}

std::vector<const Placement*> placements_at(const std::vector<Placement>& placements, std::size_t position) {
  std::vector<const Placement*> at;
  for (const Placement& p : placements) {
    if (p.position == position) at.push_back(&p);
  }
  return at;
}

std::set<std::string> changed_inputs(const JsonObject& form_inputs, const Json& check_inputs, bool formula) {
  std::set<std::string> changed;
  for (const JsonMember& member : form_inputs) {
    const Json* other = check_inputs.find(member.key);
    // An input present on one side alone counts as changed, here and in the second loop.
    if (other == nullptr || !values_match(member.value, *other, formula)) changed.insert(member.key);
  }
  for (const JsonMember& member : check_inputs.members()) {
    const bool in_form = std::ranges::any_of(form_inputs, [&member](const JsonMember& m) { return m.key == member.key; });
    if (!in_form) changed.insert(member.key);
  }
  return changed;
}

// The value read through a formula form as the pack writes it: {"si": number}.
std::optional<Json> formula_json(const Model& model, const Relation& relation, const std::string& name,
                                 const InputValue& value) {
  const QuantityKind* kind = quantity_kind(model, relation, name);
  if (kind == nullptr || !value.is_text()) return input_to_json(value);
  const std::optional<NumberWithUnit> quantity = split_quantity(value, "");
  if (!quantity) return std::nullopt;
  double si = quantity->number;
  // A number without a unit is taken to be in SI units already. With a unit, the offset rule has
  // to be the one of place_formula_value, or the values would not agree.
  if (!quantity->unit.empty()) {
    const std::expected<Unit, std::string> unit = parse_unit_text(quantity->unit);
    if (!unit) return std::nullopt;
    si = si * unit->scale + (kind->difference ? 0.0 : unit->offset);
  }
  Json object = Json::object();
  object.add("si", Json::real(si));
  return object;
}

bool confirms_check(const std::vector<const Placement*>& at, const std::set<std::string>& changed,
                    const Model& model, const std::string& key, const std::vector<QuestionToken>& check_tokens,
                    const Json& check_inputs, const Relation* relation) {
  for (const Placement* p : at) {
    if (!changed.contains(p->name)) return false;
    // The check's own tokens serve as form and as question, so the wording matches and only the
    // reading of this one value is tested.
    DocumentedForm single{check_tokens, std::vector<std::uint8_t>(check_tokens.size(), 0), "SOLVED", key,
                          {FormBinding{p->name, FormPosition{p->way, p->position}}}, std::nullopt};
    const std::optional<std::vector<NamedInput>> read = read_form(single, check_tokens);
    if (!read || read->empty()) return false;
    const std::optional<Json> json = relation != nullptr ? formula_json(model, *relation, p->name, read->front().value)
                                                         : input_to_json(read->front().value);
    const Json* expected = check_inputs.find(p->name);
    if (!json || expected == nullptr || !values_match(*json, *expected, relation != nullptr)) return false;
  }
  return true;
}

constexpr std::size_t kCheckLimit = 32;

// Keeps the placements that the form's variant questions confirm and none refutes.
std::vector<Placement> confirmed_placements(std::vector<Placement> placements, const Model& model,
                                            const std::string& key, const std::vector<QuestionToken>& tokens,
                                            const JsonObject& inputs, const Json& checks, const Relation* relation) {
  // Both sets hold input names, and a refutation outweighs any number of confirmations.
  std::set<std::string> confirmed;
  std::set<std::string> refuted;
  const std::size_t count = std::min(checks.items().size(), kCheckLimit);
  for (std::size_t c = 0; c < count; ++c) {
    const Json& check = checks.items()[c];
    const Json* q = check.find("q");
    const Json* check_inputs = check.find("inputs");
    if (q == nullptr || !q->is_string() || check_inputs == nullptr || !check_inputs->is_object()) continue;
    const std::vector<QuestionToken> check_tokens = core_tokens(q->as_string());
    if (check_tokens.size() != tokens.size()) continue;
    const std::vector<std::size_t> differences = token_differences(tokens, check_tokens);
    // With one differing token the change of inputs can be put down to that position; a variant
    // that changes more is passed over.
    if (differences.size() != 1) continue;
    const std::vector<const Placement*> at = placements_at(placements, differences[0]);
    if (at.empty()) continue;
    const std::set<std::string> changed = changed_inputs(inputs, *check_inputs, relation != nullptr);
    // The inputs placed at the token must be exactly those that changed. If a variant writes "7"
    // for "5" and two inputs differ while one is placed there, the sizes 1 and 2 disagree and the
    // placement is refuted.
    const bool confirms = at.size() == changed.size() &&
                          confirms_check(at, changed, model, key, check_tokens, *check_inputs, relation);
    for (const Placement* p : at) (confirms ? confirmed : refuted).insert(p->name);
  }
  // An input that no variant exercises is dropped as well; index_forms then binds its documented
  // value as a constant.
  std::erase_if(placements, [&](const Placement& p) { return !confirmed.contains(p.name) || refuted.contains(p.name); });
  return placements;
}

bool takes_whole_numbers(const Model& model, std::string_view key, std::string_view symbol) {
  const Procedure* procedure = find_capability(model.procedures, key);
  return procedure != nullptr && std::ranges::any_of(procedure->inputs, [symbol](const InputSpec& input) {
           return input.symbol == symbol && input.type == "integer";
         });
}

std::string text_member(const Json& form, std::string_view key) {
  const Json* value = form.find(key);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

}  // namespace

std::pair<std::size_t, std::size_t> trim_question(std::span<const QuestionToken> tokens) {
  std::size_t start = 0;
  // The list is searched again from its start after each match, so courtesies may be stacked: "can
  // you please find the speed?" gives the range 5 to 6, the token "speed".
  for (bool matched = true; matched;) {
    matched = false;
    for (const auto& phrase : kCourtesyPhrases) {
      if (const std::size_t length = phrase_match(phrase, tokens, start)) {
        start += length;
        matched = true;
        break;
      }
    }
  }
  std::size_t end = tokens.size();
  while (end > start && tokens[end - 1].kind == TokenKind::Symbol &&
         (tokens[end - 1].text == "." || tokens[end - 1].text == "?" || tokens[end - 1].text == "!")) {
    --end;
  }
  return {start, end};
}

bool is_symbol_like(const QuestionToken& token) {
  if (token.kind != TokenKind::Word || is_stop_word(token.lower)) return false;
  const std::vector<char32_t> chars = collect_chars(token.text);
  // Counted in characters, not bytes. "T" and "pH" are symbols for being short, "NaCl" for its
  // later capital; "Speed" is not one.
  if (chars.size() < 3) return true;
  return std::any_of(chars.begin() + 1, chars.end(), [](char32_t c) { return u_isupper(static_cast<UChar32>(c)) != 0; });
}

std::string strip_white_space(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (!is_white_space(decode_char(text, i))) out.append(text.substr(start, i - start));
  }
  return out;
}

bool values_match(const Json& a, const Json& b, bool si_mode) {
  if (si_mode) {
    // In SI mode both sides have to be {"si": number} objects; any other shape is no match.
    const std::optional<double> x = si_number(a);
    const std::optional<double> y = si_number(b);
    return x && y && std::isfinite(*x) && std::isfinite(*y) && within(*x, *y, 1e-6);
  }
  if (a.is_number() && b.is_number()) {
    const double x = number_or_nan(a);
    const double y = number_or_nan(b);
    return !(std::fmax(std::fmax(std::fabs(x), std::fabs(y)), 1e-300) * 1e-6 < std::fabs(x - y));
  }
  if (a.is_string() && b.is_string()) {
    // Lists are tried before tokens so that the spacing and brackets of a list do not matter.
    // Otherwise the token texts must agree, with numbers compared by value to 1e-9: "5.0 m"
    // matches "5 m".
    const std::optional<Json> x = text_as_list(a.as_string());
    const std::optional<Json> y = text_as_list(b.as_string());
    if (x && y) return values_match(*x, *y, false);
    const std::vector<QuestionToken> ta = tokenize_question(a.as_string());
    const std::vector<QuestionToken> tb = tokenize_question(b.as_string());
    return std::ranges::equal(ta, tb, [](const QuestionToken& p, const QuestionToken& q) {
      if (p.kind == TokenKind::Number && q.kind == TokenKind::Number) {
        return std::isfinite(p.value) && std::isfinite(q.value) && within(p.value, q.value, 1e-9);
      }
      return p.text == q.text;
    });
  }
  if (a.is_array() && b.is_array()) {
    return std::ranges::equal(a.items(), b.items(), [](const Json& x, const Json& y) { return values_match(x, y, false); });
  }
  if (a.is_array() && b.is_string()) {
    const std::optional<Json> list = text_as_list(b.as_string());
    return list && values_match(a, *list, false);
  }
  if (a.is_string() && b.is_array()) {
    const std::optional<Json> list = text_as_list(a.as_string());
    return list && values_match(*list, b, false);
  }
  return json_equal(a, b);
}

std::optional<std::vector<NamedInput>> read_form(const DocumentedForm& form, std::span<const QuestionToken> core) {
  const std::size_t n = core.size();
  if (form.tokens.size() != n) return std::nullopt;
  if (form.value_marks.size() < n) panic("a documented form has fewer value marks than tokens");
  std::vector<std::vector<const FormPosition*>> held(n);
  for (const FormBinding& binding : form.bindings) {
    if (const auto* positional = std::get_if<FormPosition>(&binding.source)) {
      if (positional->position >= n) panic("a documented form binds a value beyond its tokens");
      held[positional->position].push_back(positional);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const QuestionToken& f = form.tokens[i];
    const QuestionToken& q = core[i];
    if (held[i].empty()) {
      // A token without a value is wording and must match. Where a value stands the kind alone
      // must agree, with the other elements checked for a list bound by element.
      if (!tokens_match(f, q, form.value_marks[i] != 0)) return std::nullopt;
      continue;
    }
    if (f.kind != q.kind) return std::nullopt;
    std::vector<std::size_t> elements;
    for (const FormPosition* p : held[i]) {
      if (const auto* element = std::get_if<ListElement>(&p->way)) elements.push_back(element->element);
    }
    if (!elements.empty() && !list_elements_fit(f, q, elements)) return std::nullopt;
  }
  std::vector<NamedInput> values;
  for (const FormBinding& binding : form.bindings) {
    if (const auto* fixed = std::get_if<Json>(&binding.source)) {
      values.push_back({binding.name, json_to_input(*fixed)});
      continue;
    }
    const auto& positional = std::get<FormPosition>(binding.source);
    const FormValueReader reader{core[positional.position], form.tokens[positional.position]};
    std::optional<InputValue> value = std::visit(reader, positional.way);
    // One value that cannot be read rejects the form as a whole; a partial list of inputs is not
    // returned.
    if (!value) return std::nullopt;
    values.push_back({binding.name, std::move(*value)});
  }
  return values;
}

std::optional<DocumentedForm> index_forms(const Model& model, const Json& form) {
  const Json* q = form.find("q");
  if (q == nullptr || !q->is_string()) return std::nullopt;
  DocumentedForm record;
  record.tokens = core_tokens(q->as_string());
  record.value_marks.assign(record.tokens.size(), 0);
  record.outcome = text_member(form, "outcome");
  // A form with another outcome keeps its tokens alone. Without bindings each of its tokens is
  // wording, so read_form yields an empty list for a question that matches it.
  if (record.outcome != "SOLVED") return record;
  record.key = text_member(form, "key");
  const Json* inputs = form.find("inputs");
  if (record.key.empty() || inputs == nullptr || !inputs->is_object()) return std::nullopt;
  // Null means that the key is no formula capability; the steps below then treat the inputs as
  // procedure values instead of {"si": number}.
  const Relation* relation = find_capability(model.relations, record.key);

  std::vector<Placement> placements =
      unique_placements(placement_scan(model, record.tokens, inputs->members(), relation), record.tokens);
  const Json* checks = form.find("checks");
  // A form without a checks list keeps its unique placements unconfirmed, while an empty list
  // confirms none and drops them all.
  if (checks != nullptr && checks->is_array()) {
    placements = confirmed_placements(std::move(placements), model, record.key, record.tokens, inputs->members(),
                                      *checks, relation);
  }

  for (const JsonMember& input : inputs->members()) {
    const auto placed = std::ranges::find(placements, input.key, &Placement::name);
    if (placed != placements.end()) {
      FormValue way = placed->way;
      // Set on the copy now, because the scan does not look at the input's declared type.
      if (auto* plain = std::get_if<PlainNumber>(&way))
        plain->integer_input = takes_whole_numbers(model, record.key, input.key);
      record.bindings.push_back({input.key, FormPosition{std::move(way), placed->position}});
      const auto* text = std::get_if<NumberText>(&placed->way);
      const auto* unit = std::get_if<NumberUnit>(&placed->way);
      if ((text != nullptr && !text->suffix.empty()) || (unit != nullptr && !unit->unit_text.empty())) {
        if (const auto reading = read_unit_after(record.tokens, placed->position)) {
          // Marks the unit tokens so that read_form compares them with their case: for a number at
          // 3 and a unit of 2 tokens, 4 and 5 are marked. The cap keeps the range inside the token
          // list.
          const std::size_t last = std::min(placed->position + reading->count, record.tokens.size() - 1);
          for (std::size_t m = placed->position + 1; m <= last; ++m) record.value_marks[m] = 1;
        }
      }
    } else if (relation != nullptr) {
      const std::optional<double> si = si_number(input.value);
      // A formula input with neither a place nor an SI number makes the form unusable.
      if (!si) return std::nullopt;
      record.bindings.push_back({input.key, Json::real(*si)});
    } else {
      // The token of such a value, if it has one, stays wording, so the constant is returned to
      // questions that write it the same way.
      record.bindings.push_back({input.key, input.value});
    }
  }
  const Json* target = form.find("target");
  if (target != nullptr && target->is_string()) record.target = target->as_string();
  return record;
}

}  // namespace nuvo
