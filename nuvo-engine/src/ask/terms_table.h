#pragma once
// The pack's terms table as the formula reader takes it, read leniently: a
// key whose value has the wrong JSON kind counts as absent, an absent key as
// an empty list. Also the test whether a phrase is written in a question.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace nuvo {

// The elements of the array under `key`; empty when `terms` is not an object
// or the value is not an array.
std::span<const Json> terms_elements(const Json& terms, std::string_view key);

// The string elements of the array under `key`, in order; others skipped.
std::vector<std::string> terms_phrases(const Json& terms, std::string_view key);

// The member's text: empty when `object` is not an object, or the member is
// missing or not a string.
std::string member_text(const Json& object, std::string_view key);

// True when the phrase words are not empty and occur, in order and next to
// each other, among the question words (exact texts).
bool words_written(std::span<const std::string> question_words, std::span<const std::string> phrase_words);

// words_written with the phrase's own words (`text_words` of the phrase).
bool phrase_written(std::span<const std::string> question_words, std::string_view phrase);

}  // namespace nuvo
