#pragma once
// Index words: the one way the question reader turns a text into the words it
// matches, so that a word matches only in its normalised form. Also the stop
// words and the small text-set helpers the readers share.
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nuvo {

// The 110 stop words, in table order.
extern const std::array<std::string_view, 110> stop_words;

// True when the word is one of the stop words, byte for byte.
bool is_stop_word(std::string_view word);

// A lower-cased word in the form the index stores it: a Greek letter spelled
// out, a plural ending removed ("lags" -> "lag", "studies" -> "study").
std::string normalize_word(std::string_view word);

// The index words of a text, in text order with repeats: each word token
// lower-cased without apostrophes and normalised, unless it is a stop word; a
// hyphenated word also gives each of its pieces that is not a stop word.
std::vector<std::string> normalized_words(std::string_view text);

using TextSet = std::unordered_set<std::string>;

// Adds a text to a set (no change when it is there already).
void insert_text(TextSet& set, std::string text);
// Adds every text of a list to a set, in list order.
void extend_text_set(TextSet& set, const std::vector<std::string>& texts);
// Sorts texts ascending by bytes.
void sort_strings(std::vector<std::string>& texts);

}  // namespace nuvo
