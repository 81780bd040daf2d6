/*
 * Reads a formula in two stages, rewriting the text and then building from a syntax tree.
 * parse_expression bounds the length, lets rewrite turn informal notation into Python syntax,
 * passes that to the tokenizer and parser, and has build_expression walk the tree. build_infix and
 * build_call go back through build_expression for their operands, so a failure deep in the tree
 * surfaces as the message of the whole parse. Messages that quote the formula show the typed text,
 * not the rewritten one.
 */
#include "symparse/parse.h"

#include <array>
#include <cmath>
#include <utility>

#include "panic.h"
#include "pyfrac.h"
#include "pyre/match.h"
#include "pyre/sub.h"
#include "sym/calculus.h"
#include "sym/eval.h"
#include "sym/function.h"
#include "sym/power.h"
#include "text.h"

namespace nuvo {

namespace {

using F = ExprFunction;

// Compared with code points, not bytes, and before trimming: 3·x² counts as 4 although it takes 6
// bytes, and blanks around the formula count too.
constexpr std::size_t kMaxChars = 300;
constexpr int kMaxFunctionPowerRewrites = 4;
// A tree of exactly this weight is already refused; 159 is the largest that passes.
constexpr std::uint64_t kMaxWeight = 160;
// Bounds the absolute value of a constant exponent: 64 and -64 pass, 65 and -65 do not.
constexpr double kMaxExponent = 64.0;

// Longest names first, so that the alternation of the pattern prefers them.
// sqrt has no function kind: it is the power 1/2.
constexpr std::array<std::pair<std::string_view, std::optional<F>>, 19> kFunctionNames = {{
    {"arcsin", F::Asin}, {"arccos", F::Acos}, {"arctan", F::Atan}, {"sinh", F::Sinh},
    {"cosh", F::Cosh},   {"tanh", F::Tanh},   {"asin", F::Asin},   {"acos", F::Acos},
    {"atan", F::Atan},   {"sqrt", std::nullopt}, {"sin", F::Sin},  {"cos", F::Cos},
    {"tan", F::Tan},     {"sec", F::Sec},     {"csc", F::Csc},     {"cot", F::Cot},
    {"exp", F::Exp},     {"log", F::Log},     {"ln", F::Log},
}};
// split_letter_runs spells these letters out again, together with e, in its "xyzte" set; a symbol
// added here must be added there too, or runs containing it are not split.
constexpr std::array<std::string_view, 4> kSymbols = {"x", "y", "z", "t"};

// Null means the name is no function, while an entry with an empty second member means sqrt;
// callers must tell the two apart. The pointer refers to the constant table and stays valid.
const std::pair<std::string_view, std::optional<F>>* find_function(std::string_view name) {
  for (const auto& entry : kFunctionNames)
    if (entry.first == name) return &entry;
  return nullptr;
}

// Searching resumes behind the inserted text, so a replacement is not scanned again for the same
// sign. An empty `from` would match forever.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Group 1 is the function name and group 2 the digits of the power. The match must end in the
// opening bracket, because move_function_powers finds that bracket from the end of the match.
std::string function_power_pattern() {
  std::string names;
  for (const auto& [name, kind] : kFunctionNames) names += (names.empty() ? "" : "|") + std::string(name);
  return "\\b(" + names + ")\\s*\\*\\*\\s*(\\d+)\\s*\\(";
}

// Panics on a pattern that does not compile, so only patterns written in the code belong here, not
// user text.
PyValue fixed_pattern(std::string_view text) {
  auto compiled = compile_pattern(text, 0);
  if (!compiled) panic("a fixed pattern");
  return std::move(*compiled);
}

// sin**2(x+1) becomes (sin(x+1))**2, at most a few times.
std::string move_function_powers(std::string text) {
  const PyValue pattern = fixed_pattern(function_power_pattern());
  for (int n = 0; n < kMaxFunctionPowerRewrites; ++n) {
    auto found = re_match(pattern_of(pattern), MatchMode::Search, make_str(text), 0);
    if (!found || !found->is(Kind::Match)) break;
    const CaptureSet& spans = match_of(*found).spans;
    // The last matched character is the opening bracket. Counting from it finds its partner; round
    // brackets are enough, since rewrite has already turned the other kinds into them.
    const std::size_t open = spans[0]->end - 1;
    std::size_t close = open;
    int depth = 0;
    for (; close < text.size(); ++close) {
      if (text[close] == '(') ++depth;
      if (text[close] == ')' && --depth == 0) break;
    }
    // No closing partner: the text stays as it is, and the loop ends because the same match would
    // be found again.
    if (close >= text.size()) break;
    auto group = [&](std::size_t g) { return text.substr(spans[g]->start, spans[g]->end - spans[g]->start); };
    // For sin**2(x+1), open is 6 and close is 10, giving "(" + "sin" + "(x+1)" + ")**" + "2". The
    // name now stands directly before its bracket, so the next search does not match it again.
    text = text.substr(0, spans[0]->start) + "(" + group(1) + text.substr(open, close + 1 - open) + ")**" +
           group(2) + text.substr(close + 1);
  }
  return text;
}

bool is_letter_run_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// xy becomes x*y and x( becomes x*(; function names stay as they are.
std::string split_letter_runs(const std::string& text) {
  // Runs are maximal: xyz( gives x*y*z*(, and sin( stays a call because no star is added. Any
  // other run, such as theta, passes through whole so that the message can name it as typed.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_letter_run_char(text[i])) {
      out += text[i++];
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_letter_run_char(text[i])) ++i;
    const std::string_view run(text.data() + start, i - start);
    const std::string_view star = i < text.size() && text[i] == '(' ? "*" : "";
    const bool single = run == "pi" || run == "e" || std::ranges::find(kSymbols, run) != kSymbols.end();
    if (single) {
      out += run;
      out += star;
    } else if (find_function(run)) {
      out += run;
    } else if (run.find_first_not_of("xyzte") == std::string_view::npos) {
      for (std::size_t k = 0; k < run.size(); ++k) {
        if (k) out += '*';
        out += run[k];
      }
      out += star;
    } else {
      out += run;
    }
  }
  return out;
}

// The order matters. The signs come first because the function power pattern looks for **, and the
// powers move before the digit rule, which would turn the 2( of sin**2(x) into 2*( and hide the
// match.
std::string rewrite(std::string text) {
  static constexpr std::pair<std::string_view, std::string_view> kSigns[] = {
      {"^", "**"},      {"\u2212", "-"},   {"\u00B7", "*"},   {"\u00D7", "*"},
      {"\u03C0", "pi"}, {"\u00B2", "**2"}, {"\u00B3", "**3"}, {"\u03B8", "theta"},
      {"{", "("},       {"}", ")"},        {"[", "("},        {"]", ")"},
  };
  for (const auto& [from, to] : kSigns) replace_all(text, from, to);
  text = split_letter_runs(move_function_powers(std::move(text)));
  // The lookahead spares number exponents: 2x becomes 2*x and 2e becomes 2*e, but 2e5 stays one
  // number.
  text = regex_replace_all("(\\d)\\s*(?![eE][-+]?\\d)([A-Za-z(])", "\\1*\\2", text);
  // A closing bracket before a letter, digit or opening bracket multiplies: (x+1)(x-1) becomes
  // (x+1)*(x-1).
  return regex_replace_all("\\)\\s*([A-Za-z0-9(])", ")*\\1", text);
}

std::string unsupported_syntax(std::string_view text) { return "unsupported syntax in " + repr_str(text); }

std::string unknown_name(std::string_view name) {
  std::string symbols;
  for (std::string_view s : kSymbols) symbols += (symbols.empty() ? "" : ", ") + std::string(s);
  return "unknown name " + repr_str(name) + " (this capability uses " + symbols + ")";
}

using Built = std::expected<Expr, std::string>;

Built build_name(const std::string& name) {
  if (name == "pi") return Expr::constant(ExprKind::Pi);
  if (name == "e") return Expr::constant(ExprKind::E);
  if (std::ranges::find(kSymbols, name) != kSymbols.end()) return Expr::symbol(name);
  return std::unexpected(unknown_name(name));
}

// The left side is built first, so its message wins when both sides fail.
Built build_infix(const SyntaxNode& node, std::string_view text) {
  NUVO_TRY(left, build_expression(*node.children[0], text));
  NUVO_TRY(right, build_expression(*node.children[1], text));
  switch (node.op) {
    case '+': return expr_add(std::move(left), std::move(right));
    case '-': return expr_sub(std::move(left), std::move(right));
    case '*': return expr_mul(std::move(left), std::move(right));
    case '/':
      if (is_number(right, 0)) return std::unexpected(std::string("division by zero in the expression"));
      return expr_div(std::move(left), std::move(right));
    default: {
      // The default case is the power. A symbolic exponent has no magnitude and passes unchecked,
      // as in x**y; a constant one is bounded before make_power sees it.
      auto magnitude = exponent_magnitude(right);
      if (magnitude && *magnitude > kMaxExponent)
        return std::unexpected(std::string("exponents are limited to 64 in size"));
      return make_power(std::move(left), std::move(right));
    }
  }
}

// Accepts exactly one positional argument and no keyword arguments, which show up as a nonzero
// weight. An unknown function name is reported as unsupported syntax, not as an unknown name.
Built build_call(const SyntaxNode& node, std::string_view text) {
  const auto* function = find_function(node.name);
  if (!function || node.children.size() != 1 || node.weight != 0) return std::unexpected(unsupported_syntax(text));
  NUVO_TRY(argument, build_expression(*node.children[0], text));
  if (!function->second) return expr_sqrt(std::move(argument));
  return apply_function(*function->second, std::move(argument));
}

}  // namespace

std::string regex_replace_all(std::string_view pattern, std::string_view replacement, const std::string& text) {
  const PyValue compiled = fixed_pattern(pattern);
  auto replaced = re_sub(pattern_of(compiled), make_str(std::string(replacement)), make_str(text));
  if (!replaced) return text;
  return str_text(*replaced);
}

// Nothing also covers a constant that fails to evaluate, so an empty result does not prove that e
// has symbols.
std::optional<double> exponent_magnitude(const Expr& e) {
  if (!has_no_symbols(e)) return std::nullopt;
  auto value = evalf_expr(e, no_symbol_values);
  if (!value) return std::nullopt;
  return std::fabs(*value);
}

Built build_expression(const SyntaxNode& node, std::string_view text) {
  switch (node.kind) {
    case SyntaxKind::IntegerLiteral: return Expr::number(Rational(node.integer));
    case SyntaxKind::FloatLiteral: {
      auto exact = fraction_from_text(node.real);
      if (!exact) return std::unexpected(unsupported_syntax(text));
      return Expr::number(std::move(*exact));
    }
    case SyntaxKind::NameRef: return build_name(node.name);
    case SyntaxKind::UnaryOp: {
      NUVO_TRY(operand, build_expression(*node.children[0], text));
      if (node.op == '-') return expr_neg(std::move(operand));
      return operand;
    }
    case SyntaxKind::InfixOp: return build_infix(node, text);
    case SyntaxKind::CallExpr: return build_call(node, text);
    case SyntaxKind::ConstantLiteral:
    case SyntaxKind::OpaqueNode: break;
  }
  return std::unexpected(unsupported_syntax(text));
}

std::expected<Expr, std::string> parse_expression(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || count_chars(text) > kMaxChars)
    return std::unexpected(std::string("the expression is missing or too long"));
  const std::string rewritten = rewrite(std::string(trimmed));
  const std::vector<char32_t> chars = collect_chars(rewritten);
  auto tokens = tokenize_expression(chars);
  // A tokenizer failure and a parser failure both end as a null tree and share one message.
  SyntaxPtr tree = tokens ? parse_syntax_tree(*tokens) : nullptr;
  if (!tree) return std::unexpected("cannot read the expression " + repr_str(text));
  // Weighed before building, so an oversized tree is refused before any algebra is done on it.
  if (syntax_weight(*tree) >= kMaxWeight) return std::unexpected(std::string("the expression is too complex"));
  NUVO_TRY(e, build_expression(*tree, text));
  if (contains_undefined(e)) return std::unexpected(std::string("the expression is undefined"));
  return e;
}

}  // namespace nuvo
