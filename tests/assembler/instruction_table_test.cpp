// The instruction table: its load, its row check and the shape of its rows.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "assembler/instruction_table.h"
#include "assembler/steps.h"
#include "assembly_fixture.h"

namespace mavek {
namespace {

TEST(InstructionTable, LoadsAllRowsAndLeavesRow255Empty) {
  Assembly a;
  load_instruction_table(a);
  EXPECT_FALSE(a.stopped);
  EXPECT_EQ(a.row_count, 205);
  EXPECT_EQ(a.rows[0].mnemonic, "");
  EXPECT_EQ(a.rows[11].mnemonic, "NOP");
  EXPECT_EQ(a.rows[204].mnemonic, "BSET");
  EXPECT_EQ(a.rows[205].mnemonic, "(END)");  // stored, but beyond the row count
  EXPECT_EQ(a.rows[255].mnemonic, "");
  EXPECT_EQ(a.rows[255].length, 0);
  EXPECT_EQ(a.rows[255].relative_operand, 0);
  for (int32_t r = 0; r < a.row_count; ++r) EXPECT_EQ(a.rows[r].row_number, r);
}

TEST(InstructionTable, RowOutOfPlaceStopsWithTableError) {
  std::vector<BuiltInRow> rows(built_in_rows().begin(), built_in_rows().end());
  rows[7].number = 8;
  Assembly a;
  ::testing::internal::CaptureStdout();
  load_rows(a, rows);
  EXPECT_EQ(testing::captured_console(), "table error\n");
  EXPECT_TRUE(a.stopped);
}

// No two rows share a mnemonic and kinds, so the first match never has to
// choose; and every row is one of the shapes the encoder knows.
TEST(InstructionTable, RowsAreUniqueAndWellFormed) {
  Assembly a;
  load_instruction_table(a);
  std::set<std::tuple<std::string, uint8_t, uint8_t, uint8_t>> seen;
  for (int32_t r = 0; r < a.row_count; ++r) {
    const InstructionRow& row = a.rows[r];
    EXPECT_TRUE(seen.insert({row.mnemonic, row.kind[0], row.kind[1], row.kind[2]}).second) << r;
    EXPECT_LE(row.length, 5) << r;
    EXPECT_LE(row.relative_operand, 3) << r;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_LE(row.placement[k], 17) << r;
      if (row.kind[k] == 1) {
        EXPECT_EQ(row.placement[k], 0) << r << " operand " << k + 1;
      }
    }
  }
}

}  // namespace
}  // namespace mavek
