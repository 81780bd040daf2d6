// Recursive descent over Python's expression grammar, loosest level first.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "num/float_text.h"
#include "symparse/syntax.h"

namespace nuvo {

namespace {

// Includes True, False and None, so a caller that accepts those as values must test for them
// before is_keyword.
constexpr std::array<std::string_view, 35> kKeywords = {
    "False", "None", "True", "and", "as", "assert", "async", "await", "break",
    "class", "continue", "def", "del", "elif", "else", "except", "finally", "for",
    "from", "global", "if", "import", "in", "is", "lambda", "nonlocal", "not",
    "or", "pass", "raise", "return", "try", "while", "with", "yield",
};

bool is_keyword(std::string_view text) { return std::ranges::find(kKeywords, text) != kKeywords.end(); }

// The two-operand levels from the vertical bar to the term level.
constexpr std::array<std::array<std::string_view, 5>, 6> kInfixLevels = {{
    {"|"}, {"^"}, {"&"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "//", "%", "@"},
}};
// The loosest infix level, where the operands of comparisons, star expressions and comprehension
// targets begin.
constexpr std::size_t kBarLevel = 0;

SyntaxPtr make_node(SyntaxKind kind) {
  auto node = std::make_unique<SyntaxNode>();
  node->kind = kind;
  return node;
}

// Stands for syntax that is accepted but not represented: the operands are dropped and their
// combined weight is kept.
SyntaxPtr opaque(std::uint64_t weight) {
  auto node = make_node(SyntaxKind::OpaqueNode);
  node->weight = weight;
  return node;
}

// syntax_weight relies on this order, left operand at index 0 and right operand at index 1.
SyntaxPtr infix(char op, SyntaxPtr left, SyntaxPtr right) {
  auto node = make_node(SyntaxKind::InfixOp);
  node->op = op;
  node->children.push_back(std::move(left));
  node->children.push_back(std::move(right));
  return node;
}

// Removes the underscores from a numeral when each sits between two characters that pass as hex
// digits, so "1_000" becomes "1000" while "1__0" and "1_" fail. The text is changed on success
// only.
bool check_underscores(std::string& digits) {
  // Rejecting a leading underscore first makes digits[i - 1] below a valid access.
  if (!digits.empty() && digits.front() == '_') return false;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] != '_') continue;
    if (i + 1 >= digits.size() || !std::isxdigit(static_cast<unsigned char>(digits[i - 1])) ||
        !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
      return false;
  }
  std::erase(digits, '_');
  return true;
}

// An empty text passes, so callers test for emptiness separately.
bool all_of(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// Works on its own lower-cased copy, so prefixes, hex digits and exponent marks need one spelling.
// A malformed numeral gives nullptr. The radix forms are handled first, because their letters
// would confuse the later tests for an exponent.
SyntaxPtr read_number_literal(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    const int radix = text[1] == 'x' ? 16 : (text[1] == 'o' ? 8 : 2);
    std::string digits = text.substr(2);
    // Python allows one underscore right after the prefix, as in 0x_ff, which check_underscores
    // would refuse as a leading one.
    if (!digits.empty() && digits.front() == '_') digits.erase(0, 1);
    if (!check_underscores(digits) || digits.empty()) return nullptr;
    const std::string_view allowed = radix == 16 ? "0123456789abcdef" : (radix == 8 ? "01234567" : "01");
    if (!all_of(digits, allowed)) return nullptr;
    auto node = make_node(SyntaxKind::IntegerLiteral);
    node->integer.set_str(digits, radix);
    return node;
  }
  if (text.ends_with('j')) {
    // The part before the j must be a valid numeral itself; its value is then dropped, as the node
    // records just a constant.
    if (!read_number_literal(text.substr(0, text.size() - 1))) return nullptr;
    return make_node(SyntaxKind::ConstantLiteral);
  }
  if (!check_underscores(text) || text.empty()) return nullptr;
  if (all_of(text, "0123456789")) {
    // Python refuses leading zeros in a decimal integer, so 007 fails, while 0 and 00 pass.
    if (text.size() >= 2 && text[0] == '0' && !all_of(text, "0")) return nullptr;
    auto node = make_node(SyntaxKind::IntegerLiteral);
    node->integer.set_str(text, 10);
    return node;
  }
  const std::size_t e = text.find('e');
  // Without an exponent, e is npos and substr takes the whole text as the mantissa.
  const std::string_view mantissa = std::string_view(text).substr(0, e);
  if (e != std::string::npos) {
    std::string_view exponent = std::string_view(text).substr(e + 1);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) exponent.remove_prefix(1);
    if (exponent.empty() || !all_of(exponent, "0123456789")) return nullptr;
  }
  // One dot may stand at either end, as in "1." or ".5", but not alone.
  if (mantissa.empty() || mantissa == "." || std::ranges::count(mantissa, '.') > 1 ||
      !all_of(mantissa, "0123456789."))
    return nullptr;
  if (e == std::string::npos && mantissa.find('.') == std::string_view::npos) return nullptr;
  auto value = read_decimal_literal(text);
  if (!value) return nullptr;
  auto node = make_node(SyntaxKind::FloatLiteral);
  node->real = *value;
  return node;
}

// Holds one cursor into the token list, which the methods move forward as they recognise syntax. A
// nullptr result means a syntax error and is passed straight up; the cursor is not moved back, so
// there is no second attempt with another rule. The list must end with an END token, since cur()
// does no bounds check and the loops depend on END matching none of their tokens.
class Parser {
 public:
  explicit Parser(const std::vector<ExprToken>& tokens) : t_(tokens) {}

  SyntaxPtr root() {
    if (cur().kind == TokenKind::END) return nullptr;
    auto e = starred_or_named();
    if (!e) return nullptr;
    if (is_op(",")) {
      std::uint64_t sum = syntax_weight(*e);
      while (is_op(",")) {
        ++i_;
        // A trailing comma is allowed, so "a," is a one-element tuple.
        if (cur().kind == TokenKind::END) break;
        auto next = starred_or_named();
        if (!next) return nullptr;
        sum += syntax_weight(*next);
      }
      e = opaque(sum + 2);
    }
    // Rejects leftover tokens, as in "a b", where a valid expression ends too early.
    if (cur().kind != TokenKind::END) return nullptr;
    return e;
  }

 private:
  const ExprToken& cur() const { return t_[i_]; }
  bool is_op(std::string_view text) const { return cur().kind == TokenKind::OP && cur().text == text; }
  bool is_kw(std::string_view text) const { return cur().kind == TokenKind::NAME && cur().text == text; }
  // Moves the cursor on a match only, so a failed test can be followed by a test for something
  // else.
  bool expect_op(std::string_view text) {
    if (!is_op(text)) return false;
    ++i_;
    return true;
  }
  bool expect_kw(std::string_view text) {
    if (!is_kw(text)) return false;
    ++i_;
    return true;
  }

  SyntaxPtr starred_or_named() {
    if (expect_op("*")) {
      auto e = infix_level(kBarLevel);
      return e ? opaque(syntax_weight(*e) + 2) : nullptr;
    }
    auto a = conditional();
    if (!a || !expect_op(":=")) return a;
    auto b = conditional();
    return b ? opaque(syntax_weight(*a) + syntax_weight(*b) + 1) : nullptr;
  }

  SyntaxPtr conditional() {
    if (expect_kw("lambda")) {
      std::uint64_t names = 0;
      // Parameters are scanned as a flat run of names and punctuation. Any other token, END
      // included, gives nullptr, which also stops the loop when no colon follows. For "lambda x:
      // x" there is one name and a body of weight 2, so the weight is 2 + 2 + 2 = 6.
      while (!is_op(":")) {
        if (cur().kind == TokenKind::NAME && !is_keyword(cur().text)) {
          ++names;
        } else if (!(cur().kind == TokenKind::OP &&
                     (cur().text == "," || cur().text == "*" || cur().text == "/" || cur().text == "=" ||
                      cur().text == "**"))) {
          return nullptr;
        }
        ++i_;
      }
      ++i_;
      auto body = conditional();
      return body ? opaque(2 * names + syntax_weight(*body) + 2) : nullptr;
    }
    auto a = or_chain();
    if (!a || !expect_kw("if")) return a;
    auto c = or_chain();
    if (!c || !expect_kw("else")) return nullptr;
    // Recursing for the else branch makes chained conditionals group to the right, while the test
    // in the middle is limited to an or-chain.
    auto b = conditional();
    return b ? opaque(syntax_weight(*a) + syntax_weight(*c) + syntax_weight(*b) + 1) : nullptr;
  }

  SyntaxPtr or_chain() { return bool_chain("or"); }

  // Serves both boolean levels: operands of "or" are "and" chains, and operands of "and" are
  // negations or comparisons. A chain costs 2 once, whatever its length, so "a or b or c" weighs 6
  // + 2 = 8.
  SyntaxPtr bool_chain(std::string_view keyword) {
    auto next = [&] { return keyword == "or" ? bool_chain("and") : not_or_comparison(); };
    auto a = next();
    if (!a || !is_kw(keyword)) return a;
    std::uint64_t sum = syntax_weight(*a);
    while (expect_kw(keyword)) {
      auto b = next();
      if (!b) return nullptr;
      sum += syntax_weight(*b);
    }
    return opaque(sum + 2);
  }

  // Consumes one comparison operator; false when there is none here.
  bool comparison_operator(bool& failed) {
    static constexpr std::array<std::string_view, 6> ops = {"==", "!=", "<", ">", "<=", ">="};
    if (cur().kind == TokenKind::OP && std::ranges::find(ops, cur().text) != ops.end()) {
      ++i_;
      return true;
    }
    if (expect_kw("in")) return true;
    if (expect_kw("not")) {
      // After an operand, "not" is valid only as part of "not in". Returning true with failed set
      // lets the caller tell this error from the absence of an operator.
      failed = !expect_kw("in");
      return true;
    }
    if (expect_kw("is")) {
      // The result is ignored on purpose: "is" and "is not" are both complete operators.
      expect_kw("not");
      return true;
    }
    return false;
  }

  SyntaxPtr not_or_comparison() {
    if (expect_kw("not")) {
      auto e = not_or_comparison();
      return e ? opaque(syntax_weight(*e) + 2) : nullptr;
    }
    auto a = infix_level(kBarLevel);
    if (!a) return nullptr;
    std::uint64_t sum = syntax_weight(*a);
    std::uint64_t n = 0;
    bool failed = false;
    while (comparison_operator(failed)) {
      if (failed) return nullptr;
      auto b = infix_level(kBarLevel);
      if (!b) return nullptr;
      sum += syntax_weight(*b);
      ++n;
    }
    // A chain becomes one node with 1 per operator plus 1: "a < b < c" weighs 6 + 2 + 1 = 9.
    // Without an operator the operand passes through unchanged.
    return n == 0 ? std::move(a) : opaque(sum + n + 1);
  }

  // Parses one precedence level, taking operands from the next tighter one and from factor() after
  // the last. The loop folds to the left, so "a - b - c" becomes (a - b) - c.
  SyntaxPtr infix_level(std::size_t level) {
    auto operand = [&] { return level + 1 < kInfixLevels.size() ? infix_level(level + 1) : factor(); };
    auto a = operand();
    if (!a) return nullptr;
    const auto& ops = kInfixLevels[level];
    // Shorter rows of kInfixLevels are padded with empty views, so an empty token text must not
    // reach the search.
    while (cur().kind == TokenKind::OP && !cur().text.empty() &&
           std::ranges::find(ops, cur().text) != ops.end()) {
      const std::string op = cur().text;
      ++i_;
      auto b = operand();
      if (!b) return nullptr;
      // The four arithmetic operators keep their operands. The others become opaque with the same
      // surcharge of 2 that syntax_weight gives an InfixOp.
      if (op.size() == 1 && std::string_view("+-*/").find(op[0]) != std::string_view::npos)
        a = infix(op[0], std::move(a), std::move(b));
      else
        a = opaque(syntax_weight(*a) + syntax_weight(*b) + 2);
    }
    return a;
  }

  SyntaxPtr factor() {
    if (is_op("+") || is_op("-")) {
      const char sign = cur().text[0];
      ++i_;
      // The operand is a whole factor, so a sign binds looser than a power: -x**2 is read as
      // -(x**2).
      auto e = factor();
      if (!e) return nullptr;
      auto node = make_node(SyntaxKind::UnaryOp);
      node->op = sign;
      node->children.push_back(std::move(e));
      return node;
    }
    if (expect_op("~")) {
      auto e = factor();
      return e ? opaque(syntax_weight(*e) + 2) : nullptr;
    }
    if (is_kw("await")) return nullptr;
    auto a = atom();
    if (!a || !expect_op("**")) return a;
    // Taking the exponent from factor() allows a sign, as in 2**-1, and groups to the right, so
    // 2**3**2 is 2**(3**2).
    auto b = factor();
    // The character '^' marks a power here. It cannot clash with Python's own ^ operator, which
    // infix_level turns into an opaque node.
    return b ? infix('^', std::move(a), std::move(b)) : nullptr;
  }

  // The clauses after an element of weight w.
  SyntaxPtr comprehension(std::uint64_t w) {
    // Each for clause adds its target, its iterable and 1, and each filter adds its own weight.
    // For "x for x in y" that is 2 + 1, then 2 + 2 + 1, so 8.
    std::uint64_t running = w + 1;
    while (expect_kw("for")) {
      // Parsed below the comparison level, otherwise the "in" that follows would be taken as a
      // membership test.
      auto target = infix_level(kBarLevel);
      if (!target || !expect_kw("in")) return nullptr;
      // An or-chain stops before "if", leaving it to the filter loop; a full conditional would
      // claim it and then demand an "else".
      auto iterable = or_chain();
      if (!iterable) return nullptr;
      running += syntax_weight(*target) + syntax_weight(*iterable) + 1;
      while (expect_kw("if")) {
        auto c = or_chain();
        if (!c) return nullptr;
        running += syntax_weight(*c);
      }
    }
    return opaque(running);
  }

  SyntaxPtr atom() {
    auto a = primary();
    // Trailers apply from left to right, so a.b[c](d) wraps the result of each step in the next. A
    // nullptr from trailer() ends the loop and is returned.
    while (a && cur().kind == TokenKind::OP && cur().text.size() == 1 &&
           (cur().text == "[" || cur().text == "." || cur().text == "("))
      a = trailer(std::move(a));
    return a;
  }

  SyntaxPtr primary() {
    // Refers to the element in the token vector, so it stays valid after the cursor moves on.
    const ExprToken& token = cur();
    switch (token.kind) {
      case TokenKind::NAME:
        ++i_;
        // Must come before the keyword test, which would reject these three names.
        if (token.text == "False" || token.text == "True" || token.text == "None")
          return make_node(SyntaxKind::ConstantLiteral);
        if (is_keyword(token.text)) return nullptr;
        {
          auto node = make_node(SyntaxKind::NameRef);
          node->name = token.text;
          return node;
        }
      // Adjacent string literals are joined by Python, so a run of them is one constant.
      case TokenKind::STRING:
        while (cur().kind == TokenKind::STRING) ++i_;
        return make_node(SyntaxKind::ConstantLiteral);
      case TokenKind::NUMBER: ++i_; return read_number_literal(token.text);
      case TokenKind::OP:
        if (token.text == "...") {
          ++i_;
          return make_node(SyntaxKind::ConstantLiteral);
        }
        if (token.text == "(") return parenthesized();
        if (token.text == "[") return list_display();
        if (token.text == "{") return brace_display();
        return nullptr;
      case TokenKind::END: return nullptr;
    }
    return nullptr;
  }

  // Distinguishes the empty tuple, a generator, plain grouping and a tuple by what follows the
  // first element. Grouping returns the inner node as it is, so "(a)" weighs 2 like "a", while
  // "(a, b)" weighs 2 + 2 + 2 = 6.
  SyntaxPtr parenthesized() {
    ++i_;
    if (expect_op(")")) return opaque(2);
    auto e = starred_or_named();
    if (!e) return nullptr;
    if (is_kw("for")) {
      auto comp = comprehension(syntax_weight(*e));
      return comp && expect_op(")") ? std::move(comp) : nullptr;
    }
    if (expect_op(")")) return e;
    std::uint64_t sum = syntax_weight(*e);
    while (expect_op(",")) {
      // A comma right before the closing parenthesis ends the tuple without another element.
      if (is_op(")")) break;
      auto next = starred_or_named();
      if (!next) return nullptr;
      sum += syntax_weight(*next);
    }
    return expect_op(")") ? opaque(sum + 2) : nullptr;
  }

  SyntaxPtr list_display() {
    ++i_;
    std::uint64_t sum = 0;
    while (!is_op("]")) {
      auto e = starred_or_named();
      if (!e) return nullptr;
      if (is_kw("for")) e = comprehension(syntax_weight(*e));
      // Checks the comprehension result; the element itself was checked before.
      if (!e) return nullptr;
      sum += syntax_weight(*e);
      if (!expect_op(",")) break;
    }
    return expect_op("]") ? opaque(sum + 2) : nullptr;
  }

  // Sets and dicts share this path; a colon after the element adds the weight of its value. "{a:
  // b}" weighs 2 + 2 + 1 = 5 and "{}" weighs 1.
  SyntaxPtr brace_display() {
    ++i_;
    std::uint64_t sum = 0;
    while (!is_op("}")) {
      std::uint64_t element = 0;
      if (expect_op("**")) {
        auto v = starred_or_named();
        if (!v) return nullptr;
        element = syntax_weight(*v);
      } else {
        auto k = starred_or_named();
        if (!k) return nullptr;
        element = syntax_weight(*k);
        if (expect_op(":")) {
          auto v = conditional();
          if (!v) return nullptr;
          element += syntax_weight(*v);
        }
      }
      if (is_kw("for")) {
        auto comp = comprehension(element);
        if (!comp) return nullptr;
        // The comprehension weight already contains the element, so it replaces the value instead
        // of adding to it.
        element = syntax_weight(*comp);
      }
      sum += element;
      if (!expect_op(",")) break;
    }
    return expect_op("}") ? opaque(sum + 1) : nullptr;
  }

  SyntaxPtr trailer(SyntaxPtr a) {
    const std::string open = cur().text;
    ++i_;
    if (open == ".") {
      // After a dot a name is required. It is not stored; an attribute access just adds 2.
      if (cur().kind != TokenKind::NAME || is_keyword(cur().text)) return nullptr;
      ++i_;
      return opaque(syntax_weight(*a) + 2);
    }
    if (open == "[") return subscript(std::move(a));
    return call(std::move(a));
  }

  // An optional part of a slice: absent before ":", "," or "]".
  bool slice_part(std::uint64_t& sum) {
    // An absent part consumes nothing and adds no weight, and the delimiter is left for
    // subscript().
    if (is_op(":") || is_op(",") || is_op("]")) return true;
    auto e = conditional();
    if (!e) return false;
    sum += syntax_weight(*e);
    return true;
  }

  SyntaxPtr subscript(SyntaxPtr a) {
    std::uint64_t sum = 0;
    do {
      if (!slice_part(sum)) return nullptr;
      if (expect_op(":")) {
        if (!slice_part(sum)) return nullptr;
        if (expect_op(":") && !slice_part(sum)) return nullptr;
      }
    } while (expect_op(",") && !is_op("]"));
    if (!expect_op("]")) return nullptr;
    return opaque(syntax_weight(*a) + sum + 2);
  }

  // Sorts arguments into positional nodes, which may be kept, and keyword and starred ones, of
  // which the weight alone remains. Keyword arguments still allow a CallExpr; starred arguments
  // and generators do not.
  SyntaxPtr call(SyntaxPtr a) {
    std::vector<SyntaxPtr> positional;
    std::uint64_t keyword_weight = 0;
    std::uint64_t star_weight = 0;
    bool keyword_seen = false;
    while (!is_op(")")) {
      // Looks one token ahead to tell "n=1" from an expression that starts with a name. The END
      // token guarantees that a NAME has a successor.
      const bool named = cur().kind == TokenKind::NAME && t_[i_ + 1].kind == TokenKind::OP && t_[i_ + 1].text == "=";
      if (named) {
        i_ += 2;
        auto v = conditional();
        if (!v) return nullptr;
        keyword_weight += syntax_weight(*v) + 1;
        keyword_seen = true;
      } else if (expect_op("*")) {
        auto v = conditional();
        if (!v) return nullptr;
        star_weight += syntax_weight(*v) + 2;
      } else if (expect_op("**")) {
        auto v = conditional();
        if (!v) return nullptr;
        star_weight += syntax_weight(*v) + 1;
        keyword_seen = true;
      } else {
        auto v = conditional();
        if (!v) return nullptr;
        if (is_kw("for")) {
          auto comp = comprehension(syntax_weight(*v));
          if (!comp) return nullptr;
          star_weight += syntax_weight(*comp);
        } else {
          // Python forbids a positional argument after a keyword or ** argument.
          if (keyword_seen) return nullptr;
          positional.push_back(std::move(v));
        }
      }
      if (!expect_op(",")) break;
    }
    if (!expect_op(")")) return nullptr;
    // A call on a plain name keeps that name and its positional arguments. For "f(x, n=1)" the
    // children are just x, and weight holds 1 + 1 = 2 for the keyword.
    if (a->kind == SyntaxKind::NameRef && star_weight == 0) {
      auto node = make_node(SyntaxKind::CallExpr);
      node->name = a->name;
      node->children = std::move(positional);
      node->weight = keyword_weight;
      return node;
    }
    // Matches the weight of a CallExpr: its fixed 3 is the 2 of a name plus the 1 added here.
    std::uint64_t sum = syntax_weight(*a) + keyword_weight + star_weight + 1;
    for (const SyntaxPtr& p : positional) sum += syntax_weight(*p);
    return opaque(sum);
  }

  // A reference, so the token list must outlive the parser.
  const std::vector<ExprToken>& t_;
  std::size_t i_ = 0;
};

}  // namespace

// Gives nullptr for an empty token list up to END as well as for a syntax error.
SyntaxPtr parse_syntax_tree(const std::vector<ExprToken>& tokens) { return Parser(tokens).root(); }

// Measures the size of a tree: a literal is 1, a name 2, and a unary or infix operator 2 plus its
// operands. The parser uses it to sum up operands before dropping them, so a change to these
// numbers must be matched by the sums passed to opaque().
std::uint64_t syntax_weight(const SyntaxNode& node) {
  switch (node.kind) {
    case SyntaxKind::IntegerLiteral:
    case SyntaxKind::FloatLiteral:
    case SyntaxKind::ConstantLiteral: return 1;
    case SyntaxKind::NameRef: return 2;
    case SyntaxKind::InfixOp: {
      // Left-leaning chains (a + b + c + ...) are walked down their left side.
      std::uint64_t sum = 0;
      // Avoids a recursion as deep as the chain is long; right operands still recurse. For "a + b
      // + c" the two steps add 4 each and the last operand 2, giving 10.
      const SyntaxNode* n = &node;
      while (n->kind == SyntaxKind::InfixOp) {
        sum += syntax_weight(*n->children[1]) + 2;
        n = n->children[0].get();
      }
      return sum + syntax_weight(*n);
    }
    case SyntaxKind::UnaryOp: return syntax_weight(*node.children[0]) + 2;
    case SyntaxKind::CallExpr: {
      // Here the weight field holds the keyword arguments alone, whereas in an OpaqueNode it is
      // the whole weight.
      std::uint64_t sum = 3 + node.weight;
      for (const SyntaxPtr& c : node.children) sum += syntax_weight(*c);
      return sum;
    }
    case SyntaxKind::OpaqueNode: return node.weight;
  }
  return 0;
}

}  // namespace nuvo
