// The sample with the files of tests/modules/encounter_talk/: its game_start
// sends the Westmarch Patrol (6) to Millbrook (4) on its own orders, which
// nothing it meets turns aside; a simple trigger of every slice of map time
// counts in global variables whether the patrol has arrived at Millbrook
// (40), has arrived anywhere (41), has arrived at Ashby (42), and its own runs
// (43). Its start also works the arithmetic operations into globals 60 to
// 84. Its encounter script gives Lord Aldric's Retinue (7) no menu, so
// meeting it on the map asks for a talk with the party met; the lord's first
// line reads the encountered party, the second one and the partner into
// globals 44 to 46, and the player may ask the retinue to ride with him
// (1201), to yield (1202), or to send its men home first (1617, then 1201);
// the retinue holds two looters captive from the start (1611). The player
// may also ask to ride under no one's name (47 with a troop the game does
// not have) or under the lord's (47 9), and the lord's answer names the
// player ({playername}).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_ai.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "engine/app/input_state.h"
#include "module/troops/troop.h"
#include "platform/input/key_codes.h"
#include "screens/character/character_window.h"
#include "screens/conversation/conversation_window.h"
#include "screens/party/party_window.h"
#include "script/dialog/conversation.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr int player_troop = 0, looter = 4, lord = 9, swordsman = 3;
constexpr std::int32_t millbrook = 4;

std::int64_t global(int i) { return get_global_variable(i); }

class EncounterTalkModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("encounter_talk"); }
  static campaign_state& world() { return app->campaign()->state; }

  // A new game, the player's party set on the retinue on the map, and the
  // frames until the talk the encounter asks for is up; the retinue's id.
  static std::int32_t meet_the_retinue() {
    new_game();
    if (to_the_map() == nullptr) return -1;
    const std::int32_t retinue = party_named(world(), "p_lord_retinue");
    if (retinue < 0 || !ride_onto(retinue)) return -1;
    return frames_until(window_id::conversation, 600) ? retinue : -1;
  }
  // The click that goes on past the partner's last line (a left button let
  // go), as the window's own frame sees it.
  static bool click_on() {
    auto* talk = dynamic_cast<conversation_window*>(g_window_manager.top());
    if (talk == nullptr) return false;
    g_input_state.keys[platform::key::mouse_left] = 0;
    g_input_state.previous_keys[platform::key::mouse_left] = 1;
    talk->frame(0.02f);
    g_input_state.previous_keys[platform::key::mouse_left] = 0;
    return true;
  }
  static bool told(const std::string& text) {
    g_ui_manager.flush_pending_messages();
    for (const ruv_string& l : g_ui_manager.messages.log_history)
      if (text == l.c_str()) return true;
    return false;
  }
  // The line the talk on top shows.
  static std::string said() {
    auto* talk = dynamic_cast<conversation_window*>(g_window_manager.top());
    return talk && talk->partner_label ? std::string(talk->partner_label->text.view()) : "";
  }
  // The talk's last line clicked past, then the frames back to the map.
  static bool talk_ended() { return click_on() && frames_until(window_id::world_map, 60); }
  // A window the map's bar opens, as a click on its button that the map's
  // own frame sees (the game's input step would clear it), and the frame
  // that builds it; the window, or null when it did not open.
  template <class window>
  static window* open_from_the_bar(widget* world_map_window::*button, int id) {
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (map == nullptr || map->*button == nullptr) return nullptr;
    (map->*button)->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    frame();
    return g_window_manager.top_id() == id ? dynamic_cast<window*>(g_window_manager.top()) : nullptr;
  }
};

// 130 holds for a party whose mode is "arrived" (8) and whose target is the
// one asked; 131 for the mode alone. The patrol travels first (both fail,
// the trigger still runs), then arrives and both hold on every run after;
// asked about another target, 130 never holds.
TEST_F(EncounterTalkModule, APartyThatHasArrivedAnswersForItsOwnTargetOnly) {
  ASSERT_NE(to_the_map(), nullptr);
  party* patrol = world().find_party(party_named(world(), "p_patrol"));
  ASSERT_NE(patrol, nullptr);
  ASSERT_EQ(patrol->id, 6);
  g_input_state.keys[platform::key::space] = 1;
  std::int64_t runs_before_arrival = -1;
  for (int i = 0; i < 3000 && patrol->current_behaviour != behaviour::arrived; ++i) {
    ASSERT_EQ(global(40), 0) << "frame " << i;
    ASSERT_EQ(global(41), 0) << "frame " << i;
    runs_before_arrival = global(43);
    frame();
  }
  ASSERT_EQ(patrol->current_behaviour, behaviour::arrived) << "the patrol never reached Millbrook";
  EXPECT_EQ(patrol->current_target, millbrook);
  EXPECT_GT(runs_before_arrival, 0);
  // Some more slices of map time, the patrol standing where it arrived.
  const std::int64_t runs_at_arrival = global(43);
  for (int i = 0; i < 600 && global(43) < runs_at_arrival + 5; ++i) frame();
  g_input_state.keys[platform::key::space] = 0;
  ASSERT_GE(global(43), runs_at_arrival + 5);
  EXPECT_EQ(patrol->current_behaviour, behaviour::arrived);
  // Every run from the slice after the arrival counted, and only those: all
  // the runs of the frames since, and none from before the arrival's frame.
  EXPECT_GE(global(40), global(43) - runs_at_arrival);
  EXPECT_LE(global(40), global(43) - runs_before_arrival);
  EXPECT_EQ(global(41), global(40));
  EXPECT_EQ(global(42), 0);
}

// The module's start works the arithmetic the sample never uses into global
// variables 60 to 84, the fixed-point multiplier at 100.
TEST_F(EncounterTalkModule, TheStartsArithmeticStoresWhatTheRulesGive) {
  struct row {
    const char* what;
    int global;
    std::int64_t expected;
  };
  const row rows[] = {
      {"-7 mod 2 takes the dividend's sign", 60, -1},
      {"mod 0 leaves the value", 61, 9},
      {"|-12|", 62, 12},
      {"12 or 3", 63, 15},
      {"12 and 10", 64, 8},
      {"12 or 3, stored", 65, 15},
      {"12 and 10, stored", 66, 8},
      {"-7 mod 2, stored", 67, -1},
      {"a negative modulus leaves the value", 68, 55},
      {"sqrt 2.00 = 1.4142", 69, 141},
      {"2.00 to the 3.00", 70, 800},
      {"sin 90 degrees", 71, 100},
      {"cos 60 degrees", 72, 50},
      {"tan 45 degrees", 73, 100},
      {"7 to fixed point", 74, 700},
      {"7.89 to an integer", 75, 7},
      {"-7.89 to an integer, toward zero", 76, -7},
      {"a random number below 1", 81, 0},
      {"a random number in 10 .. 10", 83, 10},
  };
  for (const row& r : rows) EXPECT_EQ(global(r.global), r.expected) << r.what << " (global " << r.global << ")";
  // Drawn: below 6, and 5 to 7.
  EXPECT_GE(global(82), 0);
  EXPECT_LT(global(82), 6);
  EXPECT_GE(global(84), 5);
  EXPECT_LT(global(84), 8);
  // Registers 100 to 103, 1 to 4 before the shuffle, still hold 1 to 4.
  std::vector<std::int64_t> shuffled{global(77), global(78), global(79), global(80)};
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

// The map's encounter with a party that the module gives no menu asks for a
// talk with the party met: its leader (the lord) is the partner, the party
// the partner party; the game's encountered party is the retinue, and with
// the player's party a side of the event there is no second party
// (-100000). Asked to ride along, the retinue's two stacks (the lord and
// four swordsmen, as parties.txt gives them) join the player's party as they
// were; asked to yield, they come over as prisoners. Either way the player is
// told, the retinue leaves the map and the encounter, with nobody left to
// meet, ends on the map.
TEST_F(EncounterTalkModule, TheRetinueMetTalksThroughItsLordAndJoinsAsAskedWithItsMen) {
  struct row {
    const char* said;
    const char* told;
    bool as_prisoners;
  };
  const row rows[] = {
      {"Ride with me, my lord, you and your men.", "Lord Aldric's Retinue joined your party.", false},
      {"Yield, you and all your men.", "Lord Aldric's Retinue joined your party as prisoners.", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.said);
    const std::int32_t retinue = meet_the_retinue();
    ASSERT_GE(retinue, 0) << "top window " << g_window_manager.top_id();
    EXPECT_EQ(g_conversation.partner_troop, lord);
    EXPECT_EQ(g_conversation.partner_party, retinue);
    EXPECT_EQ(global(44), retinue);
    EXPECT_EQ(global(45), -100000);
    EXPECT_EQ(global(46), lord);

    const party* met = world().find_party(retinue);
    ASSERT_NE(met, nullptr);
    ASSERT_EQ(members_of(*met, lord), 1);
    ASSERT_EQ(members_of(*met, swordsman), 4);
    const party& player = *world().find_party(world().player_party);
    const std::int32_t swordsmen_before = members_of(player, swordsman);
    ASSERT_EQ(members_of(player, lord) + prisoners_of(player, lord), 0);
    ASSERT_EQ(prisoners_of(player, swordsman), 0);

    ASSERT_EQ(prisoners_of(*met, looter), 2);
    ASSERT_EQ(members_of(player, looter) + prisoners_of(player, looter), 0);
    // The identity values of the men already in the party.
    const int stacks_before = player.stack_count;
    std::vector<std::int32_t> seeds_before;
    for (int s = 0; s < stacks_before; ++s)
      seeds_before.insert(seeds_before.end(), std::begin(world().member_seeds[s]), std::end(world().member_seeds[s]));

    ASSERT_TRUE(answer(r.said));
    for (int i = 0; i < 5 && world().find_party(retinue) != nullptr; ++i) frame();
    EXPECT_TRUE(told(r.told));
    EXPECT_EQ(world().find_party(retinue), nullptr);
    EXPECT_EQ(members_of(player, lord, r.as_prisoners), 1);
    EXPECT_EQ(members_of(player, lord, !r.as_prisoners), 0);
    EXPECT_EQ(members_of(player, swordsman), swordsmen_before + (r.as_prisoners ? 0 : 4));
    EXPECT_EQ(prisoners_of(player, swordsman), r.as_prisoners ? 4 : 0);
    // The retinue's captives come over the other way round: still captives
    // when it rides along, free men of the player's when it yields.
    EXPECT_EQ(prisoners_of(player, looter), r.as_prisoners ? 0 : 2);
    EXPECT_EQ(members_of(player, looter), r.as_prisoners ? 2 : 0);
    // The men already there keep their identity values; each man who came
    // over is given one of his own.
    std::vector<std::int32_t> seeds_after;
    for (int s = 0; s < stacks_before; ++s)
      seeds_after.insert(seeds_after.end(), std::begin(world().member_seeds[s]), std::end(world().member_seeds[s]));
    EXPECT_EQ(seeds_after, seeds_before);
    EXPECT_EQ(player.stack_count, stacks_before + 3);
    for (int s = stacks_before; s < player.stack_count; ++s) {
      const int count = player.stacks[static_cast<std::size_t>(s)].count;
      EXPECT_TRUE(std::any_of(world().member_seeds[s], world().member_seeds[s] + count,
                              [](std::int32_t seed) { return seed != 0; }))
          << "stack " << s;
    }
    EXPECT_TRUE(talk_ended()) << "top window " << g_window_manager.top_id();
  }
}

// A retinue whose lord sends every man home, himself too (1617), has no
// stack left when it joins (1201): the player is told it joined, it leaves
// the map, and nobody comes over.
TEST_F(EncounterTalkModule, ARetinueWithNobodyLeftStillLeavesTheMapWhenItJoins) {
  const std::int32_t retinue = meet_the_retinue();
  ASSERT_GE(retinue, 0) << "top window " << g_window_manager.top_id();
  const party& player = *world().find_party(world().player_party);
  const int stacks_before = player.stack_count;
  const std::int32_t swordsmen_before = members_of(player, swordsman);
  ASSERT_TRUE(answer("Send your men home and ride with me."));
  for (int i = 0; i < 5 && world().find_party(retinue) != nullptr; ++i) frame();
  EXPECT_EQ(world().find_party(retinue), nullptr);
  EXPECT_TRUE(told("Lord Aldric's Retinue joined your party."));
  EXPECT_EQ(player.stack_count, stacks_before);
  EXPECT_EQ(members_of(player, lord) + prisoners_of(player, lord), 0);
  EXPECT_EQ(members_of(player, swordsman), swordsmen_before);
  EXPECT_EQ(members_of(player, looter) + prisoners_of(player, looter), 0);
  EXPECT_TRUE(talk_ended()) << "top window " << g_window_manager.top_id();
}

// Asked to ride under no one's name, the game has no troop 999: the player
// stays himself, the lord's answer names him, and the script error names the
// operation and the troop. Asked to ride in the lord's name, the player's
// troop is the lord's from then on: the answer names him, and after the talk the bar's character sheet shows him
// (his name, his level 6 and his own health) and the party's purse is his
// (the start gives him 400, the player 300).
TEST_F(EncounterTalkModule, RidingInTheLordsNameMakesHimThePlayersTroop) {
  const std::int32_t retinue = meet_the_retinue();
  ASSERT_GE(retinue, 0) << "top window " << g_window_manager.top_id();
  ASSERT_EQ(g_game->player_troop, player_troop);

  ASSERT_TRUE(answer("Let me ride under no one's name."));
  EXPECT_EQ(said(), "Ride on as yourself, then, Player.");
  EXPECT_EQ(g_game->player_troop, player_troop);
  EXPECT_EQ(world().player_troop, player_troop);
  EXPECT_TRUE(told("SCRIPT ERROR ON OPCODE 47: Invalid Troop ID: 999; LINE NO: 0:"));

  ASSERT_TRUE(answer("Let me ride in your name, my lord."));
  EXPECT_EQ(said(), "So be it, Lord Aldric.");
  EXPECT_EQ(g_game->player_troop, lord);
  EXPECT_EQ(world().player_troop, lord);
  // The lord's men and the player's own stay where they were.
  EXPECT_NE(world().find_party(retinue), nullptr);
  const party& player = *world().find_party(world().player_party);
  EXPECT_EQ(player.stacks[0].troop, player_troop);

  ASSERT_TRUE(answer("Forgive me, my lord. I must go."));
  ASSERT_TRUE(talk_ended()) << "top window " << g_window_manager.top_id();

  // The tests' new game leaves the character's making undone: the sheet is
  // taken as after the making.
  if (auto* made = dynamic_cast<character_window*>(g_window_manager.window(window_id::character))) {
    made->state_word = 1;
    made->creation = creation_state::none;
  }
  auto* sheet = open_from_the_bar<character_window>(&world_map_window::character_button, window_id::character);
  ASSERT_NE(sheet, nullptr) << "top window " << g_window_manager.top_id();
  EXPECT_EQ(sheet->troop_id, lord);
  ASSERT_NE(sheet->name_box, nullptr);
  EXPECT_EQ(std::string(sheet->name_box->text.view()), "Lord Aldric");
  std::vector<std::string> lines;
  for (const auto& child : sheet->general_box->children) lines.emplace_back(child->text.view());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Level: 6");
  const troop& him = *g_game->find_troop(lord);
  EXPECT_EQ(lines[3], "Health: " + std::to_string(static_cast<std::int32_t>(him.max_hit_points)) + " / " +
                          std::to_string(him.get_max_hit_points()));
  ASSERT_NE(to_the_map(), nullptr);

  auto* roll = open_from_the_bar<party_window>(&world_map_window::party_button, window_id::party);
  ASSERT_NE(roll, nullptr) << "top window " << g_window_manager.top_id();
  ASSERT_NE(roll->gold_text, nullptr);
  EXPECT_EQ(std::string(roll->gold_text->text.view()), "Gold: 400 silver");
  ASSERT_NE(to_the_map(), nullptr);
}

}  // namespace
