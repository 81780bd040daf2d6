#pragma once
// The solving front: one request (a capability key, the named inputs in the
// caller's order and an optional target) becomes one answer record. Every
// problem of the request is an answer with an outcome and a sentence; only a
// defect of the program (a panic) leaves by another way.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer.h"
#include "engine/input_value.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// Answers a request for any capability of the model. The target only matters
// to formula capabilities; a procedure always answers for its primary output.
// A request with a list read without being held (past the budget's
// kMaxRequestListValues) is refused, whatever the capability.
SolveResult solve_capability(const Model& model, std::string_view key, std::span<const NamedInput> inputs,
                             std::optional<std::string_view> target = std::nullopt);

// Answers a request for a procedure capability: reads and checks the inputs
// in the given order (the first failure decides the answer), calls the
// model's native dispatcher and decides the outcome over its self-check.
SolveResult run_procedure(const Model& model, std::string_view key, std::span<const NamedInput> inputs);

// A request in its JSON form {"key": ..., "inputs": {symbol: value}, "target": ...}.
struct Request {
  std::string key;
  std::vector<NamedInput> inputs;  // in the object's member order, each read by json_to_input
  std::optional<std::string> target;
};

// Reads a request object; "inputs" and "target" may be absent or null. The
// failure names what is wrong with the object's shape. The input values are
// moved out of the object, so a caller that has no more use for it passes it
// with std::move and long lists are not copied.
std::expected<Request, std::string> read_request(Json request);

}  // namespace nuvo
