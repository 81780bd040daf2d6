/*
 * Counts the values in a request's JSON lists and writes the sentences that refuse lists, lines or
 * computations past a limit. The count adds up over all the array inputs, and it matters only when
 * at least one array was read without being held. The refusals are built from shared pieces: one
 * names the lists, one picks the verb and one states the bound, so one list and several lists read
 * correctly everywhere. Nothing here allocates against or enforces the budget; callers get text or
 * a count and decide.
 */
#include "engine/list_budget.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace nuvo {

namespace {

// The items of every array in a JSON value, however deep (an array inside
// one counts by its own items), and whether any array was read without being
// held.
struct ListCount {
  std::size_t values = 0;
  bool unheld = false;
};

// Adds to `count` and never resets it, so one ListCount can gather several inputs. A scalar counts
// only as an item of an array, not as a member of an object: [1, [2, 3], {"a": 4, "b": [5]}] gives
// 1 + 2 + 1 = 4.
void count_lists(const Json& json, ListCount& count) {
  // Asked before the other forms, because an unheld array has only its length to give and no items
  // to walk.
  if (const std::optional<std::size_t> length = json.unheld_length()) {
    count.values += *length;
    count.unheld = true;
  } else if (const std::vector<double>* packed = json.packed_numbers()) {
    count.values += packed->size();
  } else if (json.is_array()) {
    for (const Json& item : json.items()) {
      if (item.is_array() || item.is_object()) {
        count_lists(item, count);
      } else {
        ++count.values;
      }
    }
  } else if (json.is_object()) {
    for (const JsonMember& member : json.members()) count_lists(member.value, count);
  }
}

// "x has <values> values", "the lists f and y have <values> values together".
std::string lists_have(std::vector<std::string_view> lists, std::int64_t values) {
  // One list takes its verb from has_or_have, since a procedure may have given it a plural name.
  // Several always take "have": the last word of "the lists f and y" is a list's name and would
  // mislead has_or_have.
  if (lists.size() == 1)
    return std::string(lists.front()) + std::string(has_or_have(lists.front())) + std::to_string(values) + " values";
  return list_names(std::move(lists)) + " have " + std::to_string(values) + " values together";
}

// "with <given> this computation accepts at most <most>, as more would
// <because>", without "with <given> " when `given` is empty.
std::string bound_clause(std::int64_t most, std::string_view given, std::string_view because) {
  std::string clause;
  if (!given.empty()) {
    clause += "with ";
    clause += given;
    clause += ' ';
  }
  clause += "this computation accepts at most " + std::to_string(most) + ", as more would ";
  clause += because;
  return clause;
}

}  // namespace

std::optional<UnheldLists> unheld_lists(std::span<const NamedInput> inputs) {
  ListCount total;
  std::vector<std::string_view> lists;
  for (const NamedInput& input : inputs) {
    // A list written as text is not a JSON array and is left out, as are objects at the top level.
    if (!input.value.is_json() || !input.value.as_json().is_array()) continue;
    count_lists(input.value.as_json(), total);
    lists.push_back(input.name);
  }
  // Once one array is unheld, the result names and counts the held ones too. The names are views
  // into `inputs`, which must outlive the result.
  if (!total.unheld) return std::nullopt;
  return UnheldLists{std::move(lists), total.values};
}

std::string unheld_lists_refusal(std::vector<std::string_view> lists, std::size_t values) {
  return lists_have(std::move(lists), static_cast<std::int64_t>(values)) + "; no computation accepts more than " +
         std::to_string(kMaxRequestListValues) + ", as more would need over 1 GB of memory";
}

std::string list_names(std::vector<std::string_view> lists) {
  // Expects at least one name; over_budget_refusal deals with an empty list before it calls this.
  if (lists.size() == 1) return std::string(lists.front());
  // Whatever the inputs' order.
  std::sort(lists.begin(), lists.end());
  std::string names = "the lists ";
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // The last name is joined by "and", the ones before it by commas: y, f, g becomes "the lists
    // f, g and y".
    if (i > 0) names += i + 1 == lists.size() ? " and " : ", ";
    names += lists[i];
  }
  return names;
}

std::string_view has_or_have(std::string_view subject) {
  if (!subject.starts_with("the ")) return " has ";
  // Without " of " the find gives npos and the whole subject is kept. "the list of alphas" is cut
  // to "the list", whose head "list" takes "has"; "the measured positions" keeps "positions" and
  // takes "have".
  const std::string_view phrase = subject.substr(0, subject.find(" of "));
  const std::string_view head = phrase.substr(phrase.rfind(' ') + 1);
  return head.ends_with('s') && head != "series" ? " have " : " has ";
}

std::string bound_sentence(std::string_view subject, std::string_view verb, std::int64_t size,
                           std::string_view unit, std::int64_t most, std::string_view given,
                           std::string_view because) {
  return std::string(subject) + std::string(verb) + std::to_string(size) + std::string(unit) + "; " +
         bound_clause(most, given, because);
}

std::string lists_bound_sentence(std::vector<std::string_view> lists, std::int64_t values, std::int64_t most,
                                 std::string_view given, std::string_view because) {
  return lists_have(std::move(lists), values) + "; " + bound_clause(most, given, because);
}

std::string characters_a_value(std::uint64_t characters, std::size_t lists) {
  return std::to_string(characters) +
         (lists == 1 ? " characters a value in its text" : " characters a value in their texts");
}

std::string over_budget_refusal(std::vector<std::string_view> lists) {
  constexpr std::string_view need = " would need over 1 GB of memory in this computation; give ";
  // With no list to name, the advice is for smaller inputs, as "fewer values" would refer to
  // nothing.
  if (lists.empty()) return "these inputs" + std::string(need) + "smaller ones";
  return list_names(std::move(lists)) + std::string(need) + "fewer values";
}

std::string over_budget_line_refusal() {
  return "the request on this line would need over 1 GB of memory; give fewer or shorter values";
}

std::string overlong_line_refusal(std::size_t bytes) {
  return "the line has " + std::to_string(bytes) + " bytes; at most " + std::to_string(kMaxRequestLineBytes) +
         " are read, as a longer line could need over 1 GB of memory while it is read";
}

}  // namespace nuvo
