/*
 * Runs built-in methods on containers and passes strings and extension values to their own
 * handlers. call_method_rows switches on the receiver's kind, find_method turns the name into an
 * enum value, and the kind's function switches on that. Lists, sets and dicts are all plain
 * vectors here, searched from the front with values_equal, so a lookup costs linear time and
 * stored order is kept. Mutators work on the receiver's own vector, and arguments are copied or
 * expanded before that vector changes.
 */
#include "py/methods.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "py/builtins.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/extension.h"
#include "py/iter.h"
#include "py/repr.h"
#include "py/str_methods.h"

namespace nuvo {

namespace {

// Each table is the list of names a kind accepts, in the order of its enum.
enum class ListMethod {
  Append, Extend, Insert, Pop, Popleft, Remove, Reverse, Clear, Copy, Index, Count, Add,
  Discard, Update,
};
// Names and enum must keep the same order and length, since find_method casts the position to the
// enum. A name left out at the end would leave an empty string in the table. The list also answers
// popleft, add, discard and update, which Python's own list lacks.
constexpr std::array<std::string_view, 14> kListNames = {
    "append", "extend", "insert", "pop", "popleft", "remove", "reverse", "clear", "copy",
    "index", "count", "add", "discard", "update",
};

enum class DictMethod { Get, Pop, Keys, Values, Items, Copy, Clear, Update };
constexpr std::array<std::string_view, 8> kDictNames = {
    "get", "pop", "keys", "values", "items", "copy", "clear", "update",
};

enum class SetMethod {
  Add, Discard, Remove, Pop, Copy, Clear, Union, Update, Intersection, IntersectionUpdate,
  Difference, DifferenceUpdate, SymmetricDifference, IsSubset, IsSuperset, IsDisjoint,
};
// Must match SetMethod place by place, as the other tables match theirs.
constexpr std::array<std::string_view, 16> kSetNames = {
    "add", "discard", "remove", "pop", "copy", "clear", "union", "update", "intersection",
    "intersection_update", "difference", "difference_update", "symmetric_difference",
    "issubset", "issuperset", "isdisjoint",
};

// Yields the enum value whose number is the name's position: "insert" is at 2 in kListNames and
// becomes ListMethod::Insert. An unknown name gives nothing, and the caller words the error.
template <class Method, std::size_t N>
std::optional<Method> find_method(std::string_view name,
                                  const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<Method>(i);
  return std::nullopt;
}

PyError no_method(std::string_view prefix, std::string_view name) {
  return unsupported(std::string(prefix) + std::string(name));
}

PyError missing_argument(std::string_view name) {
  return type_error(std::string(name) + "() missing an argument");
}

// Gives the position of the first equal item. Equality is values_equal, not identity, and there is
// no hash to shorten the scan.
std::optional<std::size_t> find_equal(std::span<const PyValue> items, const PyValue& x) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (values_equal(items[i], x)) return i;
  return std::nullopt;
}

bool holds(std::span<const PyValue> items, const PyValue& x) {
  return find_equal(items, x).has_value();
}

// Removes and gives the item at `at`; the item leaves the vector before the
// caller releases it.
PyValue take_at(std::vector<PyValue>& items, std::size_t at) {
  PyValue removed = std::move(items[at]);
  // Later items each move down one place, so order is kept and taking from the front costs the
  // whole length.
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
  return removed;
}

// index and count of a list or tuple.
PyResult sequence_search(std::span<const PyValue> items, bool is_index, std::string_view name,
                         std::span<const PyValue> args) {
  NUVO_TRY(x, method_arg(args, 0, name));
  if (is_index) {
    // The first match wins; a value that is absent is an error for index but simply 0 for count.
    if (auto at = find_equal(items, x)) return make_int(static_cast<std::int64_t>(*at));
    return std::unexpected(value_error(py_repr(x) + " is not in list"));
  }
  const auto count = std::ranges::count_if(items, [&](const PyValue& item) {
    return values_equal(item, x);
  });
  return make_int(static_cast<std::int64_t>(count));
}

PyResult list_method(const PyValue& receiver, ListMethod method, std::string_view name,
                     std::span<const PyValue> args) {
  // Held so that the list outlives its own change even when `receiver` lives inside it.
  const PyValue self = receiver;
  std::vector<PyValue>& items = seq_items(self);
  switch (method) {
    // The inline call_method already answers an append that has an argument, so this row serves
    // direct calls of call_method_rows and the missing-argument error.
    case ListMethod::Append: {
      NUVO_TRY(x, method_arg(args, 0, name));
      items.push_back(std::move(x));
      return make_none();
    }
    case ListMethod::Extend: {
      NUVO_TRY(source, method_arg(args, 0, name));
      NUVO_TRY(more, iterate_value(source));  // taken before the list grows: l.extend(l) doubles l
      items.insert(items.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
      return make_none();
    }
    case ListMethod::Insert: {
      NUVO_TRY(position, method_arg(args, 0, name));
      NUVO_TRY(i, to_index(position));
      NUVO_TRY(x, method_arg(args, 1, name));
      const auto n = static_cast<std::int64_t>(items.size());
      // A position out of range is pulled to the nearest end, not refused. With n = 3, -1 gives 2,
      // -10 gives -7 and then 0, and 10 gives 3.
      const std::int64_t at = std::clamp<std::int64_t>(i >= 0 ? i : n + i, 0, n);
      items.insert(items.begin() + at, std::move(x));
      return make_none();
    }
    case ListMethod::Pop: {
      // Tested before the argument is read, so an empty list gives an index error whatever was
      // passed.
      if (items.empty()) return std::unexpected(index_error());
      if (args.empty()) return take_at(items, items.size() - 1);
      NUVO_TRY(i, to_index(args[0]));
      const auto n = static_cast<std::int64_t>(items.size());
      // Negative positions count from the end, and unlike insert nothing is clamped: with n = 3,
      // -3 becomes 0 but -4 becomes -1 and fails.
      if (i < 0) i += n;
      if (i < 0 || i >= n) return std::unexpected(index_error());
      return take_at(items, static_cast<std::size_t>(i));
    }
    case ListMethod::Popleft:
      if (items.empty()) return std::unexpected(index_error());
      return take_at(items, 0);
    case ListMethod::Remove: {
      NUVO_TRY(x, method_arg(args, 0, name));
      auto at = find_equal(items, x);
      if (!at) return std::unexpected(value_error("list.remove(x): x not in list"));
      take_at(items, *at);
      return make_none();
    }
    case ListMethod::Reverse: std::ranges::reverse(items); return make_none();
    case ListMethod::Clear: {
      // The swap empties the list first; the old items are released only when `dropped` goes out
      // of scope, so their release can't meet a half-cleared vector.
      std::vector<PyValue> dropped;
      dropped.swap(items);
      return make_none();
    }
    case ListMethod::Copy: return make_list(items);
    case ListMethod::Index: return sequence_search(items, true, name, args);
    case ListMethod::Count: return sequence_search(items, false, name, args);
    case ListMethod::Add: {
      NUVO_TRY(x, method_arg(args, 0, name));
      // Treats the list as a set: x goes in only when no equal item is there yet.
      if (!holds(items, x)) items.push_back(std::move(x));
      return make_none();
    }
    case ListMethod::Discard: {
      NUVO_TRY(x, method_arg(args, 0, name));
      // An absent item is no error here, unlike in remove.
      if (auto at = find_equal(items, x)) take_at(items, *at);
      return make_none();
    }
    case ListMethod::Update: {
      NUVO_TRY(source, method_arg(args, 0, name));
      NUVO_TRY(more, iterate_value(source));
      // Each check sees the items added just before it, so repeats in the source go in once: [1]
      // updated with [2, 2] becomes [1, 2].
      for (PyValue& item : more)
        if (!holds(items, item)) items.push_back(std::move(item));
      return make_none();
    }
  }
  // Each case above returns, so only a value outside the enum could get here.
  return std::unexpected(no_method("method .", name));
}

PyResult dict_method(const PyValue& receiver, DictMethod method, std::string_view name,
                     std::span<const PyValue> args) {
  // Keeps the dict alive through the call, as in list_method; `pairs` refers into it.
  const PyValue self = receiver;
  auto& pairs = dict_pairs(self);
  auto find_key = [&](const PyValue& key) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (values_equal(pairs[i].first, key)) return i;
    return std::nullopt;
  };
  switch (method) {
    case DictMethod::Get: {
      NUVO_TRY(key, method_arg(args, 0, name));
      if (auto at = find_key(key)) return pairs[*at].second;
      // Without a default, a missing key gives None, where pop gives a key error.
      return args.size() > 1 ? args[1] : make_none();
    }
    case DictMethod::Pop: {
      NUVO_TRY(key, method_arg(args, 0, name));
      if (auto at = find_key(key)) {
        // The whole entry is moved out before the erase, so its key and value are released only
        // after `pairs` is in order again.
        std::pair<PyValue, PyValue> removed = std::move(pairs[*at]);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(*at));
        return std::move(removed.second);
      }
      if (args.size() > 1) return args[1];
      return std::unexpected(key_error(py_repr(key)));
    }
    // All three build a new list in stored order. It is not a live view as in Python, so later
    // changes to the dict don't show in it.
    case DictMethod::Keys:
    case DictMethod::Values:
    case DictMethod::Items: {
      std::vector<PyValue> out;
      out.reserve(pairs.size());
      for (const auto& [k, v] : pairs) {
        if (method == DictMethod::Keys)
          out.push_back(k);
        else if (method == DictMethod::Values)
          out.push_back(v);
        else
          out.push_back(make_tuple({k, v}));
      }
      return make_list(std::move(out));
    }
    case DictMethod::Copy: return make_dict(pairs);
    case DictMethod::Clear: {
      std::vector<std::pair<PyValue, PyValue>> dropped;
      dropped.swap(pairs);
      return make_none();
    }
    case DictMethod::Update: {
      NUVO_TRY(other, method_arg(args, 0, name));
      if (!other.is(Kind::Dict)) return std::unexpected(unsupported("dict.update with a non-dict"));
      // A picture of the entries: the update may be of the receiver itself.
      const std::vector<std::pair<PyValue, PyValue>> entries = dict_pairs(other);
      for (const auto& [k, v] : entries) NUVO_CHECK(py_setitem(self, k, v));
      return make_none();
    }
  }
  return std::unexpected(no_method("method .", name));
}

// Items of the receiver that are (keep_equal) or are not equal to some item
// of every other (any other, for difference).
std::vector<PyValue> filter_items(std::span<const PyValue> items,
                                  const std::vector<std::vector<PyValue>>& others,
                                  bool keep_equal) {
  std::vector<PyValue> kept;
  for (const PyValue& item : items) {
    // For items 1, 2, 3 and others [2, 3] and [3], keep_equal keeps 3 and its opposite keeps 1.
    // With no others both tests hold trivially, so all items are kept.
    const bool keep = keep_equal
                          ? std::ranges::all_of(others, [&](const auto& o) { return holds(o, item); })
                          : std::ranges::none_of(others, [&](const auto& o) { return holds(o, item); });
    if (keep) kept.push_back(item);
  }
  return kept;
}

PyResult set_method(const PyValue& receiver, SetMethod method, std::string_view name,
                    std::span<const PyValue> args) {
  const PyValue self = receiver;
  std::vector<PyValue>& items = seq_items(self);
  // These methods come first because their argument is an item, not an iterable: add(5) would fail
  // in the iterate_value loop below.
  switch (method) {
    case SetMethod::Add: {
      NUVO_TRY(x, method_arg(args, 0, name));
      if (!holds(items, x)) items.push_back(std::move(x));
      return make_none();
    }
    case SetMethod::Discard:
    case SetMethod::Remove: {
      NUVO_TRY(x, method_arg(args, 0, name));
      if (auto at = find_equal(items, x)) {
        take_at(items, *at);
        return make_none();
      }
      // The one difference between remove and discard.
      if (method == SetMethod::Remove) return std::unexpected(key_error(py_repr(x)));
      return make_none();
    }
    default: break;
  }
  // Every other method reads a picture of the receiver and of each argument's items.
  const std::vector<PyValue> working = items;
  // Filled completely before the receiver changes, so an argument that can't be iterated leaves
  // the set as it was. An entry taken from a list may still hold repeats.
  std::vector<std::vector<PyValue>> others;
  others.reserve(args.size());
  for (const PyValue& arg : args) {
    NUVO_TRY(other, iterate_value(arg));
    others.push_back(std::move(other));
  }
  // Replaces the contents of the receiver's own vector and answers None; the methods that make a
  // new set leave the receiver alone.
  auto store = [&](std::vector<PyValue> result) {
    result.swap(items);  // the old items are released on return
    return make_none();
  };
  switch (method) {
    case SetMethod::Pop:
      if (working.empty()) return std::unexpected(key_error("'pop from an empty set'"));
      // Takes from `items`, because `working` is a copy and changing it would leave the set
      // untouched. The front item goes first.
      return take_at(items, 0);
    case SetMethod::Copy: return make_set(working);
    case SetMethod::Clear: return store({});
    case SetMethod::Union:
    case SetMethod::Update: {
      // Checking against the growing result keeps items unique across arguments: {1} with [2, 2]
      // and [2, 3] gives 1, 2, 3.
      std::vector<PyValue> result = working;
      for (const auto& other : others)
        for (const PyValue& item : other)
          if (!holds(result, item)) result.push_back(item);
      return method == SetMethod::Union ? make_set(std::move(result)) : store(std::move(result));
    }
    case SetMethod::Intersection: return make_set(filter_items(working, others, true));
    case SetMethod::IntersectionUpdate: return store(filter_items(working, others, true));
    case SetMethod::Difference: return make_set(filter_items(working, others, false));
    case SetMethod::DifferenceUpdate: return store(filter_items(working, others, false));
    case SetMethod::SymmetricDifference: {
      if (others.empty()) return std::unexpected(missing_argument(name));
      // Repeats must go first, since the second loop checks only against `working`. For {1, 2} and
      // [2, 3, 3] the result is 1, 3; without this step 3 would be added twice.
      const std::vector<PyValue> theirs = distinct_values(others[0]);
      std::vector<PyValue> result;
      for (const PyValue& item : working)
        if (!holds(theirs, item)) result.push_back(item);
      for (const PyValue& item : theirs)
        if (!holds(working, item)) result.push_back(item);
      return make_set(std::move(result));
    }
    case SetMethod::IsSubset:
    case SetMethod::IsSuperset:
    case SetMethod::IsDisjoint: {
      if (others.empty()) return std::unexpected(missing_argument(name));
      // Repeats do no harm in these tests, which only ask about membership. An empty receiver is
      // both a subset of and disjoint from anything.
      const std::vector<PyValue>& other = others[0];
      if (method == SetMethod::IsSubset)
        return make_bool(std::ranges::all_of(working, [&](const PyValue& x) { return holds(other, x); }));
      if (method == SetMethod::IsSuperset)
        return make_bool(std::ranges::all_of(other, [&](const PyValue& x) { return holds(working, x); }));
      return make_bool(std::ranges::none_of(working, [&](const PyValue& x) { return holds(other, x); }));
    }
    // Add, Discard and Remove have already returned from the first switch.
    default: break;
  }
  return std::unexpected(no_method("method set.", name));
}

}  // namespace

std::expected<PyValue, PyError> method_arg(std::span<const PyValue> args, std::size_t i,
                                           std::string_view name) {
  if (i >= args.size()) return std::unexpected(missing_argument(name));
  // Handing out a copy lets callers move it into a container while `args` stays intact.
  return args[i];
}

PyResult call_method_rows(const PyValue& receiver, std::string_view name,
                          std::span<const PyValue> args) {
  switch (receiver.kind()) {
    case Kind::List:
      if (auto method = find_method<ListMethod>(name, kListNames))
        return list_method(receiver, *method, name, args);
      break;
    case Kind::Tuple:
      // Tuples can't change, so these two searches are their whole table.
      if (name == "index" || name == "count")
        return sequence_search(seq_items(receiver), name == "index", name, args);
      break;
    case Kind::Dict:
      if (auto method = find_method<DictMethod>(name, kDictNames))
        return dict_method(receiver, *method, name, args);
      break;
    case Kind::Set:
      if (auto method = find_method<SetMethod>(name, kSetNames))
        return set_method(receiver, *method, name, args);
      // Returns here rather than breaking, to put "set." in the message.
      return std::unexpected(no_method("method set.", name));
    case Kind::Str: return str_method(str_text(receiver), name, args);
    default:
      // The box judges the name itself; ExtensionBox's default refuses with the same "method ."
      // wording as below.
      if (is_extension(receiver)) return extension_of(receiver).call_method(receiver, name, args);
      break;
  }
  return std::unexpected(no_method("method .", name));
}

}  // namespace nuvo
