/*
 * Picks the text inputs out of a request by looking up each input's description by name, skipping
 * inputs with no description, another declared type or a value that yields no text.
 */
#include "figures/text_inputs.h"

#include "figures/labels.h"

namespace nuvo {

std::vector<TextInput> text_inputs(std::span<const NamedInput> inputs,
                                   std::span<const InputDescription> descriptions) {
  std::vector<TextInput> texts;
  for (const NamedInput& input : inputs) {
    const InputDescription* description = find_description(descriptions, input.name);
    if (description == nullptr || description->type != "text") continue;
    if (std::optional<std::string> text = input_value_text(input.value))
      texts.push_back({input.name, std::move(*text)});
  }
  return texts;
}

}  // namespace nuvo
