/*
 * The hook tests check that call_game_script and call_game_script_3_params find the module script
 * mapped to a hook code, run it with the given parameters in the game-hook context, and return
 * whether it succeeded. The script's value is left in g_script_state.trigger_result. The
 * hook-to-script map is shared state that set_hook_script fills and clear_hook_script_map empties.
 * The fixture clears it on construction and destruction so that one test's mapping never answers
 * in another. The tests also cover an armed debug break point and the hook name table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "script/interpreter/executor.h"
#include "script/hooks/game_hooks.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "script/support/fake_script_host.h"
#include "support/hook_scripts.h"

namespace hm {
namespace {

using test::fake_script_host;
using test::make_block;
using test::neg;
using test::reg;

// The module's scripts: 0 adds its parameters into the trigger result, 1 sets
// the result and then fails, 2 succeeds only outside the game-hook context,
// 3 hands back its third parameter.
class game_hooks : public ::testing::Test {
 protected:
  // Script 0 called with -5 and 7 puts -5 + 7 = 2 into the result. Script 1 stores 42, fails at
  // eq(1, 2), and never reaches the 43. Script 3's index 3 picks what call_game_script_3_params
  // passes last.
  game_hooks() {
    test::clear_hook_script_map();
    host.module.scripts.push_back(make_block({{opcode::fetch_script_param_0, {reg(1)}},
                                              {opcode::fetch_script_param_1, {reg(2)}},
                                              {opcode::store_add, {reg(3), reg(1), reg(2)}},
                                              {2075, {reg(3)}}},
                                             "script: game_get_troop_wage"));
    host.module.scripts.push_back(
        make_block({{2075, {42}}, {opcode::eq, {1, 2}}, {2075, {43}}}, "script: game_get_join_cost"));
    host.module.scripts.push_back(make_block({{37, {}}}, "script: game_check_party_sees_party"));
    host.module.scripts.push_back(
        make_block({{opcode::fetch_script_param, {reg(4), 3}}, {2075, {reg(4)}}}, "script: game_get_date_text"));
    host.module.script_names = {"game_get_troop_wage", "game_get_join_cost", "game_check_party_sees_party",
                                "game_get_date_text"};
    test::set_hook_script(game_hook_code::game_get_troop_wage, 0);
    test::set_hook_script(game_hook_code::game_get_join_cost, 1);
    test::set_hook_script(game_hook_code::game_check_party_sees_party, 2);
    test::set_hook_script(game_hook_code::game_get_date_text, 3);
  }
  ~game_hooks() override { test::clear_hook_script_map(); }

  fake_script_host host;
};

// Register 1 reads -5 rather than a large positive value, so negative parameters arrive sign
// extended.
TEST_F(game_hooks, mapped_hook_runs_with_sign_extended_parameters) {
  EXPECT_TRUE(call_game_script(game_hook_code::game_get_troop_wage, -5, 7));
  EXPECT_EQ(g_script_state.registers[1], -5);
  EXPECT_EQ(g_script_state.trigger_result, 2);
  EXPECT_TRUE(call_game_script_3_params(game_hook_code::game_get_date_text, 1, 2, -300));
  EXPECT_EQ(g_script_state.trigger_result, -300);
  EXPECT_TRUE(host.take_messages().empty());
}

// A missing entry, an explicit -1, a code cast from a plain number and an index past the four
// scripts all return false. trigger_result keeps its 9, and no message or engine log line appears.
TEST_F(game_hooks, unmapped_hook_is_false_and_silent) {
  g_script_state.trigger_result = 9;
  EXPECT_FALSE(call_game_script(game_hook_code::game_get_money_text, 1, 2));
  test::set_hook_script(game_hook_code::game_get_troop_wage, -1);
  EXPECT_FALSE(call_game_script(game_hook_code::game_get_troop_wage, 1, 2));
  EXPECT_FALSE(call_game_script(static_cast<game_hook_code>(28), 1, 2));
  // A map entry beyond the module's scripts cannot run either.
  test::set_hook_script(game_hook_code::game_start, 99);
  EXPECT_FALSE(call_game_script(game_hook_code::game_start, 1, 2));
  EXPECT_EQ(g_script_state.trigger_result, 9);
  EXPECT_TRUE(host.take_messages().empty());
  EXPECT_TRUE(host.engine.log.empty());
}

// A failed script returns false, but the 42 it stored before failing stays in trigger_result.
TEST_F(game_hooks, failing_script_is_false_and_keeps_what_it_stored) {
  EXPECT_FALSE(call_game_script(game_hook_code::game_get_join_cost, 0, 0));
  EXPECT_EQ(g_script_state.trigger_result, 42);
}

TEST_F(game_hooks, scripts_run_in_the_game_hook_context) {
  // Operation 37 needs context bit 0, which 0x200000 does not have.
  EXPECT_FALSE(call_game_script(game_hook_code::game_check_party_sees_party, 0, 0));
  // The negated form of operation 37 passes in this context, so the same hook now succeeds.
  host.module.scripts[2] = make_block({{neg(37), {}}});
  EXPECT_TRUE(call_game_script(game_hook_code::game_check_party_sees_party, 0, 0));
}

// The debugger only records the statement index of each stop. stepping returns false, so only
// armed break points stop.
class recording_debugger final : public script_debug_hook {
 public:
  std::vector<int> stops;
  bool stepping() const override { return false; }
  void stop(const statement_block&, int statement, const std::int64_t*, std::int32_t&, bool&) override {
    stops.push_back(statement);
  }
  void after_statement(const statement_block&, int, const std::int64_t*, bool) override {}
  std::int32_t break_key_for_script(int) override { return -1; }
};

// The break words name script game_get_troop_wage and statement 2, so exactly one stop, at
// statement 2, is recorded. The previous hook is restored so that later tests run without this
// debugger.
TEST_F(game_hooks, armed_break_point_stops_in_its_script_only) {
  recording_debugger debugger;
  script_debug_hook* previous = set_script_debug_hook(&debugger);
  host.campaign.words.debug_break = 1;
  host.campaign.words.debug_break_script = "game_get_troop_wage";
  host.campaign.words.debug_break_line = 2;
  call_game_script(game_hook_code::game_get_troop_wage, 1, 2);
  call_game_script(game_hook_code::game_get_date_text, 1, 2);
  set_script_debug_hook(previous);
  EXPECT_EQ(debugger.stops, std::vector<int>{2});
}

// The module's scripts are mapped to hooks by these names: two hooks of one
// name would leave one of them never asked.
TEST(game_hook_names, every_hook_has_a_name_of_its_own) {
  std::set<std::string_view> names;
  // Every code below game_hook_count must have a name starting with "game_" that no other code
  // shares, and a code outside the range gets an empty name.
  for (int code = 0; code < game_hook_count; ++code) {
    const std::string_view name = game_hook_script_name(static_cast<game_hook_code>(code));
    EXPECT_EQ(name.substr(0, 5), "game_");
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(game_hook_script_name(game_hook_code::game_get_money_text), "game_get_money_text");
  EXPECT_EQ(game_hook_script_name(game_hook_code::game_event_battle_end), "game_event_battle_end");
  EXPECT_TRUE(game_hook_script_name(static_cast<game_hook_code>(-1)).empty());
}

}  // namespace
}  // namespace hm
