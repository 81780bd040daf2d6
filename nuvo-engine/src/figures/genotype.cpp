/*
 * Re-solves a problem with single genes of its genotype inputs rewritten and charts how the first
 * answer series responds. Text inputs are parsed into genes, and figures are tried only when at
 * least two inputs carry the same gene letters in the same order. The series, its value for the
 * entered genotypes and its texts are then prepared once and shared by the bars and the heat map.
 * Both take the entered genotype's value from the first solve, and both check the run allowance
 * before solving, the bars going first.
 */
#include "figures/genotype.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "figures/bars.h"
#include "figures/heat_map.h"
#include "figures/labels.h"
#include "figures/lines.h"
#include "figures/resolve.h"
#include "figures/text_inputs.h"
#include "num/shown_numbers.h"
#include "text.h"

namespace nuvo {
namespace {

// Bounds the length of an accepted text at 16 letters, and with it the bars at 24, three per gene.
constexpr std::size_t kMostGenes = 8;
constexpr std::size_t kBarTitleLength = 50;
constexpr std::size_t kMapTitleLength = 40;
constexpr std::size_t kGenotypeCount = 3;
// The cells of the heat map that need a solve: all but the entered pair.
constexpr std::uint64_t kMapRuns = kGenotypeCount * kGenotypeCount - 1;
// A map with fewer cells than this holding a number is dropped.
constexpr std::size_t kLeastFiniteCells = 4;

// A text input that parsed as a genotype: text is trimmed and otherwise as entered, for the
// captions, and genes holds the same letters in pairs.
struct GenotypeInput {
  std::string name;
  std::string text;
  std::vector<Gene> genes;
};

// The text inputs that hold genotypes, in request order.
std::vector<GenotypeInput> genotype_inputs(const PlanContext& context) {
  std::vector<GenotypeInput> genotypes;
  for (const TextInput& input : text_inputs(context.request_inputs, context.inputs)) {
    const std::string_view text = trim_white_space(input.text);
    if (std::optional<std::vector<Gene>> genes = read_genotype(text))
      genotypes.push_back({input.name, std::string(text), std::move(*genes)});
  }
  return genotypes;
}

// The first letter of each gene in lower case: AaBb and aabB give ab.
std::string gene_letters(const std::vector<Gene>& genes) {
  // Two inputs describe the same genes exactly when these strings are equal, so order matters:
  // AaBb gives ab but BbAa gives ba.
  std::string letters;
  for (const Gene& gene : genes) letters.push_back(ascii_lower(gene.first));
  return letters;
}

std::string gene_text(const Gene& gene) { return {gene.first, gene.second}; }

// The dominant homozygote, the heterozygote (as entered, when it was) and the
// recessive homozygote: AA, Aa, aa.
std::array<std::string, kGenotypeCount> genotype_triple(const Gene& gene) {
  const char upper = ascii_upper(gene.first);
  const char lower = ascii_lower(gene.first);
  // Keeping the entered spelling matters to the callers, which find the user's own genotype by
  // comparing text: for aA the triple is AA, aA, aa, and one of them matches. For AA or aa the
  // middle one is written Aa.
  const std::string mixed = gene.first == gene.second ? std::string{upper, lower} : gene_text(gene);
  return {std::string{upper, upper}, mixed, std::string{lower, lower}};
}

// The genotype text with the gene at the index written as the given genotype.
std::string with_gene_replaced(const std::vector<Gene>& genes, std::size_t index, std::string_view genotype) {
  // For AaBb, index 1 and genotype bb the result is Aabb.
  std::string text;
  for (std::size_t i = 0; i < genes.size(); ++i) text += i == index ? std::string(genotype) : gene_text(genes[i]);
  return text;
}

// What both figures share: the plotted series, its value for the entered
// genotypes and its texts.
struct Plotted {
  // The base is empty when the first solve has no value for the selector; value_text is then empty
  // as well.
  SeriesSelector selector;
  std::optional<double> base;
  std::string axis_label;
  std::string label;  // the axis label without a trailing parenthetical
  std::string series_name;
  std::string value_text;
};

// Draws three bars per gene, changing one gene at a time and keeping the others as entered.
std::optional<FigureSpec> genotype_bars(const PlanContext& context, EvalBudget& budget, const Plotted& plotted,
                                        const GenotypeInput& input) {
  // One genotype in each triple is the entered one and needs no solve, which leaves two per gene:
  // AaBb takes 4 runs.
  if (run_allowance(budget) < 2 * input.genes.size()) return std::nullopt;
  std::vector<std::string> labels;
  std::vector<std::optional<double>> values;
  std::vector<std::size_t> highlighted;
  for (std::size_t i = 0; i < input.genes.size(); ++i) {
    const std::string entered = gene_text(input.genes[i]);
    for (const std::string& genotype : genotype_triple(input.genes[i])) {
      labels.push_back(genotype);
      // The user's own bar reuses the first solve. Its index is noted before the value is pushed,
      // so it points at the bar about to be added.
      if (genotype == entered) {
        highlighted.push_back(values.size());
        values.push_back(plotted.base);
        continue;
      }
      // The result is pushed even when the solve gives no value, which keeps values in step with
      // labels and the highlighted indices right.
      values.push_back(solved_series_value(
          budget, inputs_with_text(context.request_inputs, input.name, with_gene_replaced(input.genes, i, genotype)),
          plotted.selector));
    }
  }
  if (std::ranges::count_if(values, [](const auto& v) { return v.has_value(); }) < 2) return std::nullopt;

  FigureSpec spec;
  spec.title = truncate_text(capitalize_first(plotted.label), kBarTitleLength) +
               " for each genotype of each gene of " + input.name;
  spec.body = draw_bar_chart(labels, {BarSeries{"", values}}, highlighted, "Genotype of one gene of " + input.name,
                             plotted.axis_label, context.headline);
  spec.caption = "Each bar: " + lowercase_leading_word(plotted.label) + " with one gene of " + input.name +
                 " changed to the genotype under it, every other gene and input as you entered them. " +
                 "Highlighted: your " + input.name + " = " + input.text + ", which gives " + plotted.series_name +
                 " = " + plotted.value_text + ".";
  return spec;
}

// Solves the 3 by 3 combinations of the first genes of two inputs, leaving their later genes as
// entered.
std::optional<FigureSpec> genotype_map(const PlanContext& context, EvalBudget& budget, const Plotted& plotted,
                                       const GenotypeInput& rows_input, const GenotypeInput& columns_input) {
  if (run_allowance(budget) < kMapRuns) return std::nullopt;
  const auto rows = genotype_triple(rows_input.genes.front());
  const auto columns = genotype_triple(columns_input.genes.front());
  const std::string entered_row = gene_text(rows_input.genes.front());
  const std::string entered_column = gene_text(columns_input.genes.front());

  // Cells start as NaN, which draw_heat_map shows as an empty frame, so a failed solve needs no
  // further handling.
  NumberMatrix grid(kGenotypeCount, std::vector<double>(kGenotypeCount, std::numeric_limits<double>::quiet_NaN()));
  for (std::size_t r = 0; r < kGenotypeCount; ++r) {
    for (std::size_t c = 0; c < kGenotypeCount; ++c) {
      // Exactly one of the nine cells matches both entered genotypes; the other eight are the runs
      // asked for above.
      if (rows[r] == entered_row && columns[c] == entered_column) {
        if (plotted.base) grid[r][c] = *plotted.base;
        continue;
      }
      const std::vector<NamedInput> first = inputs_with_text(context.request_inputs, rows_input.name,
                                                             with_gene_replaced(rows_input.genes, 0, rows[r]));
      // Built on the list that already has the row's change, so that both changes reach the same
      // solve.
      const std::vector<NamedInput> second =
          inputs_with_text(first, columns_input.name, with_gene_replaced(columns_input.genes, 0, columns[c]));
      if (const std::optional<double> value = solved_series_value(budget, second, plotted.selector))
        grid[r][c] = *value;
    }
  }
  std::size_t finite = 0;
  for (const auto& row : grid)
    for (const double v : row) finite += std::isfinite(v) ? 1 : 0;
  if (finite < kLeastFiniteCells) return std::nullopt;

  std::vector<std::string> row_labels;
  std::vector<std::string> column_labels;
  for (std::size_t i = 0; i < kGenotypeCount; ++i) {
    // The input's name goes in front because rows and columns show genotypes of the same gene and
    // would otherwise look alike.
    row_labels.push_back(rows_input.name + " " + rows[i]);
    column_labels.push_back(columns_input.name + " " + columns[i]);
  }
  FigureSpec spec;
  spec.title = truncate_text(capitalize_first(plotted.label), kMapTitleLength) +
               " for every genotype of the first gene of " + rows_input.name + " and " + columns_input.name;
  spec.body = draw_heat_map(grid, row_labels, column_labels, context.headline);
  spec.caption = "Each cell: " + lowercase_leading_word(plotted.label) + " with the first gene of " +
                 rows_input.name + " (row) and of " + columns_input.name +
                 " (column) as labelled, every other gene and input as you entered them (your " + rows_input.name +
                 " = " + rows_input.text + ", " + columns_input.name + " = " + columns_input.text + "; " +
                 plotted.series_name + " = " + plotted.value_text + ").";
  return spec;
}

}  // namespace

std::optional<std::vector<Gene>> read_genotype(std::string_view text) {
  // An even length has to hold before the loop, which reads two letters at a time; AaB is turned
  // down here.
  if (text.size() % 2 != 0 || text.empty() || text.size() > 2 * kMostGenes) return std::nullopt;
  std::vector<Gene> genes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const char first = text[i];
    const char second = text[i + 1];
    // Both letters must be the same but for case, so AB is no gene. One bad pair rejects the whole
    // text.
    if (!is_ascii_letter(first) || !is_ascii_letter(second) || ascii_lower(first) != ascii_lower(second))
      return std::nullopt;
    genes.emplace_back(first, second);
  }
  return genes;
}

// Returns up to two figures, and none without a series or with fewer than two genotype inputs.
std::vector<FigureSpec> genotype_figures(const PlanContext& context, EvalBudget& budget) {
  std::vector<FigureSpec> figures;
  if (context.series.empty()) return figures;
  const std::vector<GenotypeInput> genotypes = genotype_inputs(context);
  if (genotypes.size() < 2) return figures;
  // The first input sets the letters the others are compared with; a single input that differs
  // means no figures at all.
  const std::string letters = gene_letters(genotypes.front().genes);
  if (std::ranges::any_of(genotypes, [&](const GenotypeInput& g) { return gene_letters(g.genes) != letters; }))
    return figures;

  Plotted plotted;
  plotted.selector = context.series.front();
  plotted.base = series_value(context.outputs, plotted.selector);
  plotted.axis_label = series_axis_label(context.outputs, plotted.selector);
  plotted.label = strip_trailing_parenthetical(plotted.axis_label);
  plotted.series_name = series_label(plotted.selector);
  plotted.value_text = plotted.base ? number_text(*plotted.base, kFigureDigits) : "";

  // The bars vary the last input and the map the first two, so with exactly two inputs the second
  // one appears in both. The size check above guarantees that these elements exist.
  if (auto bars = genotype_bars(context, budget, plotted, genotypes.back())) figures.push_back(std::move(*bars));
  if (auto map = genotype_map(context, budget, plotted, genotypes[0], genotypes[1])) figures.push_back(std::move(*map));
  return figures;
}

}  // namespace nuvo
