#pragma once
// The interface between the engine's procedure path and a model's native
// procedures: the named inputs the engine hands over, the native side's
// answer, and the type of the dispatcher a model registers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "json.h"
#include "pack/native_input.h"

namespace nuvo {

// Hashes a text by its bytes so that maps keyed by std::string can be
// searched with a std::string_view, without making a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Input symbol (case-sensitive) to the coerced input.
using NativeInputs = std::unordered_map<std::string, NativeInput, TextHash, std::equal_to<>>;

// One output of a native procedure: its name and its JSON form.
struct NativeOutput {
  std::string name;
  Json value;
  bool operator==(const NativeOutput&) const = default;
};

// The native side cannot answer: no procedure for the key, a required input
// absent, or a failure of the procedure that is not a refusal of its inputs.
struct NotNative {
  bool operator==(const NotNative&) const = default;
};

// The procedure refused its inputs; the sentence is for the user.
struct Rejected {
  std::string sentence;
  bool operator==(const Rejected&) const = default;
};

// The outputs in the order the procedure produced them, the self-check
// residual between two runs (NaN when the check itself failed), and what
// this answer adds to the procedure's assumptions (a sentence on outputs
// its work could not hold to their own digits).
struct Solved {
  std::vector<NativeOutput> outputs;
  double residual = 0.0;
  std::vector<std::string> assumptions = {};
};

// The order of the alternatives is fixed: NotNative, Rejected, Solved.
using NativeResult = std::variant<NotNative, Rejected, Solved>;

// The native dispatcher a model registers: capability key and named inputs to
// the native side's answer.
using NativeDispatcher = NativeResult (*)(std::string_view key, const NativeInputs& inputs);

// A native procedure's refusal of its lists `lists`, read without being held
// (`values` values together, their texts `text_bytes` long), beside `inputs`,
// its other inputs as read (other lists among them count too), with the count
// it takes at them. Nothing for a key it does not know.
using NativeListsRefusal = std::optional<std::string> (*)(std::string_view key, const NativeInputs& inputs,
                                                          std::vector<std::string_view> lists, std::uint64_t values,
                                                          std::uint64_t text_bytes);

// The lists as a native procedure's sentences name them: a list alone by its
// name ("the series"), where its procedure gives it one.
using NativeListNames = std::vector<std::string_view> (*)(std::string_view key,
                                                          std::vector<std::string_view> lists);

}  // namespace nuvo
