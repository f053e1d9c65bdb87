// Blocks of module code run by the script engine's own executor in a started
// game of the sample module, the game's hosts beneath: conditional blocks,
// loops, OR chains, negation, script calls and the error lines a module
// maker reads, each worked out by hand from the statements' rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "script/interpreter/executor.h"
#include "script/host/script_host.h"
#include "script/program/opcodes.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "shell/support/started_game.h"
#include "tests/shell/scripting/probe_operations.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;
using namespace hm::test;

namespace {

constexpr std::uint32_t neg = negate_bit;
constexpr std::uint32_t or_next = this_or_next_bit;
// The sample's script 28, add_two_numbers: register 0 = parameter 1 +
// parameter 2, fetched into registers 0 and 1.
constexpr std::int64_t add_two_numbers = 28;
constexpr std::int64_t bad_party = 99999;




class ExecutorOnGame : public test::started_game {};

TEST_F(ExecutorOnGame, BlocksRunByTheirControlStatements) {
  struct row {
    const char* what;
    std::initializer_list<single_operation> ops;
    bool result;
    std::vector<std::pair<int, std::int64_t>> registers;
  };
  const row rows[] = {
      {"a failing top-level condition ends the block",
       {{opcode::assign, {r(60), 1}}, {opcode::eq, {1, 2}}, {opcode::assign, {r(60), 5}}},
       false,
       {{60, 1}}},
      {"a failing condition in a try runs the else_try, and the block goes on",
       {{opcode::assign, {r(61), 0}},
        {opcode::try_begin, {}},
        {opcode::eq, {1, 2}},
        {opcode::assign, {r(61), 7}},
        {opcode::else_try, {}},
        {opcode::assign, {r(61), 8}},
        {opcode::try_end, {}},
        {opcode::assign, {r(62), 9}}},
       true,
       {{61, 8}, {62, 9}}},
      {"a branch that runs to its end skips the else_try",
       {{opcode::try_begin, {}},
        {opcode::eq, {1, 1}},
        {opcode::assign, {r(61), 7}},
        {opcode::else_try, {}},
        {opcode::assign, {r(61), 8}},
        {opcode::try_end, {}}},
       true,
       {{61, 7}}},
      // 3 + 4: the turns 0 to 2 fail their condition and go on.
      {"a failing condition in a loop goes on with the next turn",
       {{opcode::assign, {r(63), 0}},
        {opcode::loop_for_range, {r(60), 0, 5}},
        {opcode::ge, {r(60), 3}},
        {opcode::val_add, {r(63), r(60)}},
        {opcode::try_end, {}}},
       true,
       {{63, 7}, {60, 4}}},
      {"a range from 4 to 4 runs no turn and leaves the variable at 4",
       {{opcode::assign, {r(64), 0}},
        {opcode::loop_for_range, {r(60), 4, 4}},
        {opcode::val_add, {r(64), 1}},
        {opcode::try_end, {}}},
       true,
       {{64, 0}, {60, 4}}},
      // The turns 2, 1, 0 written as digits: ((2 x 10) + 1) x 10 + 0.
      {"a range down from 3 to 0 counts 2, 1, 0",
       {{opcode::assign, {r(65), 0}},
        {opcode::loop_for_range_down, {r(60), 0, 3}},
        {opcode::val_mul, {r(65), 10}},
        {opcode::val_add, {r(65), r(60)}},
        {opcode::try_end, {}}},
       true,
       {{65, 210}, {60, 0}}},
      {"a bound the body moves from 3 to 5 makes 5 turns",
       {{opcode::assign, {r(66), 3}},
        {opcode::assign, {r(67), 0}},
        {opcode::loop_for_range, {r(60), 0, r(66)}},
        {opcode::val_add, {r(67), 1}},
        {opcode::assign, {r(66), 5}},
        {opcode::try_end, {}}},
       true,
       {{67, 5}}},
      {"the loop variable set in the body does not change the turns",
       {{opcode::assign, {r(68), 0}},
        {opcode::loop_for_range, {r(60), 0, 3}},
        {opcode::val_add, {r(68), 1}},
        {opcode::assign, {r(60), 100}},
        {opcode::try_end, {}}},
       true,
       {{68, 3}, {60, 100}}},
      {"a true OR member skips the members after it",
       {{opcode::assign, {r(69), 0}},
        {opcode::eq | or_next, {1, 2}},
        {opcode::eq | or_next, {3, 3}},
        {opcode::eq, {5, 6}},
        {opcode::assign, {r(69), 1}}},
       true,
       {{69, 1}}},
      {"an OR chain of false members fails on its last",
       {{opcode::assign, {r(69), 0}}, {opcode::eq | or_next, {1, 2}}, {opcode::eq, {5, 6}}, {opcode::assign, {r(69), 1}}},
       false,
       {{69, 0}}},
      {"a negated false condition holds", {{opcode::eq | neg, {1, 2}}}, true, {}},
      {"a script call hands its parameters on",
       {{opcode::run_script, {add_two_numbers, 5, 7}}},
       true,
       {{0, 12}}},
      // The call fails; inside the try only the branch is left.
      {"a call of a script the module lacks fails its branch",
       {{opcode::assign, {r(70), 0}},
        {opcode::try_begin, {}},
        {opcode::run_script, {9999}},
        {opcode::assign, {r(70), 1}},
        {opcode::try_end, {}},
        {opcode::assign, {r(71), 2}}},
       true,
       {{70, 0}, {71, 2}}},
      {"a call of a script the module lacks fails the block at its top",
       {{opcode::run_script, {9999}}, {opcode::assign, {r(70), 3}}},
       false,
       {{70, 0}}},
  };
  for (const row& c : rows) {
    EXPECT_EQ(run(c.ops), c.result) << c.what;
    for (const auto& [n, value] : c.registers) EXPECT_EQ(reg(n), value) << c.what << ", register " << n;
  }
}

// An id check that fails names the operation by its number, whatever flags
// the word carries, and counts as true: negated false, in an OR chain a member
// that holds. The slot comparisons are false on a bad object instead.
TEST_F(ExecutorOnGame, AFailedIdCheckNamesItsOperationAndCountsAsTrue) {
  take_lines();
  EXPECT_FALSE(run({{opcode::party_size | neg, {r(72), bad_party}}}));
  EXPECT_TRUE(run({{opcode::party_slot_eq | neg, {bad_party, 0, 0}}}));
  EXPECT_TRUE(run({{opcode::party_size | or_next, {r(72), bad_party}}, {opcode::eq, {5, 6}}}));
  EXPECT_FALSE(run({{opcode::party_slot_eq | or_next, {bad_party, 0, 0}}, {opcode::eq, {5, 6}}}));
  const std::vector<std::string> lines = take_lines();
  const std::vector<std::string> expected = {
      "SCRIPT ERROR ON OPCODE 2156: Invalid Party ID: 99999; LINE NO: 0:",
      "At probe.",
      "SCRIPT ERROR ON OPCODE 541: Invalid Party ID: 99999; LINE NO: 0:",
      "At probe.",
      "SCRIPT ERROR ON OPCODE 2156: Invalid Party ID: 99999; LINE NO: 0:",
      "At probe.",
      "SCRIPT ERROR ON OPCODE 541: Invalid Party ID: 99999; LINE NO: 0:",
      "At probe.",
  };
  EXPECT_EQ(lines, expected);
}

// A script called with no parameters but its number has none to fetch: each
// fetch reports, and the error is followed by the block it ran in, then by the
// block that called it.
TEST_F(ExecutorOnGame, AScriptCalledWithoutParametersReportsEachFetch) {
  take_lines();
  EXPECT_TRUE(run({{opcode::assign, {r(0), 0}}, {opcode::run_script, {add_two_numbers}}}));
  const std::vector<std::string> lines = take_lines();
  const std::vector<std::string> expected = {
      "SCRIPT ERROR ON OPCODE 23: Invalid Script Parameter ID: 0; LINE NO: 0:",
      "At script: add_two_numbers.",
      "SCRIPT ERROR ON OPCODE 23: Invalid Script Parameter ID: 1; LINE NO: 1:",
      "At script: add_two_numbers.",
      "At probe.",
  };
  EXPECT_EQ(lines, expected);
}

// Module code's slots on the sample game's records, one record of each kind
// (no battle runs, so agent 0 is not in use): set, get and the two compares,
// at the last slot number, past it, below it, and on an object past its table.
TEST_F(ExecutorOnGame, SlotsOfEachKindOfRecord) {
  struct kind_row {
    std::uint32_t k;
    std::int64_t valid;  // -1: none outside a battle
    std::int64_t invalid;
    const char* invalid_line;  // the get, after the statement that fills its register
  };
  const kind_row kinds[] = {
      {0, 1, 9999, "SCRIPT ERROR ON OPCODE 520: Invalid Troop ID: 9999; LINE NO: 1:"},
      {1, 0, bad_party, "SCRIPT ERROR ON OPCODE 521: Invalid Party ID: 99999; LINE NO: 1:"},
      {2, 1, 9999, "SCRIPT ERROR ON OPCODE 522: Invalid Faction ID: 9999; LINE NO: 1:"},
      {3, 0, 9999, "SCRIPT ERROR ON OPCODE 523: Invalid Scene ID: 9999; LINE NO: 1:"},
      {4, 0, 9999, "SCRIPT ERROR ON OPCODE 524: Invalid Party Template ID: 9999; LINE NO: 1:"},
      {5, -1, 0, "SCRIPT WARNING ON OPCODE 525: Invalid Agent ID: 0; LINE NO: 1:"},
      {6, 0, 9999, "SCRIPT ERROR ON OPCODE 526: Invalid Quest ID: 9999; LINE NO: 1:"},
      {7, 1, 9999, "SCRIPT ERROR ON OPCODE 527: Invalid Item Kind ID: 9999; LINE NO: 1:"},
  };
  constexpr std::int64_t last_slot = 1048575;
  for (const kind_row& c : kinds) {
    SCOPED_TRACE(testing::Message() << "kind " << c.k);
    const std::uint32_t set = 500 + c.k, get = 520 + c.k, eq = 540 + c.k, ge = 560 + c.k;
    take_lines();
    if (c.valid >= 0) {
      // The last slot number only on troops: it grows that record's slots to
      // a million entries.
      const std::int64_t slot = c.k == 0 ? last_slot : 300;
      EXPECT_TRUE(run({{set, {c.valid, slot, (std::int64_t{1} << 40) + 77}},
                       {get, {r(75), c.valid, slot}},
                       {get, {r(76), c.valid, slot - 1}},
                       {set, {c.valid, last_slot + 1, 5}},
                       {set, {c.valid, -1, 5}},
                       {get, {r(77), c.valid, last_slot + 1}}}));
      EXPECT_EQ(reg(75), (std::int64_t{1} << 40) + 77);  // the whole 64-bit value
      EXPECT_EQ(reg(76), 0);                              // never written
      EXPECT_EQ(reg(77), 0);                              // past the last number
      EXPECT_TRUE(run({{eq, {c.valid, slot, (std::int64_t{1} << 40) + 77}}}));
      EXPECT_TRUE(run({{ge, {c.valid, slot, 77}}}));
      EXPECT_FALSE(run({{ge, {c.valid, slot, (std::int64_t{1} << 40) + 78}}}));
      EXPECT_FALSE(run({{eq, {c.valid, last_slot + 1, 0}}}));
      // Slot numbers out of range are refused without a word.
      EXPECT_EQ(take_lines(), std::vector<std::string>{});
    }
    EXPECT_TRUE(run({{opcode::assign, {r(78), 9}}, {get, {r(78), c.invalid, 0}}}));
    EXPECT_EQ(reg(78), 0);
    EXPECT_TRUE(run({{set, {c.invalid, 0, 1}}}));
    EXPECT_FALSE(run({{eq, {c.invalid, 0, 0}}}));
    EXPECT_TRUE(run({{ge | neg, {c.invalid, 0, 0}}}));
    const std::vector<std::string> lines = take_lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], c.invalid_line);
    EXPECT_EQ(lines[1], "At probe.");
  }
}

// The arithmetic of module code, each value worked by hand; the multiplier
// is the reset's 100 unless a row sets it.
TEST_F(ExecutorOnGame, ArithmeticFixedPointAndRandomNumbers) {
  using namespace opcode;
  const std::int64_t two32 = std::int64_t{1} << 32;
  struct row {
    const char* what;
    std::initializer_list<single_operation> ops;
    std::int64_t expected;  // register 79 afterwards
  };
  const row rows[] = {
      {"7 / 2", {{assign, {r(79), 7}}, {val_div, {r(79), 2}}}, 3},
      {"-7 / 2", {{assign, {r(79), -7}}, {val_div, {r(79), 2}}}, -3},
      {"-7 mod 2", {{assign, {r(79), -7}}, {val_mod, {r(79), 2}}}, -1},
      {"5 / 0 in place", {{assign, {r(79), 5}}, {val_div, {r(79), 0}}}, 40000000},
      {"5 / 0 stored", {{store_div, {r(79), 5, 0}}}, 40000000},
      {"7 mod -3 in place", {{assign, {r(79), 7}}, {val_mod, {r(79), -3}}}, 1},
      {"7 mod -3 stored leaves it", {{assign, {r(79), 11}}, {store_mod, {r(79), 7, -3}}}, 11},
      {"min compares the low 32 bits", {{assign, {r(79), two32 + 5}}, {val_min, {r(79), 7}}}, 5},
      {"clamp below", {{assign, {r(79), -5}}, {val_clamp, {r(79), 0, 10}}}, 0},
      {"clamp at the top", {{assign, {r(79), 10}}, {val_clamp, {r(79), 0, 10}}}, 9},
      {"clamp with crossed bounds, below", {{assign, {r(79), 4}}, {val_clamp, {r(79), 5, 3}}}, 5},
      {"clamp with crossed bounds, above", {{assign, {r(79), 7}}, {val_clamp, {r(79), 5, 3}}}, 2},
      {"a multiplier of 0 is refused", {{set_fixed_point_multiplier, {0}}, {assign, {r(79), 7}}, {convert_to_fixed_point, {r(79)}}},
       700},
      {"fixed point to integer at 1000",
       {{set_fixed_point_multiplier, {1000}}, {assign, {r(79), 12345}}, {convert_from_fixed_point, {r(79)}},
        {set_fixed_point_multiplier, {100}}},
       12},
      {"sqrt 2.00", {{store_sqrt, {r(79), 200}}}, 141},
      {"sqrt 0 leaves it", {{assign, {r(79), 6}}, {store_sqrt, {r(79), 0}}}, 6},
      {"cos 60 degrees", {{store_cos, {r(79), 6000}}}, 50},
      {"sin 90 degrees", {{store_sin, {r(79), 9000}}}, 100},
      {"2.00 to the 3.00", {{store_pow, {r(79), 200, 300}}}, 800},
      // 0.25^2 x 8 = 0.5, a half, rounds down; (-0.5)^3 x 4 = -0.5 to -1.
      {"a half rounds down",
       {{set_fixed_point_multiplier, {8}}, {store_pow, {r(79), 2, 16}}, {set_fixed_point_multiplier, {100}}},
       0},
      {"a negative half rounds down",
       {{set_fixed_point_multiplier, {4}}, {store_pow, {r(79), -2, 12}}, {set_fixed_point_multiplier, {100}}},
       -1},
      {"random below 1", {{store_random, {r(79), 1}}}, 0},
      {"random in 10 .. 10", {{store_random_in_range, {r(79), 10, 10}}}, 10},
  };
  for (const row& c : rows) {
    EXPECT_TRUE(run(c.ops)) << c.what;
    EXPECT_EQ(reg(79), c.expected) << c.what;
  }
  ASSERT_EQ(g_script_state.fixed_point_multiplier, 100);

  // The engine's one generator from seed 1 draws 41, 18467, 6334, 26500.
  random_seed(1);
  EXPECT_TRUE(run({{store_random, {r(79), 100}}, {store_random_in_range, {r(78), 10, 20}}}));
  EXPECT_EQ(reg(79), 41);
  EXPECT_EQ(reg(78), 10 + 18467 % 10);
  // The shuffle of registers 80 to 83 draws partners 41 % 4, 18467 % 4,
  // 6334 % 4, 26500 % 4 = 1, 3, 2, 0: (10, 11, 12, 13) becomes (11, 10, 12,
  // 13), (11, 13, 12, 10), the same, then (10, 13, 12, 11).
  random_seed(1);
  EXPECT_TRUE(run({{assign, {r(80), 10}},
                   {assign, {r(81), 11}},
                   {assign, {r(82), 12}},
                   {assign, {r(83), 13}},
                   {shuffle_range, {80, 84}},
                   {shuffle_range, {80, 80}}}));
  EXPECT_EQ(reg(80), 10);
  EXPECT_EQ(reg(81), 13);
  EXPECT_EQ(reg(82), 12);
  EXPECT_EQ(reg(83), 11);
  take_lines();
  EXPECT_TRUE(run({{shuffle_range, {80, 128}}}));
  EXPECT_EQ(reg(80), 10);
  EXPECT_EQ(take_lines(), (std::vector<std::string>{"SCRIPT ERROR ON OPCODE 2134: Invalid Register ID: 128; LINE NO: 0:",
                                                    "At probe."}));
}

// Position registers 10 and 11 through the moves, turns and readings of
// module code, with the multiplier at 100; the music request refuses a mode
// past 2.
TEST_F(ExecutorOnGame, PositionRegistersAndTheMusicRequest) {
  using namespace opcode;
  struct row {
    const char* what;
    std::initializer_list<single_operation> ops;
    std::int64_t expected;  // register 79 afterwards
  };
  const row rows[] = {
      {"the identity's heading", {{position_set_identity, {10}}, {position_get_heading, {r(79), 10}}}, 0},
      {"x set to 2.50 reads 250", {{position_set_x, {10, 250}}, {position_get_x, {r(79), 10}}}, 250},
      // 2.5 + 1.5 along the world's x.
      {"a move of 150 along x", {{position_move_along_x, {10, 150, 1}}, {position_get_x, {r(79), 10}}}, 400},
      // A quarter turn left about the world's vertical: forward (0, 1, 0)
      // becomes (-1, 0, 0), whose heading atan2(1, 0) is 90 degrees.
      {"a quarter turn's heading", {{position_rotate_about_vertical, {10, 90, 1}}, {position_get_heading, {r(79), 10}}}, 90},
      // The turned frame's own forward axis is the world's -x: 200 along it
      // takes x from 4.00 to 2.00.
      {"a move along the frame's own forward axis",
       {{position_move_along_y, {10, 200, 0}}, {position_get_x, {r(79), 10}}},
       200},
      // (3, 4, 0) is 5 long; the register is left at length 1.
      {"the origin's length",
       {{position_set_identity, {11}},
        {position_set_x, {11, 300}},
        {position_set_y, {11, 400}},
        {position_get_origin_length, {r(79), 11}}},
       500},
      {"the length again, normalised", {{position_get_origin_length, {r(79), 11}}}, 100},
      // From (2, 0, 0) to (0.6, 0.8, 0): sqrt(1.4^2 + 0.8^2) = 1.6125.
      {"the distance x 100, truncated", {{position_distance, {r(79), 10, 11}}}, 161},
      {"an invalid register's distance is 0", {{assign, {r(79), 5}}, {position_distance, {r(79), 10, 128}}}, 0},
  };
  for (const row& c : rows) {
    EXPECT_TRUE(run(c.ops)) << c.what;
    EXPECT_EQ(reg(79), c.expected) << c.what;
  }
  // Register 11 at (0.6, 0.8) faces +y; register 10 at (2, 0) lies behind
  // it (dot((1.4, -0.8), (0, 1)) < 0), and it not behind register 10, which
  // faces -x: dot((-1.4, 0.8), (-1, 0)) > 0.
  EXPECT_TRUE(run({{position_is_behind, {10, 11}}}));
  EXPECT_FALSE(run({{position_is_behind, {11, 10}}}));
  EXPECT_FALSE(run({{position_is_behind, {11, 128}}}));

  const std::int32_t track = g_script_state.music_requested_track;
  const std::int32_t kind = g_script_state.music_request_kind;
  EXPECT_TRUE(run({{play_track, {0, 3}}}));
  EXPECT_EQ(g_script_state.music_requested_track, track);
  EXPECT_EQ(g_script_state.music_request_kind, kind);
  EXPECT_TRUE(run({{play_track, {0, 2}}}));
  EXPECT_EQ(g_script_state.music_requested_track, 0);
  EXPECT_EQ(g_script_state.music_request_kind, 2);
}

// The sample's farmer (troop 1, no hero: 90 inventory entries) through the
// troop operations: attribute steps, hit points against the maximum of
// strength + 2 x ironflesh (skill 36, at most 10) + 35, and items by the
// sample's prices (meat 30, spear 90, hunting bow 60, bolts 60; the plain
// modifier's factor is 1.0).
TEST_F(ExecutorOnGame, TroopAttributesHitPointsAndItems) {
  using namespace opcode;
  constexpr int farmer = 1;
  constexpr int meat = 1, spear = 2, hunting_bow = 4, leather_cap = 6, bolts = 10;
  troop& t = g_game->troops[farmer];
  // Intelligence to 62, then 3 more: one step to 63 and one skill point.
  ASSERT_TRUE(run({{troop_raise_attribute, {farmer, 2, 62 - t.attributes[2]}}}));
  ASSERT_EQ(t.attributes[2], 62);
  const std::int32_t points = t.skill_points;
  EXPECT_TRUE(run({{troop_raise_attribute, {farmer, 2, 3}}}));
  EXPECT_EQ(t.attributes[2], 63);
  EXPECT_EQ(t.skill_points, points + 1);

  // Strength 26, ironflesh 0: a maximum of 61; half of it is 30.
  ASSERT_TRUE(run({{troop_raise_attribute, {farmer, 0, 26 - t.attributes[0]}},
                   {troop_raise_skill, {farmer, 36, -t.get_raw_skill_level(36)}},
                   {troop_set_hit_points, {farmer, 50, 0}}}));
  EXPECT_EQ(t.max_hit_points, 30.0f);
  // Two levels of ironflesh add 4 hit points (and raise the maximum to 65).
  EXPECT_TRUE(run({{troop_raise_skill, {farmer, 36, 2}}}));
  EXPECT_EQ(t.max_hit_points, 34.0f);
  EXPECT_TRUE(run({{troop_set_hit_points, {farmer, 200, 0}}}));
  EXPECT_EQ(t.max_hit_points, 65.0f);
  EXPECT_TRUE(run({{troop_set_hit_points, {farmer, -5, 1}}}));
  EXPECT_EQ(t.max_hit_points, 0.0f);

  // Three meats in, two out: register 0 holds their value, 2 x 30; the third
  // stays in the third entry (slot 12).
  EXPECT_TRUE(run({{troop_clear_inventory, {farmer}},
                   {troop_add_items, {farmer, meat, 3}},
                   {troop_remove_items, {farmer, meat, 2}},
                   {assign, {r(84), r(0)}},
                   {troop_remove_items, {farmer, leather_cap, 1}},
                   {troop_store_slot_kind, {r(85), farmer, 10}},
                   {troop_store_slot_kind, {r(86), farmer, 12}},
                   {troop_store_slot_count, {r(87), farmer}}}));
  EXPECT_EQ(reg(84), 60);
  EXPECT_EQ(reg(0), 0);  // no cap held
  EXPECT_EQ(reg(85), -1);
  EXPECT_EQ(reg(86), meat);
  EXPECT_EQ(reg(87), 100);

  // Sorted by value, highest first; the bow and the bolts (60 each) by kind.
  EXPECT_TRUE(run({{troop_clear_inventory, {farmer}},
                   {troop_add_item, {farmer, bolts, 0}},
                   {troop_add_item, {farmer, meat, 0}},
                   {troop_add_item, {farmer, hunting_bow, 0}},
                   {troop_add_item, {farmer, spear, 0}},
                   {troop_sort_inventory, {farmer}},
                   {troop_store_slot_kind, {r(85), farmer, 10}},
                   {troop_store_slot_kind, {r(86), farmer, 11}},
                   {troop_store_slot_kind, {r(87), farmer, 12}},
                   {troop_store_slot_kind, {r(88), farmer, 13}},
                   {troop_store_slot_kind, {r(89), farmer, 14}}}));
  EXPECT_EQ(reg(85), spear);
  EXPECT_EQ(reg(86), hunting_bow);
  EXPECT_EQ(reg(87), bolts);
  EXPECT_EQ(reg(88), meat);
  EXPECT_EQ(reg(89), -1);
  // The entry number is cut to its low byte: scene 12, entry 260 is
  // 4 x 65536 + 12.
  EXPECT_TRUE(run({{place_troop, {farmer, 12, 260}}}));
  EXPECT_EQ(t.scene_placement, 4 * 65536 + 12);
  // A proficiency of 120 lowered by 500 stops at 0, raised by 2000 at 1000.
  t.proficiencies[0] = 120.0f;
  EXPECT_TRUE(run({{troop_raise_proficiency, {farmer, 0, -500}}}));
  EXPECT_EQ(t.proficiencies[0], 0.0f);
  EXPECT_TRUE(run({{troop_raise_proficiency, {farmer, 0, 2000}}}));
  EXPECT_EQ(t.proficiencies[0], 1000.0f);
  // 300 taken from a troop other than the player's holding 200 leaves 0.
  t.gold = 200;
  EXPECT_TRUE(run({{troop_remove_gold, {farmer, 300}}}));
  EXPECT_EQ(t.gold, 0);
}

// The sample's lord (troop 9, a hero) joins the player's party as a
// prisoner and as a companion; the one that leaves is the prisoner. The
// experience a shared gain gives him is the whole amount while he is the
// only hero after the player's own stack.
TEST_F(ExecutorOnGame, TheLordJoinsLeavesAndSharesExperience) {
  using namespace opcode;
  constexpr int lord = 9;
  const script_campaign_host& campaign = *current_script_host().campaign;
  const int party = campaign.player_party();
  for (int i = 1; i < campaign.party_stack_count(party); ++i)
    ASSERT_FALSE(g_game->troops[campaign.party_stack_troop(party, i)].is_hero()) << "a hero already rides along";
  const int members = campaign.party_member_count(party);
  const int prisoners = campaign.party_prisoner_count(party);

  EXPECT_TRUE(run({{troop_joins_as_prisoner, {lord}}, {troop_joins_as_companion, {lord}}}));
  EXPECT_EQ(campaign.party_member_count(party), members + 1);
  EXPECT_EQ(campaign.party_prisoner_count(party), prisoners + 1);
  EXPECT_TRUE(run({{troop_leaves, {lord, 0}}}));
  EXPECT_EQ(campaign.party_member_count(party), members + 1);
  EXPECT_EQ(campaign.party_prisoner_count(party), prisoners);

  troop& player = g_game->troops[static_cast<std::size_t>(campaign.player_troop())];
  troop& aldric = g_game->troops[lord];
  const std::int32_t player_xp = player.experience;
  const std::int32_t lord_xp = aldric.experience;
  EXPECT_TRUE(run({{add_player_experience_shared, {100}}}));
  EXPECT_EQ(player.experience, player_xp + 100);
  EXPECT_EQ(aldric.experience, lord_xp + 100);

  // The draw 41 from seed 1: (41 x 0.00006322312 + 0.5) x 1000 = 502.59.
  random_seed(1);
  EXPECT_TRUE(run({{add_player_experience_with_chance, {1000}}}));
  EXPECT_EQ(player.experience, player_xp + 100 + 502);

  // A count of 0 does nothing; the hero leaves by count.
  EXPECT_TRUE(run({{troops_leave_companions, {lord, 0}}}));
  EXPECT_EQ(campaign.party_member_count(party), members + 1);
  EXPECT_TRUE(run({{troops_leave_companions, {lord, 1}}}));
  EXPECT_EQ(campaign.party_member_count(party), members);

  // A party spawned near the player's: its id goes to register 0, not to
  // the first parameter.
  EXPECT_TRUE(run({{assign, {r(0), -1}}, {assign, {r(90), party}}, {spawn_party_near, {r(90), 0}}}));
  EXPECT_GE(reg(0), 0);
  EXPECT_NE(reg(0), party);
  EXPECT_EQ(reg(90), party);
  EXPECT_TRUE(run({{remove_party, {r(0)}}}));
}

// The messages posted to wait for a screen that shows the message list, as
// such a screen shows them (the game menu the started game stands in does
// not).
void shown_on_a_screen() { g_ui_manager.flush_pending_messages(); }

// The message list's newest line and its colour.
struct shown_line {
  std::string text;
  std::uint32_t colour;
};
shown_line newest_line() {
  const message_log& log = g_ui_manager.messages;
  const std::size_t slot = static_cast<std::size_t>(log.log_slot);
  return {std::string(log.log_line_text[slot].view()), log.log_line_color[slot]};
}

// Relations between the sample's factions (0 "No Faction" and 1 "Commoners"
// start at 0.1) and the life of its first quest, which is not repeatable
// and never started by the sample's game_start.
TEST_F(ExecutorOnGame, FactionRelationsAndAQuestsLife) {
  using namespace opcode;
  faction& none = g_game->factions[0];
  faction& commoners = g_game->factions[1];
  ASSERT_FLOAT_EQ(none.relations[1], 0.1f);
  take_lines();
  EXPECT_TRUE(run({{set_faction_relation, {0, 1, 30}}}));
  shown_on_a_screen();
  EXPECT_FLOAT_EQ(none.relations[1], 0.3f);
  EXPECT_FLOAT_EQ(commoners.relations[0], 0.3f);
  const shown_line improved = newest_line();
  EXPECT_EQ(improved.text, "Your relations with Commoners have improved from 10 to 30.");
  EXPECT_EQ(improved.colour, 0xFF6FFF28u);
  EXPECT_TRUE(run({{set_faction_relation, {0, 1, -20}}}));
  shown_on_a_screen();
  const shown_line worse = newest_line();
  EXPECT_EQ(worse.text, "Your relations with Commoners have deteriorated from 30 to -20.");
  EXPECT_EQ(worse.colour, 0xFFFF7028u);
  take_lines();
  // Equal values, and factions other than 0, post nothing; 250 is held to 1.
  EXPECT_TRUE(run({{set_faction_relation, {0, 1, -20}}, {set_faction_relation, {1, 2, 250}}}));
  shown_on_a_screen();
  EXPECT_FLOAT_EQ(g_game->factions[1].relations[2], 1.0f);
  EXPECT_FLOAT_EQ(g_game->factions[2].relations[1], 1.0f);
  EXPECT_EQ(take_lines(), std::vector<std::string>{});
  // A relation read back x 100, halves down: 12.5 gives 12, -12.5 gives -13.
  g_game->factions[1].relations[2] = 0.125f;
  g_game->factions[2].relations[1] = -0.125f;
  EXPECT_TRUE(run({{faction_relation, {r(101), 1, 2}}, {faction_relation, {r(102), 2, 1}}}));
  EXPECT_EQ(reg(101), 12);
  EXPECT_EQ(reg(102), -13);
  // Notes pages of kind 0 or 5, and an attribute past 3, set nothing.
  game_script_words& words = current_script_host().campaign->game_words();
  EXPECT_TRUE(run({{assign, {r(103), 7}}, {exit_to_notes, {0, 1}}, {exit_to_notes, {5, 1}},
                   {troop_attribute, {r(103), 1, 4}}}));
  EXPECT_EQ(words.screen_change_code, 0);
  EXPECT_EQ(reg(103), 7);

  quest& letter = g_game->quests[0];
  ASSERT_EQ(letter.status & 0x100u, 0u);
  ASSERT_EQ(letter.flags & 2u, 0u);
  // Completing a quest never started does nothing.
  EXPECT_TRUE(run({{complete_quest, {0}}}));
  EXPECT_EQ(letter.status, 0u);
  EXPECT_TRUE(run({{start_quest, {0, 9}}}));
  EXPECT_EQ(letter.status, 0x100u);
  EXPECT_EQ(letter.giver_troop, 9);
  const shown_line taken = newest_line();
  EXPECT_EQ(taken.text, "New quest taken: Deliver a Letter");
  EXPECT_EQ(taken.colour, 0xFFD0F0C8u);
  // Started and not repeatable: a second start names the new giver and
  // changes nothing more.
  EXPECT_TRUE(run({{start_quest, {0, 5}}}));
  EXPECT_EQ(letter.giver_troop, 5);
  EXPECT_EQ(letter.status, 0x100u);
  EXPECT_TRUE(run({{succeed_quest, {0}}}));
  shown_on_a_screen();
  EXPECT_EQ(letter.status, 0x1500u);
  EXPECT_EQ(newest_line().text, "Quest succeeded: Deliver a Letter");
  EXPECT_EQ(newest_line().colour, 0xFF90FF28u);
  EXPECT_TRUE(run({{complete_quest, {0}}, {set_quest_status_value, {0, 0x1FF}}}));
  shown_on_a_screen();
  EXPECT_EQ(letter.status, 0x17FFu);
  EXPECT_EQ(newest_line().text, "Quest completed: Deliver a Letter");
  EXPECT_TRUE(run({{cancel_quest, {0}}}));
  EXPECT_EQ(letter.status, 0u);
}

// A presentation asked for as a screen sets the screen change the game acts
// on; with none running, a widget operation makes nothing and leaves its
// destination alone.
TEST_F(ExecutorOnGame, APresentationAskedForAndWidgetsWithoutOne) {
  using namespace opcode;
  game_script_words& words = current_script_host().campaign->game_words();
  EXPECT_TRUE(run({{assign, {r(100), 77}}, {widget_create_text, {r(100), 0}}}));
  EXPECT_EQ(reg(100), 77);
  EXPECT_TRUE(run({{start_presentation, {0}}}));
  EXPECT_EQ(words.screen_change_code, 15);
  EXPECT_EQ(words.requested_presentation, 0);
  // The request is the game's to act on; the started game is left as it was.
  words.screen_change_code = 0;
  words.requested_presentation = -1;
}

// A message of module string 3 ("Welcome to the sample module.") in colour
// 0: shown in white and kept in the history with the colour -1; the form
// without history keeps nothing.
TEST_F(ExecutorOnGame, AMessageShownAndKeptInTheHistory) {
  using namespace opcode;
  constexpr std::int64_t welcome = make_operand(operand_tag::module_string, 3);
  const std::string text = "Welcome to the sample module.";
  ruv_string& history = current_script_host().campaign->game_words().message_history;
  const std::string before(history.view());
  ASSERT_GT(before.size(), 2u);
  EXPECT_TRUE(run({{display_message, {welcome, 0}}}));
  EXPECT_EQ(newest_line().text, text);
  EXPECT_EQ(newest_line().colour, 0xFFFFFFFFu);
  const std::string after(history.view());
  ASSERT_GT(after.size(), before.size());
  const std::string entry = after.substr(before.size());
  EXPECT_EQ(entry.front(), '|') << entry;
  EXPECT_TRUE(entry.ends_with("|-1|" + text)) << entry;
  EXPECT_TRUE(run({{display_message_unlogged, {welcome, 0xFF102030}}}));
  EXPECT_EQ(newest_line().colour, 0xFF102030u);
  EXPECT_EQ(std::string(history.view()), after);
}

// A notice opened by module code stands on top of the game menu; a second
// one while it shows changes nothing. A question asked after it carries no
// title and answers into the game's answer word.
TEST_F(ExecutorOnGame, ANoticeAndAQuestionOverTheGameMenu) {
  using namespace opcode;
  constexpr std::int64_t welcome = make_operand(operand_tag::module_string, 3);
  constexpr std::int64_t credits = make_operand(operand_tag::module_string, 4);
  const int below = g_window_manager.top_id();
  ASSERT_NE(below, 0);
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(0));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(run({{show_notice, {welcome, credits}}}));
  EXPECT_EQ(g_window_manager.top_id(), 0);
  EXPECT_EQ(std::string(box->text.view()), "Welcome to the sample module.");
  EXPECT_EQ(std::string(box->title.view()), "Made by the Hoofmarch team.");
  EXPECT_EQ(box->answer_target, nullptr);
  EXPECT_TRUE(run({{show_notice, {credits, 0}}, {show_question, {credits, 0, 0}}}));
  EXPECT_EQ(std::string(box->text.view()), "Welcome to the sample module.");
  g_window_manager.pop_window();
  ASSERT_EQ(g_window_manager.top_id(), below);
  EXPECT_TRUE(run({{show_question, {credits, 0, 0}}}));
  EXPECT_EQ(g_window_manager.top_id(), 0);
  EXPECT_EQ(std::string(box->text.view()), "Made by the Hoofmarch team.");
  EXPECT_EQ(std::string(box->title.view()), "");
  EXPECT_EQ(box->answer_target, &current_script_host().campaign->game_words().answer);
  g_window_manager.pop_window();
  EXPECT_EQ(g_window_manager.top_id(), below);
}

// Names and links put into string registers 40 to 45, and a price.
TEST_F(ExecutorOnGame, NamesLinksAndAPrice) {
  using namespace opcode;
  auto text = [](int n) { return std::string(g_script_state.string_registers[static_cast<std::size_t>(n)].view()); };
  EXPECT_TRUE(run({{troop_name_by_count, {40, 1, 1}},
                   {troop_name_by_count, {41, 1, 2}},
                   {troop_link, {42, 9}},
                   {item_name_by_count, {43, 1, 1}},
                   {item_price, {r(104), 2}},
                   {team_strength, {r(105), 8}}}));
  EXPECT_EQ(text(40), "Farmer");
  EXPECT_EQ(text(41), "Farmers");
  EXPECT_EQ(text(42), "<trp=9>Lord Aldric</>");
  EXPECT_EQ(text(43), "Meat");
  EXPECT_EQ(reg(104), 90);  // the spear's price
  EXPECT_EQ(reg(105), 0);   // there is no team 8
}

// A party spawned near the player's has its stacks cleared and three troops
// added one stack each; its stack seeds are worked from the troop and the
// party's id. Last in the file: it also clears the player's party.
TEST_F(ExecutorOnGame, PartyStacksSeedsAndTheClearedPlayersParty) {
  using namespace opcode;
  const script_campaign_host& campaign = *current_script_host().campaign;
  const int player_party = campaign.player_party();
  ASSERT_TRUE(run({{spawn_party_near, {player_party, 0}}, {assign, {r(91), r(0)}}}));
  const std::int64_t p = reg(91);
  ASSERT_GE(p, 0);
  EXPECT_TRUE(run({{party_clear_stacks, {p}},
                   {party_add_members, {p, 5, 3}},
                   {assign, {r(92), r(0)}},
                   {party_add_members, {p, 6, 1}},
                   {party_add_members, {p, 7, 2}},
                   {party_member_stacks, {r(93), p}},
                   {party_stack_troop, {r(94), p, 2}},
                   {party_stack_seed, {r(95), p, 2}},
                   {party_add_wounded, {p, 5, 10}},
                   {party_stack_wounded, {r(96), p, 0}},
                   {party_remove_members, {p, 1, 4}},
                   {assign, {r(97), r(0)}}}));
  EXPECT_EQ(reg(92), 3);  // three added
  EXPECT_EQ(reg(93), 3);
  EXPECT_EQ(reg(94), 7);
  // 7 x 447 + p x 31671 + 17883, in 32 bits.
  EXPECT_EQ(reg(95), static_cast<std::int32_t>(static_cast<std::uint32_t>(7 * 447 + 17883) +
                                               static_cast<std::uint32_t>(p) * 31671u));
  EXPECT_EQ(reg(96), 3);  // 10 wounded, at most the stack's 3
  EXPECT_EQ(reg(97), 0);  // no farmer to remove
  // No new first stack on party 0, the player's.
  const int stacks = campaign.party_stack_count(player_party);
  EXPECT_TRUE(run({{party_insert_leader_stack, {0, 5, 2}}}));
  EXPECT_EQ(campaign.party_stack_count(player_party), stacks);
  EXPECT_TRUE(run({{party_battle_opponent, {r(98), p}}, {remove_party, {p}}}));
  EXPECT_EQ(reg(98), -1);

  // The script step word is held to -32 .. 5.
  EXPECT_TRUE(run({{set_script_step, {100}}, {store_script_step, {r(98)}}, {set_script_step, {-100}},
                   {store_script_step, {r(99)}}, {set_script_step, {0}}}));
  EXPECT_EQ(reg(98), 5);
  EXPECT_EQ(reg(99), -32);

  // Cleared, the player's party keeps its first stack: the player alone.
  ASSERT_GT(stacks, 1);
  EXPECT_TRUE(run({{party_clear_stacks, {player_party}}}));
  EXPECT_EQ(campaign.party_stack_count(player_party), 1);
  EXPECT_EQ(campaign.party_stack_troop(player_party, 0), campaign.player_troop());
}

}  // namespace
