/*
 * Chooses the texts that can be cut into prefixes, the lengths to cut them to, and the short
 * labels for the cuts. Lengths count characters throughout, so the lengths from prefix_lengths can
 * be passed with the same character list to prefix_labels.
 */
#include "figures/prefix_inputs.h"

#include <algorithm>

#include "ask/tokens.h"
#include "figures/axes.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kLeastPrefixCharacters = 3;
constexpr std::size_t kMostPrefixCharacters = 400;
constexpr std::size_t kPrefixLabelLength = 6;

// One digit, hyphen or other mark is enough to rule a text out.
bool is_word_or_phrase(std::string_view text) {
  const std::vector<char32_t> chars = collect_chars(text);
  return chars.size() >= kLeastPrefixCharacters && chars.size() <= kMostPrefixCharacters &&
         std::ranges::all_of(chars, [](char32_t c) { return c == U' ' || is_letter(c); });
}

}  // namespace

std::vector<TextInput> prefix_text_inputs(std::span<const NamedInput> inputs,
                                          std::span<const InputDescription> descriptions, std::size_t limit) {
  std::vector<TextInput> texts;
  for (TextInput& input : text_inputs(inputs, descriptions)) {
    if (texts.size() == limit) break;
    if (is_word_or_phrase(input.text)) texts.push_back(std::move(input));
  }
  return texts;
}

// Length 10 with n = 4 steps by 9 / 3 and gives 1, 4, 7, 10. A length of 0 gives an empty list.
std::vector<std::size_t> prefix_lengths(std::size_t length, std::uint64_t n) {
  std::vector<std::size_t> lengths;
  if (n >= length) {
    for (std::size_t k = 1; k <= length; ++k) lengths.push_back(k);
  } else if (n > 1) {
    // With fewer lengths than characters the steps are at least 1, so no
    // length repeats.
    for (std::uint64_t i = 0; i < n; ++i) lengths.push_back(static_cast<std::size_t>(i * (length - 1) / (n - 1)) + 1);
  } else {
    lengths.push_back(length);
  }
  return lengths;
}

// The cap on k matters because first() with a count beyond the span is undefined.
std::vector<std::string> prefix_labels(std::span<const std::size_t> lengths, std::span<const char32_t> text) {
  std::vector<std::string> labels;
  for (const std::size_t k : lengths)
    labels.push_back(shorten_left(chars_to_string(text.first(std::min(k, text.size()))), kPrefixLabelLength));
  return labels;
}

}  // namespace nuvo
