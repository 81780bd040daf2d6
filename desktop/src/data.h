#pragma once
// The desktop's embedded documents: the catalogue of subject models (of which
// the program keeps the rows of the models it registers) and the display index
// of each registered model (names, formulas, conditions, outputs, worked
// examples and explanation templates of its capabilities).
//
// Both are read once, on first use, into immutable records that any thread may
// read afterwards. A catalogue that does not read is a defect of the build and
// panics; a display index that does not read leaves an empty ModelData, and the
// program runs on without capability texts (a test of the embedded documents
// keeps that from shipping).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json.h"

namespace qorven {

// Hash maps keyed by text that can be searched with a string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// ------------------------------------------------------------- catalogue

// One capability as a catalogue topic lists it.
struct TopicCap {
  std::string key;
  std::string title;
  std::string kind;  // "procedure" or "formula"
};

struct IndexTopic {
  std::string name;
  std::vector<TopicCap> caps;
};

// One catalogue row: a subject model of the product family.
struct IndexModel {
  std::string id;
  std::string display;
  std::string field;
  std::string summary;
  std::string version;
  std::vector<IndexTopic> topics;
};

// ----------------------------------------------------------- display index

// A run of the formula as styled text: 0 normal, 1 superscript, 2 subscript.
struct EqRun {
  std::string text;
  std::uint8_t style = 0;
};

struct Output {
  std::string symbol;
  std::string meaning;
  std::string unit;
};

// One input of the worked example, as a user types it.
struct ExampleValue {
  std::string value;
  std::string unit;
};

struct CapData {
  std::string name;
  std::string kind;
  std::string purpose;
  std::vector<EqRun> eq;
  std::optional<nuvo::Json> math;  // formula tree
  std::vector<nuvo::Json> conditions;
  std::vector<std::optional<nuvo::Json>> cond_math;  // one tree or none per condition
  std::vector<Output> outputs;
  std::string question;
  std::optional<std::string> target;
  TextMap<ExampleValue> example;  // input symbol -> value

  const ExampleValue* find_example(std::string_view symbol) const;
};

// Explanation templates; the document's key for the second is "short".
struct Explain {
  std::optional<std::string> standard;
  std::optional<std::string> short_text;
};

struct ModelData {
  std::string id;
  std::string dist;
  std::string display;
  std::string version;
  TextMap<CapData> caps;
  TextMap<Explain> explain;

  const CapData* find_cap(std::string_view key) const;
  const Explain* find_explain(std::string_view key) const;
};

// --------------------------------------------------------------- registry

// One model the program carries. The accessor of the model itself (its pack
// and native dispatcher) joins this record when the model library registers
// the model; until then the registry holds the id and the display index.
struct ModelEntry {
  std::string_view id;
  std::string_view (*index_text)();
};

std::span<const ModelEntry> model_registry();
// The registry position of a model id; nothing for a model the program does
// not carry.
std::optional<std::size_t> registry_position(std::string_view model_id);

// ------------------------------------------------------------------ access

// The catalogue rows of the registered models, in document order.
const std::vector<IndexModel>& catalogue();
// The display index of the model at a registry position; a position beyond
// the registry panics.
const ModelData& model_data(std::size_t position);

// ----------------------------------------------------------------- reading

// Nesting of arrays and objects that the readers accept (the outermost counts).
inline constexpr std::size_t kIndexMaxDepth = 127;

// Reads a display index; the error names the fault and where it is.
std::expected<ModelData, std::string> read_model_data(std::string_view text);
// read_model_data, or an empty ModelData when the text does not read.
ModelData load_index(std::string_view text);
// Reads a catalogue and keeps the rows of registered models; a text that does
// not read panics with "the bundled index is valid: " and the fault.
std::vector<IndexModel> load_catalogue(std::string_view text);

// The embedded documents as compiled into the program.
std::string_view embedded_index_text();
std::string_view embedded_catalogue_text();

}  // namespace qorven
