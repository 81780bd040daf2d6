/*
 * Turns the relations and procedures of a model into an AskIndex of weighted words, usable forms,
 * input symbols and input signatures, and shares finished indexes across the process. Callers go
 * through ask_index, which fingerprints the model, looks in the cache and calls build_ask_index
 * only on a miss. The build has a fixed order: capability entries first, then word weights counted
 * over them, then name words, which sum those weights. The cache is the only state shared between
 * threads, and its mutex guards every access to the entries.
 */
#include "ask/index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <string_view>

#include "ask/tokens.h"
#include "py/str_methods.h"

namespace nuvo {
namespace {

std::string spaced(std::string_view text) {
  std::string out(text);
  std::ranges::replace(out, '_', ' ');
  return out;
}

// Always yields seven fields, from the name at 4.0 down to the method at 0.7, because
// add_word_field appends one even when its texts are empty.
std::vector<WordField> procedure_fields(const Procedure& procedure) {
  std::vector<WordField> fields;
  add_word_field(fields, 4.0f, {procedure.name});
  add_word_field(fields, 3.5f, {spaced(procedure.key)});
  add_word_field(fields, 3.0f, procedure.keywords);
  add_word_field(fields, 2.0f, {spaced(procedure.topic)});
  std::vector<std::string> meanings;
  for (const InputSpec& input : procedure.inputs) meanings.push_back(input.meaning);
  for (const OutputSpec& output : procedure.outputs) meanings.push_back(output.meaning);
  add_word_field(fields, 1.5f, meanings);
  std::vector<std::string> wordings = procedure.templates;
  wordings.insert(wordings.end(), procedure.questions.begin(), procedure.questions.end());
  add_word_field(fields, 1.0f, wordings);
  add_word_field(fields, 0.7f, {procedure.method});
  return fields;
}

CapabilityEntry procedure_entry(const Procedure& procedure) {
  std::vector<std::string> texts = procedure.templates;
  texts.insert(texts.end(), procedure.questions.begin(), procedure.questions.end());
  texts.push_back(procedure.method);
  return {procedure.key,
          procedure.name,
          procedure.topic.empty() ? "other" : spaced(procedure.topic),
          procedure_fields(procedure),
          std::move(texts),
          procedure.method,
          "procedure"};
}

// The counterpart of procedure_entry, with six fields. The fallback "formulas" is only the entry's
// topic label; the word field is built from the family itself, so an empty family adds no word
// there.
CapabilityEntry formula_entry(const Relation& relation) {
  std::vector<WordField> fields;
  add_word_field(fields, 4.0f, {relation.name});
  add_word_field(fields, 3.5f, {spaced(relation.key)});
  add_word_field(fields, 2.0f, {spaced(relation.family)});
  std::vector<std::string> quantities;
  for (const Quantity& quantity : relation.symbols) quantities.push_back(quantity.desc + " " + spaced(quantity.kind));
  add_word_field(fields, 1.5f, quantities);
  add_word_field(fields, 1.0f, relation.examples);
  add_word_field(fields, 0.7f, relation.assumptions);
  std::vector<std::string> texts = relation.examples;
  texts.push_back(relation.equation);
  return {relation.key,
          relation.name,
          relation.family.empty() ? "formulas" : spaced(relation.family),
          std::move(fields),
          std::move(texts),
          relation.equation,
          "formula"};
}

// ln(N / df + 1): the division and the sum in 32-bit floats, the logarithm in
// double precision.
float word_weight(std::size_t capabilities, std::size_t df) {
  // With 100 capabilities and a word found in 4 of them, the ratio is 26 and the weight about
  // 3.26. A word found in all of them still weighs ln 2, about 0.69, so no weight drops to zero.
  // df must not be 0, which holds because add_weights passes only words it has counted.
  const float ratio = static_cast<float>(capabilities) / static_cast<float>(df) + 1.0f;
  return static_cast<float>(std::log(static_cast<double>(ratio)));
}

void add_weights(AskIndex& index) {
  std::unordered_map<std::string, std::size_t> counts;
  for (const CapabilityEntry& entry : index.capability_entries) {
    // Merging the entry's fields first makes a word that stands in both name and keywords count
    // once, so df is a number of entries, not of occurrences.
    TextSet distinct;
    for (const WordField& field : entry.fields) distinct.insert(field.words.begin(), field.words.end());
    for (const std::string& word : distinct) ++counts[word];
  }
  const std::size_t n = std::max<std::size_t>(index.capability_entries.size(), 1);
  for (const auto& [word, df] : counts) {
    index.word_weights.emplace(word, word_weight(n, df));
    index.vocabulary.push_back(word);
  }
  // The hash map yields words in no fixed order; sorting makes the vocabulary the same for the
  // same model.
  std::ranges::sort(index.vocabulary);
}

// Needs the weights from add_weights. Duplicates are removed so that a repeated word adds its
// weight once, and a word without a weight adds nothing.
NameWords name_words_of(const AskIndex& index, std::string_view name) {
  std::vector<std::string> words = normalized_words(name);
  std::ranges::sort(words);
  words.erase(std::unique(words.begin(), words.end()), words.end());
  float weight = 0.0f;
  for (const std::string& word : words) {
    const auto found = index.word_weights.find(word);
    if (found != index.word_weights.end()) weight += found->second;
  }
  return {std::move(words), weight};
}

// --------------------------------------------------------------- SipHash-1-3

std::uint64_t rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void block(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// SipHash-1-3 with the all-zero key.
std::uint64_t sip_hash_13(std::string_view bytes) {
  SipState s;
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    // Assembles the block in little-endian order whatever the host's byte order. The cast to
    // unsigned char keeps bytes from 0x80 up from being sign-extended over the higher bits.
    for (std::size_t b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
    s.block(m);
  }
  // The last block carries the length modulo 256 in its top byte and up to seven leftover bytes
  // below it. For 11 bytes, whole is 8, the three remaining bytes go to shifts 0, 8 and 16, and 11
  // goes to bit 56. It is hashed even when nothing is left over.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
  for (std::size_t b = whole; b < bytes.size(); ++b) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[b])) << (8 * (b - whole));
  }
  s.block(last);
  s.v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The byte 0xFF cannot occur in valid UTF-8, so it marks where a text ends: "ab", "c" and "a",
// "bc" give different streams.
void put_text(std::string& stream, std::string_view text) {
  stream += text;
  stream += '\xFF';
}

void put_count(std::string& stream, std::uint64_t count) {
  for (int b = 0; b < 8; ++b) stream += static_cast<char>((count >> (8 * b)) & 0xFF);
}

// --------------------------------------------------------------- cache

struct CacheEntry {
  // Compared as an address only and never dereferenced through the cache, which does not own the
  // model.
  const Model* model;
  std::uint64_t fingerprint;
  std::shared_ptr<const AskIndex> index;
};

constexpr std::size_t kCacheLimit = 64;

struct IndexCache {
  std::mutex mutex;
  std::vector<CacheEntry> entries;
};

// Never destroyed: a detached worker may still be reading it while the process ends.
IndexCache& index_cache() {
  static IndexCache* const cache = new IndexCache;
  return *cache;
}

}  // namespace

// Depends on the order of the pairs, so signatures must be sorted the way input_signature does it
// for equal inputs to meet in one bucket.
std::size_t InputSignatureHash::operator()(const InputSignature& signature) const noexcept {
  std::size_t seed = signature.size();
  for (const auto& [type, kind] : signature) {
    seed = seed * 31 + std::hash<std::string>{}(type);
    seed = seed * 31 + std::hash<std::string>{}(kind);
  }
  return seed;
}

void add_word_field(std::vector<WordField>& fields, float weight, const std::vector<std::string>& texts) {
  TextSet words;
  for (const std::string& text : texts) extend_text_set(words, normalized_words(text));
  fields.push_back({weight, std::move(words)});
}

// Sorting makes the order in which inputs are declared irrelevant, while duplicates stay: two
// inputs of the same type and kind differ from one. An empty type counts as "number".
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only) {
  InputSignature signature;
  for (const InputSpec& input : inputs) {
    if (required_only && !input.required) continue;
    signature.emplace_back(input.type.empty() ? "number" : input.type, input.kind);
  }
  std::ranges::stable_sort(signature);
  return signature;
}

AskIndex build_ask_index(const Model& model) {
  AskIndex index;
  for (const Relation& relation : model.relations) index.capability_entries.push_back(formula_entry(relation));
  for (const Procedure& procedure : model.procedures) index.capability_entries.push_back(procedure_entry(procedure));
  add_weights(index);
  for (const Json& form : model.forms) {
    // Forms that index_forms turns down are skipped, so positions in index.forms need not match
    // those in model.forms.
    if (std::optional<DocumentedForm> record = index_forms(model, form)) index.forms.push_back(std::move(*record));
  }
  for (const Relation& relation : model.relations) {
    for (const Quantity& quantity : relation.symbols) index.input_symbols.insert(lower_text(quantity.symbol));
  }
  for (const Procedure& procedure : model.procedures) {
    for (const InputSpec& input : procedure.inputs) index.input_symbols.insert(lower_text(input.symbol));
  }
  // Keeps name_words parallel to capability_entries: the same position means the same capability.
  for (const CapabilityEntry& entry : index.capability_entries) {
    index.name_words.push_back(name_words_of(index, entry.name));
  }
  for (const Procedure& procedure : model.procedures) {
    index.signature_index[input_signature(procedure.inputs, true)].push_back(procedure.key);
    InputSignature all = input_signature(procedure.inputs, false);
    // Each procedure is filed twice, under its required inputs and under all of them. The marker
    // keeps the two kinds of key apart even when no input is optional. It is appended after
    // sorting, so a lookup must also put it last.
    all.emplace_back("*", "all");
    index.signature_index[all].push_back(procedure.key);
  }
  return index;
}

// Covers the model's name and version, the number of forms, relation keys, and each procedure's
// key, name, template count and input count. Code that changes anything else in place must also
// change the version for ask_index to build anew.
std::uint64_t model_fingerprint(const Model& model) {
  std::string stream;
  put_text(stream, model.model);
  put_text(stream, model.version);
  put_count(stream, model.forms.size());
  for (const Relation& relation : model.relations) put_text(stream, relation.key);
  for (const Procedure& procedure : model.procedures) {
    put_text(stream, procedure.key);
    put_text(stream, procedure.name);
    put_count(stream, procedure.templates.size());
    put_count(stream, procedure.inputs.size());
  }
  return sip_hash_13(stream);
}

std::shared_ptr<const AskIndex> ask_index(const Model& model) {
  const std::uint64_t fingerprint = model_fingerprint(model);
  {
    const std::lock_guard lock(index_cache().mutex);
    for (const CacheEntry& entry : index_cache().entries) {
      // Both must match: an address can be reused by another model, and a model can change at the
      // same address.
      if (entry.model == &model && entry.fingerprint == fingerprint) return entry.index;
    }
  }
  // Built without holding the lock, so a long build does not hold up other lookups. Two threads
  // may therefore build the same index at once; both results are stored and later lookups return
  // the earlier entry.
  auto index = std::make_shared<const AskIndex>(build_ask_index(model));
  IndexCache& cache = index_cache();
  const std::lock_guard lock(cache.mutex);
  // Drops the entry stored first, however recently it was used. Callers that still hold its index
  // keep it alive through their shared pointer.
  if (cache.entries.size() >= kCacheLimit) cache.entries.erase(cache.entries.begin());
  cache.entries.push_back({&model, fingerprint, index});
  return index;
}

}  // namespace nuvo
