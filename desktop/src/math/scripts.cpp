/*
 * Builds the boxes of scripts, fractions, roots and accents from the boxes of their parts. Each
 * function lays out its parts through layout_math, derives offsets from their extents and the font
 * size, and merges them with place_box. Distances are fractions of the font size, with a minimum
 * of 1 pixel for stroke widths. Widths are set by hand at the end, as merging leaves them alone.
 * The single_letter mark travels up from an identifier to shift a script or accent, and is cleared
 * once one has been attached.
 */
#include "math/scripts.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "math/layout.h"
#include "math/node.h"
#include "math/stretch.h"

namespace qorven {
namespace {

using nuvo::Json;

// Scripts are never in display style, so a fraction inside one uses the smaller parts and tighter
// gaps.
MathStyle script_style(const MathStyle& style) { return {script_size(style), style.base_size, false}; }

bool is_prime_text(std::string_view text) { return text == "′" || text == "″" || text == "‴"; }

bool is_prime_node(const Json& node) { return node_tag(node) == "r" && is_prime_text(node_text(node, 1)); }

// A superscript that starts with a prime: the prime's text and what remains of
// the superscript after it (none for a lone prime).
struct PrimeSplit {
  // A view into the superscript's tree, valid only while that tree lives.
  std::string_view prime;
  std::optional<Json> rest;
};

std::optional<PrimeSplit> split_prime(const Json& superscript) {
  if (is_prime_node(superscript)) return PrimeSplit{node_text(superscript, 1), std::nullopt};
  if (node_tag(superscript) != "g") return std::nullopt;
  const Json* children = node_arg(superscript, 1);
  if (children == nullptr || !children->is_array() || children->items().empty() ||
      !is_prime_node(children->items()[0]))
    return std::nullopt;
  const nuvo::JsonArray& items = children->items();
  PrimeSplit split{node_text(items[0], 1), std::nullopt};
  // The nodes after the prime are copied into a new group, leaving the caller's tree unchanged.
  if (items.size() > 1) split.rest = group_node(nuvo::JsonArray(items.begin() + 1, items.end()));
  return split;
}

// The larger of the candidates that are numbers.
float largest(std::initializer_list<float> candidates) {
  // fmax returns the other operand when one is NaN, so starting from NaN lets the first real
  // candidate win, even a negative one.
  float result = NAN;
  for (float candidate : candidates) result = std::fmax(result, candidate);
  return result;
}

}  // namespace

MathBox layout_scripts(const MathContext& context, const Json& base, const Json* subscript,
                       const Json* superscript, const MathStyle& style) {
  // A large operator places its own limits, so its scripts are handed over instead of being set at
  // the right.
  if (node_tag(base) == "L") return layout_large_op(context, node_text(base, 1), subscript, superscript, style);
  const float e = style.size;
  MathBox box = layout_math(context, base, style);
  bool letter = box.single_letter;

  std::optional<Json> rest;
  if (superscript != nullptr) {
    if (std::optional<PrimeSplit> split = split_prime(*superscript)) {
      MathBox prime = layout_run(context.fonts, split->prime, MathFamily::Math, 0.92f * e, context.ink);
      const float dx = box.width + (letter ? 0.17f : 0.04f) * e;
      const float prime_width = prime.width;
      place_box(box, std::move(prime), dx, -0.06f * e);
      box.width = dx + prime_width;
      // What follows now attaches to the prime, which does not lean like an italic letter, so the
      // smaller offset applies.
      letter = false;
      rest = std::move(split->rest);
      // Points into `rest`, which is declared outside this block so that it outlives the layout
      // calls below. A lone prime leaves no superscript.
      superscript = rest ? &*rest : nullptr;
    }
  }
  box.single_letter = false;
  if (superscript == nullptr && subscript == nullptr) return box;

  const MathStyle small = script_style(style);
  std::optional<MathBox> sup;
  std::optional<MathBox> sub;
  if (superscript != nullptr) sup = layout_math(context, *superscript, small);
  if (subscript != nullptr) sub = layout_math(context, *subscript, small);

  float up = 0;
  float down = 0;
  // The superscript is raised by the largest need: a minimum, nearness to the top of a tall base,
  // or keeping its bottom 0.25 em above the baseline. For "x" with "2" at e = 20 the candidates
  // are 8.4, 4.8 and about 5.3, so it rises by 8.4.
  if (sup) up = largest({0.42f * e, box.ascent - 0.3f * e, sup->descent + 0.25f * e});
  if (sub) down = largest({0.18f * e, box.descent + 0.06f * e, sub->ascent - 0.55f * e});
  if (sup && sub) {
    down = largest({down, 0.25f * e});
    // The distance from the superscript's bottom to the subscript's top, negative when they
    // overlap. Only the subscript moves to make up the missing part of 0.12 em.
    const float gap = (up - sup->descent) - (sub->ascent - down);
    if (gap < 0.12f * e) down += 0.12f * e - gap;
  }

  // Both scripts start from this width, so they stack above each other and the wider one decides
  // the total.
  const float base_width = box.width;
  const float sup_offset = (letter ? 0.06f : 0.02f) * e;
  float extra = 0;
  if (sup) {
    extra = largest({extra, sup_offset + sup->width});
    place_box(box, std::move(*sup), base_width + sup_offset, -up);
  }
  if (sub) {
    extra = largest({extra, 0.02f * e + sub->width});
    place_box(box, std::move(*sub), base_width + 0.02f * e, down);
  }
  box.width = base_width + extra + 0.04f * e;
  return box;
}

MathBox layout_fraction(const MathContext& context, const Json& numerator, const Json& denominator, bool rule,
                        const MathStyle& style) {
  const float e = style.size;
  // Parts of a display fraction keep the full size but lose display style, so a fraction nested in
  // them shrinks: at 21 the outer parts are 21 and the inner ones 14.91.
  const MathStyle part_style{style.display ? e : script_size(style), style.base_size, false};
  MathBox top = layout_math(context, numerator, part_style);
  MathBox bottom = layout_math(context, denominator, part_style);
  const float t = std::fmax(0.055f * e, 1.0f);
  const float g = (style.display ? 0.16f : 0.10f) * e;
  const float p = 0.12f * e;
  const float a = 0.3f * e;
  const float w = p + p + std::fmax(top.width, bottom.width);

  MathBox box;
  const float top_dx = (w - top.width) / 2;
  // The bar is centred 0.3 em above the baseline. At e = 20 in display style, a numerator with a
  // descent of 0.4 moves up by 6 + 0.55 + 3.2 + 0.4 = 10.15, leaving its bottom 3.2 above the bar.
  const float top_dy = -(a + t / 2 + g + top.descent);
  place_box(box, std::move(top), top_dx, top_dy);
  const float bottom_dx = (w - bottom.width) / 2;
  const float bottom_dy = t / 2 - a + g + bottom.ascent;
  place_box(box, std::move(bottom), bottom_dx, bottom_dy);
  // The bar runs past the wider part by p / 2 on each side and stays p / 2 short of the box's
  // edges, so neighbouring fractions do not touch.
  if (rule) box.items.emplace_back(std::in_place_type<MathRect>, p / 2, -a - t / 2, w - p / 2, t / 2 - a);
  box.width = w;
  return box;
}

MathBox layout_root(const MathContext& context, const Json& radicand, const Json* index, const MathStyle& style) {
  const float e = style.size;
  MathBox body = layout_math(context, radicand, style);
  const float h = body.ascent + 0.16f * e;
  const float v = body.descent + 0.04f * e;
  const float u = 0.62f * e;
  const float s = std::fmax(0.06f * e, 1.0f);

  MathBox box;
  float shift = 0;
  if (index != nullptr) {
    const MathStyle index_style{std::fmax(0.71f * script_size(style), 0.5f * style.base_size), style.base_size,
                                false};
    MathBox mark = layout_math(context, *index, index_style);
    // The index may reach over the first 0.35 of the sign. At e = 20 that is 4.34 pixels, so an
    // index 6 wide pushes the sign right by 1.66 and a narrower one not at all.
    shift = std::fmax(mark.width - 0.35f * u, 0.0f);
    const float dy = -(0.1f * e + 0.15f * h + mark.descent);
    place_box(box, std::move(mark), 0, dy);
  }
  // One stroke draws the short lead-in, the descent to the lowest point, the rise to the top and
  // the line over the radicand.
  box.items.push_back(MathPath{{{shift, -0.3f * h},
                                {shift + 0.18f * u, -0.4f * h},
                                {shift + 0.48f * u, v},
                                {shift + u, -h},
                                {shift + u + body.width + 0.1f * e, -h}},
                               s});
  const float body_width = body.width;
  place_box(box, std::move(body), shift + u + 0.05f * e, 0);
  box.width = shift + u + body_width + 0.16f * e;
  // The sign was added directly and not through place_box, so its extent has to be counted here.
  box.ascent = std::fmax(box.ascent, h + s);
  box.descent = std::fmax(box.descent, v);
  return box;
}

MathBox layout_accent(const MathContext& context, std::string_view name, const Json& body, const MathStyle& style) {
  const float e = style.size;
  MathBox box = layout_math(context, body, style);
  const float o = box.ascent + 0.1f * e;
  const float r = std::fmax(0.05f * e, 1.0f);
  const float t = 0.08f * e;
  const float cx = box.width / 2 + (box.single_letter ? 0.08f * e : 0.0f);
  // Half the mark's width: a body 10 wide at e = 20 gives 4.5, so the mark spans 9. The limits of
  // 3.6 and 40 keep it visible over narrow bodies and short over long ones.
  const float w = std::fmin(std::fmax(0.45f * box.width, 0.18f * e), 2 * e);
  const float dot_radius = 0.055f * e;

  if (name == "hat") {
    box.items.push_back(MathPath{{{cx - w, -o}, {cx, -o - 0.16f * e}, {cx + w, -o}}, r});
  } else if (name == "bar") {
    box.items.emplace_back(std::in_place_type<MathRect>, cx - w, -o - r, cx + w, -o);
  } else if (name == "vec") {
    box.items.push_back(MathPath{{{cx - w, -o - t}, {cx + w, -o - t}}, r});
    box.items.push_back(MathPath{{{cx + w - 0.12f * e, -o - 2 * t}, {cx + w, -o - t}, {cx + w - 0.12f * e, -o}}, r});
  } else if (name == "dot") {
    box.items.emplace_back(std::in_place_type<MathDot>, cx, -o - 0.06f * e, dot_radius);
  } else if (name == "ddot") {
    box.items.emplace_back(std::in_place_type<MathDot>, cx - 0.12f * e, -o - 0.06f * e, dot_radius);
    box.items.emplace_back(std::in_place_type<MathDot>, cx + 0.12f * e, -o - 0.06f * e, dot_radius);
  } else if (name == "ring") {
    box.items.emplace_back(std::in_place_type<MathRing>, cx, -o - 0.09f * e, t, 0.8f * r);
  } else {
    // Any other name ends up here and draws one full sine period through 13 points. With y growing
    // downward, the minus sign makes the left half the crest.
    MathPath wave{{}, r};
    for (int k = 0; k <= 12; ++k) {
      const auto step = static_cast<float>(k);
      const float angle = 2 * std::numbers::pi_v<float> * step / 12;
      wave.points.push_back({cx - w + step * (2 * w) / 12, -o - t - 0.06f * e * std::sin(angle)});
    }
    box.items.push_back(std::move(wave));
  }
  // The same allowance is used for each mark, and since a further accent starts from this ascent,
  // nested accents stack.
  box.ascent = std::fmax(box.ascent, o + 0.22f * e);
  box.single_letter = false;
  return box;
}

}  // namespace qorven
