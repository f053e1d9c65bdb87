// The sample with the scripts of tests/modules/party_world_ops/: its
// game_start, after the sample's own, spawns four empty parties of the troop
// template near the player's (ids in registers 20 to 23: A, B, C and D) and
// works the party operations on them: stacks added, inserted, counted and
// removed, names, icons, particle systems, shares, the AI's fields, map
// places, attachment and copies. Then it moves troops into and out of the
// player's party, gives experience, sets the game words module code leaves
// for the map, the item kinds' factors, scene entry slots, a faction's name
// and colour, the life of two quests, the merchants' stock, and the message
// operations; at its end it clamps values, fills the context menu's list,
// takes wounded men from a party and clears a troop's inventory. The game's
// new game runs it; each result is read from the registers or the game's
// records and checked against values worked out by hand from the operations'
// rules and the sample's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/party/map_event.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/records/party_template.h"
#include "module/troops/troop.h"
#include "render/scene/scene_world.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/state/application_hosts.h"
#include "shell/support/shell_test_support.h"
#include "shell/support/recorded_outcome.h"
#include "screens/conversation/conversation_window.h"
#include "script/dialog/conversation.h"
#include "widgets/widget/container.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_ui_host.h"

using namespace hm;

namespace {

// The sample's troops and module strings the script names.
constexpr int player_troop = 0, farmer = 1, archer = 2, looter = 4, merchant = 5, lord = 9, crossbowman = 10;

class PartyWorldOpsModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("party_world_ops"); }

  static std::int64_t reg(int i) { return g_script_state.registers[static_cast<std::size_t>(i)]; }
  // A register the module's code left a result in, and the result.
  struct register_row {
    const char* what;
    int reg;
    std::int64_t expected;
  };
  template <std::size_t n>
  static void expect_registers(const register_row (&rows)[n]) {
    for (const register_row& r : rows) EXPECT_EQ(reg(r.reg), r.expected) << r.what;
  }
  static campaign_state& world() { return app->campaign()->state; }
  static party& party_in(int r) {
    party* p = world().find_party(static_cast<std::int32_t>(reg(r)));
    EXPECT_NE(p, nullptr) << "register " << r;
    return *p;
  }
  // The texts of the message list, every waiting message moved into it.
  static std::vector<std::string> messages() {
    g_ui_manager.flush_pending_messages();
    std::vector<std::string> out;
    for (const ruv_string& l : g_ui_manager.messages.log_history) out.emplace_back(l.c_str());
    return out;
  }
  // The colour of the newest slot of the message list that shows this text.
  static std::uint32_t colour_of(const std::string& text) {
    const message_log& log = g_ui_manager.messages;
    for (std::size_t i = 0; i < log.log_line_text.size(); ++i)
      if (std::string(log.log_line_text[i].c_str()) == text) return log.log_line_color[i];
    ADD_FAILURE() << "no line " << text;
    return 0;
  }
  // The module's lord notes his first line on quest 1 (slot 2, dated), on
  // himself (slot 3, undated), on the commoners (slot 4) and on his retinue
  // (slot 5), each dated today.
  static void expect_lords_first_line_noted(std::int32_t retinue) {
    const int day = app->campaign()->campaign_host.current_day();
    const std::string noted = "Lord Aldric: Lord Aldric looks you over. Speak, traveller.";
    struct row {
      const char* what;
      const script_record_data* data;
      int slot;
      std::int32_t date;
    };
    const row rows[] = {
        {"quest", &g_game->quests.at(1).script_data, 2, day},
        {"troop", &g_game->find_troop(lord)->script_data, 3, -1},
        {"faction", &g_game->factions.at(1).script_data, 4, day},
        {"party", &world().find_party(retinue)->script_data, 5, day},
    };
    for (const row& r : rows) {
      const record_note& note = r.data->notes[static_cast<std::size_t>(r.slot)];
      EXPECT_EQ(std::string(note.text.c_str()), noted) << r.what;
      EXPECT_EQ(note.date, r.date) << r.what;
    }
  }
  // The index of a line in the message list, or -1.
  static int line_index(const std::vector<std::string>& lines, const std::string& text) {
    const auto it = std::find(lines.begin(), lines.end(), text);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
};

TEST_F(PartyWorldOpsModule, StacksAreAddedInsertedCountedAndRemoved) {
  const std::int32_t a = static_cast<std::int32_t>(reg(20));
  const register_row rows[] = {
      // 1613 five farmers, 1614 three looters as prisoners, 1612 the lord as
      // a new first stack (count 0 taken as 1): lord, farmers, looters.
      {"prisoner stacks (1651)", 24, 1},
      {"first prisoner stack's troop (1656)", 25, looter},
      {"its count (1657)", 26, 3},
      // A party other than the player's: troop x 447 + party x 31671 + 17883.
      {"its seed (1658)", 27, looter * 447 + a * 31671 + 17883},
      {"farmers' seed (1655)", 28, farmer * 447 + a * 31671 + 17883},
      // Beyond the party's three stacks there is no troop to form a seed of.
      {"seed beyond the stacks (1655)", 29, 0},
      // 1616: two of three looters, then the one left of nine asked, then
      // none of the one asked.
      {"looters removed", 30, 2},
      {"the rest of the looters", 31, 1},
      {"none left to remove", 32, 0},
      // The sample's hooks give every party 30 companions and 10 prisoners:
      // 30 - (1 + 5), 10 - 0.
      {"companion room (1633)", 33, 24},
      {"prisoner room (1634)", 34, 10},
  };
  expect_registers(rows);

  const party& p = party_in(20);
  ASSERT_EQ(p.stack_count, 2);
  EXPECT_EQ(p.stacks[0].troop, lord);
  EXPECT_EQ(p.stacks[0].count, 1);
  EXPECT_EQ(p.stacks[1].troop, farmer);
  EXPECT_EQ(p.stacks[1].count, 5);
  // 1670 gave the farmers 20, below any threshold of an upgrade (30 and
  // more); the call for stack 7 of two stacks did nothing.
  EXPECT_FLOAT_EQ(p.stacks[1].experience_pool, 20.0f);
  EXPECT_EQ(p.stacks[1].ready_to_upgrade, 0);
}

TEST_F(PartyWorldOpsModule, APartysTextFactionIconsSharesAndAIFieldsAreSet) {
  const party& a = party_in(20);
  const party& b = party_in(21);
  EXPECT_EQ(std::string(a.text.c_str()), "Welcome to the sample module.");  // 1605
  EXPECT_EQ(a.faction, 2);                                                   // 1620
  EXPECT_EQ(a.flags & 0xFFu, 2u);                                            // 1676
  EXPECT_EQ(reg(35), 2);                                                     // 1681
  EXPECT_EQ(a.second_icon, 1);                                               // 1677
  // 1678 twice on A; once on B, then 1679 cleared B's.
  EXPECT_EQ(a.particle_systems.size(), 2u);
  EXPECT_TRUE(b.particle_systems.empty());
  // 1645 40 on A; 1639 250 on B held to 100; 1672 150 on A held to 100 and
  // 37 on B, read back by 1671.
  EXPECT_FLOAT_EQ(a.morale, 0.4f);
  EXPECT_FLOAT_EQ(b.morale, 1.0f);
  EXPECT_FLOAT_EQ(a.hunger, 1.0f);
  EXPECT_FLOAT_EQ(b.hunger, 0.37f);
  EXPECT_EQ(reg(36), 100);
  EXPECT_EQ(reg(37), 37);
  // 1642 from position register 10 at (350, -225) hundredths; 1643 7.
  EXPECT_FLOAT_EQ(a.scripted_position[0], 3.5f);
  EXPECT_FLOAT_EQ(a.scripted_position[1], -2.25f);
  EXPECT_FLOAT_EQ(a.behaviour_value, 7.0f);
  // 1644: A's timer reads -24 hours less the time since; B's -5 is held to 0.
  EXPECT_LE(a.attack_delay_timer.elapsed(), -23.0f);
  EXPECT_GE(b.attack_delay_timer.elapsed(), 0.0f);
  EXPECT_LT(b.attack_delay_timer.elapsed(), 1.0f);
}

TEST_F(PartyWorldOpsModule, TheWaitAndTheScriptStepAreSetAndReadBack) {
  // 1640 left A's mode alone (not 8): 1665 gives -1. 1031 with 5 hours and
  // p2 = 0 puts the player's party in mode 8 (read by 2293), and 1665 then
  // gives its target; 1031 with p2 = 1 puts it back in mode 0.
  const party& player = *world().find_party(world().player_party);
  EXPECT_EQ(reg(38), -1);
  EXPECT_EQ(reg(39), 8);
  EXPECT_EQ(reg(40), player.current_target);
  EXPECT_EQ(reg(41), 0);
  EXPECT_FLOAT_EQ(world().rest_time, 2.0f);
  EXPECT_EQ(world().rest_flag, 0);
  // 1691 held 9 to 5 and -40 to -32, each read back by 1690; the step was
  // then put back as it stood.
  EXPECT_EQ(reg(43), 5);
  EXPECT_EQ(reg(44), -32);
  EXPECT_EQ(app->campaign()->campaign_host.game_words().script_step, reg(42));
}

TEST_F(PartyWorldOpsModule, AttachedPartiesAreCountedListedAndCopied) {
  const std::int32_t b = static_cast<std::int32_t>(reg(21));
  // 1660 put B on A: 1695 counts one, 1696 lists B at 0 and -1 at 1 and -1.
  EXPECT_EQ(reg(45), 1);
  EXPECT_EQ(reg(46), b);
  EXPECT_EQ(reg(47), -1);
  EXPECT_EQ(reg(48), -1);
  // 1662 gave C A's members and those of B, attached to it: the lord, five
  // farmers and B's two archers; A's looters were prisoners.
  const party& c = party_in(22);
  EXPECT_EQ(members_of(c, lord), 1);
  EXPECT_EQ(members_of(c, farmer), 5);
  EXPECT_EQ(members_of(c, archer), 2);
  EXPECT_EQ(members_of(c, looter) + prisoners_of(c, looter), 0);
  // 1663 while the game's attach switch is off: D stays on its own.
  EXPECT_EQ(reg(49), -1);
  EXPECT_EQ(party_in(23).joined, 0);
  // 1680 on a party in no map event.
  EXPECT_EQ(reg(50), -1);
}

// The start's last loops: over A's attached parties (B alone: one pass,
// B's id) and D's (none: no pass); down from 5 - 1 to 2, each value added
// as the next digit (4, 3, 2); and down an empty range (5 to 5), never.
TEST_F(PartyWorldOpsModule, LoopsGoOverAPartysAttachedPartiesAndDownARange) {
  const register_row rows[] = {
      {"passes over A's attached parties", 99, 1},
      {"the first of them", 100, reg(21)},
      {"passes over D's", 103, 0},
      {"the values counted down", 101, 432},
      {"passes down an empty range", 102, 0},
  };
  expect_registers(rows);
}

// The start's end: wounded crossbowmen given to C and taken from it, and the
// discard pile filled and emptied.
TEST_F(PartyWorldOpsModule, WoundedMenAreTakenFromAPartyAndATroopsInventoryIsCleared) {
  // Four crossbowmen join C as a fourth member stack, three of them wounded
  // (1618). 1619 takes two wounded men: the stack keeps 2, of whom 3 - 2 = 1
  // is wounded. Of looters, which C has none of, it takes none. 1615 then
  // takes the two left (nine asked): the stack goes.
  const register_row rows[] = {
      {"wounded crossbowmen taken (1619)", 83, 2},
      {"crossbowmen left", 84, 2},
      {"of them wounded", 85, 1},
      {"looters taken from a party without any", 86, 0},
      {"the rest taken, healthy first (1615)", 87, 2},
  };
  expect_registers(rows);
  EXPECT_EQ(members_of(party_in(22), crossbowman), 0);

  // 1535 put three items of kind 2 into the empty discard pile; 1532 empties
  // every one of its inventory's entries.
  EXPECT_EQ(reg(88), 2);
  EXPECT_EQ(reg(89), -1);
  const troop& pile = *g_game->find_troop(8);
  for (std::size_t i = 0; i < pile.inventory.size(); ++i) EXPECT_EQ(pile.inventory[i].kind, -1) << "entry " << i;
}

// 2112 holds a value to p1 .. p2 - 1: below the floor it becomes the floor,
// at or above p2 it becomes p2 - 1, and between it stays.
TEST_F(PartyWorldOpsModule, AValueIsClampedToItsRange) {
  const register_row rows[] = {
      {"150 in 0 .. 101", 78, 100},
      {"-5", 79, 0},
      {"42", 80, 42},
      {"101, the bound itself", 81, 100},
      {"0, the floor", 82, 0},
  };
  expect_registers(rows);
}

// The start leaves two entries in the context menu's list (980): each the
// text of its string and the low 32 bits of its value (2^33 + 5 gives 5).
TEST_F(PartyWorldOpsModule, ContextMenuEntriesAreAppendedWithTheirTextAndValue) {
  const game_script_words& w = app->campaign()->campaign_host.game_words();
  ASSERT_EQ(w.context_menu_count, 2);
  EXPECT_EQ(std::string(w.context_menu[0].text.c_str()), "Ride after them");
  EXPECT_EQ(w.context_menu[0].value, 11);
  EXPECT_EQ(std::string(w.context_menu[1].text.c_str()), "Size them up");
  EXPECT_EQ(w.context_menu[1].value, 5);
}

TEST_F(PartyWorldOpsModule, ATemplatesMembersJoinAsMembersAndAsPrisoners) {
  // 1675 twice with the looters' template: each entry's men come first with
  // the entry's own prisoner bit, then with it turned over (p2 = 1), each
  // time as many as the entry's bounds allow.
  const party& d = party_in(23);
  const party_template& t = g_party_templates.at(2);
  int stacks = 0;
  for (const party_template_stack& s : t.stacks) {
    if (s.troop < 0) continue;
    ++stacks;
    const bool own = (s.member_flags & 1) != 0;
    for (const bool as_prisoners : {own, !own}) {
      const int n = as_prisoners ? prisoners_of(d, s.troop) : members_of(d, s.troop);
      EXPECT_GE(n, s.min_count) << s.troop << (as_prisoners ? " prisoners" : " members");
      EXPECT_LE(n, s.max_count) << s.troop << (as_prisoners ? " prisoners" : " members");
    }
  }
  EXPECT_GT(stacks, 0);
}

TEST_F(PartyWorldOpsModule, PartiesAndPointsArePlacedOnTheMapNearTheirCentre) {
  const world_map& map = app->campaign()->map.map;
  const party& player = *world().find_party(world().player_party);
  const party& a = party_in(20);
  const auto distance = [](float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); };
  // 1623: A within 2 of the player's party, on a face.
  EXPECT_LE(distance(a.position.x, a.position.y, player.position.x, player.position.y), 2.0f + 1e-4f);
  // 1608: the terrain under A is that of its face.
  const int face = map.find_face_at(a.position.x, a.position.y);
  ASSERT_GE(face, 0);
  EXPECT_EQ(reg(53), map.faces[static_cast<std::size_t>(face)].terrain);
  // 1627: a reachable point within 3 of register 11, the player's place.
  const hm::frame& reachable = g_script_state.position_registers[12];
  EXPECT_LE(distance(reachable.origin.x, reachable.origin.y, player.position.x, player.position.y), 3.0f + 1e-4f);
  EXPECT_GE(map.find_face_at(reachable.origin.x, reachable.origin.y), 0);
  // 1628: a land point within 5 (the sample's start lies on land).
  EXPECT_EQ(reg(51), 1);
  const hm::frame& land = g_script_state.position_registers[13];
  EXPECT_LE(distance(land.origin.x, land.origin.y, player.position.x, player.position.y), 5.0f + 1e-4f);
  const int land_face = map.find_face_at(land.origin.x, land.origin.y);
  ASSERT_GE(land_face, 0);
  EXPECT_TRUE(is_land_terrain(map.faces[static_cast<std::size_t>(land_face)].terrain));
  // 1629: a water-side point when one lies within 5; its success says so.
  const hm::frame& water = g_script_state.position_registers[14];
  if (reg(52) == 1) {
    const int water_face = map.find_face_at(water.origin.x, water.origin.y);
    ASSERT_GE(water_face, 0);
    EXPECT_TRUE(is_water_terrain(map.faces[static_cast<std::size_t>(water_face)].terrain));
  }
}

TEST_F(PartyWorldOpsModule, TroopsJoinAndLeaveThePlayersPartyAndThePlayerIsTold) {
  // Counted before 1617 emptied the party: the player; a crossbowman taken
  // prisoner (1204), then 1210 twice: the prisoner first, the two members
  // kept, then one of them; one of the four farmers the sample's start gave
  // (1215 took 3); the lord (1203; 1612 on party 0 added no stack of him);
  // the merchant as a prisoner (1204, a hero, kept by 1211); no looter (1204
  // twice, 1216 one, 1211 the other).
  const register_row rows[] = {
      {"crossbowmen after the first 1210", 97, 2}, {"crossbowmen prisoners then", 98, 0},
      {"player", 67, 1}, {"crossbowmen", 68, 1}, {"farmers", 69, 1},
      {"lord", 70, 1},   {"merchant prisoner", 71, 1}, {"looter prisoners", 72, 0},
  };
  expect_registers(rows);
  // 1617 on the player's party keeps its first stack alone.
  const party& player = *world().find_party(world().player_party);
  ASSERT_EQ(player.stack_count, 1);
  EXPECT_EQ(player.stacks[0].troop, player_troop);
  // 1617 on B leaves nothing.
  EXPECT_EQ(party_in(21).stack_count, 0);

  const std::vector<std::string> lines = messages();
  const char* told[] = {
      "Looter has been taken prisoner.", "Merchant has been taken prisoner.", "Crossbowman has been taken prisoner.",
      "Crossbowman left the party.",     "3 Farmer left the party.",          "1 Looter left the party.",
      "Lord Aldric has joined the party.",
  };
  int last = -1;
  for (const char* t : told) {
    const int at = line_index(lines, t);
    EXPECT_GT(at, last) << t;
    last = std::max(last, at);
  }
  // 1216 and the calls with a count of 0 tell nothing: the looter was taken
  // twice and told twice, and no other line names him leaving.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Looter has been taken prisoner."), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 Looter left the party."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Crossbowman left the party."), 2);
}

TEST_F(PartyWorldOpsModule, ExperienceGoesToThePlayerHisHeroesAndATroop) {
  // 1064 300: the player gains it all, and the lord, the one hero among the
  // member stacks after the first, 300 / 1.
  EXPECT_EQ(reg(62) - reg(60), 300);
  EXPECT_EQ(reg(63) - reg(61), 300);
  // 1062 50 to the archer.
  EXPECT_EQ(reg(65) - reg(64), 50);
  // 1063 1000: (r x 0.00006322312 + 0.5) x 1000 with r below 15817.
  EXPECT_GE(reg(66) - reg(62), 500);
  EXPECT_LT(reg(66) - reg(62), 1500);
}

TEST_F(PartyWorldOpsModule, TheGameWordsAndTheItemFactorsAreSet) {
  const game_script_words& w = app->campaign()->campaign_host.game_words();
  EXPECT_EQ(w.selected_party, static_cast<std::int32_t>(reg(20)));  // 1021
  EXPECT_EQ(w.game_flags & 0x1u, 0x1u);                             // 1301
  // 1080 30 120 gives (30, 101); 1080 90 20 changes nothing.
  EXPECT_FLOAT_EQ(world().strength_percent_lo, 30.0f);
  EXPECT_FLOAT_EQ(world().strength_percent_hi, 101.0f);
  // 990: the running average, truncated.
  EXPECT_EQ(reg(73), static_cast<std::int64_t>(w.difficulty_average));
  // 1004 holds; outside a mission 1006 and 1003 do not, and 1005 0 holds
  // (no team has members).
  EXPECT_EQ(reg(74), 1);
  EXPECT_EQ(reg(75), 0);
  EXPECT_EQ(reg(76), 0);
  EXPECT_EQ(reg(77), 1);
  // 1170 all 1.0, 1171 the sword (12) 1.5, 1172 type 4 (the spear, 2, and
  // the lance, 11) 0.5; type 200 has no kind. 1492 0 sets every stock
  // multiplier to 1.0, the sample's 2.0 on the sword among them.
  for (std::size_t k = 0; k < g_item_kinds.size(); ++k) {
    const float expected = k == 12 ? 1.5f : (k == 2 || k == 11) ? 0.5f : 1.0f;
    EXPECT_FLOAT_EQ(g_item_kinds[k].price_factor, expected) << k;
    EXPECT_FLOAT_EQ(g_item_kinds[k].stock_multiplier, 1.0f) << k;
  }
  // 1304 and 1307 on the meta mission.
  EXPECT_EQ(g_meta_mission.next_menu, 5);
  EXPECT_EQ(g_meta_mission.flags & 0x1u, 0x1u);
}

TEST_F(PartyWorldOpsModule, FlagsHideAPartyAndLoseTheirTopByte) {
  // 1603 set the top byte of A's second flags word, 1230 hid A, 1070 cleared
  // the byte and kept the rest; 1230 then 1231 left B shown.
  const party& a = party_in(20);
  EXPECT_EQ(a.flags2 >> 24, 0u);
  EXPECT_NE(a.flags & 0x100u, 0u);
  EXPECT_EQ(party_in(21).flags & 0x100u, 0u);
}

TEST_F(PartyWorldOpsModule, ScenesFactionsAndQuestsAreChangedAsModuleCodeAsks) {
  const script_host& host = current_script_host();
  // 1251: the merchant placed by the sample's start is placed nowhere.
  EXPECT_EQ(host.module->troop_word(merchant, script_troop_word::scene_placement), 0);
  // 1261 scene 1 (1261 with scene 99, of six, kept it), 1262 cleared its
  // slots, 1264 put four archers at slot 3;
  // 1264 with count 0 and 1265 outside a mission changed nothing.
  for (int slot : {0, 4, 5, 63}) {
    const script_scene_entry e = host.module->scene_entry(1, slot);
    EXPECT_EQ(e.troop, -1) << slot;
    EXPECT_EQ(e.value, scene_entry_no_value) << slot;
  }
  const script_scene_entry three = host.module->scene_entry(1, 3);
  EXPECT_EQ(three.troop, archer);
  EXPECT_EQ(three.value, scene_entry_no_value);
  EXPECT_EQ(three.count, 4);
  // 1270 between faction 0 and the outlaws (2): -0.5 both ways becomes 0.3,
  // and the player is told in the improved colour, before 1275 renamed them.
  EXPECT_FLOAT_EQ(g_game->factions.at(0).relations[2], 0.3f);
  EXPECT_FLOAT_EQ(g_game->factions.at(2).relations[0], 0.3f);
  {
    const std::string told = "Your relations with Outlaws have improved from -50 to 30.";
    EXPECT_NE(line_index(messages(), told), -1);
    EXPECT_EQ(colour_of(told), 0xFF6FFF28u);
  }
  // 1275, 1276.
  const faction& outlaws = g_game->factions.at(2);
  EXPECT_EQ(std::string(outlaws.name.c_str()), "Done");
  EXPECT_EQ(outlaws.name_override, 1);
  EXPECT_EQ(g_game->factions.at(1).colour, 0xFF123456u);
  // Quest 1, started by the sample: 1285 501 keeps 0xF5 in the low byte,
  // 1282 adds 0x1400. Quest 0: failed (0x1800), cancelled (0), concluded
  // (0x1000).
  EXPECT_EQ(g_game->quests.at(1).status, 0x100u | 0xF5u | 0x1400u);
  EXPECT_EQ(g_game->quests.at(0).status, 0x1000u);
  EXPECT_EQ(std::string(g_game->quests.at(1).giver_text.c_str()), "Welcome to the sample module.");  // 1291
  EXPECT_EQ(std::string(g_game->quests.at(1).translated_name.c_str()), "Clear the Looters");         // 1290

  const std::vector<std::string> lines = messages();
  struct told {
    const char* text;
    std::uint32_t colour;
  };
  const told quests[] = {
      {"Quest succeeded: Clear the Looters", 0xFF90FF28u},
      {"Quest failed: Deliver a Letter", 0xFFD02028u},
      {"Quest cancelled: Deliver a Letter", 0xFFD02028u},
      {"Quest concluded: Deliver a Letter", 0xFFD02028u},
  };
  int last = -1;
  for (const told& t : quests) {
    const int at = line_index(lines, t.text);
    EXPECT_GT(at, last) << t.text;
    last = std::max(last, at);
    EXPECT_EQ(colour_of(t.text), t.colour) << t.text;
  }
}

TEST_F(PartyWorldOpsModule, MessagesAndTableausAreSet) {
  // 1106: the credits line in white, in the list but not in the history.
  const std::string credits = "Made by the Hoofmarch team.";
  const std::vector<std::string> lines = messages();
  EXPECT_NE(line_index(lines, credits), -1);
  EXPECT_EQ(colour_of(credits), 0xFFFFFFFFu);
  const std::string history(app->campaign()->campaign_host.game_words().message_history.c_str());
  EXPECT_EQ(history.find(credits), std::string::npos);
  // The sample's own 1105 with colour 0: white, and -1 in the history.
  EXPECT_NE(history.find("|-1|<trp=9>Lord Aldric</> asks you to clear the looters from the road."), std::string::npos)
      << history;
  // 1113 with slot 8 notes nothing on quest 0.
  for (const record_note& note : g_game->quests.at(0).script_data.notes) EXPECT_TRUE(note.text.empty());
  // 1109, 1110, 1111: tableau 0 on the outlaws, party A and quest 1.
  EXPECT_EQ(g_game->factions.at(2).script_data.tableau_material, 0);
  EXPECT_EQ(party_in(20).script_data.tableau_material, 0);
  EXPECT_EQ(g_game->quests.at(1).script_data.tableau_material, 0);
}

// The module's first menu has two more options. "Ask the scouts" asks
// "Size them up" with the answers "Ride after them" and, none given, module
// string 3; its notice after the question does nothing, as the box is
// already up. "Hear a notice" shows the credits under the title "Done", and
// its question after the notice does nothing.
TEST_F(PartyWorldOpsModule, TheMessageBoxAsksAndTellsWhatModuleCodeGivesIt) {
  g_window_manager.set_window(window_id::game_menu);
  frame();
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(0));
  ASSERT_NE(box, nullptr);
  // The texts the box's widgets show: its labels' and its buttons'.
  const auto shown = [box]() {
    std::vector<std::string> texts;
    for (const auto& child : box->root->children) texts.emplace_back(child->text.c_str());
    return texts;
  };
  const auto shows = [&shown](const std::string& text) {
    const std::vector<std::string> texts = shown();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };

  ASSERT_NO_FATAL_FAILURE(take_option("Ask the scouts"));
  frame();
  ASSERT_EQ(g_window_manager.top_id(), 0);
  EXPECT_EQ(box->mode, 1);
  EXPECT_TRUE(shows("Size them up"));
  ASSERT_NE(box->buttons[0], nullptr);
  ASSERT_NE(box->buttons[1], nullptr);
  EXPECT_EQ(std::string(box->buttons[0]->text.c_str()), "Ride after them");
  EXPECT_EQ(std::string(box->buttons[1]->text.c_str()), "Welcome to the sample module.");
  EXPECT_FALSE(shows("Made by the Hoofmarch team."));
  // The second answer goes to the game's answer word.
  game_script_words& w = app->campaign()->campaign_host.game_words();
  w.answer = -1;
  box->buttons[1]->raise_event(ui_event::clicked);
  box->frame(0.02f);
  frame();
  EXPECT_EQ(w.answer, 1);
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);

  ASSERT_NO_FATAL_FAILURE(take_option("Hear a notice"));
  frame();
  ASSERT_EQ(g_window_manager.top_id(), 0);
  EXPECT_EQ(box->mode, 0);
  EXPECT_TRUE(shows("Done"));
  EXPECT_TRUE(shows("Made by the Hoofmarch team."));
  EXPECT_FALSE(shows("Size them up"));
  EXPECT_EQ(box->buttons[1], nullptr);
  w.answer = -1;
  box->buttons[0]->raise_event(ui_event::clicked);
  box->frame(0.02f);
  frame();
  // A notice answers nothing.
  EXPECT_EQ(w.answer, -1);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);

  // "Hear the herald" (1122): "Done" in green, the text drawn over its dark
  // band; the next window the game opens takes it away.
  ASSERT_NO_FATAL_FAILURE(take_option("Hear the herald"));
  EXPECT_TRUE(g_ui_manager.message_visible);
  EXPECT_EQ(g_ui_manager.message_text.color, 0xFF00FF00u);
  EXPECT_FALSE(g_ui_manager.message_text.get_points().empty());
  EXPECT_FALSE(g_ui_manager.message_background.get_points().empty());
}

// "Meet Lord Aldric's retinue on the road" meets the retinue (1300) and
// talks with the lord. The module's lord notes his first line on quest 1
// (slot 2, dated), on himself (slot 3, undated), on the commoners (slot 4)
// and on his retinue (slot 5); 1112 in the new game's start, outside a
// talk, noted nothing. The answer "What news of the march, my lord?" picks
// the side of the encounter (1303) and asks the partner's party to join, as
// companions and as prisoners (1201, 1202).
TEST_F(PartyWorldOpsModule, ATalkNotesTheLordsLineAndPicksTheEncountersSide) {
  EXPECT_TRUE(g_game->quests.at(1).script_data.notes[6].text.empty());
  const std::int32_t retinue = party_named(world(), "p_lord_retinue");
  ASSERT_GE(retinue, 0);
  app->campaign()->campaign_host.game_words().current_menu = 0;
  g_window_manager.set_window(window_id::game_menu);
  frame();
  ASSERT_NO_FATAL_FAILURE(take_option("Meet Lord Aldric's retinue on the road"));
  ASSERT_TRUE(frames_until(window_id::conversation, 50)) << g_window_manager.top_id();
  auto* talk = dynamic_cast<conversation_window*>(g_window_manager.top());
  ASSERT_NE(talk, nullptr);

  expect_lords_first_line_noted(retinue);

  // The meeting put the retinue second and the encounter on side 0, open.
  const encounter_record before = g_meta_mission.encounter;
  ASSERT_EQ(before.second_party, retinue);
  ASSERT_EQ(before.first_party, -1);
  int news = -1;
  for (int i = 0; i < talk->choice_count; ++i)
    if (std::string(talk->choice_buttons[static_cast<std::size_t>(i)]->text.view()) == "What news of the march, my lord?")
      news = i;
  ASSERT_GE(news, 0);
  talk->choice_buttons[static_cast<std::size_t>(news)]->raise_event(ui_event::clicked);
  talk->frame(0.02f);
  // 1303 with 1 sets side 1 - 1 = 0, whose party (the second) is the
  // retinue: side 0, changed, the open flag cleared.
  const encounter_record& after = g_meta_mission.encounter;
  EXPECT_EQ(after.side, 0);
  EXPECT_EQ(after.changed, 1);
  EXPECT_EQ(after.flags & 0x10u, 0u);
  // A talk from a menu has no partner party (a troop's talk): 1201 and 1202
  // leave the retinue where it is and tell nothing.
  EXPECT_EQ(g_conversation.partner_party, -1);
  EXPECT_NE(world().parties.find_active(retinue), nullptr);
  const party& player = *world().find_party(world().player_party);
  EXPECT_EQ(members_of(player, lord), 0);
  const std::vector<std::string> lines = messages();
  EXPECT_EQ(line_index(lines, "Lord Aldric's Retinue joined your party."), -1);
  EXPECT_EQ(line_index(lines, "Lord Aldric's Retinue joined your party as prisoners."), -1);
}

// Met on the map, a party brings the module's encounter menu, which has one
// more option: "Call off the fight" reads the player's opponent (1680),
// sets the map event's script value (1667), leaves the battle (1666), which
// ends the event, and reads the opponent again.
TEST_F(PartyWorldOpsModule, CallingOffAMapFightReadsTheOpponentAndEndsTheEvent) {
  ASSERT_NE(to_the_map(), nullptr);
  const std::int32_t looters = party_named(world(), "p_looter_band");
  ASSERT_GE(looters, 0);
  ASSERT_TRUE(ride_onto(looters));
  ASSERT_TRUE(frames_until(window_id::game_menu, 600));
  party& player = *world().find_party(world().player_party);
  const int slot = player.map_event;
  ASSERT_GE(slot, 0);
  const map_event* event = world().events.get(slot);
  ASSERT_NE(event, nullptr);
  // The event's other party than the player's: the first when the player's
  // party is its second, else its second.
  const std::int32_t opponent =
      event->side_parties[1] == player.id ? event->side_parties[0] : event->side_parties[1];
  EXPECT_NE(opponent, player.id);
  ASSERT_NO_FATAL_FAILURE(take_option("Call off the fight"));
  EXPECT_EQ(reg(95), opponent);
  EXPECT_FLOAT_EQ(event->script_value, 37.0f);
  EXPECT_EQ(event->state, 0);
  EXPECT_LT(player.map_event, 0);
  EXPECT_EQ(reg(96), -1);
}

// The module's field battle has a trigger of its own, run once in the
// battle's first frame: the player stands (1006 fails), two teams have men
// (1005 fails for at most one team and holds for at most two), the enemy
// still has men (1003 fails), and 1265 puts three archers at slot 5 of the
// scene the start selected (1) and counts the spawn group; last, it sets the
// fog's distance.
TEST_F(PartyWorldOpsModule, InBattleTheMissionTestsAndTheEntrySlotAnswerAsTheFieldStands) {
  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_EQ(reg(94), 1);
  const register_row rows[] = {
      {"player down (1006)", 90, 0},
      {"at most one team (1005 1)", 91, 0},
      {"at most two teams (1005 2)", 92, 1},
      {"won after 0 s (1003)", 93, 0},
  };
  expect_registers(rows);
  const script_scene_entry five = current_script_host().module->scene_entry(1, 5);
  EXPECT_EQ(five.troop, archer);
  EXPECT_EQ(five.value, scene_entry_no_value);
  EXPECT_EQ(five.count, 3);
  // The same trigger sets the fog's distance to 40 in 0xFF336699 (1798): the
  // mission keeps 40, and the scene's fog runs from 1 to 40 in that colour,
  // its density 3 / 40.
  ASSERT_NE(current_mission, nullptr);
  EXPECT_FLOAT_EQ(current_mission->weather.fog_distance, 40.0f);
  ASSERT_NE(current_mission->scene, nullptr);
  const scene_environment& fog = current_mission->scene->environment;
  EXPECT_EQ(fog.fog_enabled, 1);
  EXPECT_EQ(fog.fog_mode, 1);
  EXPECT_FLOAT_EQ(fog.fog_range, 40.0f);
  EXPECT_EQ(fog.fog_colour, 0xFF336699u);
  EXPECT_FLOAT_EQ(fog.fog_density, 0.075f);
}

// The module's first menu played as a player plays it
// (party_world_menus.txt): the wheel brings the four options of the module
// up; "Ask the scouts" asks its question (1121), whose second answer the
// player clicks; "Hear a notice" shows the notice (1120), closed with OK;
// "Hear the herald" shows "Done" in green (1122); "Leave the march" ends the
// game (2055) and the main menu starts another. There the lord's talk notes
// his first line (1112, 1114 to 1116), and "What news of the march, my
// lord?" picks the encounter's side (1303) and, without a partner party,
// joins nobody (1201, 1202); the meeting is left be for the map.
TEST_F(PartyWorldOpsModule, ThePlayedMenuAsksTellsEndsTheGameAndTheTalkNotesTheLord) {
  struct seen {
    std::vector<std::string> question, notice;
    std::int32_t answer = -1;
    bool herald = false;
    bool game_ended = false;
    bool main_menu = false;
    bool side_picked = false;
  } saw;
  const auto box_texts = [] {
    std::vector<std::string> texts;
    if (auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(0)))
      for (const auto& child : box->root->children) texts.emplace_back(child->text.c_str());
    return texts;
  };
  const auto watch = [&] {
    saw.main_menu |= g_window_manager.top_id() == 4;
    if (g_game == nullptr) {
      saw.game_ended = true;
      return;
    }
    if (g_window_manager.top_id() == 0) {
      auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(0));
      if (box && box->mode == 1 && saw.question.empty()) saw.question = box_texts();
      if (box && box->mode == 0 && saw.notice.empty()) saw.notice = box_texts();
    }
    if (saw.answer < 0 && !saw.game_ended && app->campaign())
      saw.answer = app->campaign()->campaign_host.game_words().answer;
    if (g_ui_manager.message_visible && g_ui_manager.message_text.color == 0xFF00FF00u) saw.herald = true;
    const encounter_record& e = g_meta_mission.encounter;
    if (g_window_manager.top_id() == window_id::conversation && e.changed == 1 && e.side == 0)
      saw.side_picked = true;
  };
  const auto holds = [](const std::vector<std::string>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  ASSERT_TRUE(replay("party_world_menus.txt", watch, [] {
    app->campaign()->campaign_host.game_words().answer = -1;
  }));

  EXPECT_TRUE(holds(saw.question, "Size them up"));
  EXPECT_TRUE(holds(saw.question, "Ride after them"));
  EXPECT_TRUE(holds(saw.question, "Welcome to the sample module."));
  EXPECT_EQ(saw.answer, 1);
  EXPECT_TRUE(holds(saw.notice, "Done"));
  EXPECT_TRUE(holds(saw.notice, "Made by the Hoofmarch team."));
  EXPECT_TRUE(saw.herald);
  EXPECT_TRUE(saw.game_ended);
  EXPECT_TRUE(saw.main_menu);
  EXPECT_TRUE(saw.side_picked);

  // The second game's talk: its notes stand, the retinue stays on the map
  // and out of the player's party, and the meeting ended on the map.
  ASSERT_NE(g_game, nullptr);
  const std::int32_t retinue = party_named(world(), "p_lord_retinue");
  ASSERT_GE(retinue, 0);
  expect_lords_first_line_noted(retinue);
  EXPECT_NE(world().parties.find_active(retinue), nullptr);
  EXPECT_EQ(members_of(*world().find_party(world().player_party), lord), 0);
  const std::vector<std::string> lines = messages();
  EXPECT_EQ(line_index(lines, "Lord Aldric's Retinue joined your party."), -1);
  EXPECT_EQ(line_index(lines, "Lord Aldric's Retinue joined your party as prisoners."), -1);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// "Leave the march" ends the game (2055) from inside the menu's block: the
// block runs to its end on a live game, then the frame ends the game, every
// window's entries are reset and the start window (4) opens. Last of the
// suite: the game is gone after it.
TEST_F(PartyWorldOpsModule, ModuleCodeEndsTheGameAndTheStartWindowOpens) {
  app->campaign()->campaign_host.game_words().current_menu = 0;
  g_window_manager.set_window(window_id::game_menu);
  frame();
  ASSERT_NO_FATAL_FAILURE(take_option("Leave the march"));
  // Asked for, not yet done: the menu's frame still had its game.
  ASSERT_NE(g_game, nullptr);
  frame();
  EXPECT_EQ(g_game, nullptr);
  EXPECT_EQ(app->campaign(), nullptr);
  EXPECT_EQ(g_window_manager.top_id(), 4);
  for (int id = 0; id < game_window_count; ++id) {
    const game_window* w = g_window_manager.windows[id].get();
    if (!w || id == 4) continue;
    EXPECT_EQ(w->mode, 0) << id;
    EXPECT_EQ(w->state_word, 99) << id;
  }
}

// The built game itself runs the module's start: its one script error is
// the scene 99 the start names on purpose (statement 186 of game_start),
// reported once, and nothing else of the module's code goes wrong.
TEST(PartyWorldOpsModuleRoad, TheBuiltGameRunsTheModulesStartToItsEnd) {
  if (!std::filesystem::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  test::temp_home home;
  home.lay_module_files("party_world_ops");
  ASSERT_EQ(test::run_program(home.env(), "--data " + home.data().string() + " --headless --seed 3 --frames 100"), 0);
  const std::string log = test::read_text(home.log_file());
  const std::size_t started = log.find("New game started.");
  ASSERT_NE(started, std::string::npos) << log;
  const std::size_t error =
      log.find("SCRIPT ERROR ON OPCODE 1261: Invalid Scene ID: 99; LINE NO: 186:\nAt script: game_start.\n");
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_GT(error, started);
  EXPECT_EQ(log.find("SCRIPT ERROR"), error) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR", error + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("SCRIPT WARNING"), std::string::npos) << log;
}

}  // namespace
