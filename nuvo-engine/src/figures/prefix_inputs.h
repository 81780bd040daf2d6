#pragma once
// The texts the prefix figures grow letter by letter: which text inputs
// qualify, which prefix lengths to solve for, and how a prefix is labelled.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/input_value.h"
#include "figures/inputs.h"
#include "figures/text_inputs.h"

namespace nuvo {

// The first `limit` text inputs, in request order, whose text is a word or a
// phrase: 3 to 400 characters, each a letter (Unicode Alphabetic) or a blank.
std::vector<TextInput> prefix_text_inputs(std::span<const NamedInput> inputs,
                                          std::span<const InputDescription> descriptions, std::size_t limit);

// Strictly increasing prefix lengths of a text of `length` characters, at
// most n of them: every length when n allows, else n lengths spread evenly
// from 1 to the full length (the full length alone for n below 2).
std::vector<std::size_t> prefix_lengths(std::size_t length, std::uint64_t n);

// The prefix of each length (at most the text's length), a prefix of more
// than 6 characters shown as ".." and its last 4.
std::vector<std::string> prefix_labels(std::span<const std::size_t> lengths, std::span<const char32_t> text);

}  // namespace nuvo
