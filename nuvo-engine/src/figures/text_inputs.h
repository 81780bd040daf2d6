#pragma once
// The request's text inputs as the figures over texts read them: every input
// declared "text" whose value has a text, in request order.
#include <span>
#include <string>
#include <vector>

#include "engine/input_value.h"
#include "figures/inputs.h"

namespace nuvo {

struct TextInput {
  std::string name;
  std::string text;
};

// The inputs whose description (the first with the input's name) declares
// the type "text" and whose value reads as a text, in request order.
std::vector<TextInput> text_inputs(std::span<const NamedInput> inputs,
                                   std::span<const InputDescription> descriptions);

}  // namespace nuvo
