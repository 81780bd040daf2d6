#pragma once
// The question index of a model: weighted word fields per capability, a
// weight per word, the vocabulary, the documented questions as form records,
// the words of every capability name, the input symbols and the procedures
// grouped by the shape of their inputs. Built once per model and shared
// read-only through the index cache.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ask/forms.h"
#include "ask/words.h"
#include "pack/model.h"

namespace nuvo {

struct WordField {
  float weight;
  TextSet words;
};

struct CapabilityEntry {
  std::string key;
  std::string name;
  std::string topic;
  std::vector<WordField> fields;
  std::vector<std::string> texts;  // the texts a search snippet is taken from
  std::string method;
  std::string kind;  // "procedure" or "formula"
};

struct NameWords {
  std::vector<std::string> words;  // distinct, ascending by bytes
  float weight;                    // the sum of their word weights
};

// (type, kind) pairs of a procedure's inputs, sorted.
using InputSignature = std::vector<std::pair<std::string, std::string>>;

struct InputSignatureHash {
  std::size_t operator()(const InputSignature& signature) const noexcept;
};

struct AskIndex {
  std::vector<CapabilityEntry> capability_entries;  // formula capabilities, then procedures
  std::vector<std::string> vocabulary;              // every weighted word, ascending by bytes
  std::vector<DocumentedForm> forms;
  std::vector<NameWords> name_words;                // one per capability entry
  std::unordered_map<std::string, float> word_weights;
  TextSet input_symbols;                            // lower-cased
  std::unordered_map<InputSignature, std::vector<std::string>, InputSignatureHash> signature_index;
};

AskIndex build_ask_index(const Model& model);

// The sorted (type, kind) pairs of the inputs, an empty type read as
// "number"; with required_only, of the required inputs only.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only);

// Appends one field: the index words of all the texts, with the weight.
void add_word_field(std::vector<WordField>& fields, float weight, const std::vector<std::string>& texts);

// A 64-bit digest of what the index is built from (model id and version,
// form count, capability keys, names and input and template counts).
std::uint64_t model_fingerprint(const Model& model);

// The index of the model from the process-wide cache, built on a miss outside
// the cache's lock. The cache keeps at most 64 indexes, evicting the oldest.
std::shared_ptr<const AskIndex> ask_index(const Model& model);

}  // namespace nuvo
