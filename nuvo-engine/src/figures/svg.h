#pragma once
// The SVG figure document: the frame with its fixed style sheet, ids, title
// and description around a kind builder's body; the XML escaping; and the
// number forms that coordinates and sizes in the bodies are written with.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/spec.h"

namespace nuvo {

// The most figures one request gets.
inline constexpr std::size_t kMaxFigures = 4;

// Escapes "&", "<", ">" and the double quotation mark; the apostrophe stays.
std::string xml_escape(std::string_view text);

// x in fixed notation with the given number of decimals (halfway values round
// to the even digit; a negative value that rounds to zero keeps its sign):
// "96.0", "-3.5", "0.12", "7". NaN is "NaN", the infinities "inf" and "-inf".
std::string svg_fixed(double x, int decimals);

// The shortest decimal that reads back as x, never with an exponent and
// without a fraction for whole values: "96", "0.1", "161.5".
std::string svg_shortest(double x);

// Appends pattern to out with each "{}" replaced by the next argument in turn.
// A count of arguments that does not match the placeholders is a defect.
void append_filled(std::string& out, std::string_view pattern,
                   std::initializer_list<std::string_view> args);

// Writes the figure spec as figure number figures.size() + 1 and appends it; nothing
// happens when it is absent or the list already holds four figures.
// The caption gets the inputs sentence appended.
void svg_frame(std::string_view inputs_sentence, std::string_view slug_base, std::vector<Figure>& figures,
               std::optional<FigureSpec> spec);

}  // namespace nuvo
