#pragma once
// Python's expression grammar over formula text: a tokenizer and a
// recursive-descent parser. Only the shapes that become expressions get nodes
// of their own; every other well-formed construct collapses into an opaque
// node that keeps only its weight, the tree's size measure.
#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuvo {

enum class TokenKind : std::uint8_t { NUMBER, NAME, STRING, OP, END };

struct ExprToken {
  TokenKind kind;
  std::string text;  // NUMBER, NAME and OP only
};

enum class SyntaxKind : std::uint8_t {
  IntegerLiteral, FloatLiteral, ConstantLiteral, NameRef, InfixOp, UnaryOp, CallExpr, OpaqueNode,
};

struct SyntaxNode;
using SyntaxPtr = std::unique_ptr<SyntaxNode>;

struct SyntaxNode {
  SyntaxKind kind;
  mpz_class integer;                // IntegerLiteral
  double real = 0.0;                // FloatLiteral
  std::string name;                 // NameRef, CallExpr
  char op = 0;                      // InfixOp: + - * / ^ (for **); UnaryOp: + -
  std::vector<SyntaxPtr> children;  // InfixOp: left, right; UnaryOp: operand; CallExpr: positional arguments
  std::uint64_t weight = 0;         // OpaqueNode: its weight; CallExpr: the keyword weight
};

// Nothing on failure; the tokens end in END.
std::optional<std::vector<ExprToken>> tokenize_expression(std::span<const char32_t> text);
// Null on failure.
SyntaxPtr parse_syntax_tree(const std::vector<ExprToken>& tokens);
std::uint64_t syntax_weight(const SyntaxNode& node);

}  // namespace nuvo
