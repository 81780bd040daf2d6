#pragma once
// The figure service: a figure request as JSON text in, the figures
// document out. The request is the compute request ("key", "inputs",
// "target") with the optional limits "budget" and "ms"; the document is a
// compact JSON array of {"slug", "title", "svg", "caption"} objects.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "figures/plan.h"
#include "figures/spec.h"
#include "json.h"
#include "pack/model.h"

namespace nuvo {

// The most request inputs the planner reads; later ones are dropped.
inline constexpr std::size_t kMaxFigureInputs = 64;

// A figure request and the text that keys the thread's remembered answer.
struct ReadFigureRequest {
  FigureRequest request;
  std::string cache_key;  // figure_cache_key of the parsed request
};

// The limits "budget" and "ms" of a figure request's JSON, set in `request`;
// a member in another form than the accepted ones is left absent.
void read_figure_limits(const Json& json, FigureRequest& request);

// Reads a figure request; nothing when the text is not one JSON value. A
// value that is not an object reads as a request without members, and each
// member in another form than the accepted ones reads as absent.
std::optional<ReadFigureRequest> read_figure_request(std::string_view text);

// The figures document of a list of figures: "[]" for none.
std::string figures_document_text(std::span<const Figure> figures);

// The figures of a request as the figures document; a given answer that was
// SOLVED for the same request saves the planner's first solve.
std::string figures_document(const Model& model, FigureRequest request, std::optional<GivenAnswer> given);

}  // namespace nuvo
