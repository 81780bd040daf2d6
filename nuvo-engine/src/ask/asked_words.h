#pragma once
// Matching the words a question asks about against a capability's outputs:
// the comparable forms of the asked words, the outputs a form names, and the
// word sets that hold a form.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/words.h"
#include "pack/model.h"

namespace nuvo {

// A word set with the reference its owner keeps with it.
struct WordSetRecord {
  TextSet words;
  std::size_t payload = 0;
};

// The normalised form of each word, followed, for a hyphenated word, by the
// forms of its pieces; forms that are stop words or list nouns are skipped.
std::vector<std::string> asked_word_forms(std::span<const std::string> words);

// The positions of the outputs that a form names, in output order: the last
// head word of the output's meaning, or else a piece of its symbol split at
// "_", has that form.
std::vector<std::size_t> outputs_named_by(std::span<const OutputSpec> outputs, std::string_view form);

// For each listed record whose set holds the form, in list order: the number
// of the forms of `others` that its set holds, and its payload.
std::vector<std::pair<std::size_t, std::size_t>> word_set_hits(std::span<const std::size_t> positions,
                                                              std::span<const WordSetRecord> records,
                                                              std::string_view form,
                                                              std::span<const std::string> others);

}  // namespace nuvo
