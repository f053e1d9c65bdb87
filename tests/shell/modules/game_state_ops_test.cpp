// The sample with the files of tests/modules/game_state_ops/: its game_start,
// after the sample's own, runs the game-state tests and setters, the music
// requests, the position operations the sample and the other modules of the
// tests leave out, the queries of prices, picks, parties, templates and
// quests, the names and links put into string registers, and the troop and
// inventory operations, each result in a register (20 to 102) or a string
// register (40 to 53). Both quests may be offered again (flag 2). The lord's
// talk gains a first line and a repeated player line whose conditions test
// the talk, the keys and the mouse (registers 103 to 109, globals 100 to 112).
// A simple trigger of the map tests where the player rides (globals 120 to
// 122). The battle templates gain a trigger that asks every second for the
// mission's statistics, script timers and the ground (registers 114 to 126,
// globals 110 and 111), and each chest reads the frame its creation trigger
// runs at (registers 110 to 113). The game itself runs all of it; each value
// is worked out by hand from the operations' rules and the sample's records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "script/state/script_state.h"
#include "shell/support/recorded_outcome.h"
#include "engine/settings/key_bindings.h"
#include "script/dialog/conversation.h"
#include "script/ops/encounter.h"
#include "shell/state/application_hosts.h"
#include "shell/state/state_dispatcher.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

std::int64_t reg(int n) { return g_script_state.registers[static_cast<std::size_t>(n)]; }
std::string text_of(int n) { return std::string(g_script_state.string_registers[static_cast<std::size_t>(n)].view()); }

struct value_row {
  const char* what;
  int reg;
  std::int64_t expected;
};

// Whether the message log shows a line holding this text.
bool logged(const std::string& text) {
  for (const ruv_string& line : g_ui_manager.messages.log_line_text)
    if (std::string(line.view()).find(text) != std::string::npos) return true;
  return false;
}

void expect_registers(const std::vector<value_row>& rows) {
  for (const value_row& r : rows) EXPECT_EQ(reg(r.reg), r.expected) << r.what << " (register " << r.reg << ")";
}

// Control 5 bound to key 40 alone and control 6 to key 41.
void bind_controls_to_keys_40_and_41() {
  g_key_bindings.keys[5][0] = 40;
  g_key_bindings.keys[5][1] = -1;
  g_key_bindings.keys[6][0] = 41;
  g_key_bindings.keys[6][1] = -1;
}

// What the module's first line for the lord and its repeated player line
// keep from a talk begun with key 40 down (the controls bound as above): the
// quest the lord gives, the repeat values, the keys, the controls, the
// pointer and the talk's window, with what differs from talk to talk.
struct talk_seen {
  std::int64_t on_map;
  std::int64_t may_join;
  std::int64_t control_5_pressed;
  std::int64_t mouse_x;
  std::int64_t mouse_y;
};
void expect_talk_seen(const talk_seen& t) {
  expect_registers({
      // The lord gave quest 1, which is running and may be given again.
      {"the partner's quest", 103, 1},
      {"begun on the map", 107, t.on_map},
      {"the retinue may join as companions", 108, t.may_join},
      {"the retinue may join as prisoners", 109, t.may_join},
      // The last number tested is 99.
      {"repeat value seen", 104, 99},
      {"the number 99 reached", 105, 99},
  });
  struct global_row {
    const char* what;
    int index;
    std::int64_t expected;
  };
  const global_row globals[] = {
      {"key 40 down", 100, 1},
      {"key 41 down", 101, 0},
      // Key 256 is out of range: true, negated false.
      {"key 256 negated", 102, 0},
      {"control 5 held", 103, 1},
      {"control 5 pressed", 104, t.control_5_pressed},
      {"control 6 held", 105, 0},
      {"control 37 pressed (out of range)", 106, 1},
      {"mouse x", 107, t.mouse_x},
      {"mouse y", 108, t.mouse_y},
      {"mouse z", 109, 0},
      // The player's options are built under the talk's window.
      {"the talk on top", 112, 1},
  };
  for (const global_row& r : globals) EXPECT_EQ(get_global_variable(r.index), r.expected) << r.what;
}

class GameStateOpsModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("game_state_ops"); }
};

// The player's party at a new game: the player, two crossbowmen and the four
// farmers the sample's game_start adds, 7 men; the sample's hooks give it 30
// companions and 10 prisoners at most.
TEST_F(GameStateOpsModule, GameStateTestsHoldWhereTheRulesSay) {
  expect_registers({
      // game_start is run as a game hook, whose context word is 0x200000.
      {"context flag", 20, 0},
      {"in an encounter", 21, 0},
      // 91 with 150 is held to 100 percent; 93 with -5 to 0.
      {"campaign rate A", 22, 100},
      {"campaign rate B held to 0", 23, 0},
      {"campaign rate B", 24, 25},
      {"below the companion limit", 25, 1},
      {"below the prisoner limit", 26, 1},
      {"room for 23 more", 27, 1},
      {"room for 24 more", 28, 0},
      {"room for 10 prisoners", 29, 1},
      {"room for 11 prisoners", 30, 0},
      {"crossbowmen in the party", 31, 1},
      {"looters in the party", 32, 0},
      {"the merchant is placed", 33, 1},
      // A bad troop leaves the test false; negated it holds.
      {"a bad troop negated", 34, 1},
      // 47 makes the lord the player; he alone holds the crossbow 1530 gave.
      {"the lord as player holds the crossbow", 35, 1},
      {"the player again does not", 36, 0},
      {"the lord's crossbows", 37, 1},
      // No line of a talk has been tested or taken yet.
      {"repeat value of the last line", 38, 0},
      // The player's party has no joining limits (flag 0x100000 clear).
      {"the looters may join as companions", 39, 1},
      {"the looters may join as prisoners", 40, 1},
  });
  ASSERT_NE(g_game, nullptr);
  EXPECT_EQ(g_game->player_troop, 0);
  // The bad troop of the negated test and a number of this range no
  // operation has are told of, each with its statement.
  EXPECT_TRUE(logged("SCRIPT ERROR ON OPCODE 152: Invalid Troop ID: 999; LINE NO: 88:"));
  EXPECT_TRUE(logged("Unrecognized opcode 34.; LINE NO: 106:"));
}

TEST_F(GameStateOpsModule, MusicRequestsAreLeftForTheMusicPlayer) {
  // 601 with mode 2 asks for track 1; mode 3 asks for nothing.
  EXPECT_EQ(g_script_state.music_requested_track, 1);
  EXPECT_EQ(g_script_state.music_request_kind, 2);
  EXPECT_EQ(g_script_state.music_requested_one_shot, 2);
  EXPECT_EQ(g_script_state.music_group_filter, 5);
}

// Coordinates in hundredths with the multiplier 100.
TEST_F(GameStateOpsModule, PositionsAreSeenFromOneAnotherAndTurnedInTheGroundsPlane) {
  expect_registers({
      // Register 20: (1, 2, 0) turned 90 about its up axis, s (0, 1, 0),
      // f (-1, 0, 0). Register 21, (1, 3, 0) unturned, seen from it: the
      // offset (0, 1, 0) lies along s, so x 1, y 0; its f (0, 1, 0) is 20's
      // s, (1, 0, 0) there: heading atan2(-1, 0) = -90, so 270.
      {"local x", 41, 100},
      {"local y", 42, 0},
      {"local heading", 43, 270},
      // Tilted 90 about s (s stays (1, 0, 0)), then turned 90 in the
      // ground's plane: s becomes (0, 1, 0); the point (1, 0, 0) of the
      // frame is its s.
      {"s x", 44, 0},
      {"s y", 45, 100},
      {"s z", 46, 0},
      // No object's trigger runs in game_start: the reference frame is the
      // identity.
      {"reference heading", 47, 0},
      {"reference x", 48, 0},
  });
}

TEST_F(GameStateOpsModule, PricesPicksAndQueriesOfTheWorld) {
  expect_registers({
      {"the sword's price", 50, 150},
      // The sample's join-cost script: (level 3 + 4) / 2 x 10, less 5 for
      // each level of the party's skill 1 (the player has none), at least 10.
      {"the farmer's join cost", 51, 30},
      // No talk is running: no partner gives a quest.
      {"partner's quest", 52, -1},
      // Of quests 0 and 1 (both may be given again) only 0 is not running.
      {"a quest from 0 and 1", 53, 0},
      {"a quest from 1 alone", 54, -1},
      // The farmer's line: farmer, swordsman (who has no upgrade). The
      // player's level 1 gives n = 1, so the first step: the swordsman, by
      // either upgrade (the farmer has no second).
      {"upgrade pick", 55, 3},
      {"second upgrade pick", 56, 3},
      {"a party of 2 .. 2", 57, 2},
      // Only the saddle horse is of type 1, and it is not for sale.
      {"a horse for sale", 60, -1},
      // Westmarch (-25, 4) to Eastford (20, -14): sqrt(45^2 + 18^2) = 48.47.
      {"distance", 69, 48},
      // The patrol as parties.txt gives it: behaviour 2 (scripted and
      // current), no target party, its target point (4, 6).
      {"patrol's scripted behaviour", 70, 2},
      {"patrol's scripted target", 71, 0},
      {"patrol's behaviour", 72, 2},
      {"patrol's target", 73, 0},
      {"patrol's target point x", 74, 400},
      {"patrol's target point y", 75, 600},
      // The sample's game_start spawns one party of the looters' template
      // (it becomes party 8); none has been removed or beaten yet.
      {"looters made", 76, 1},
      {"looters removed", 77, 0},
      {"looters beaten", 78, 0},
      // The looter band and the party spawned.
      {"looter parties", 79, 2},
      // Game words 3 and 4 are set by nothing yet.
      {"game word 3", 66, 0},
      {"game word 4", 67, 0},
      // No quest words are set on the running quest but its start.
      {"quest word 3", 63, 0},
      {"quest word 2", 64, 0},
      // No party of the rescued prisoners: -1, and the operation fails.
      {"a rescued prisoners party", 81, -1},
      {"the pick failed", 82, 1},
  });
  EXPECT_TRUE(reg(80) == 1 || reg(80) == 8) << reg(80);
  // Night is before 4 and from 20 on.
  EXPECT_EQ(reg(68), reg(49) < 4 || reg(49) >= 20 ? 1 : 0) << "hour " << reg(49);
  // 2255 draws two different parties from 2 .. 3.
  EXPECT_NE(reg(58), reg(59));
  EXPECT_EQ(reg(58) + reg(59), 5);
  // Swords, spears and lances are for sale (types 2 to 4): kinds 12, 2, 11;
  // caps and tunics (12 to 14): 6, 7.
  EXPECT_TRUE(reg(61) == 12 || reg(61) == 2 || reg(61) == 11) << reg(61);
  EXPECT_TRUE(reg(62) == 6 || reg(62) == 7) << reg(62);
}

TEST_F(GameStateOpsModule, NamesAndLinksAreWrittenIntoStringRegisters) {
  struct text_row {
    int reg;
    const char* expected;
  };
  const text_row rows[] = {
      {40, ""},
      // "Hello {s1}" with s1 the quick string "Done".
      {41, "Hello Done"},
      {42, "Hello Done"},
      {43, "Farmer"},
      {44, "Farmers"},
      // The sword's translated names.
      {45, "Arming Swords"},
      {46, "Arming Sword"},
      {47, "Arming Swords"},
      {48, "Clear the Looters"},
      // The sample's date script is called with 13 / 6 = 2 and adds one.
      {49, "Day 3"},
      {50, "<trp=9>Lord Aldric</>"},
      {51, "<p=2>Westmarch</>"},
      {52, "<fac=2>Outlaws</>"},
      {53, "<qst=1>Clear the Looters</>"},
  };
  for (const text_row& r : rows) EXPECT_EQ(text_of(r.reg), r.expected) << "string register " << r.reg;
}

// The farmer: proficiency 6 at 10 with skill 27 at 0.
TEST_F(GameStateOpsModule, TroopsAndTheirItemsAreWorked) {
  expect_registers({
      {"a full farmer is wounded", 83, 0},
      // Half his maximum (above 40) is above the threshold of 15; 10 is not.
      {"half is wounded", 86, 0},
      {"10 is wounded", 87, 1},
      // 10 + 2 x 70 / (10 + 70) x 100.
      {"proficiency", 90, 185},
      {"shield type", 91, 7},
      {"arrows type", 92, 5},
      {"arrows' ammunition", 93, 30},
      {"the chest's crossbow", 94, 1},
      // A pile of 90 places filled with caps, then 5 places freed and the
      // caps packed to the front: places 10 to 94.
      {"caps in the pile", 95, 90},
      {"caps left", 97, 85},
      {"last cap", 98, 6},
      {"first free place", 99, -1},
      {"the player's caps", 100, 0},
      // Two bolts of 60 removed of the five asked for.
      {"value removed", 101, 120},
      {"the player's bolts", 102, 0},
  });
  // Each of the ten draws over the pile's 106 places copies a cap when it
  // meets one (price 40: certain at percent 100).
  EXPECT_GE(reg(96), 1);
  EXPECT_LE(reg(96), 10);
  // The farmer's maximum: his strength, raised at random by the points a
  // new game hands out, + 35 + 2 x his skill 36 (1).
  const troop* farmer = g_game->find_troop(1);
  ASSERT_NE(farmer, nullptr);
  const std::int64_t maximum = farmer->strength() + 35 + 2;
  EXPECT_EQ(farmer->get_max_hit_points(), maximum);
  expect_registers({
      {"half the maximum", 84, maximum * 50 / 100},
      {"in a hundred", 85, (maximum * 50 / 100) * 100 / maximum},
      {"held to the maximum", 88, maximum},
  });
  EXPECT_FLOAT_EQ(farmer->max_hit_points, static_cast<float>(maximum));
  EXPECT_EQ(reg(89), g_game->find_troop(0)->experience);
  // The player's losses and gains wait to be shown, in white, in order.
  std::vector<std::string> waiting;
  const pending_message_queue& q = g_ui_manager.pending_messages;
  for (int i = 0; i < q.count; ++i) {
    const auto at = static_cast<std::size_t>((q.head + i) % pending_message_queue::capacity);
    if (q.colours[at] == static_cast<std::int32_t>(0xFFFFFFFFu)) waiting.emplace_back(q.texts[at].view());
  }
  EXPECT_EQ(waiting, (std::vector<std::string>{"You lost Leather Cap.", "You got 2 Bolts.", "You lost 5 Bolts."}));
}

// The lord's talk, begun from the map: the module's first line for him tests
// the talk's state, the keys and the mouse before it fails (so the sample's
// own line follows); its repeated line for the player (the numbers 0 to 99)
// reads the repeat value of each number tested and is never offered.
TEST_F(GameStateOpsModule, InATalkTheTestsSeeTheTalkTheKeysAndTheMouse) {
  // Key 40 goes down in this frame.
  bind_controls_to_keys_40_and_41();
  g_input_state.keys[40] = 1;
  g_input_state.previous_keys[40] = 0;
  g_ui_manager.mouse_position.x = 0.25f;
  g_ui_manager.mouse_position.y = 0.75f;
  g_meta_mission.conversation_troop = 9;
  g_meta_mission.other_party = 7;
  g_meta_mission.conversation_party = 7;
  app->state_hosts->words.conversation_troop = 9;
  g_meta_mission.request_mask |= meta_request::troop_conversation;
  g_window_manager.dispatch_meta_mission_requests();
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  frame();
  g_input_state.keys[40] = 0;
  // The retinue may join the player's party, which has no limits.
  expect_talk_seen({1, 1, 1, 25, 75});
  back_to_the_game_menu();
}

// On the map the module's simple trigger, run with every slice of the map's
// time, marks whether the player's party is riding at the looter band (1)
// or at Westmarch (2) and is within 2.3 times its own radius (0.15) of it:
// the player, sent at the band from 0.6 away, comes within 0.345 of it
// before they meet.
TEST_F(GameStateOpsModule, OnTheMapTheTriggerSeesThePlayerRideAtTheBandAndNotAtTheTown) {
  ASSERT_NE(to_the_map(), nullptr);
  ASSERT_TRUE(ride_onto(1));
  for (int i = 0; i < 100 && g_window_manager.top_id() == window_id::world_map && get_global_variable(120) == 0; ++i)
    frame();
  EXPECT_GE(get_global_variable(122), 1) << "the trigger's runs";
  EXPECT_EQ(get_global_variable(120), 1);
  EXPECT_EQ(get_global_variable(121), 0);
}

// The first menu's battle on the field: two chests (152, 92) facing 90 and
// (120, 105) facing 15, and the module's trigger of the field battle's
// template, every second: 7 men of the player's team 0 and 5 looters of team
// 1, each team its own only ally.
TEST_F(GameStateOpsModule, InBattleTheChestsReadTheirOwnFrameAndTheTriggerTheMissionsStatistics) {
  for (int r = 110; r <= 126; ++r) g_script_state.registers[static_cast<std::size_t>(r)] = 0;
  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  // Each chest's creation trigger reads the frame it runs at: x, y and the
  // heading summed. Facing 90 is f (1, 0, 0), heading 270; facing 15 is
  // heading 345.
  expect_registers({
      {"x summed", 110, 15200 + 12000},
      {"y summed", 112, 9200 + 10500},
      {"headings summed", 113, 270 + 345},
  });
  for (int i = 0; i < 200; ++i) frame();
  ASSERT_NE(current_mission, nullptr);
  const mission& m = *current_mission;
  ASSERT_EQ(m.template_index, 2);
  EXPECT_GE(reg(126), 3) << "the trigger's runs";
  expect_registers({
      {"highest team with men", 115, 1},
      // Timer 1 is restarted by every run, a second apart.
      {"timer 1", 116, 1},
      {"timer 2 just restarted", 125, 0},
      {"strength of side 1", 118, 5},
      {"strength of side 0", 119, 7},
      {"no strength", 120, 0},
      // The player's side word is 0.
      {"the player's side", 121, 7},
      {"the other side", 122, 5},
      {"team 0", 123, 7},
      {"team 8", 124, 0},
  });
  // Timer 0 is restarted by the second run: the n-th run reads n - 2.
  EXPECT_EQ(reg(117), reg(126) - 2);
  ASSERT_GE(m.player_agent, 0);
  EXPECT_EQ(reg(114), m.player_agent);
  EXPECT_EQ(text_of(60), "Player");
  // (150, 80) is entry 0's place, on the ground the scene list put it on;
  // a place off the scene keeps its height.
  EXPECT_EQ(get_global_variable(110), std::lround(m.entry_points[0].own_frame.origin.z * 100.0f));
  EXPECT_EQ(get_global_variable(111), 100000);
}

// The lord's talk played as a player plays it (lord_talk_with_a_key_held.txt):
// key 40, bound to control 5 alone, goes down a few frames before the click
// on the first menu's meeting with the lord, which begins his talk from the
// menu, the pointer resting at (636, 904) of the 1904 x 1010 window, and is
// let go after the talk has begun. Last of the suite: it plays a new game.
TEST_F(GameStateOpsModule, ThePlayedTalkSeesTheKeyHeldAndWhereThePointerRests) {
  ASSERT_TRUE(replay("lord_talk_with_a_key_held.txt", {}, bind_controls_to_keys_40_and_41));
  // A talk the game begins outside a scene is one of the map's; begun by the
  // menu's exit with a troop, it has no partner party, so neither joining
  // test holds. Key 40 went down frames before the talk's first line was
  // tested. The pointer: 636 / 1904 = 0.334 and (1 - 904 / 1010) x 0.75 =
  // 0.0787, in hundredths rounded.
  expect_talk_seen({1, 0, 0, 33, 8});
  // The meeting's "Leave" went to the map.
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

}  // namespace
