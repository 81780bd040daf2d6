/*
 * Draws an edge list as an SVG graph with a title and a caption explaining its marks. One Graph
 * record is filled in a fixed order: edges, then the node list taken from their ends, then
 * positions, then the filled, ringed and valued nodes. The later steps look names up in the node
 * list or pair with it by index, so it must be complete before them. Graphs that are empty or too
 * large are refused before layout starts, and graph_body then only reads the record.
 */
#include "figures/network_graph.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coerce.h"
#include "figures/axes.h"
#include "figures/count_texts.h"
#include "figures/labels.h"
#include "figures/svg.h"
#include "num/float_text.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

constexpr std::size_t kMostEdges = 60;
constexpr std::size_t kMostNodes = 32;
// Above this many edges the weights are left off the drawing; the edges themselves are still
// drawn.
constexpr std::size_t kMostWeightedEdges = 30;
// Up to 16 nodes get the large radius, 17 to 32 the small one.
constexpr std::size_t kMostLargeNodes = 16;
constexpr double kLargeNodeRadius = 13;
constexpr double kSmallNodeRadius = 9;
constexpr double kRingGap = 5;
constexpr double kCentreX = 300;
constexpr double kCentreY = 165;
// With the centre above, the ellipse spans x from 163.75 to 436.25 and y from 56 to 274.
constexpr double kRadiusX = 136.25;
constexpr double kRadiusY = 109;
// Half the shown range as a share of the data's larger span: 0.5 would put the outermost points on
// the edge, and 0.58 leaves 0.08 of the span beyond them on each side.
constexpr double kCoordinateMargin = 0.58;
constexpr std::size_t kNodeLabelLength = 4;
constexpr double kNodeLabelDrop = 4.5;
constexpr double kWeightOffset = 4;
constexpr double kValueDrop = 15;
// Longer lists are skipped before their items are turned into names.
constexpr std::size_t kMostListedNodes = 64;

struct Point {
  double x = 0;
  double y = 0;
};

// What the graph is drawn from and what marks its nodes.
struct Graph {
  // Both ends of every edge must appear in nodes, since graph_body looks up their positions by
  // name.
  std::vector<Edge> edges;
  std::string source;  // the input or output that gave the edges
  bool from_answer = false;
  std::vector<std::string> nodes;  // in order of first appearance
  // Runs parallel to nodes: positions[i] is the place of nodes[i].
  std::vector<Point> positions;
  // True only when the matrix places were scaled to finite positions; it chooses the layout and
  // the caption's wording.
  bool coordinates = false;
  std::vector<std::string> filled;
  std::vector<std::string> ringed;
  // Set at most once, together with values, which then holds exactly one text per node, as
  // graph_body's indexing needs.
  std::optional<std::string> values_label;
  std::vector<std::string> values;

  bool has_node(std::string_view name) const { return std::ranges::find(nodes, name) != nodes.end(); }
};

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The search is linear, which is fine for the few names here, and keeps the order of first
// appearance that a set would lose.
void add_once(std::vector<std::string>& names, const std::string& name) {
  if (std::ranges::find(names, name) == names.end()) names.push_back(name);
}

// The pieces of a text between commas, semicolons and blanks, trimmed, the
// empty ones left out.
std::vector<std::string> list_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  // Reaching at == size is allowed and gives an empty last piece; the step past end then stops the
  // loop. In "A, B" the pieces are "A", an empty one between comma and blank, and "B".
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(",; ", at), text.size());
    const std::string_view piece = trim_white_space(text.substr(at, end - at));
    if (!piece.empty()) pieces.emplace_back(piece);
    at = end + 1;
  }
  return pieces;
}

// The edge list of the first edges input that coerces; nothing when none does.
std::optional<std::pair<std::string, std::vector<Edge>>> input_edges(const PlanContext& context) {
  for (const NamedInput& input : context.request_inputs) {
    const InputDescription* description = find_description(context.inputs, input.name);
    if (description == nullptr || description->type != "edges" || !description->spec) continue;
    const CoerceResult coerced = coerce_input(*description->spec, input.value);
    // The first list that coerces ends the search even when it is empty; the caller then turns to
    // the answer's edges.
    if (coerced && coerced->kind() == NativeKind::Edges) return std::pair{input.name, coerced->as_edges()};
  }
  return std::nullopt;
}

// A node named in an answer: a string's text, any other value's JSON text.
std::string answer_node_name(const Json& value) { return value.is_string() ? value.as_string() : json_text(value); }

// The node pairs of the outputs named like edge lists; false when a pair is
// not a list of at least two items, or a list holds more edges than a graph
// may show (drawing its first ones would misstate the answer).
bool read_answer_edges(const PlanContext& context, Graph& graph) {
  // Several matching outputs add to one edge list, and the last of them names the source. After
  // false the graph may hold part of a list, so the caller must drop it.
  for (const OutputEntry& output : context.outputs) {
    if (!contains(output.name, "edge") || !output.value.is_array()) continue;
    const JsonArray& items = output.value.items();
    // Limits each list by itself; the sum over several outputs is checked by the caller.
    if (items.size() > kMostEdges) return false;
    for (const Json& item : items) {
      if (!item.is_array() || item.items().size() < 2) return false;
      // Items after the second are ignored, so edges from an answer never carry a weight.
      graph.edges.push_back(Edge{answer_node_name(item.items()[0]), answer_node_name(item.items()[1]), std::nullopt});
    }
    graph.source = output.name;
    graph.from_answer = true;
  }
  return true;
}

// An optional "+" and decimal digits within 64 bits.
std::optional<std::uint64_t> row_index(std::string_view name) {
  // Removed by hand because from_chars accepts no plus sign. Only one is taken off, so "++3" fails
  // the digit test below.
  if (name.starts_with('+')) name.remove_prefix(1);
  if (name.empty() || !std::ranges::all_of(name, [](char c) { return is_ascii_digit(c); })) return std::nullopt;
  std::uint64_t index = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  // Digits alone can still exceed 64 bits: a name of twenty nines reports an error here and counts
  // as no index.
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return index;
}

// The nodes' places from the last matrix input whose rows are the (x, y) of
// nodes named by row numbers.
std::optional<std::vector<Point>> given_coordinates(const PlanContext& context, const std::vector<std::string>& nodes) {
  // A later matrix that fits replaces an earlier one; one that does not fit leaves the earlier
  // places as they are.
  std::optional<std::vector<Point>> places;
  for (const NamedInput& input : context.request_inputs) {
    const InputDescription* description = find_description(context.inputs, input.name);
    if (description == nullptr || description->type != "matrix" || !description->spec) continue;
    const CoerceResult coerced = coerce_input(*description->spec, input.value);
    if (!coerced || coerced->kind() != NativeKind::Matrix) continue;
    const NativeMatrix& rows = coerced->as_matrix();
    if (rows.empty() || rows.front().size() != 2) continue;
    std::vector<Point> found;
    for (const std::string& node : nodes) {
      const std::optional<std::uint64_t> index = row_index(node);
      // Rows count from 0, so nodes 1, 2 and 3 do not fit a matrix of three rows: index 3 is out
      // of range. The break leaves found too short, and the size test after the loop rejects the
      // matrix.
      if (!index || *index >= rows.size()) break;
      const std::vector<double>& row = rows[*index];
      found.push_back({row.at(0), row.at(1)});
    }
    if (found.size() == nodes.size()) places = std::move(found);
  }
  return places;
}

// Starts at the top and runs clockwise, because y grows downward in SVG. Four nodes land at (300,
// 56), (436.25, 165), (300, 274) and (163.75, 165).
std::vector<Point> ellipse_layout(std::size_t n) {
  std::vector<Point> places;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = static_cast<double>(i) * 2 * std::numbers::pi / static_cast<double>(n) - std::numbers::pi / 2;
    places.push_back({kCentreX + kRadiusX * std::cos(angle), kCentreY + kRadiusY * std::sin(angle)});
  }
  return places;
}

// A range widened when it is empty or not finite.
std::pair<double, double> usable_range(double lo, double hi) {
  // The comparison is also false for NaN. The result keeps the later divisions by hi - lo from
  // dividing by zero: 50 to 50 becomes 45 to 55, and 0 to 0 becomes -1 to 1.
  if (hi > lo && std::isfinite(hi - lo)) return {lo, hi};
  const double widen = lo == 0 ? 1 : 0.1 * std::fabs(lo);
  return {lo - widen, hi + widen};
}

// The given coordinates scaled into the plot with one data unit the same
// length on both axes.
std::vector<Point> coordinate_layout(const std::vector<Point>& places) {
  // Needs at least one place, since minmax of an empty range is undefined; the caller ensures it
  // by refusing a graph without edges.
  const auto [x_min, x_max] = std::ranges::minmax(places | std::views::transform(&Point::x));
  const auto [y_min, y_max] = std::ranges::minmax(places | std::views::transform(&Point::y));
  // The tiny floor keeps the span above zero when all nodes share one place; usable_range then
  // widens a range that rounding has made empty.
  const double span = std::max({x_max - x_min, y_max - y_min, 1e-300});
  const double cx = (x_min + x_max) / 2;
  const double cy = (y_min + y_max) / 2;
  const double h = kCoordinateMargin * span;
  // Stretching the half range by the plot's width over its height gives a data unit the same pixel
  // length across as up, so shapes are not distorted.
  const double hx = h * kPlotWidth / kPlotHeight;
  const auto [x_lo, x_hi] = usable_range(cx - hx, cx + hx);
  const auto [y_lo, y_hi] = usable_range(cy - h, cy + h);
  std::vector<Point> positions;
  // The vertical term is subtracted from the bottom edge because data y grows upward and SVG y
  // downward.
  for (const Point& p : places)
    positions.push_back({kPlotLeft + (p.x - x_lo) / (x_hi - x_lo) * kPlotWidth,
                         kPlotBottom - (p.y - y_lo) / (y_hi - y_lo) * kPlotHeight});
  return positions;
}

// An answer value that names one node: a string, or a whole number in decimal.
std::optional<std::string> node_word(const Json& value) {
  if (value.is_string()) return value.as_string();
  if (const std::optional<std::int64_t> n = value.number_as_int64()) return integer_text(*n);
  return std::nullopt;
}

// Every entry is a name, and a node's.
bool all_node_names(const Graph& graph, const std::vector<std::optional<std::string>>& names) {
  return std::ranges::all_of(names, [&](const auto& name) { return name && graph.has_node(*name); });
}

// Fills the nodes of a list that names fewer nodes than the graph has.
void fill_listed_nodes(Graph& graph, const std::vector<std::optional<std::string>>& names) {
  // The length counts repeats, so the closed tour A, B, C, A on three nodes fills nothing. One
  // entry that is no node also rejects the whole list.
  if (names.size() >= graph.nodes.size() || !all_node_names(graph, names)) return;
  for (const auto& name : names) add_once(graph.filled, *name);
}

// The nodes the answer names, and the first output with one number per node.
void read_answer_marks(const PlanContext& context, Graph& graph) {
  for (const OutputEntry& output : context.outputs) {
    const Json& value = output.value;
    if (value.is_array() && !value.items().empty() && value.items().size() <= kMostListedNodes) {
      std::vector<std::optional<std::string>> names;
      for (const Json& item : value.items()) names.push_back(node_word(item));
      const std::optional<std::vector<double>> numbers = json_finite_numbers(value.items());
      // Only the first list that qualifies is written under the nodes; later ones can still fill
      // nodes.
      const bool node_values = names.size() == graph.nodes.size() && numbers && !graph.values_label;
      // Numbers that are all node names are read as names, not values: on nodes 0, 1, 2 the list
      // 2, 0, 1 looks like an ordering and marks nothing, being as long as the graph, while 0, 4,
      // 7 is taken as values.
      if (node_values && !all_node_names(graph, names)) {
        graph.values_label = output.name;
        for (const double v : *numbers) graph.values.push_back(format_significant(v, 3));
      } else {
        fill_listed_nodes(graph, names);
      }
    } else if (const std::optional<std::string> word = node_word(value)) {
      // A lone value may equal a node's name by chance, as a count of 3 would on a graph with a
      // node 3, so the output's name must also hint at a node.
      const bool names_one = contains(output.name, "best") || contains(output.name, "most") ||
                             contains(output.name, "node") || contains(output.name, "nearest") ||
                             contains(output.name, "farthest");
      if (names_one && graph.has_node(*word)) graph.filled.push_back(*word);
    }
  }
}

// The nodes that other inputs name: every piece of their value a node, and
// fewer pieces than nodes.
void read_input_marks(const PlanContext& context, Graph& graph) {
  for (const NamedInput& input : context.request_inputs) {
    if (input.name == graph.source) continue;
    const InputDescription* description = find_description(context.inputs, input.name);
    if (description == nullptr) continue;
    const std::string text = input_value_text(input.value).value_or("");
    std::vector<std::string> pieces;
    if (description->type == "text" || description->type == "integer" || description->type == "vector") {
      pieces = list_pieces(text);
    } else if (description->type == "number") {
      // Taken whole, not split: the full trimmed text must be a node's name.
      pieces = {std::string(trim_white_space(text))};
    } else {
      continue;
    }
    if (pieces.empty() || pieces.size() >= graph.nodes.size()) continue;
    // One piece that is no node rejects the whole input: "A, 7" on nodes A, B, C rings nothing.
    if (!std::ranges::all_of(pieces, [&](const std::string& piece) { return graph.has_node(piece); })) continue;
    for (const std::string& piece : pieces) add_once(graph.ringed, piece);
  }
}

// Decides only the caption's remark; graph_body applies the same edge limit itself, so the two
// tests must change together.
bool weights_written(const Graph& graph) {
  return graph.edges.size() <= kMostWeightedEdges &&
         std::ranges::any_of(graph.edges, [](const Edge& edge) { return edge.weight.has_value(); });
}

// SVG paints later elements over earlier ones, so the edges come first and the node circles are
// laid over their ends.
std::string graph_body(const Graph& graph, std::string_view note) {
  std::string body;
  draw_note(body, note);
  // The at() would throw for a name missing from nodes, which cannot happen while both ends of
  // every edge are collected there.
  const auto position_of = [&](const std::string& name) {
    return graph.positions.at(static_cast<std::size_t>(std::ranges::find(graph.nodes, name) - graph.nodes.begin()));
  };
  for (const Edge& edge : graph.edges) {
    const Point a = position_of(edge.u);
    const Point b = position_of(edge.v);
    append_filled(body, "<line class=\"nuvop-k\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\"/>",
                  {svg_fixed(a.x, 1), svg_fixed(a.y, 1), svg_fixed(b.x, 1), svg_fixed(b.y, 1)});
    // The weight sits just right of and above the edge's middle: for ends (100, 100) and (200,
    // 140) it is placed at (154, 116).
    if (graph.edges.size() <= kMostWeightedEdges && edge.weight)
      append_filled(body, "<text class=\"nuvop-vt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                    {svg_fixed((a.x + b.x) / 2 + kWeightOffset, 1), svg_fixed((a.y + b.y) / 2 - kWeightOffset, 1),
                     xml_escape(number_text(*edge.weight, kFigureDigits))});
  }
  const double radius = graph.nodes.size() <= kMostLargeNodes ? kLargeNodeRadius : kSmallNodeRadius;
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    const std::string& name = graph.nodes[i];
    const std::string x = svg_fixed(graph.positions[i].x, 1);
    const double y = graph.positions[i].y;
    // The ring is a second circle 5 outside the node's own, radius 18 or 14, so a node can be both
    // ringed and filled.
    if (std::ranges::find(graph.ringed, name) != graph.ringed.end())
      append_filled(body, "<circle class=\"nuvop-k\" cx=\"{}\" cy=\"{}\" r=\"{}\"/>",
                    {x, svg_fixed(y, 1), svg_fixed(radius + kRingGap, 1)});
    const bool filled = std::ranges::find(graph.filled, name) != graph.filled.end();
    // The name is shortened before it is escaped; the other way round, the cut could split an
    // escape sequence and break the markup.
    append_filled(body,
                  "<circle class=\"{}\" cx=\"{}\" cy=\"{}\" r=\"{}\"/>"
                  "<text class=\"nuvop-bt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                  {filled ? "nuvop-d" : "nuvop-d4", x, svg_fixed(y, 1), svg_shortest(radius), x,
                   svg_fixed(y + kNodeLabelDrop, 1), xml_escape(truncate_text(name, kNodeLabelLength))});
    // The baseline lies 28 below the centre of a large node and 24 below that of a small one.
    if (graph.values_label)
      append_filled(body, "<text class=\"nuvop-vt\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                    {x, svg_fixed(y + radius + kValueDrop, 1), xml_escape(graph.values.at(i))});
  }
  return body;
}

}  // namespace

std::optional<FigureSpec> network_figure(const PlanContext& context) {
  Graph graph;
  if (auto found = input_edges(context)) {
    graph.source = std::move(found->first);
    graph.edges = std::move(found->second);
  }
  // The answer's edges are read only when the inputs gave none, so the two sources never mix.
  if (graph.edges.empty() && !read_answer_edges(context, graph)) return std::nullopt;
  // The first limit on edges from an input, and the total for an answer: two outputs of 40 edges
  // each pass their own check but fail here with 80.
  if (graph.edges.empty() || graph.edges.size() > kMostEdges) return std::nullopt;
  // Fixes the node order for all that follows: edges B-A and A-C give B, A, C.
  for (const Edge& edge : graph.edges) {
    add_once(graph.nodes, edge.u);
    add_once(graph.nodes, edge.v);
  }
  if (graph.nodes.size() > kMostNodes) return std::nullopt;

  if (const auto places = given_coordinates(context, graph.nodes)) {
    graph.positions = coordinate_layout(*places);
    // Coordinates near the largest doubles overflow the scaling: such a
    // matrix is not used, like one that does not qualify.
    graph.coordinates = std::ranges::all_of(
        graph.positions, [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  }
  // Also replaces the positions left by a matrix whose scaling overflowed.
  if (!graph.coordinates) graph.positions = ellipse_layout(graph.nodes.size());
  // Both mark readers compare list lengths with the number of nodes, so they must run after the
  // node list is complete.
  read_answer_marks(context, graph);
  read_input_marks(context, graph);

  const std::string edge_count = count_text(graph.edges.size());
  FigureSpec spec;
  spec.title = graph.from_answer ? "The computed " + graph.source + " as a graph"
                                 : "The network of " + graph.source + " (" + count_text(graph.nodes.size()) +
                                       " nodes, " + edge_count + " edges)";
  spec.body = graph_body(graph, context.headline);
  spec.caption = "The " + edge_count + " edges as given" +
                 (weights_written(graph) ? " (weights written on them)" : "") + ", drawn " +
                 (graph.coordinates ? "at the given coordinates" : "with the nodes on a circle") + ".";
  // The sentences about marks are added only when such marks exist, and they give the full names
  // that the nodes show cut to four characters.
  if (!graph.filled.empty())
    spec.caption += " Filled: nodes named by the answer (" + join_texts(graph.filled, ", ") + ").";
  if (!graph.ringed.empty())
    spec.caption += " Ringed: nodes named in the inputs (" + join_texts(graph.ringed, ", ") + ").";
  if (graph.values_label) spec.caption += " Under each node: its " + *graph.values_label + ".";
  return spec;
}

}  // namespace nuvo
