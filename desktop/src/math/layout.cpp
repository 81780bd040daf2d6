/*
 * Walks a formula tree recursively and turns each node into a box. layout_math picks the layout by
 * tag: leaves become text runs, while scripts, fractions, roots and other structures go to helpers
 * that call back into layout_math for their parts. layout_group places children from left to right
 * and decides the gaps from the kind of the previous child, so the order of children matters.
 * Malformed nodes yield empty boxes, which lets a bad branch vanish without stopping the rest.
 */
#include "math/layout.h"

#include <unicode/uchar.h>

#include <cmath>
#include <string_view>

#include "math/node.h"
#include "math/scripts.h"
#include "math/stretch.h"
#include "text.h"

namespace qorven {
namespace {

using nuvo::Json;

// A static value, so the references handed out by arg_or_null stay valid after the call. Being no
// node, it lays out as the empty box.
const Json& null_json() {
  static const Json null;
  return null;
}

// Argument n, or a JSON null standing in for a missing one.
const Json& arg_or_null(const Json& node, std::size_t n) {
  const Json* arg = node_arg(node, n);
  return arg != nullptr ? *arg : null_json();
}

MathBox layout_space(const Json& node, float size) {
  MathBox box;
  const Json* em = node_arg(node, 1);
  const std::optional<double> value =
      em != nullptr && em->is_number() ? em->number_as_double() : std::nullopt;
  // A missing, non-numeric or non-finite amount leaves the width at 0. A negative one is kept and
  // pulls the following items to the left.
  if (value && std::isfinite(*value)) box.width = static_cast<float>(*value) * size;
  return box;
}

MathBox layout_identifier(const MathContext& context, std::string_view text, float size) {
  MathBox box = layout_run(context.fonts, text, MathFamily::MathItalic, size, context.ink);
  // Counts characters, not bytes, so a Greek letter of two UTF-8 bytes still qualifies.
  box.single_letter = nuvo::count_chars(text) == 1;
  return box;
}

// ------------------------------------------------------------------ groups

// Binary operators: no gap where they stand as a sign (at the start, after an
// operator, punctuation, a space or an opening bracket).
constexpr std::u32string_view kBinaryOperators = U"+−·×÷±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔";

bool is_ordinary_kind(std::string_view kind) {
  // "close" is not a tag but a kind made by child_kind. Brackets are "r" nodes and "r" is absent
  // here, so a word directly before "(" gets no gap.
  constexpr std::string_view kOrdinary[] = {"^", "_", "a", "d", "f", "g", "i", "k", "n", "q", "^_", "close"};
  for (std::string_view ordinary : kOrdinary)
    if (kind == ordinary) return true;
  return false;
}

bool is_unary_position(std::string_view previous) {
  return previous.empty() || previous == "o" || previous == "p" || previous == "s" || previous == "open";
}

// A function word such as "log" or "var": more than one character, all letters.
bool is_word(std::string_view text) {
  if (nuvo::count_chars(text) < 2) return false;
  for (std::size_t i = 0; i < text.size();)
    if (!u_hasBinaryProperty(static_cast<UChar32>(nuvo::decode_char(text, i)), UCHAR_ALPHABETIC)) return false;
  return true;
}

// The factor is applied on both sides of the operator. In "a − b" the minus gets 0.22 em on each
// side, and in "= −b" it gets none because "o" precedes it. Relations such as "=" and operators of
// several characters get 0.28 wherever they stand.
float operator_gap_factor(std::string_view op, std::string_view previous) {
  if (nuvo::count_chars(op) == 1) {
    std::size_t i = 0;
    if (kBinaryOperators.find(nuvo::decode_char(op, i)) != std::u32string_view::npos)
      return is_unary_position(previous) ? 0.0f : 0.22f;
  }
  return 0.28f;
}

// The kind a child leaves for the spacing of the next one.
std::string_view child_kind(const Json& child, std::string_view tag) {
  if (tag == "r") {
    const std::string_view text = node_text(child, 1);
    // Telling brackets apart from other "r" text lets a minus after "(" count as a sign, while one
    // after ")" is spaced as a binary operator.
    if (text == "(" || text == "[" || text == "{") return "open";
    if (text == ")" || text == "]" || text == "}") return "close";
  }
  return tag;
}

}  // namespace

MathBox layout_group(const MathContext& context, const nuvo::JsonArray& children, const MathStyle& style) {
  const float e = style.size;
  // The 0.99 leaves room for rounding. Script styles are clearly smaller than the base size, so
  // their operator gaps shrink to 0.6 of the normal ones.
  const bool full_spacing = style.display || e >= 0.99f * style.base_size;
  MathBox box;
  float x = 0;
  std::string_view previous;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Json& child = children[i];
    // A skipped value leaves `previous` alone, so it has no influence on the spacing of its
    // neighbours.
    if (!is_math_node(child)) continue;
    const std::string_view tag = node_tag(child);
    if (tag == "o") {
      const std::string_view op = node_text(child, 1);
      float gap = operator_gap_factor(op, previous) * e;
      if (!full_spacing) gap = gap * 0.6f;
      x += gap;
      MathBox run = layout_run(context.fonts, op, MathFamily::Math, e, context.ink);
      // The width is read before the box is moved into the parent.
      const float width = run.width;
      place_box(box, std::move(run), x, 0);
      x += width;
      x += gap;
      previous = "o";
      continue;
    }
    const bool word = tag == "r" && is_word(node_text(child, 1));
    if (word && is_ordinary_kind(previous)) x += 0.2f * e;
    MathBox part = layout_math(context, child, style);
    const float width = part.width;
    place_box(box, std::move(part), x, 0);
    x += width;
    if (tag == "p") x += 0.17f * e;
    // The next child has not been laid out yet, so its raw tag is tested. In "2 log x" the word
    // gets 0.2 em before it for the "n" and 0.2 em after it for the "i".
    if (word && i + 1 < children.size() && is_ordinary_kind(node_tag(children[i + 1]))) x += 0.2f * e;
    previous = child_kind(child, tag);
  }
  // place_box grows only the height, so the advance is set here. It includes the gap after a final
  // operator or punctuation mark.
  box.width = x;
  return box;
}

Json group_node(nuvo::JsonArray nodes) {
  return Json::array({Json::string("g"), Json::array(std::move(nodes))});
}

MathBox layout_math(const MathContext& context, const Json& node, const MathStyle& style) {
  if (!is_math_node(node)) return {};
  const std::string_view tag = node_tag(node);
  // The one tag of two characters must be matched before the length test below, which turns away
  // longer tags so that the switch can look at a single character.
  if (tag == "^_")
    return layout_scripts(context, arg_or_null(node, 1), node_arg(node, 2), node_arg(node, 3), style);
  if (tag.size() != 1) return {};
  const float size = style.size;
  switch (tag[0]) {
    case 'g': {
      const Json* children = node_arg(node, 1);
      if (children == nullptr || !children->is_array()) return {};
      return layout_group(context, children->items(), style);
    }
    case 'i':
      return layout_identifier(context, node_text(node, 1), size);
    case 'k':
      return layout_run(context.fonts, node_text(node, 1), MathFamily::MathBold, size, context.ink);
    // Operators inside a group are handled by layout_group. This case serves one that stands
    // alone, for instance as the whole of a superscript, and gives it no gaps.
    case 'n':
    case 'o':
    case 'p':
    case 'r':
      return layout_run(context.fonts, node_text(node, 1), MathFamily::Math, size, context.ink);
    case 't':
      return layout_run(context.fonts, node_text(node, 1), MathFamily::Prose, 0.94f * size, context.text_ink);
    case 's':
      return layout_space(node, size);
    case '_':
      return layout_scripts(context, arg_or_null(node, 1), node_arg(node, 2), nullptr, style);
    case '^':
      return layout_scripts(context, arg_or_null(node, 1), nullptr, node_arg(node, 2), style);
    case 'f': {
      const Json* flag = node_arg(node, 3);
      // Only a numeric 0 as the third argument hides the bar; a missing flag or one of another
      // type keeps it.
      const bool no_rule = flag != nullptr && flag->is_number() && flag->number_as_int64() == 0;
      return layout_fraction(context, arg_or_null(node, 1), arg_or_null(node, 2), !no_rule, style);
    }
    case 'q':
      return layout_root(context, arg_or_null(node, 1), node_arg(node, 2), style);
    case 'a':
      return layout_accent(context, node_text(node, 1), arg_or_null(node, 2), style);
    case 'L':
      return layout_large_op(context, node_text(node, 1), node_arg(node, 2), node_arg(node, 3), style);
    case 'd':
      // The content is laid out first, because the delimiters are built around its finished box.
      return layout_delimited(context.fonts, context.ink, node_text(node, 1), node_text(node, 2),
                              layout_math(context, arg_or_null(node, 3), style), size);
    case 'm': {
      const Json* alignment = node_arg(node, 4);
      return layout_matrix(context, arg_or_null(node, 1), node_text(node, 2), node_text(node, 3),
                           alignment != nullptr && alignment->is_string() ? alignment->as_string() : "c",
                           style);
    }
    default:
      return {};
  }
}

}  // namespace qorven
