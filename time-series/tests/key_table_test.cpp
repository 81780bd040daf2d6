/*
 * Holds the native procedure table and the bundled pack to one description of the procedures, then
 * checks the rows that carry a flag. The rows are walked through key_rows() and looked up by key
 * with find(), while the pack side comes from model().
 */
#include "procedures/dispatcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib.h"

namespace time_series {
namespace {

// The rows of every family's table.
std::vector<const KeyRow*> key_rows() {
  std::vector<const KeyRow*> rows;
  // Each pointer aims at the row inside its NativeProcedure, so it is valid only as long as that
  // procedure is.
  for (const NativeProcedure* procedure : native_table().procedures()) rows.push_back(&procedure->row);
  return rows;
}

// The rows and the pack describe the same procedures: the same keys, and for
// each the same inputs in the same order, optional exactly where the pack
// does not require them.
TEST(KeyTable, RowsMatchThePackBothWays) {
  const nuvo::Model& pack = model();
  std::set<std::string_view> row_keys;
  for (const KeyRow* row : key_rows()) row_keys.insert(row->key);

  std::set<std::string_view> pack_keys;
  for (const nuvo::Procedure& procedure : pack.procedures) {
    pack_keys.insert(procedure.key);
    const NativeProcedure* native = native_table().find(procedure.key);
    ASSERT_NE(native, nullptr) << "no row for " << procedure.key;
    const KeyRow* row = &native->row;
    // The sizes must agree before the loop, which indexes the row's inputs by the pack's count.
    ASSERT_EQ(row->inputs().size(), procedure.inputs.size()) << procedure.key;
    for (std::size_t i = 0; i < procedure.inputs.size(); ++i) {
      EXPECT_EQ(row->inputs()[i].symbol, procedure.inputs[i].symbol) << procedure.key << " input " << i;
      EXPECT_EQ(row->inputs()[i].required, procedure.inputs[i].required) << procedure.key << " input " << i;
    }
  }
  // The loop proves only that each pack key has a row; comparing the sets also catches a row the
  // pack lacks.
  EXPECT_EQ(row_keys, pack_keys);
  EXPECT_EQ(row_keys.size(), 77u);
}

TEST(KeyTable, SharedBodiesAreToldApartByTheirFlag) {
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"holt_winters_additive", "holt_winters_multiplicative"},
      {"box_pierce_test", "ljung_box_test"},
      {"seasonal_indices_additive", "seasonal_indices_multiplicative"},
      {"seasonally_adjusted_additive", "seasonally_adjusted_multiplicative"},
  };
  std::size_t flagged = 0;
  // Counts the rows that have a flag at all, whichever value it holds, so four pairs give 8 and a
  // flagged row outside them fails the test.
  for (const KeyRow* row : key_rows()) flagged += row->flag ? 1 : 0;
  EXPECT_EQ(flagged, 8u);
  for (const auto& [off, on] : pairs) {
    ASSERT_TRUE(native_table().find(off) && native_table().find(on)) << off;
    const KeyRow& a = native_table().find(off)->row;
    const KeyRow& b = native_table().find(on)->row;
    ASSERT_TRUE(a.flag && b.flag) << off;
    EXPECT_EQ(a.flag->name, b.flag->name);
    EXPECT_FALSE(a.flag->value);
    EXPECT_TRUE(b.flag->value);
    EXPECT_EQ(a.arity(), b.arity());
  }
}

}  // namespace
}  // namespace time_series
