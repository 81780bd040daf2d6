/*
 * Reads the two embedded JSON documents into plain records and hands them out for as long as the
 * process runs. A text goes through parse_document and then down a chain of read functions, most
 * of which open a Record over a JSON value and copy its fields out. The first fault stops the
 * reading and travels back up as a text. catalogue and model_data start that chain on first use
 * and keep the result in static holders; the registry decides which catalogue rows stay and which
 * positions model_data accepts.
 */
#include "data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "catalogue_json.h"
#include "display_index_json.h"
#include "panic.h"

namespace qorven {
namespace {

using nuvo::Json;
// Either the value read or the text of the fault. A Fail converts to a Read of any type, so a
// fault passes up through readers with different results.
template <class T>
using Read = std::expected<T, std::string>;
using Fail = std::unexpected<std::string>;

Fail fail(std::string_view path, std::string_view fault) {
  return Fail(std::string(path) + ": " + std::string(fault));
}

// A 64-bit count has at most 20 digits, so the 24 characters suffice and the error code of
// to_chars needs no check.
std::string number_text(std::size_t n) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  return std::string(digits.data(), end);
}

// Paths grow by one step per level, with at_key adding the names: a bad capability is reported at
// "catalogue[3].topics[0].caps[2]".
std::string at_index(std::string_view path, std::size_t index) {
  return std::string(path) + "[" + number_text(index) + "]";
}

std::string at_key(std::string_view path, std::string_view key) {
  return std::string(path) + "." + std::string(key);
}

// Deepest nesting of arrays and objects; the value itself counts when it is one.
std::size_t nesting(const Json& value) {
  // A plain value gives 0, [] gives 1 and [[1]] gives 2: each container adds one to its deepest
  // child.
  std::size_t deepest = 0;
  if (value.is_array()) {
    for (const Json& item : value.items()) deepest = std::max(deepest, nesting(item));
  } else if (value.is_object()) {
    for (const nuvo::JsonMember& member : value.members()) deepest = std::max(deepest, nesting(member.value));
  } else {
    return 0;
  }
  return deepest + 1;
}

Read<Json> parse_document(std::string_view text) {
  auto document = nuvo::parse_json(text);
  if (!document) return Fail(document.error().text());
  // The limit itself is allowed: 127 levels pass and 128 are refused. Faults from this function
  // carry no path, as no record has been opened yet.
  if (nesting(*document) > kIndexMaxDepth)
    return Fail("arrays and objects nest more than " + number_text(kIndexMaxDepth) + " levels deep");
  return std::move(*document);
}

enum class Need : bool { Optional, Required };

// The fields of one record, given either as an object (keys in any order,
// unknown keys skipped, a key twice is a fault) or as an array of the field
// values in field order (trailing fields may be left out).
class Record {
 public:
  // The record keeps pointers into `value` and a view of `names`, so both must outlive it. The
  // read functions meet this by copying what they need before they return.
  static Read<Record> open(const Json& value, std::span<const std::string_view> names, std::string path) {
    Record record(names, std::move(path));
    if (value.is_object()) {
      std::unordered_set<std::string_view> seen;
      for (const nuvo::JsonMember& member : value.members()) {
        // The check comes before the lookup in `names`, so an unknown key given twice is a fault
        // as well.
        if (!seen.insert(member.key).second)
          return fail(record.path_, "key \"" + member.key + "\" occurs twice");
        const auto field = std::ranges::find(names, member.key);
        if (field != names.end())
          record.values_[static_cast<std::size_t>(field - names.begin())] = &member.value;
      }
    } else if (value.is_array()) {
      const nuvo::JsonArray& items = value.items();
      if (items.size() > names.size())
        return fail(record.path_, "a record of " + number_text(names.size()) + " fields given " +
                                      number_text(items.size()) + " values");
      // Slots beyond the given values stay null, which makes left-out trailing fields look the
      // same as missing keys.
      for (std::size_t i = 0; i < items.size(); ++i) record.values_[i] = &items[i];
    } else {
      return fail(record.path_, "expected an object");
    }
    return record;
  }

  // The field's value; nullptr when absent.
  const Json* get(std::size_t field) const { return values_.at(field); }
  std::string path(std::size_t field) const { return at_key(path_, names_[field]); }

  Read<std::string> required_text(std::size_t field) const {
    if (get(field) == nullptr) return missing(field);
    // An explicit null ends here as a fault, because only a missing field has a null pointer. The
    // same goes for text(), which is lenient about absence alone.
    if (!get(field)->is_string()) return fail(path(field), "expected a text");
    return get(field)->as_string();
  }

  // A text field that is empty when absent.
  Read<std::string> text(std::size_t field) const {
    if (get(field) == nullptr) return std::string();
    return required_text(field);
  }

  // A field that is absent when missing or null.
  Read<std::optional<std::string>> optional_text(std::size_t field) const {
    // Null and absence both give an empty optional, while an empty text "" stays present.
    if (get(field) == nullptr || get(field)->is_null()) return std::optional<std::string>();
    return required_text(field);
  }

  // A list field, each element read by `read_item`; an optional one is empty
  // when absent.
  template <class T, class F>
  Read<std::vector<T>> list(std::size_t field, F read_item, Need need = Need::Optional) const {
    std::vector<T> out;
    if (get(field) == nullptr) {
      if (need == Need::Required) return missing(field);
      return out;
    }
    // A null in place of the array is refused even for an optional field; only leaving the field
    // out gives the empty list.
    if (!get(field)->is_array()) return fail(path(field), "expected an array");
    const nuvo::JsonArray& items = get(field)->items();
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      Read<T> item = read_item(items[i], at_index(path(field), i));
      if (!item) return Fail(item.error());
      out.push_back(std::move(*item));
    }
    return out;
  }

  // A map field keyed by text, each value read by `read_item`; a later key
  // replaces an earlier one; an optional map is empty when absent.
  template <class T, class F>
  Read<TextMap<T>> map(std::size_t field, F read_item, Need need = Need::Optional) const {
    TextMap<T> out;
    if (get(field) == nullptr) {
      if (need == Need::Required) return missing(field);
      return out;
    }
    if (!get(field)->is_object()) return fail(path(field), "expected an object");
    for (const nuvo::JsonMember& member : get(field)->members()) {
      Read<T> item = read_item(member.value, at_key(path(field), member.key));
      if (!item) return Fail(item.error());
      // A value that a later key replaces has still been read, so a fault in it fails the whole
      // map.
      out.insert_or_assign(member.key, std::move(*item));
    }
    return out;
  }

 private:
  Fail missing(std::size_t field) const {
    return fail(path_, "missing key \"" + std::string(names_[field]) + "\"");
  }

  // One slot per name, all null until open fills them; names_ and values_ share their indices, and
  // get() checks the bounds through at().
  Record(std::span<const std::string_view> names, std::string path)
      : names_(names), path_(std::move(path)), values_(names.size(), nullptr) {}

  std::span<const std::string_view> names_;
  std::string path_;
  std::vector<const Json*> values_;
};

// Unwraps a Read into `target`, or returns its fault from the enclosing reader.
#define READ_INTO(target, expr)                       \
  do {                                                \
    auto read_into_ = (expr);                         \
    if (!read_into_) return Fail(read_into_.error()); \
    (target) = std::move(*read_into_);                \
  } while (false)

// Accepts every value, null included, in the form that Record::list calls its element reader.
Read<Json> any_value(const Json& value, const std::string&) { return value; }

// A null element becomes an empty optional instead of being dropped, so the later trees keep their
// indices.
Read<std::optional<Json>> tree_or_null(const Json& value, const std::string&) {
  if (value.is_null()) return std::optional<Json>();
  return std::optional<Json>(value);
}

// ------------------------------------------------------------- catalogue

Read<TopicCap> read_topic_cap(const Json& value, const std::string& path) {
  // A value that is no array gives a null pointer, and the size is tested before the elements are,
  // so the indexing below stays within three texts.
  const nuvo::JsonArray* items = value.is_array() ? &value.items() : nullptr;
  if (items == nullptr || items->size() != 3 ||
      !std::ranges::all_of(*items, [](const Json& item) { return item.is_string(); }))
    return fail(path, "expected [key, title, kind] texts");
  return TopicCap{(*items)[0].as_string(), (*items)[1].as_string(), (*items)[2].as_string()};
}

// The order matters twice, here and in the other field tables: it is the order of values in a
// record's array form, and the readers address fields by these indices. A new name in the middle
// would shift both.
constexpr std::string_view kTopicFields[] = {"name", "caps"};

Read<IndexTopic> read_topic(const Json& value, const std::string& path) {
  const auto record = Record::open(value, kTopicFields, path);
  if (!record) return Fail(record.error());
  IndexTopic topic;
  READ_INTO(topic.name, record->required_text(0));
  READ_INTO(topic.caps, record->list<TopicCap>(1, read_topic_cap, Need::Required));
  return topic;
}

constexpr std::string_view kModelFields[] = {"id", "display", "field", "summary", "version", "topics"};

Read<IndexModel> read_index_model(const Json& value, const std::string& path) {
  const auto record = Record::open(value, kModelFields, path);
  if (!record) return Fail(record.error());
  IndexModel row;
  READ_INTO(row.id, record->required_text(0));
  READ_INTO(row.display, record->required_text(1));
  READ_INTO(row.field, record->required_text(2));
  READ_INTO(row.summary, record->required_text(3));
  READ_INTO(row.version, record->required_text(4));
  READ_INTO(row.topics, record->list<IndexTopic>(5, read_topic, Need::Required));
  return row;
}

// One bad row fails the whole catalogue. The rows own their texts, so they outlive the parsed
// document, which ends with this function.
Read<std::vector<IndexModel>> read_catalogue(std::string_view text) {
  Json document;
  READ_INTO(document, parse_document(text));
  if (!document.is_array()) return fail("catalogue", "expected an array");
  std::vector<IndexModel> rows;
  for (std::size_t i = 0; i < document.items().size(); ++i) {
    IndexModel row;
    READ_INTO(row, read_index_model(document.items()[i], at_index("catalogue", i)));
    rows.push_back(std::move(row));
  }
  return rows;
}

// ----------------------------------------------------------- display index

Read<EqRun> read_eq_run(const Json& value, const std::string& path) {
  // A style is a whole number written without a fraction or an exponent.
  const bool pair = value.is_array() && value.items().size() == 2 && value.items()[0].is_string();
  // A value that is not a pair, or a style that yields no integer, becomes -1, so one range check
  // refuses both. The check also protects the cast below, where 256 would wrap to 0.
  const std::int64_t style = pair ? value.items()[1].number_as_int64().value_or(-1) : -1;
  if (style < 0 || style > 255) return fail(path, "expected [text, style from 0 to 255]");
  return EqRun{value.items()[0].as_string(), static_cast<std::uint8_t>(style)};
}

// Both parts must be texts, since the example is kept as typed: ["12.5", "kPa"] reads, [12.5,
// "kPa"] is a fault.
Read<ExampleValue> read_example_value(const Json& value, const std::string& path) {
  if (!value.is_array() || value.items().size() != 2 || !value.items()[0].is_string() ||
      !value.items()[1].is_string())
    return fail(path, "expected [value text, unit text]");
  return ExampleValue{value.items()[0].as_string(), value.items()[1].as_string()};
}

constexpr std::string_view kOutputFields[] = {"symbol", "meaning", "unit"};

Read<Output> read_output(const Json& value, const std::string& path) {
  const auto record = Record::open(value, kOutputFields, path);
  if (!record) return Fail(record.error());
  Output output;
  READ_INTO(output.symbol, record->text(0));
  READ_INTO(output.meaning, record->text(1));
  READ_INTO(output.unit, record->text(2));
  return output;
}

constexpr std::string_view kCapFields[] = {"name",     "kind",       "purpose",   "eq",
                                           "math",     "conditions", "cond_math", "outputs",
                                           "question", "target",     "example"};

// Only the name is required. Other fields may be left out and then stay empty, but one that is
// present with the wrong type fails the capability.
Read<CapData> read_cap(const Json& value, const std::string& path) {
  const auto record = Record::open(value, kCapFields, path);
  if (!record) return Fail(record.error());
  CapData cap;
  READ_INTO(cap.name, record->required_text(0));
  READ_INTO(cap.kind, record->text(1));
  READ_INTO(cap.purpose, record->text(2));
  READ_INTO(cap.eq, record->list<EqRun>(3, read_eq_run));
  // Null counts as no formula tree, like a missing field. The tree is copied, so the capability
  // does not depend on the document.
  if (const Json* math = record->get(4); math != nullptr && !math->is_null()) cap.math = *math;
  READ_INTO(cap.conditions, record->list<Json>(5, any_value));
  READ_INTO(cap.cond_math, record->list<std::optional<Json>>(6, tree_or_null));
  READ_INTO(cap.outputs, record->list<Output>(7, read_output));
  READ_INTO(cap.question, record->text(8));
  READ_INTO(cap.target, record->optional_text(9));
  READ_INTO(cap.example, record->map<ExampleValue>(10, read_example_value));
  return cap;
}

constexpr std::string_view kExplainFields[] = {"standard", "short"};

Read<Explain> read_explain(const Json& value, const std::string& path) {
  const auto record = Record::open(value, kExplainFields, path);
  if (!record) return Fail(record.error());
  Explain explain;
  READ_INTO(explain.standard, record->optional_text(0));
  READ_INTO(explain.short_text, record->optional_text(1));
  return explain;
}

// The document's other keys (field, summary, topics) come from the catalogue.
constexpr std::string_view kIndexFields[] = {"id", "dist", "display", "version", "caps", "explain"};

// ----------------------------------------------------------------- holders

std::string_view as_text(std::span<const unsigned char> bytes) {
  // The view shares the bytes without copying, and its length comes from the span, so no
  // terminating zero is needed.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// An entry's index here is the position that registry_position returns and model_data takes. The
// text is held as a function and fetched only when the model is first used.
constexpr ModelEntry kRegistry[] = {{"time_series", embedded_index_text}};

}  // namespace

std::expected<ModelData, std::string> read_model_data(std::string_view text) {
  Json document;
  READ_INTO(document, parse_document(text));
  // Record::open would also accept an array of field values; at the top level only an object is
  // allowed.
  if (!document.is_object()) return fail("index", "expected an object");
  const auto record = Record::open(document, kIndexFields, "index");
  if (!record) return Fail(record.error());
  ModelData data;
  READ_INTO(data.id, record->required_text(0));
  READ_INTO(data.dist, record->text(1));
  READ_INTO(data.display, record->required_text(2));
  READ_INTO(data.version, record->text(3));
  READ_INTO(data.caps, record->map<CapData>(4, read_cap, Need::Required));
  READ_INTO(data.explain, record->map<Explain>(5, read_explain));
  return data;
}

// The fault's text is dropped here; a caller that needs it uses read_model_data.
ModelData load_index(std::string_view text) { return read_model_data(text).value_or(ModelData{}); }

std::vector<IndexModel> load_catalogue(std::string_view text) {
  auto rows = read_catalogue(text);
  if (!rows) nuvo::panic("the bundled index is valid: " + rows.error());
  // Rows are filtered after the whole text has been read, so a fault in the row of an unregistered
  // model panics too.
  std::erase_if(*rows, [](const IndexModel& row) { return !registry_position(row.id); });
  return std::move(*rows);
}

// The pointer leads into the map and holds as long as the record is neither changed nor destroyed;
// find_cap and find_explain work the same way.
const ExampleValue* CapData::find_example(std::string_view symbol) const {
  const auto found = example.find(symbol);
  return found == example.end() ? nullptr : &found->second;
}

const CapData* ModelData::find_cap(std::string_view key) const {
  const auto found = caps.find(key);
  return found == caps.end() ? nullptr : &found->second;
}

const Explain* ModelData::find_explain(std::string_view key) const {
  const auto found = explain.find(key);
  return found == explain.end() ? nullptr : &found->second;
}

std::span<const ModelEntry> model_registry() { return kRegistry; }

std::optional<std::size_t> registry_position(std::string_view model_id) {
  const auto found = std::ranges::find(kRegistry, model_id, &ModelEntry::id);
  if (found == std::end(kRegistry)) return std::nullopt;
  return static_cast<std::size_t>(found - std::begin(kRegistry));
}

// The holders below are never destroyed: detached workers may still read them
// while the process ends.
const std::vector<IndexModel>& catalogue() {
  // The language runs this initialisation once even when several threads arrive together; the
  // others wait for it.
  static const auto* const rows = new std::vector<IndexModel>(load_catalogue(embedded_catalogue_text()));
  return *rows;
}

const ModelData& model_data(std::size_t position) {
  // Each model has its own flag, so reading one index does not hold up threads that want another.
  struct Slot {
    std::once_flag once;
    ModelData data;
  };
  static auto* const slots = new std::array<Slot, std::size(kRegistry)>;
  if (position >= slots->size())
    nuvo::panic("model registry position " + number_text(position) + " is out of range");
  Slot& slot = (*slots)[position];
  // call_once returns only when the data is complete, so the reference can be read without a lock.
  // An index that does not read leaves the slot empty for good, since the flag is set all the
  // same.
  std::call_once(slot.once, [&] { slot.data = load_index(kRegistry[position].index_text()); });
  return slot.data;
}

std::string_view embedded_index_text() { return as_text(embedded::display_index_json()); }
std::string_view embedded_catalogue_text() { return as_text(embedded::catalogue_json()); }

}  // namespace qorven
