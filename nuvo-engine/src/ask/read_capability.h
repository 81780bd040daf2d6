#pragma once
// Reading a question against one procedure capability: which input values
// the question states for it, which required inputs it leaves open, how many
// stated values no input took, which output it asks for, what makes the
// reading doubtful, and the reading's own score. Reading never fails; it is a
// pure function of its arguments.
//
// The steps (numbers written in a way it does not read, named values and
// lists, single numbers, choices and open inputs, the asked output and word
// checks) live in their own modules and share the reading state and the
// word-set operations declared here.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ask/candidate.h"
#include "ask/index.h"
#include "ask/tokens.h"
#include "ask/word_spans.h"
#include "ask/words.h"
#include "pack/model.h"

namespace nuvo {

// Reads the tokens against the procedure. `model` gives the kinds table and
// the procedures of the capabilities that share an input signature.
Candidate read_capability(const AskIndex& index, const Model& model, const Procedure& procedure,
                          std::span<const QuestionToken> tokens);

// One list the question states: its token (the bracket group, or the first
// number of a run) and its value, a JSON array.
struct ListValue {
  std::size_t position;
  InputValue value;
};

// The working state of one reading.
struct ReadingState {
  const AskIndex& index;
  const Model& model;
  const Procedure& procedure;
  std::span<const QuestionToken> tokens;
  std::vector<bool> consumed;  // one flag per token: read as part of a value
  BoundValues bound;
  std::vector<ListValue> lists;
  Candidate candidate;

  ReadingState(const AskIndex& index_, const Model& model_, const Procedure& procedure_,
               std::span<const QuestionToken> tokens_);
  void note(std::string text) { candidate.doubt.push_back(std::move(text)); }
};

// ------------------------------------------------------------ word sets

// The words of an input: its meaning's words and the pieces of its
// lower-cased symbol split at "_" ("y_train" gives "y" and "train").
TextSet input_word_set(const InputSpec& input);
// The words of a meaning and its symbol, built as for an input.
TextSet meaning_word_set(std::string_view meaning, std::string_view symbol);

// Adds the normalised non-empty pieces of the lower-cased symbol split at "_".
void add_symbol_pieces(TextSet& set, std::string_view symbol);

// The words of a name that tell it apart: at least 3 characters, neither a
// stop word nor a list noun.
TextSet name_word_set(std::string_view text);

// Adds the word's normalised form unless that is a stop word or a list noun.
void add_content_word(TextSet& set, std::string_view word);

// The pieces of a word between its hyphens, empty pieces included, each
// normalised.
std::vector<std::string> split_hyphen_pieces(std::string_view word);

// The first word of the list with at least 3 characters that is neither a
// stop word, a list noun nor in the excluded set.
std::optional<std::string> next_distinct_word(std::span<const std::string> words, const TextSet& excluded);

// True when a word set of the capability's record in the index holds the word.
bool reader_knows_word(const AskIndex& index, std::string_view key, const std::string& word);

// Sorts texts by their bytes, ascending.
void sort_text_refs(std::vector<std::string>& texts);

// The weight from which an index word counts as distinctive: ln(1 + N / 15)
// for N capability records, in floats.
float rare_word_threshold(const AskIndex& index);

// The normalised words of the question (its word pieces).
TextSet question_word_set(std::span<const QuestionToken> tokens);

// True when the kind (absent kinds included) has no dimension.
bool kind_is_dimensionless(const Model& model, std::string_view kind);

// Type groups of inputs.
bool is_list_type(std::string_view type);
bool is_scalar_type(std::string_view type);

// The inputs of a type group whose symbol is not bound yet, in declaration
// order.
std::vector<const InputSpec*> next_open_list_input(const Procedure& procedure, const BoundValues& bound);
std::vector<const InputSpec*> next_open_scalar_input(const Procedure& procedure, const BoundValues& bound);
std::vector<const InputSpec*> next_open_choice_input(const Procedure& procedure, const BoundValues& bound);

}  // namespace nuvo
