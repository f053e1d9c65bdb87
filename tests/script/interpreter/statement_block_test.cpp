#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "script/interpreter/executor.h"
#include "script/program/operation.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

using test::fake_script_host;
using test::jump_table;
using test::load_block_text;
using test::make_block;
using test::neg;
using test::op_spec;

std::vector<std::int64_t> params_of(const statement_block& block) {
  return {block.params().begin(), block.params().end()};
}

TEST(statement_block, loads_operations_from_module_text) {
  fake_script_host host;
  // Two operations: assign reg 1 = -5 (a negative constant) and a try_end.
  const std::string text = "2 2133 2 72057594037927937 -5 3 0";
  statement_block block = load_block_text(text);
  ASSERT_EQ(block.count(), 2);
  EXPECT_EQ(block.operations[0].opcode_word, 2133u);
  EXPECT_EQ(block.operations[0].param_count, 2);
  EXPECT_EQ(block.view(0).param(0), test::reg(1));
  EXPECT_EQ(block.view(0).param(1), -5);
  EXPECT_EQ(block.operations[0].jump_index, -1);
  EXPECT_EQ(block.operations[1].opcode_word, 3u);
  EXPECT_EQ(block.operations[1].param_count, 0);
  EXPECT_FALSE(block.jumps_resolved);
}

TEST(statement_block, keeps_flag_bits_of_the_opcode_word) {
  fake_script_host host;
  // -2147483617 is 31 with bit 31 set; 1073741855 is 31 with bit 30 set.
  statement_block block = load_block_text("2 -2147483617 0 1073741855 0");
  EXPECT_EQ(block.operations[0].opcode_word, 31u | negate_bit);
  EXPECT_EQ(block.operations[1].opcode_word, 31u | this_or_next_bit);
}

TEST(statement_block, empty_block_has_no_array_and_runs_true) {
  fake_script_host host;
  statement_block block = load_block_text("0");
  EXPECT_EQ(block.count(), 0);
  EXPECT_EQ(block.operations.data(), nullptr);
  EXPECT_TRUE(run_statement_block(block, 0));
}

TEST(statement_block, reloading_replaces_operations_and_unresolves_jumps) {
  fake_script_host host;
  statement_block block = load_block_text("1 31 2 1 1");
  resolve_block_jumps(block);
  ASSERT_TRUE(block.jumps_resolved);
  text_reader reader;
  const std::string text = "2 4 0 3 0";
  reader.open_memory("again.txt", text.data(), text.size());
  load_statement_block(block, reader);
  EXPECT_FALSE(block.jumps_resolved);
  ASSERT_EQ(block.count(), 2);
  EXPECT_EQ(block.operations[0].jump_index, -1);
}

TEST(statement_block, broken_blocks_are_fatal_load_errors) {
  fake_script_host host;
  scoped_fatal_throw throws;
  struct bad_case {
    const char* text;
    const char* message_part;
  };
  const bad_case cases[] = {
      {"2 31 2 1", "Unexpected End of File while reading file: test.txt"},
      {"-1", "Invalid operation count -1"},
      {"1 31 17 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "Invalid parameter count 17 (max: 16)"},
      {"1 31 -3", "Invalid parameter count -3"},
      // A token that is no number names its line: the line is counted up to
      // where the reading stands, so it shows whether the reader was told how
      // far the block had got.
      {"2 31 2\n1 1\n2133 2 1 x1", "test.txt, line 3: expected a number, found \"x1\""},
      {"1\n\n31 2 1 -", "test.txt, line 3: expected a number, found \"-\""},
      {"2 31 0\n12a 0", "test.txt, line 2: expected a number, found \"12a\""},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      load_block_text(c.text);
      ADD_FAILURE() << "no fatal error";
    } catch (const fatal_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

// Tokens the reader takes on its general path (quoted numbers) in the middle
// of a block: each value is the reader's, and the reading goes on after them
// from the right place.
TEST(statement_block, quoted_numbers_read_as_the_reader_reads_them) {
  fake_script_host host;
  const std::string text = "3 \"2133\" 2 72057594037927937 \"-5\"\n31 \"2\" 7 -8\n\"3\" 0";
  statement_block block = load_block_text(text);
  ASSERT_EQ(block.count(), 3);
  EXPECT_EQ(block.operations[0].opcode_word, 2133u);
  EXPECT_EQ(block.view(0).param(0), test::reg(1));
  EXPECT_EQ(block.view(0).param(1), -5);
  EXPECT_EQ(block.operations[1].opcode_word, 31u);
  EXPECT_EQ(block.operations[1].param_count, 2);
  EXPECT_EQ(block.view(1).param(0), 7);
  EXPECT_EQ(block.view(1).param(1), -8);
  EXPECT_EQ(block.operations[2].opcode_word, 3u);
  EXPECT_EQ(block.operations[2].param_count, 0);
}

TEST(statement_block, sixteen_parameters_load) {
  fake_script_host host;
  statement_block block = load_block_text("1 31 16 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
  EXPECT_EQ(block.operations[0].param_count, 16);
  EXPECT_EQ(block.view(0).param(15), 16);
}

// The parameters of a loaded block lie one after the other; each operation reads its own and 0 past its count, never
// its neighbour's (here 7, the first parameter after the try_end).
TEST(statement_block, each_operation_reads_only_its_own_parameters) {
  fake_script_host host;
  statement_block block = load_block_text("3 2133 2 72057594037927937 -5 3 0 31 3 7 8 9");
  ASSERT_EQ(block.count(), 3);
  EXPECT_EQ(params_of(block), (std::vector<std::int64_t>{test::reg(1), -5, 7, 8, 9}));
  struct read_case {
    int op;
    int param;
    std::int64_t value;
  };
  const read_case reads[] = {{0, 1, -5}, {0, 2, 0}, {0, 15, 0}, {1, 0, 0}, {2, 0, 7}, {2, 2, 9}, {2, 3, 0}, {2, -1, 0}};
  for (const read_case& r : reads) {
    EXPECT_EQ(block.view(r.op).param(r.param), r.value) << "operation " << r.op << " parameter " << r.param;
  }
}

// A block's operations and parameters share one allocation: copies are deep,
// a move leaves the source empty, and assigning a block to itself keeps it.
TEST(statement_block, copies_and_moves_keep_operations_with_their_parameters) {
  fake_script_host host;
  statement_block original = load_block_text("2 2133 2 1 2 31 1 7");
  statement_block copy = original;
  copy.params()[0] = 99;
  EXPECT_EQ(params_of(original), (std::vector<std::int64_t>{1, 2, 7}));
  EXPECT_EQ(params_of(copy), (std::vector<std::int64_t>{99, 2, 7}));

  statement_block& same = copy;
  copy = same;
  EXPECT_EQ(params_of(copy), (std::vector<std::int64_t>{99, 2, 7}));

  statement_block moved = std::move(copy);
  EXPECT_EQ(copy.count(), 0);
  EXPECT_TRUE(copy.params().empty());
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved.view(1).opcode_word, 31u);
  EXPECT_EQ(moved.view(1).param(0), 7);

  moved = original;
  EXPECT_EQ(params_of(moved), (std::vector<std::int64_t>{1, 2, 7}));
}

// Blocks loaded one after another lie side by side in shared places: each
// keeps its own operations and parameters when its neighbours are dropped or
// reloaded, when its jumps are resolved beside theirs, and when a block
// longer than any shared place comes between them.
TEST(statement_block, blocks_loaded_in_a_row_keep_their_own_operations) {
  fake_script_host host;
  // Block i: a try_begin, i % 5 + 1 operations of opcode 31 whose
  // parameters are i and k, a try_end. Every 400th block has 3000 operations.
  auto block_text = [](int i) {
    const int body = i % 400 == 0 ? 3000 : i % 5 + 1;
    std::string text = std::to_string(body + 2) + " 4 0";
    for (int k = 0; k < body; ++k) text += " 31 2 " + std::to_string(i) + " " + std::to_string(k);
    return text + " 3 0";
  };
  std::vector<statement_block> blocks;
  for (int i = 0; i < 2000; ++i) blocks.push_back(load_block_text(block_text(i)));
  // Every third block goes, every seventh is loaded again in its place.
  for (std::size_t i = 0; i < blocks.size(); i += 3) blocks[i] = statement_block();
  for (std::size_t i = 0; i < blocks.size(); i += 7) blocks[i] = load_block_text(block_text(static_cast<int>(i)));
  for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
    statement_block& block = blocks[static_cast<std::size_t>(i)];
    if (i % 3 == 0 && i % 7 != 0) {
      ASSERT_EQ(block.count(), 0) << i;
      continue;
    }
    const int body = i % 400 == 0 ? 3000 : i % 5 + 1;
    ASSERT_EQ(block.count(), body + 2) << i;
    const std::vector<int> jumps = jump_table(block);
    EXPECT_EQ(jumps.front(), body + 1) << i;
    for (int k = 0; k < body; ++k) {
      const operation_view op = block.view(k + 1);
      ASSERT_EQ(op.opcode_word, 31u) << i;
      ASSERT_EQ(op.param(0), i) << i;
      ASSERT_EQ(op.param(1), k) << i;
      ASSERT_EQ(jumps[static_cast<std::size_t>(k + 1)], body + 1) << i;
    }
    EXPECT_EQ(block.operations.back().opcode_word, opcode::try_end) << i;
  }
}

// A fatal error in the middle of a block can be caught (tools and tests do):
// the operations read by then keep their parameters, and the one cut short is
// not in the block.
TEST(statement_block, a_block_cut_short_keeps_whole_operations_only) {
  fake_script_host host;
  scoped_fatal_throw throws;
  text_reader reader;
  const std::string text = "3 31 2 1 2 32 1 7 33 3 5";
  reader.open_memory("test.txt", text.data(), text.size());
  statement_block block;
  EXPECT_THROW(load_statement_block(block, reader), fatal_error);
  ASSERT_EQ(block.count(), 2);
  EXPECT_EQ(params_of(block), (std::vector<std::int64_t>{1, 2, 7}));
  EXPECT_EQ(block.view(1).opcode_word, 32u);
  EXPECT_EQ(block.view(1).param(0), 7);
  EXPECT_EQ(block.view(1).param(1), 0);
}

// try_begin, op1, try_begin, op2, try_end, op3, else_try, op4, try_end
TEST(statement_block, nested_blocks_jump_to_their_own_branch_ends) {
  fake_script_host host;
  statement_block block = make_block({{opcode::try_begin},
                                      {opcode::eq},
                                      {opcode::try_begin},
                                      {opcode::eq},
                                      {opcode::try_end},
                                      {opcode::eq},
                                      {opcode::else_try},
                                      {opcode::eq},
                                      {opcode::try_end}});
  EXPECT_EQ(jump_table(block), (std::vector<int>{8, 6, 4, 4, 6, 6, 8, 8, 9}));
  EXPECT_TRUE(block.jumps_resolved);
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(statement_block, jump_targets_of_loops_chains_and_open_blocks) {
  fake_script_host host;
  struct jump_case {
    const char* name;
    std::vector<op_spec> ops;
    std::vector<int> jumps;
  };
  const std::vector<jump_case> cases = {
      // Operations outside every block end the block.
      {"top level", {{opcode::eq}, {opcode::eq}}, {2, 2}},
      // A loop opener jumps to its try_end, which is how a loop that fails at
      // the start skips its body.
      {"loop", {{opcode::loop_for_range}, {opcode::eq}, {opcode::try_end}, {opcode::eq}}, {2, 2, 4, 4}},
      // Two else_try branches: each branch jumps to the next one.
      {"else chain",
       {{opcode::try_begin},
        {opcode::eq},
        {opcode::else_try},
        {opcode::eq},
        {opcode::else_try},
        {opcode::eq},
        {opcode::try_end}},
       {6, 2, 6, 4, 6, 6, 7}},
      // A block never closed: failures inside it end the block.
      {"unclosed", {{opcode::try_begin}, {opcode::eq}}, {2, 2}},
      // A negated opener is no opener, so the try_end closes nothing.
      {"negated opener", {{neg(opcode::try_begin)}, {opcode::eq}, {opcode::try_end}}, {3, 3, 3}},
  };
  for (const jump_case& c : cases) {
    SCOPED_TRACE(c.name);
    statement_block block;
    for (const op_spec& spec : c.ops) append_operation(block, make_block({spec}).view(0));
    EXPECT_EQ(jump_table(block), c.jumps);
  }
}

TEST(statement_block, unmatched_else_try_warns_once_per_block) {
  fake_script_host host;
  statement_block block = make_block({{opcode::eq, {1, 1}}, {opcode::else_try}, {opcode::eq, {1, 1}}}, "scr_x");
  EXPECT_TRUE(resolve_block_jumps(block));
  EXPECT_EQ(host.take_messages(), (std::vector<std::string>{"Warning: Unmatched else_try.; LINE NO: 1:"}));
  // A run resolves nothing again: no second warning.
  run_statement_block(block, 0);
  run_statement_block(block, 0);
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(statement_block, unmatched_else_try_on_first_run_names_the_block) {
  fake_script_host host;
  statement_block block = make_block({{opcode::else_try}, {opcode::eq, {1, 1}}}, "scr_x");
  // The unmatched else_try at run time skips to its jump index, the end.
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(host.take_messages(),
            (std::vector<std::string>{"Warning: Unmatched else_try.; LINE NO: 0:", "At scr_x."}));
}

TEST(statement_block, unmatched_try_end_warns_only_in_edit_mode) {
  for (bool edit_mode : {false, true}) {
    fake_script_host host;
    host.engine.edit_mode = edit_mode;
    statement_block block = make_block({{opcode::eq, {1, 1}}, {opcode::try_end}});
    EXPECT_EQ(resolve_block_jumps(block), edit_mode);
    const std::vector<std::string> expected =
        edit_mode ? std::vector<std::string>{"Warning: Unmatched try_end; LINE NO: 1:"} : std::vector<std::string>{};
    EXPECT_EQ(host.take_messages(), expected);
  }
}

TEST(statement_block, nesting_deeper_than_the_jump_stacks_resolves) {
  fake_script_host host;
  statement_block block;
  constexpr int depth = 300;
  for (int i = 0; i < depth; ++i) append_operation(block, make_block({{opcode::try_begin}}).view(0));
  append_operation(block, make_block({{opcode::eq}}).view(0));
  for (int i = 0; i < depth; ++i) append_operation(block, make_block({{opcode::try_end}}).view(0));
  const std::vector<int> jumps = jump_table(block);
  // The innermost operation jumps to the innermost try_end; the outermost
  // opener to the last statement.
  EXPECT_EQ(jumps[depth], depth + 1);
  EXPECT_EQ(jumps[0], 2 * depth);
}

}  // namespace
}  // namespace hm
