// The conversation's exits and the troop, faction, party, quest and name
// queries run by the script engine's own executor in a started game of the
// sample module, the game's hosts beneath, with values worked out by hand
// from the sample's records (troops.txt, item_kinds1.txt, quests.txt,
// quick_strings.txt, scripts.txt) and the rules of the operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "campaign/party/party.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "module/troops/troop.h"
#include "engine/core/timer.h"
#include "script/hooks/shared_routines.h"
#include "script/interpreter/executor.h"
#include "script/host/campaign_host.h"
#include "script/host/script_host.h"
#include "script/program/opcodes.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"
#include "tests/shell/scripting/probe_operations.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;
using namespace hm::test;

namespace {

// The sample's records by their place in its files.
constexpr int trp_player = 0;
constexpr int trp_farmer = 1;
constexpr int trp_archer = 2;
constexpr int itm_spear = 2;
constexpr int qst_deliver_letter = 0;
constexpr int qst_clear_looters = 1;
constexpr int fac_commoners = 1;
constexpr int fac_outlaws = 2;

std::string sreg(int n) { return std::string(g_script_state.string_registers[static_cast<std::size_t>(n)].view()); }



class GameQueriesOnGame : public test::started_game {
 protected:
  static game_script_words& words() { return current_script_host().campaign->game_words(); }
};

// Each exit leaves its code for the conversation window, with the troop,
// party or notes page the code needs; a bad id or notes kind leaves nothing.
TEST_F(GameQueriesOnGame, ConversationExitsLeaveTheirCodeAndWhatItNeeds) {
  struct row {
    const char* what;
    single_operation op;
    std::int32_t code, troop, party, notes_kind, notes_id;
  };
  take_lines();
  const std::int32_t met = 1;
  const std::int32_t player_party = g_game->player_party;
  const row rows[] = {
      {"to the map", {opcode::exit_to_map, {}}, 1, -1, -1, 0, -1},
      {"inventory of a troop", {opcode::exit_to_inventory, {trp_farmer}}, 2, trp_farmer, -1, 0, -1},
      {"code 3 with a troop", {opcode::exit_with_troop_code_3, {trp_archer}}, 3, trp_archer, -1, 0, -1},
      {"trade with a troop", {opcode::exit_to_trade, {trp_archer}}, 4, trp_archer, -1, 0, -1},
      {"the encounter, p0 = 0", {opcode::exit_to_encounter, {0}}, 5, -1, met, 0, -1},
      {"the encounter, p0 = 1", {opcode::exit_to_encounter, {1}}, 6, -1, met, 0, -1},
      {"the encounter's party", {opcode::exit_to_encounter_party, {}}, 7, -1, met, 0, -1},
      {"a party", {opcode::exit_to_party, {player_party}}, 8, -1, player_party, 0, -1},
      {"selling prisoners", {opcode::exit_to_sell_prisoners, {}}, 9, -1, -1, 0, -1},
      {"hiring", {opcode::exit_to_hire, {}}, 10, -1, -1, 0, -1},
      {"character", {opcode::exit_to_character, {}}, 11, -1, -1, 0, -1},
      {"character 2", {opcode::exit_to_character_2, {}}, 12, -1, -1, 0, -1},
      {"mission", {opcode::exit_to_mission, {}}, 13, -1, -1, 0, -1},
      {"conversation with a troop", {opcode::exit_to_conversation, {trp_farmer}}, 14, trp_farmer, -1, 0, -1},
      {"notes page of a faction", {opcode::exit_to_notes, {2, fac_outlaws}}, 16, -1, -1, 2, fac_outlaws},
      {"notes page of a quest", {opcode::exit_to_notes, {4, qst_clear_looters}}, 16, -1, -1, 4, qst_clear_looters},
      {"world map", {opcode::exit_to_world_map, {}}, 17, -1, -1, 0, -1},
      {"notes kind 0 sets nothing", {opcode::exit_to_notes, {0, 1}}, 0, -1, -1, 0, -1},
      {"notes kind 5 sets nothing", {opcode::exit_to_notes, {5, 1}}, 0, -1, -1, 0, -1},
      {"notes of a party the game lacks", {opcode::exit_to_notes, {3, 99999}}, 0, -1, -1, 0, -1},
      {"inventory of a troop the module lacks", {opcode::exit_to_inventory, {99999}}, 0, -1, -1, 0, -1},
  };
  for (const row& c : rows) {
    game_script_words& w = words();
    w.screen_change_code = 0;
    w.exit_troop = w.exit_party = w.notes_id = -1;
    w.notes_kind = 0;
    w.encountered_party = met;
    run({c.op});
    EXPECT_EQ(w.screen_change_code, c.code) << c.what;
    EXPECT_EQ(w.exit_troop, c.troop) << c.what;
    EXPECT_EQ(w.exit_party, c.party) << c.what;
    EXPECT_EQ(w.notes_kind, c.notes_kind) << c.what;
    EXPECT_EQ(w.notes_id, c.notes_id) << c.what;
  }
  // A menu: the current menu and code 18.
  words().screen_change_code = 0;
  run({{opcode::jump_to_menu, {3}}});
  EXPECT_EQ(words().current_menu, 3);
  EXPECT_EQ(words().screen_change_code, 18);
  const std::vector<std::string> lines = take_lines();
  const std::vector<std::string> reports = {
      "SCRIPT ERROR ON OPCODE 2053: Invalid Party ID: 99999; LINE NO: 0:", "At probe.",
      "SCRIPT ERROR ON OPCODE 2041: Invalid Troop ID: 99999; LINE NO: 0:", "At probe."};
  EXPECT_EQ(lines, reports);
  words().screen_change_code = 0;
  words().current_menu = 0;
  words().encountered_party = -1;
}

// Health as a share of the troop's most (cut toward zero) or as hit points,
// attributes 0..3 only, relations in hundredths with halves going down.
TEST_F(GameQueriesOnGame, TroopAndFactionValuesAreReadAsTheRulesSay) {
  troop& farmer = g_game->troops[trp_farmer];
  // Strength counts towards the most hit points: set it first.
  farmer.attributes = {9, 8, 7, 6};
  const std::int64_t most = farmer.get_max_hit_points();
  ASSERT_GT(most, 1);
  // Half the most: 50 per cent, and the hit points themselves cut.
  farmer.max_hit_points = static_cast<float>(most) / 2.0f;
  farmer.gold = 321;
  g_game->factions[fac_commoners].relations[fac_outlaws] = 0.125f;
  g_game->factions[fac_outlaws].relations[fac_commoners] = -0.125f;
  reg(10) = reg(11) = reg(12) = reg(13) = reg(14) = reg(15) = reg(16) = reg(17) = unchanged;
  run({{opcode::troop_health, {r(10), trp_farmer, 0}},
       {opcode::troop_health, {r(11), trp_farmer, 1}},
       {opcode::troop_attribute, {r(12), trp_farmer, 3}},
       {opcode::troop_attribute, {r(13), trp_farmer, 4}},
       {opcode::faction_relation, {r(14), fac_commoners, fac_outlaws}},
       {opcode::faction_relation, {r(15), fac_outlaws, fac_commoners}},
       {opcode::troop_gold, {r(16), trp_farmer}},
       {opcode::store_ten, {r(17)}}});
  EXPECT_EQ(reg(10), 50);
  EXPECT_EQ(reg(11), most / 2);
  EXPECT_EQ(reg(12), 6);
  EXPECT_EQ(reg(13), unchanged) << "attribute 4 stores nothing";
  EXPECT_EQ(reg(14), 12) << "12.5 rounds down";
  EXPECT_EQ(reg(15), -13) << "-12.5 rounds down";
  EXPECT_EQ(reg(16), 321);
  EXPECT_EQ(reg(17), 10);
}

// The party's stacks: all of them, the members before the first prisoners,
// a troop's members or prisoners; and the player's wounded, a hero counting
// 15 per cent of the hit points he lacks, rounded up.
TEST_F(GameQueriesOnGame, PartySizesCountStacksAndTheWoundedOfThePlayersParty) {
  campaign_state& st = app->campaign()->state;
  party* p = st.find_party(g_game->player_party);
  ASSERT_NE(p, nullptr);
  const int heroes = p->stack_count;
  ASSERT_GE(heroes, 1);
  ASSERT_EQ(p->stacks[0].troop, trp_player);
  // The player and then: 7 farmers (2 wounded), 3 archers, 4 farmers held
  // prisoner.
  p->stack_count = 1;
  p->stacks[0].count = 1;
  p->stacks[0].flags = 0;
  p->stacks.resize(std::max<std::size_t>(p->stacks.size(), 32));
  p->stacks[1] = troop_stack{};
  p->stacks[1].troop = trp_farmer;
  p->stacks[1].count = 7;
  p->stacks[1].wounded = 2;
  p->stacks[2] = troop_stack{};
  p->stacks[2].troop = trp_archer;
  p->stacks[2].count = 3;
  p->stacks[3] = troop_stack{};
  p->stacks[3].troop = trp_farmer;
  p->stacks[3].count = 4;
  p->stacks[3].flags = stack_flag_prisoners;
  p->stack_count = 4;
  troop& player = g_game->troops[trp_player];
  // 10 hit points short: ceil(1.5) = 2.
  player.max_hit_points = static_cast<float>(player.get_max_hit_points() - 10);
  const std::int64_t id = g_game->player_party;
  run({{opcode::party_size, {r(20), id}},
       {opcode::party_leading_members, {r(21), id}},
       {opcode::troop_members_in_party, {r(22), id, trp_farmer}},
       {opcode::troop_prisoners_in_party, {r(23), id, trp_farmer}},
       {opcode::player_party_wounded, {r(24)}}});
  EXPECT_EQ(reg(20), 1 + 7 + 3 + 4);
  EXPECT_EQ(reg(21), 1 + 7 + 3);
  EXPECT_EQ(reg(22), 7);
  EXPECT_EQ(reg(23), 4);
  EXPECT_EQ(reg(24), 2 + 2);
  new_game();
}

// Names by count, links with their ids, the date text from the module's
// own date script, a quest picked among one number only.
TEST_F(GameQueriesOnGame, NamesLinksAndTheDateTextFillStringRegisters) {
  struct row {
    const char* what;
    single_operation op;
    int string_register;
    const char* text;
  };
  const row rows[] = {
      {"a farmer", {opcode::troop_name_by_count, {1, trp_farmer, 1}}, 1, "Farmer"},
      {"two farmers", {opcode::troop_name_by_count, {2, trp_farmer, 2}}, 2, "Farmers"},
      {"no farmers", {opcode::troop_name_by_count, {3, trp_farmer, 0}}, 3, "Farmer"},
      {"a spear", {opcode::item_name_by_count, {4, itm_spear, 1}}, 4, "Spear"},
      {"two spears", {opcode::item_name_by_count, {5, itm_spear, 2}}, 5, "Spears"},
      {"an archer's link", {opcode::troop_link, {6, trp_archer}}, 6, "<trp=2>Archer</>"},
      {"the outlaws' link", {opcode::faction_link, {7, fac_outlaws}}, 7, "<fac=2>Outlaws</>"},
      {"the letter's link", {opcode::quest_link, {8, qst_deliver_letter}}, 8, "<qst=0>Deliver a Letter</>"},
      // game_get_date_text: its first parameter (13 / 6 = 2) plus one.
      {"the date of hour 13", {opcode::date_text, {9, 13}}, 9, "Day 3"},
  };
  for (const row& c : rows) {
    g_script_state.string_registers[static_cast<std::size_t>(c.string_register)] = ruv_string("old");
    run({c.op});
    EXPECT_EQ(sreg(c.string_register), c.text) << c.what;
  }
  // Quest 1 may be offered and is not running: the range [1, 2) finds it,
  // and so does the empty range [1, 1), whose every draw is 1 itself.
  quest& looters = g_game->quests[qst_clear_looters];
  looters.flags |= 2u;
  looters.status &= ~0x100u;
  reg(30) = reg(31) = reg(32) = unchanged;
  run({{opcode::random_quest, {r(30), qst_clear_looters, qst_clear_looters + 1}},
       {opcode::random_quest, {r(32), qst_clear_looters, qst_clear_looters}},
       {opcode::team_strength, {r(31), 8}}});
  EXPECT_EQ(reg(30), qst_clear_looters);
  EXPECT_EQ(reg(32), qst_clear_looters);
  EXPECT_EQ(reg(31), 0) << "team 8 has no strength";
  looters.status |= 0x100u;
  run({{opcode::random_quest, {r(30), qst_clear_looters, qst_clear_looters + 1}}});
  EXPECT_EQ(reg(30), -1) << "a running quest is not offered";
}

// A template without an active party: -1 stored, and the pick fails.
TEST_F(GameQueriesOnGame, APickAmongATemplatesPartiesFailsWhenItHasNone) {
  const campaign_state& st = app->campaign()->state;
  int empty = -1;
  for (int t = 0; t < 4 && empty < 0; ++t) {
    bool any = false;
    for (std::int32_t id = st.parties.first_active_party(); id < st.parties.next_id();
         id = st.parties.next_active_party(id))
      any |= st.find_party(id)->template_index == t;
    if (!any) empty = t;
  }
  ASSERT_GE(empty, 0);
  reg(40) = unchanged;
  reg(41) = unchanged;
  EXPECT_FALSE(run({{opcode::count_template_parties, {r(41), empty}}, {opcode::random_template_party, {r(40), empty}}}));
  EXPECT_EQ(reg(41), 0);
  EXPECT_EQ(reg(40), -1);
}

// The record routines behind the troop and quest operations: proficiency
// clamped to 0..1000, money never below 0 for a troop other than the
// player, a quest's low byte with its status bits kept, a placement's entry
// cut to its low byte.
TEST_F(GameQueriesOnGame, RecordRoutinesClampAndMaskAsTheRulesSay) {
  troop& archer = g_game->troops[trp_archer];
  archer.proficiencies[1] = 120.0f;
  archer.proficiencies[2] = 120.0f;
  archer.gold = 200;
  quest& letter = g_game->quests[qst_deliver_letter];
  letter.status = 0x300u;
  run({{opcode::troop_raise_proficiency, {trp_archer, 1, -500}},
       {opcode::troop_raise_proficiency, {trp_archer, 2, 2000}},
       {opcode::troop_remove_gold, {trp_archer, 300}},
       {opcode::set_quest_status_value, {qst_deliver_letter, 0x1FF}},
       {opcode::place_troop, {trp_archer, 12, 260}}});
  EXPECT_EQ(archer.proficiencies[1], 0.0f);
  EXPECT_EQ(archer.proficiencies[2], 1000.0f);
  EXPECT_EQ(archer.gold, 0);
  EXPECT_EQ(letter.status, 0x3FFu);
  EXPECT_EQ(archer.scene_placement, 4 * 65536 + 12);
  new_game();
}

// The running average of the difficulty: ten seconds at the current rating
// r after thirty seconds at 100 give (3000 + 10 r) / 40, weighing 40 seconds;
// the operation stores the average cut to a whole number.
TEST_F(GameQueriesOnGame, TheDifficultyAverageWeighsTheRatingByItsTime) {
  game_script_words& w = words();
  const float now = static_cast<float>(static_cast<double>(clock_ticks(clock_real_time)) * 0.00001);
  w.difficulty_average = 100.0f;
  w.difficulty_weight = 30.0f;
  w.difficulty_updated_at = now - 10.0f;
  const float rating = static_cast<float>(compute_difficulty_rating());
  reg(50) = unchanged;
  run({{opcode::average_difficulty, {r(50)}}});
  const float expected = (3000.0f + rating * 10.0f) / 40.0f;
  EXPECT_NEAR(w.difficulty_average, expected, 1e-3f);
  EXPECT_NEAR(w.difficulty_weight, 40.0f, 1e-3f);
  EXPECT_EQ(reg(50), static_cast<std::int64_t>(w.difficulty_average));
  EXPECT_FLOAT_EQ(w.difficulty_updated_at, now);
}

}  // namespace
