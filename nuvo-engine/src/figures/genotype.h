#pragma once
// Figures for genotypes written as letter pairs (AaBb), as in genetic
// crosses: when two or more text inputs hold genotypes of the same genes,
// the answer for each genotype of each gene of the last one (bars), and for
// every combination of the first gene of the first two (a heat map).
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "figures/budget.h"
#include "figures/plan.h"
#include "figures/spec.h"

namespace nuvo {

// One gene: its two letters as entered.
using Gene = std::pair<char, char>;

// The genes of a text of 1 to 8 pairs of ASCII letters, each pair the same
// letter in either case (Aa, aA, AA, aa); nothing for any other text.
std::optional<std::vector<Gene>> read_genotype(std::string_view text);

// The bar chart, then the heat map, each only when drawn.
std::vector<FigureSpec> genotype_figures(const PlanContext& context, EvalBudget& budget);

}  // namespace nuvo
