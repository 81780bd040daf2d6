/*
 * Resolves a user's name for a quantity to its symbol by trying ever looser readings: exact
 * symbol, kind and role around a slash, kind, model label, description. The first two compare the
 * name as written; the others work on a trimmed, lower-case form. Each reading past the symbol
 * must pick out exactly one quantity. A slash or a known label settles the answer, even when that
 * answer is nothing.
 */
#include "engine/relation_names.h"

#include <vector>

#include "py/str_methods.h"
#include "text.h"

namespace nuvo {

namespace {

// Full Unicode lower-case mapping (a final capital sigma becomes a final
// sigma).
std::string lower(std::string_view text) {
  // When the lower-casing fails, the text is used unchanged, so matching goes on with its own
  // letter case.
  const PyResult lowered = str_method(text, "lower", {});
  return lowered ? std::string(str_text(*lowered)) : std::string(text);
}

std::string replace_all(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

// The symbol of the only quantity that passes `test`.
template <class Test>
std::optional<std::string> only_match(std::span<const Quantity> quantities, Test test) {
  const Quantity* found = nullptr;
  for (const Quantity& quantity : quantities) {
    if (!test(quantity)) continue;
    // A second match makes the name ambiguous, and no quantity is preferred by its position.
    if (found != nullptr) return std::nullopt;
    found = &quantity;
  }
  if (found == nullptr) return std::nullopt;
  return found->symbol;
}

bool has_match(std::span<const Quantity> quantities, auto test) {
  for (const Quantity& quantity : quantities)
    if (test(quantity)) return true;
  return false;
}

std::optional<std::string> by_label(std::span<const Quantity> quantities, const std::string& kind,
                                    const std::string& role) {
  const auto kind_and_role = [&](const Quantity& q) { return q.kind == kind && q.role == role; };
  // The kind alone is tried only when no quantity has both kind and role. If two have both, the
  // name stays ambiguous instead of widening.
  if (has_match(quantities, kind_and_role)) return only_match(quantities, kind_and_role);
  return only_match(quantities, [&](const Quantity& q) { return q.kind == kind; });
}

}  // namespace

std::optional<std::string> resolve_quantity_name(std::span<const Quantity> quantities, const Model& model,
                                                 std::string_view name) {
  for (const Quantity& quantity : quantities)
    if (quantity.symbol == name) return std::string(name);

  // Only the first slash splits, so "a/b/c" has the role "b/c". An empty role, as in
  // "temperature/", means "plain".
  if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    const std::string_view kind = name.substr(0, slash);
    std::string_view role = name.substr(slash + 1);
    if (role.empty()) role = "plain";
    return only_match(quantities, [&](const Quantity& q) { return q.kind == kind && q.role == role; });
  }

  // Kinds are compared with underscores, labels and descriptions with spaces: "Final_Speed" is
  // sought as the kind "final_speed" and then as "final speed".
  const std::string normalised = replace_all(lower(trim_white_space(name)), '_', ' ');
  const std::string kind_key = replace_all(normalised, ' ', '_');
  // A kind shared by several quantities does not end the search; a label or description may still
  // single one out.
  if (auto symbol = only_match(quantities, [&](const Quantity& q) { return q.kind == kind_key; })) return symbol;

  if (const auto label = model.labels.find(normalised); label != model.labels.end())
    return by_label(quantities, label->second.first, label->second.second);

  // Quantities without a description are skipped, or a blank name would match them.
  return only_match(quantities, [&](const Quantity& q) { return !q.desc.empty() && lower(q.desc) == normalised; });
}

}  // namespace nuvo
