/*
 * Walks a formula tree recursively and stops at the first fault. read_math_tree makes sure that a
 * value is a non-empty array starting with a string, wraps it in a Node and hands it to
 * check_tagged, which checks the arguments the tag calls for and goes back to read_math_tree for
 * child trees. Node's accessors depend on that order, so a Node must not be made from an unchecked
 * array.
 */
#include "math/tree_check.h"

#include <array>
#include <charconv>
#include <string_view>

#include "text.h"

namespace qorven {
namespace {

using nuvo::Json;
using Check = std::expected<void, std::string>;

Check fault(std::string text) { return std::unexpected(std::move(text)); }

Check unknown_node(std::string_view tag, std::size_t arguments) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), arguments).ptr;
  return fault("unknown node " + std::string(tag) + " with " + std::string(digits.data(), end) +
               " arguments");
}

// The node's arguments: its elements after the tag.
class Node {
 public:
  explicit Node(const nuvo::JsonArray& items) : items_(items) {}
  // Needs a non-empty array: a size of 0 would wrap round to a huge count.
  std::size_t count() const { return items_.size() - 1; }
  const std::string& tag() const { return items_[0].as_string(); }
  // Argument `n`, counted from 1; nullptr when the node has fewer.
  const Json* arg(std::size_t n) const { return n < items_.size() ? &items_[n] : nullptr; }

  Check text(std::size_t n) const {
    if (arg(n) == nullptr || !arg(n)->is_string()) return fault(tag() + ": text");
    return {};
  }
  // Dereferences the argument, so the caller must have checked the count first; text() makes that
  // check itself.
  Check tree(std::size_t n) const { return read_math_tree(*arg(n)); }
  Check tree_or_null(std::size_t n) const { return arg(n)->is_null() ? Check{} : tree(n); }

 private:
  const nuvo::JsonArray& items_;
};

// Runs the checks in order and gives the first fault.
template <class... Checks>
Check first_fault(Checks&&... checks) {
  Check result;
  // The fold over && stops at the first failure. Callers pass lambdas for this reason: plain
  // results would all be computed before the call, even after an earlier fault.
  static_cast<void>(((result = checks(), result.has_value()) && ...));
  return result;
}

Check check_rows(const Node& node) {
  const Json& rows = *node.arg(1);
  if (!rows.is_array()) return fault("m: rows");
  // Every row's shape is checked before any cell, so a malformed later row is reported ahead of a
  // bad cell in an earlier one.
  for (const Json& row : rows.items())
    if (!row.is_array()) return fault("m: row");
  for (const Json& row : rows.items())
    for (const Json& cell : row.items())
      if (Check cell_check = read_math_tree(cell); !cell_check) return cell_check;
  return {};
}

Check check_tagged(const Node& node) {
  const std::size_t n = node.count();
  const std::string& tag = node.tag();
  if (tag == "^_") {
    if (n != 3) return unknown_node(tag, n);
    return first_fault([&] { return node.tree(1); }, [&] { return node.tree(2); },
                       [&] { return node.tree(3); });
  }
  // Also turns away an empty tag before tag[0] is read.
  if (nuvo::count_chars(tag) != 1) return unknown_node(tag, n);
  switch (tag[0]) {
    case 'L':
      if (n != 3) break;
      return first_fault([&] { return node.text(1); }, [&] { return node.tree_or_null(2); },
                         [&] { return node.tree_or_null(3); });
    case '^':
    case '_':
      if (n != 2) break;
      return first_fault([&] { return node.tree(1); }, [&] { return node.tree(2); });
    case 'a':
      if (n != 2) break;
      return first_fault([&] { return node.text(1); }, [&] { return node.tree(2); });
    case 'd':
      if (n != 3) break;
      return first_fault([&] { return node.text(1); }, [&] { return node.text(2); },
                         [&] { return node.tree(3); });
    case 'f':
      // A minimum, not an exact count: arguments past the second are accepted unchecked.
      if (n < 2) break;
      return first_fault([&] { return node.tree(1); }, [&] { return node.tree(2); });
    case 'g':
      if (n < 1 || !node.arg(1)->is_array()) return fault("g: row");
      for (const Json& child : node.arg(1)->items())
        if (Check child_check = read_math_tree(child); !child_check) return child_check;
      return {};
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't':
      // No count check is needed, since text() reports a missing argument and one of the wrong
      // kind alike.
      return node.text(1);
    case 'q':
      if (n < 1) break;
      // The second tree is optional by absence only; a JSON null fails here as not a node, unlike
      // in 'L'.
      return first_fault([&] { return node.tree(1); }, [&] { return n >= 2 ? node.tree(2) : Check{}; });
    case 's':
      if (n < 1 || !node.arg(1)->is_number()) return fault("s: em");
      return {};
    case 'm':
      if (n < 3) break;
      return first_fault([&] { return check_rows(node); }, [&] { return node.text(2); },
                         [&] { return node.text(3); });
    default:
      break;
  }
  return unknown_node(tag, n);
}

}  // namespace

std::expected<void, std::string> read_math_tree(const Json& node) {
  if (!node.is_array() || node.items().empty() || !node.items()[0].is_string())
    return fault("not a node: " + nuvo::json_text(node));
  return check_tagged(Node(node.items()));
}

}  // namespace qorven
