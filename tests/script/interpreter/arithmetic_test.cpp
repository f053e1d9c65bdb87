/*
 * Checks the script interpreter's integer, comparison, fixed-point, random, shuffle and
 * trigger-parameter operations by running one-statement blocks through run_statement_block and
 * reading back g_script_state. Most rows are arithmetic_case values: run_on_registers loads them
 * into registers 0 to 2, runs the operation on those registers and returns register 0, so any
 * 64-bit value can be an operand. Each test builds a fake_script_host, whose queued messages and
 * engine log show whether a case was reported. Fixed-point and random cases first set the
 * multiplier or the generator seed, since their results depend on it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "script/interpreter/executor.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

using test::fake_script_host;
using test::make_block;
using test::reg;

constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

// One operation on register 0, its other operands taken from registers 1 and 2
// so that any 64-bit value can be handed in.
struct arithmetic_case {
  const char* name;
  std::uint32_t opcode;
  int params;  // operands: reg 0, then reg 1, reg 2
  // Start values of registers 0, 1 and 2; register 0 is also where the result is read, so
  // operations that update in place read r0 as their first operand.
  std::int64_t r0, r1, r2;
  // Register 0 after the run, compared whether or not the operation wrote it, so a row that leaves
  // the destination alone expects its r0 back.
  std::int64_t expected;
};

// The operands are register references rather than constants, so a row can pass values like
// i64_min that a constant operand could not carry.
std::int64_t run_on_registers(const arithmetic_case& c) {
  auto& r = g_script_state.registers;
  r[0] = c.r0;
  r[1] = c.r1;
  r[2] = c.r2;
  std::vector<std::int64_t> operands = {reg(0), reg(1), reg(2)};
  // Cutting the list to params keeps only the leading references, giving one, two or three
  // operands.
  operands.resize(static_cast<std::size_t>(c.params));
  statement_block block = make_block({{c.opcode, operands}});
  // A false result fails the expectation under the case's name, but register 0 is still returned
  // and compared.
  EXPECT_TRUE(run_statement_block(block, 0)) << c.name;
  return r[0];
}

TEST(arithmetic_operations, integer_table) {
  fake_script_host host;
  // The low 32 bits are 5, so min against 7 gives 5 and max against 7 gives 7, although the full
  // value is far larger.
  const std::int64_t two_32_plus_5 = (std::int64_t{1} << 32) + 5;
  const std::vector<arithmetic_case> cases = {
      {"add wraps", 2105, 2, i64_max, 1, 0, i64_min},
      {"sub wraps", 2106, 2, i64_min, 1, 0, i64_max},
      {"mul keeps the low 64 bits", 2107, 2, std::int64_t{1} << 62, 4, 0, 0},
      {"div rounds toward zero", 2108, 2, 7, 2, 0, 3},
      {"div of a negative rounds toward zero", 2108, 2, -7, 2, 0, -3},
      {"mod takes the dividend's sign", 2109, 2, -7, 2, 0, -1},
      {"mod by a negative divisor stores the remainder", 2109, 2, 7, -3, 0, 1},
      {"mod of the minimum by -1 is 0", 2109, 2, i64_min, -1, 0, 0},
      {"min compares the low 32 bits", 2110, 2, two_32_plus_5, 7, 0, 5},
      {"min of negatives", 2110, 2, -1, 5, 0, -1},
      {"max compares the low 32 bits", 2111, 2, two_32_plus_5, 7, 0, 7},
      {"max sign-extends the low word", 2111, 2, 0xFFFFFFFFll, -5, 0, -1},
      {"clamp below the lower bound", 2112, 3, -4, 0, 10, 0},
      {"clamp at the upper bound is exclusive", 2112, 3, 10, 0, 10, 9},
      {"clamp inside keeps the value", 2112, 3, 9, 0, 10, 9},
      {"clamp with crossed bounds, below p1", 2112, 3, 3, 5, 2, 5},
      {"clamp with crossed bounds, otherwise p2 - 1", 2112, 3, 6, 5, 2, 1},
      {"abs", 2113, 1, -5, 0, 0, 5},
      {"abs of the minimum wraps to itself", 2113, 1, i64_min, 0, 0, i64_min},
      {"or in place keeps 64 bits", 2114, 2, std::int64_t{1} << 40, 3, 0, (std::int64_t{1} << 40) | 3},
      {"and in place", 2115, 2, 0xF0F0, 0xFF00, 0, 0xF000},
      {"store or", 2116, 3, 99, std::int64_t{1} << 50, 1, (std::int64_t{1} << 50) | 1},
      {"store and", 2117, 3, 99, 6, 3, 2},
      {"store mod", 2119, 3, 99, 7, 3, 1},
      {"store mod takes the dividend's sign", 2119, 3, 99, -7, 2, -1},
      {"store add", 2120, 3, 0, 40, 2, 42},
      {"store sub", 2121, 3, 0, 40, 50, -10},
      {"store mul", 2122, 3, 0, -6, 7, -42},
      {"store div", 2123, 3, 0, -7, 2, -3},
      {"assign keeps all 64 bits", 2133, 2, 0, i64_min + 3, 0, i64_min + 3},
  };
  // Messages are checked once after the loop, so a reported row fails the test without its name in
  // the output.
  for (const arithmetic_case& c : cases) EXPECT_EQ(run_on_registers(c), c.expected) << c.name;
  EXPECT_TRUE(host.take_messages().empty());
}

// Divisions a processor cannot do, and roots of negative values, store their
// defined result (or leave the destination alone) without a word.
TEST(arithmetic_operations, bad_operands_give_defined_results_silently) {
  // In the last row both bounds are INT32_MIN: 5 is not below p1 and not inside the empty range,
  // so it gets p2 - 1, which wraps to INT32_MAX in 32 bits.
  const std::vector<arithmetic_case> cases = {
      {"div by zero stores 40000000", 2108, 2, 5, 0, 0, 40000000},
      {"div of the minimum by -1 wraps", 2108, 2, i64_min, -1, 0, i64_min},
      {"mod by zero leaves p0", 2109, 2, 7, 0, 0, 7},
      {"store mod with a negative modulus leaves p0", 2119, 3, 99, 7, -3, 99},
      {"store mod with a zero modulus leaves p0", 2119, 3, 99, 7, 0, 99},
      {"store div by zero stores 40000000", 2123, 3, 0, 5, 0, 40000000},
      {"store div of the minimum by -1 wraps", 2123, 3, 0, i64_min, -1, i64_min},
      {"sqrt of a negative leaves p0", 2125, 2, -1, -400, 0, -1},
      {"clamp to a bound of the 32-bit minimum wraps", 2112, 3, 5, INT32_MIN, INT32_MIN, INT32_MAX},
  };
  for (const arithmetic_case& c : cases) {
    // A fresh host for each row ties any message or engine log entry to the row that caused it.
    fake_script_host host;
    EXPECT_EQ(run_on_registers(c), c.expected) << c.name;
    EXPECT_TRUE(host.take_messages().empty()) << c.name;
    EXPECT_TRUE(host.engine.log.empty()) << c.name;
  }
}

TEST(arithmetic_operations, comparisons) {
  fake_script_host host;
  struct compare_case {
    std::uint32_t opcode;
    std::vector<std::int64_t> params;
    bool expected;
  };
  const std::int64_t big = std::int64_t{1} << 40;
  // Operands here are constants, and the block's return value is the comparison's outcome. Opcode
  // 32 is strict, since 5 against 5 fails. Opcode 33 accepts 3 in 3..6 but rejects 6, so its upper
  // bound is exclusive.
  const std::vector<compare_case> cases = {
      {30, {5, 5}, true},         {30, {4, 5}, false},     {31, {-3, -3}, true},     {31, {big, big + 1}, false},
      {32, {big + 1, big}, true}, {32, {5, 5}, false},     {33, {3, 3, 6}, true},    {33, {6, 3, 6}, false},
      {33, {2, 3, 6}, false},     {32, {-1, -2}, true},
  };
  for (const compare_case& c : cases) {
    statement_block block = make_block({{c.opcode, c.params}});
    EXPECT_EQ(run_statement_block(block, 0), c.expected) << c.opcode << " " << c.params[0] << " " << c.params[1];
  }
}

TEST(arithmetic_operations, fixed_point_table) {
  fake_script_host host;
  // With a multiplier of 100, values are hundredths: 200 is 2.00, whose root 1.414 becomes 141,
  // and pow(2.00, 3.00) is 8.00, stored as 800. Angles are hundredths of a degree, so 9000 is 90
  // degrees. A zero root operand, like a negative one, leaves register 0 at -1.
  const std::vector<arithmetic_case> cases = {
      {"sqrt(2) rounds down", 2125, 2, -1, 200, 0, 141},
      {"sqrt of 0 leaves p0", 2125, 2, -1, 0, 0, -1},
      {"pow", 2126, 3, -1, 200, 300, 800},
      {"pow with a fractional exponent", 2126, 3, -1, 400, 50, 200},
      {"sin of 90 degrees", 2127, 2, -1, 9000, 0, 100},
      {"sin of -90 degrees", 2127, 2, -1, -9000, 0, -100},
      {"cos of 60 degrees", 2128, 2, -1, 6000, 0, 50},
      {"tan of 45 degrees", 2129, 2, -1, 4500, 0, 100},
      {"to fixed point", 2130, 1, 7, 0, 0, 700},
      {"from fixed point rounds toward zero", 2131, 1, -750, 0, 0, -7},
  };
  for (const arithmetic_case& c : cases) EXPECT_EQ(run_on_registers(c), c.expected) << c.name;
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(arithmetic_operations, fixed_point_multiplier) {
  fake_script_host host;
  auto set_multiplier = [](std::int64_t m) {
    statement_block block = make_block({{2124, {m}}});
    run_statement_block(block, 0);
  };
  // Zero and negative requests leave the multiplier at 100.
  set_multiplier(0);
  EXPECT_EQ(g_script_state.fixed_point_multiplier, 100);
  set_multiplier(-5);
  EXPECT_EQ(g_script_state.fixed_point_multiplier, 100);
  // Positive 64-bit values whose low 32 bits are 0 or negative.
  set_multiplier(std::int64_t{1} << 32);
  EXPECT_EQ(g_script_state.fixed_point_multiplier, 100);
  set_multiplier(std::int64_t{1} << 31);
  EXPECT_EQ(g_script_state.fixed_point_multiplier, 100);
  // 700 over 100 is 7, so the rejected request also left 100 in use by the operations.
  EXPECT_EQ(run_on_registers({"from fixed point after 2^32", 2131, 1, 700, 0, 0, 0}), 7);
  set_multiplier(1000);
  EXPECT_EQ(g_script_state.fixed_point_multiplier, 1000);
  // 7999 over 1000 is 7.999, cut toward zero to 7. The root of 2.000 is 1.4142, which is 1414 in
  // thousandths.
  EXPECT_EQ(run_on_registers({"from fixed point by 1000", 2131, 1, 7999, 0, 0, 0}), 7);
  EXPECT_EQ(run_on_registers({"sqrt(2) by 1000", 2125, 2, 0, 2000, 0, 0}), 1414);
}

TEST(arithmetic_operations, fixed_point_halves_round_down) {
  fake_script_host host;
  // 2.5 gives 2 and -2.5 gives -3; the float that stores the real result
  // decides, so 0.4999999... stored as 0.5 rounds down too.
  EXPECT_EQ(round_half_down(2.5f), 2);
  EXPECT_EQ(round_half_down(-2.5f), -3);
  EXPECT_EQ(round_half_down(2.5000002f), 3);
  EXPECT_EQ(round_half_down(-2.4999998f), -2);
  EXPECT_EQ(round_half_down(0.0f), 0);
  // Values past the 64-bit range give the nearest limit instead of wrapping.
  EXPECT_EQ(round_half_down(1e30f), i64_max);
  EXPECT_EQ(round_half_down(-1e30f), i64_min);

  // With multiplier 2, the operands 3 and 4 read as 1.5 and 2.0.
  g_script_state.fixed_point_multiplier = 2;
  // 1.5 ^ 2 x 2 = 4.5.
  EXPECT_EQ(run_on_registers({"pow to 4.5", 2126, 3, 0, 3, 4, 0}), 4);
  g_script_state.fixed_point_multiplier = 1;
  // sin and cos of 30 and 60 degrees are 0.5 once stored as a float.
  EXPECT_EQ(run_on_registers({"sin 30 degrees", 2127, 2, 9, 30, 0, 0}), 0);
  EXPECT_EQ(run_on_registers({"sin -30 degrees", 2127, 2, 9, -30, 0, 0}), -1);
  EXPECT_EQ(run_on_registers({"cos 60 degrees", 2128, 2, 9, 60, 0, 0}), 0);
}

TEST(arithmetic_operations, results_that_are_not_numbers_are_not_stored) {
  fake_script_host host;
  // (-1.0) ^ 0.5 is not a number; 100 ^ 100 overflows the float.
  EXPECT_EQ(run_on_registers({"pow of a negative base", 2126, 3, 77, -100, 50, 0}), 77);
  // Both operands read as 100.00 under the multiplier of 100, and register 0 keeps its start value
  // 77 in both rows.
  EXPECT_EQ(run_on_registers({"pow overflow", 2126, 3, 77, 10000, 10000, 0}), 77);
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(arithmetic_operations, random_numbers_come_from_the_engine_source) {
  fake_script_host host;
  // The generator's first values from seed 1: 41, 18467, 6334, 26500.
  struct random_case {
    const char* name;
    std::uint32_t opcode;
    std::int64_t p1, p2;
    std::int64_t expected;
    bool draws;
  };
  // Register 0 starts at -1, with p1 and p2 passed in registers 1 and 2. The first draw, 41, gives
  // 41 mod 100 = 41 and 10 + 41 mod 10 = 11. Ranges holding one value or none return without
  // drawing.
  const std::vector<random_case> cases = {
      {"below 100", 2135, 100, 0, 41, true},
      {"below 1 is 0", 2135, 1, 0, 0, false},
      {"below 0 is 0", 2135, 0, 0, 0, false},
      {"below a negative is 0", 2135, -8, 0, 0, false},
      {"range 10..20", 2136, 10, 20, 11, true},
      {"empty range gives its start", 2136, 10, 10, 10, false},
      {"range wider than 32768 stays in its first 32768", 2136, 0, 100000, 41, true},
  };
  for (const random_case& c : cases) {
    random_seed(1);
    EXPECT_EQ(run_on_registers({c.name, c.opcode, 3, -1, c.p1, c.p2, 0}), c.expected) << c.name;
    // Seeding with 1 sets the state to 1, so a state still at 1 afterwards means no draw was
    // taken.
    EXPECT_EQ(random_state() != 1u, c.draws) << c.name;
  }
}

TEST(arithmetic_operations, shuffle_draws_partners_over_the_whole_range) {
  fake_script_host host;
  auto& r = g_script_state.registers;
  const std::int64_t wide = std::int64_t{3} << 40;  // a value with a high half
  r[0] = 10;
  r[1] = 11;
  r[2] = 12;
  r[3] = wide;
  random_seed(1);
  // Draws 41, 18467, 6334, 26500 mod 4: partners 1, 3, 2, 0.
  // [a b c d] -> [b a c d] -> [b d c a] -> [b d c a] -> [a d c b].
  statement_block block = make_block({{2134, {0, 4}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(r[0], 10);
  EXPECT_EQ(r[1], wide);
  EXPECT_EQ(r[2], 12);
  EXPECT_EQ(r[3], 11);

  // An empty range and an invalid register number change nothing and draw
  // nothing.
  const auto before = r;
  const std::uint32_t state = random_state();
  // The second statement names register 128, so the host reports it with LINE NO 1, the
  // statement's index.
  statement_block empty = make_block({{2134, {5, 5}}, {2134, {0, 128}}});
  // The block still succeeds, because an invalid register is reported rather than treated as a
  // failure.
  EXPECT_TRUE(run_statement_block(empty, 0));
  EXPECT_EQ(r, before);
  EXPECT_EQ(random_state(), state);
  const auto messages = host.take_messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "SCRIPT ERROR ON OPCODE 2134: Invalid Register ID: 128; LINE NO: 1:");
}

TEST(arithmetic_operations, trigger_parameters_and_result) {
  fake_script_host host;
  g_script_state.trigger_param_1 = std::int64_t{1} << 45;
  g_script_state.trigger_param_2 = -9;
  // 2071 and 2072 copy the two trigger parameters into registers 4 and 5, and 2075 sets the
  // trigger result from register 4. The 2^45 value shows that none of the three cuts it to 32
  // bits.
  statement_block block = make_block({{2071, {reg(4)}}, {2072, {reg(5)}}, {2075, {reg(4)}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[4], std::int64_t{1} << 45);
  EXPECT_EQ(g_script_state.registers[5], -9);
  EXPECT_EQ(g_script_state.trigger_result, std::int64_t{1} << 45);
}

}  // namespace
}  // namespace hm
