// The sample with the field battle of tests/modules/mission_ops/: its
// template gains three triggers, the chest a placing trigger.
// - As the scene loads (event -19), the barrels become braziers; the counts
//   before and after go to globals 420 to 422.
// - Once a second of battle has passed, a probe reads and steers agents,
//   teams, orders, scene props, spawning and the camera, each result in a
//   global variable from 300 up (401 = 1 when it is done). It picks E, the
//   last live human not allied to the player, and A, the last live ally
//   human other than the player.
// - Two seconds in, a third trigger reads the camera and the moved chest
//   back, stops the camera following, tries to replace the chests outside
//   the scene's loading, asks for three more enemies (the suite has three
//   more looters join the band first) and starts a move and
//   a zoom (419 = 1 when done); a second later the last reads the camera
//   (404 = 1).
// - Each chest placed keeps its instance in global 470 (the last chest placed
//   runs the last placing trigger, so its frame is the reference frame the
//   spawning operations use) and gets a snowfall 1 m above it, started again
//   with seven to emit.
// What the probe left is checked against values worked out from the
// operations' rules and the sample's records (the looter carries only a
// spear; the field battle's chests stand at (152, 92) and (120, 105)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "mission/records/agent.h"
#include "mission/records/agent_pool.h"
#include "engine/resource/particle_system.h"
#include "mission/records/mission.h"
#include "render/scene/strategic_entity.h"
#include "module/records/mission_template.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;

namespace {

std::int64_t global(int i) { return get_global_variable(i); }
std::int64_t hundredths(float v) { return static_cast<std::int64_t>(std::lround(v * 100.0f)); }

struct row {
  const char* what;
  int global;
  std::int64_t expected;
};

void expect_rows(std::initializer_list<row> rows) {
  for (const row& r : rows) EXPECT_EQ(global(r.global), r.expected) << r.what << " (global " << r.global << ")";
}

class MissionOpsModule : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    start_game("mission_ops");
    new_game();
    take_the_first_menus_battle();
    if (current_mission == nullptr) return;
    for (int i = 0; i < 400 && global(401) == 0; ++i) frame();
    // What the probe's frame left, before the battle moves on.
    m = current_mission;
    followed_after_probe = m->scripted_camera.followed_agent;
    followed_word_after_probe = m->scripted_camera.followed_word;
    if (const agent* a = m->agents.get(static_cast<int>(global(304)))) {
      a_action_after_probe = a->channels[0].action;
      a_requested_after_probe = a->channels[0].requested_action;
    }
    // The looters' band has all its men in the field: three more join it,
    // for the enemies the third trigger asks for.
    if (campaign_game* c = app->campaign()) {
      enemy_party = m->side_lists[static_cast<std::size_t>(m->side_value)].parties[0];
      c->state.add_troops_to_party(enemy_party, looter, 3, false);
    }
    // An archer or crossbowman has shot five of his missiles: the third
    // trigger refills the man in global 406.
    set_global_variable(406, -1);
    for_each_live_agent(m->agents, [](agent& a) {
      if (get_global_variable(406) >= 0 || a.is_horse()) return;
      for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
        item& it = a.equipment[static_cast<std::size_t>(slot)];
        if (it.kind != arrows && it.kind != bolts) continue;
        it.word = (it.word & ~0xFFu) | 5u;
        set_global_variable(406, a.index);
        return;
      }
    });
    looters_before = live_looters();
    arrivals_before = arrivals();
    for (int i = 0; i < 400 && global(419) == 0; ++i) frame();
    looters_after = live_looters();
    frame();
    arrivals_after = arrivals();
    for (int i = 0; i < 400 && global(404) == 0; ++i) frame();
  }
  void SetUp() override {
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m, current_mission);
    ASSERT_EQ(global(401), 1) << "the probe never ran";
    ASSERT_EQ(global(419), 1) << "the third trigger never ran";
    ASSERT_EQ(global(404), 1) << "the last trigger never ran";
  }
  static const agent& agent_at(std::int64_t index) {
    const agent* a = m->agents.get(static_cast<int>(index));
    EXPECT_NE(a, nullptr) << index;
    return *a;
  }
  static int live_looters() {
    int n = 0;
    for_each_live_agent(m->agents, [&n](const agent& a) { n += a.troop == looter && a.is_alive() ? 1 : 0; });
    return n;
  }
  // The lines of the message log with this text.
  static int log_lines(const char* text) {
    int n = 0;
    for (const ruv_string& line : g_ui_manager.messages.log_history) n += line.view() == text ? 1 : 0;
    return n;
  }
  // The announcements of newcomers: new enemies, reinforcements.
  static std::pair<int, int> arrivals() {
    return {log_lines("New enemies have arrived!"), log_lines("Reinforcements have arrived!")};
  }
  static constexpr int looter = 4;
  static constexpr int arrows = 3;
  static constexpr int bolts = 10;
  static inline int enemy_party = -1;
  static inline int looters_before = 0;
  static inline int looters_after = 0;
  static inline std::pair<int, int> arrivals_before;
  static inline std::pair<int, int> arrivals_after;
  static inline mission* m = nullptr;
  static inline int followed_after_probe = -2;
  static inline int followed_word_after_probe = 0;
  static inline int a_action_after_probe = -2;
  static inline int a_requested_after_probe = -2;
};

TEST_F(MissionOpsModule, AgentsAreFoundTestedAndReadAsTheMissionRuns) {
  const int player = m->player_agent;
  ASSERT_GE(player, 0);
  EXPECT_EQ(global(300), player);
  // The battle's template leaves the mission in mode 0, where the enemy test
  // reads the ally relation: every ally, the player too, counts; the five
  // looters do not.
  EXPECT_EQ(m->mode, 0);
  EXPECT_EQ(global(301), global(302) + 1);
  EXPECT_EQ(global(403), 5);
  EXPECT_EQ(global(305), 0) << "no one was wounded a second in";
  const agent& e = agent_at(global(303));
  EXPECT_NE(global(303), global(304));
  expect_rows({
      {"E's troop: a looter", 306, 4},
      {"E's team", 307, 1},
      {"E's class: on foot, no class flag", 308, 0},
      {"E's mount", 309, -1},
      {"the player's rider", 310, -1},
      {"E's origin word", 311, e.origin_word},
      {"E's read word", 312, e.script_read_word},
      {"E's word after the troop", 313, e.troop_word},
      {"E's first paired word", 314, e.paired_words[0]},
      {"E's second paired word", 315, e.paired_words[1]},
      {"E's value 4", 317, e.script_value},
  });
  const auto& words = current_script_host().campaign->game_words().mission_query_words;
  expect_rows({{"game word a0", 318, words[0]}, {"a1", 319, words[1]}, {"b0", 320, words[2]}, {"b1", 321, words[3]}});

  // Hit points: 30 % of the maximum is int(0.3 max); read back as a share it
  // is cut toward zero; above the maximum it is held to int(max + 1) - 1.
  const float max = e.max_hit_points;
  const std::int64_t thirty = static_cast<std::int64_t>(30.0f * max * 0.01f);
  expect_rows({
      {"share after 30 %", 323, static_cast<std::int64_t>(static_cast<float>(thirty) * 100.0f / max)},
      {"points after 30 %", 324, thirty},
      {"points held to the maximum", 325, static_cast<std::int64_t>(max + 1.0f) - 1},
  });
  // The player's scripted blow took some of them.
  EXPECT_EQ(global(350), global(325));
  EXPECT_LT(global(351), global(350));

  // The looter holds his spear or nothing yet, nothing in the other hand, no
  // ammunition; a hand of 2 leaves the lvalue alone. The spear is among his
  // items, the lance is not, and an empty slot matches kind -1.
  EXPECT_TRUE(global(326) == 2 || global(326) == -1) << global(326);
  expect_rows({
      {"left hand", 327, -1},
      {"hand 2", 328, 77},
      {"ammunition", 329, 0},
      {"has what the right hand holds", 330, 1},
      {"has a lance", 331, 0},
      {"has kind -1 (an empty slot)", 332, 1},
  });

  // Positions: the entity frame stands where the agent does; moved 2 m along
  // the global y it is read there.
  expect_rows({
      {"entity frame x", 337, global(333)},
      {"entity frame y", 338, global(334)},
      {"moved x", 340, global(333)},
      {"moved y", 339, global(334) + 200},
  });
}

TEST_F(MissionOpsModule, AgentsAreSteeredByScriptedDestinationsWordsAndTeams) {
  const agent& e = agent_at(global(303));
  const agent& a = agent_at(global(304));
  const int player = m->player_agent;
  // A goes to its place 5 m along x, its height left as given (no ground
  // flag); E's destination was set with the ground flag and then cleared.
  // The ground flag moves a height to the ground inside the mission's ground
  // area, the scene's own bounds: E's 50 m at y = 90 m comes down to the
  // field's ground there, in the register as in the destination.
  expect_rows({{"A's destination x", 341, global(340) + 500},
               {"A's destination z", 342, 5000}});
  EXPECT_FLOAT_EQ(e.scripted_destination_frame.origin.y, 90.0f);
  float ground = 0.0f;
  ASSERT_TRUE(m->services().ground_height(
      *m, vec3(e.scripted_destination_frame.origin.x, 90.0f, 100000.0f), ground));
  EXPECT_LT(ground, 49.0f) << "the field's ground lies well under the 50 m given";
  EXPECT_EQ(global(343), hundredths(ground)) << "E's destination z, on the ground (global 343)";
  EXPECT_EQ(a.ai.scripted_destination, 1);
  EXPECT_EQ(hundredths(a.scripted_destination_frame.origin.x), global(341));
  EXPECT_FLOAT_EQ(a.speed_limit, 18.0f * 0.2777778f);
  EXPECT_EQ(e.ai.scripted_destination, 0);
  EXPECT_EQ(hundredths(e.scripted_destination_frame.origin.z), global(343));
  EXPECT_EQ(e.script_words[0], 11);
  EXPECT_EQ(e.script_words[1], 12);
  EXPECT_EQ(e.script_words[2], 13);
  // A: action 9 on the whole body, asked for with priority 127 in the
  // probe's frame.
  EXPECT_TRUE(a_action_after_probe == 9 || a_requested_after_probe == 9)
      << a_action_after_probe << " " << a_requested_after_probe;
  // A joined team 2, which had no leader: A led it; team 9 left A there; then
  // the player was made its leader.
  expect_rows({{"team 2's first leader", 344, global(304)}, {"A's team after team 9", 345, 2}, {"team 2's leader", 346, player}});
  EXPECT_EQ(a.team, 2);
  EXPECT_EQ(m->teams[2].leader, player);
  // The player's slot 3.
  expect_rows({{"slot read", 347, 4242}, {"slot equal", 348, 1}, {"slot at least 5000", 349, 0}});
  EXPECT_EQ(agent_at(player).slots.get(3), 4242);
}

TEST_F(MissionOpsModule, OrdersGoToTheClassesTheScriptNames) {
  const int t = agent_at(m->player_agent).team;
  expect_rows({
      {"first movement order: charge", 353, 2},
      {"first firing order", 352, 0},
      {"first weapon order", 355, 0},
      {"movement after stand ground", 356, 11},
      {"movement after charge", 357, 2},
      {"archers' firing after hold fire to all", 358, 1},
      {"cavalry's weapons after blunt to all", 359, 1},
      {"archers selected", 361, 1},
      {"cavalry not selected", 362, 0},
      {"archers after fire at will to the selection", 363, 0},
      {"infantry still holding fire", 364, 1},
  });
  // The player stands in the team, so each order is shown in the message
  // list as the order keys show it, naming the classes it went to.
  std::vector<std::string> expected = {"infantry, stand your ground!", "infantry, charge!",
                                       "Everyone, hold your fire!", "Everyone, use only blunt weapons!",
                                       "Everyone, dismount!"};
  for (int i = 0; i < 5; ++i) expected.push_back("infantry, spread out!");
  for (int i = 0; i < 5; ++i) expected.push_back("archers, stand closer!");
  expected.push_back("archers, fire at will!");
  const std::vector<ruv_string>& history = g_ui_manager.messages.log_history;
  auto first = std::find_if(history.begin(), history.end(),
                            [](const ruv_string& l) { return l.view() == "infantry, stand your ground!"; });
  ASSERT_NE(first, history.end());
  std::vector<std::string> shown;
  for (auto it = first; it != history.end() && shown.size() < expected.size(); ++it) shown.emplace_back(it->view());
  EXPECT_EQ(shown, expected);
  // Five times spread out and five times stand closer: held to 4 and 1.
  EXPECT_EQ(m->teams[static_cast<std::size_t>(t)].groups[0].spacing, 4);
  EXPECT_EQ(m->teams[static_cast<std::size_t>(t)].groups[1].spacing, 1);
  // The infantry's hold position is E's place.
  expect_rows({{"hold x", 365, global(333)}, {"hold y", 366, global(334)}});
  // The scene rectangle and entry point 1.
  expect_rows({
      {"rectangle min x", 367, hundredths(m->scene_min_x)},
      {"rectangle min y", 368, hundredths(m->scene_min_y)},
      {"rectangle max x", 369, hundredths(m->scene_max_x)},
      {"rectangle max y", 370, hundredths(m->scene_max_y)},
      {"entry 1 x", 371, hundredths(m->entry_points[1].own_frame.origin.x)},
      {"entry 1 y", 372, hundredths(m->entry_points[1].own_frame.origin.y)},
  });
  // Teams 2 and 3 made enemies; a relation of 2 changes nothing.
  expect_rows({{"enemies", 373, 1}, {"still enemies", 374, 1}});
  EXPECT_EQ(m->teams[2].relations[3], -1);
  EXPECT_EQ(m->teams[3].relations[2], -1);
  // Battle values 5 and 60: the word, 0.6, and state 3 (the word is set and
  // 60 > 50).
  EXPECT_EQ(m->script_battle_word, 5);
  EXPECT_FLOAT_EQ(m->script_battle_fraction, 0.6f);
  EXPECT_EQ(m->script_battle_state, 3);
}

TEST_F(MissionOpsModule, ScenePropsAreFoundPlacedAndMoved) {
  // The field battle's three barrels are braziers from the scene's loading
  // on; replacing the chests later changes nothing.
  expect_rows({{"barrels before", 420, 3}, {"barrels after", 421, 0}, {"braziers after", 422, 3}});
  int barrels = 0;
  int braziers = 0;
  int second_chest = -1;
  int chests = 0;
  for (int i = 0; i < m->prop_instance_count(); ++i) {
    const scene_prop_instance& p = m->scene_prop_instances[static_cast<std::size_t>(i)];
    if (p.removed) continue;
    barrels += p.name.equals_cstr("spr_barrel") ? 1 : 0;
    braziers += p.name.equals_cstr("spr_brazier") ? 1 : 0;
    if (p.name.equals_cstr("spr_chest") && chests++ == 1) second_chest = i;
  }
  EXPECT_EQ(barrels, 0);
  EXPECT_EQ(braziers, 3);
  expect_rows({{"chests", 375, 2}, {"chests outside the loading", 415, 2}, {"still", 416, 2}});
  ASSERT_GE(second_chest, 0);
  // The second chest stands at (120, 105) with scale 1; the third one asked
  // for does not exist and leaves its lvalue.
  expect_rows({
      {"second chest", 376, second_chest},
      {"no third chest", 377, -5},
      {"chest x", 378, 12000},
      {"chest y", 379, 10500},
      {"scale x", 381, 100},
      {"placement x", 382, 12000},
      {"set 1 m higher", 383, global(380) + 100},
      {"moved 3 m along x in half a second", 413, 12300},
      {"at the height it was set to", 414, global(383)},
  });
  const scene_prop_instance& chest = m->scene_prop_instances[static_cast<std::size_t>(second_chest)];
  EXPECT_EQ(hundredths(chest.current_frame.origin.x), 12300);
  EXPECT_EQ(hundredths(chest.current_frame.origin.z), global(383));
  // Mission values and the next mission's words.
  EXPECT_EQ(m->script_value_5, 77);
  const game_script_words& words = current_script_host().campaign->game_words();
  EXPECT_EQ(words.next_mission_flag_1, 1);
  EXPECT_EQ(words.next_mission_flag_2, 1);
  EXPECT_EQ(hundredths(words.stored_frame.origin.x), global(333));
  // The charge template's enemy record: its flags set, its overrides cleared
  // and then filled with eight round shields (item kind 5; the ninth is
  // refused).
  const spawn_record& r = g_mission_templates[1].spawn_records[1];
  EXPECT_EQ(r.spawn_flags, 12345);
  EXPECT_EQ(r.item_override_count, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.item_overrides[i], 5) << i;
}

// Each chest's placing trigger puts a snowfall (particle system 1) on the
// chest 1 m above it and starts it again with seven to emit.
TEST_F(MissionOpsModule, TheChestsTriggerPutsItsParticleSystemOnTheChest) {
  int chests = 0;
  for (const scene_prop_instance& p : m->scene_prop_instances) {
    if (p.removed || !p.name.equals_cstr("spr_chest")) continue;
    ++chests;
    const auto* shown = dynamic_cast<const strategic_entity*>(p.entity);
    ASSERT_NE(shown, nullptr);
    const int i = shown->find_particle_system(1);
    ASSERT_GE(i, 0);
    const particle_system_instance& snow = *shown->particle_instances[static_cast<std::size_t>(i)];
    EXPECT_FLOAT_EQ(snow.local_frame.origin.z, 1.0f);
    EXPECT_EQ(snow.emit_total, 7);
  }
  EXPECT_EQ(chests, 2);
}

TEST_F(MissionOpsModule, ThingsAreSpawnedWhereTheSpawnPositionSays) {
  // The last chest placed set the reference frame: the spawn position reads
  // it, and the swordsman spawned there stands on it.
  const int last_chest = static_cast<int>(global(470));
  ASSERT_GE(last_chest, 0);
  const hm::frame& chest = m->scene_prop_instances[static_cast<std::size_t>(last_chest)].placed_frame;
  expect_rows({
      {"spawn position x", 385, hundredths(chest.origin.x)},
      {"spawn position y", 386, hundredths(chest.origin.y)},
      {"the swordsman's x", 388, global(385)},
      {"the swordsman's y", 389, global(386)},
  });
  EXPECT_NE(global(385), 0);
  EXPECT_EQ(agent_at(global(387)).troop, 3);
  const agent& horse = agent_at(global(390));
  EXPECT_TRUE(horse.is_horse());
  EXPECT_GE(global(391), 0);
  EXPECT_LT(global(391), m->prop_instance_count());
  // The moved chest's place seen from E's frame (register 40, E's look
  // along its forward axis): the difference of the two origins taken along
  // E's side, forward and up axes, in hundredths.
  const hm::frame& seen_from = g_script_state.position_registers[40];
  const vec3 d = g_script_state.position_registers[56].origin - seen_from.origin;
  const auto along = [&d](const vec3& axis) {
    return static_cast<double>(d.x * axis.x + d.y * axis.y + d.z * axis.z) * 100.0;
  };
  EXPECT_NEAR(static_cast<double>(global(392)), along(seen_from.rot.s), 1.0);
  EXPECT_NEAR(static_cast<double>(global(393)), along(seen_from.rot.f), 1.0);
  EXPECT_NEAR(static_cast<double>(global(394)), along(seen_from.rot.u), 1.0);
  // The register holds the moved chest's place: 3 m east of the chest, 1 m up.
  EXPECT_EQ(hundredths(g_script_state.position_registers[56].origin.x), 12300);
  EXPECT_EQ(hundredths(g_script_state.position_registers[56].origin.z), global(383));
  // E's place lifted to 90 m and set on the ground: where E stands.
  EXPECT_NEAR(static_cast<double>(global(395)), static_cast<double>(global(335)), 2.0);
}

// The archer who had shot five missiles has them all again after the refill.
TEST_F(MissionOpsModule, AmmunitionIsRefilled) {
  ASSERT_GE(global(406), 0) << "no one in the battle carries arrows or bolts";
  // At least the five he had shot come back (more if he shot again before
  // the trigger).
  EXPECT_GE(global(408), global(407) + 5);
}

// The three looters who joined the band come as the script asks for them,
// announced once as new enemies: the enemy side's record gives the second
// announcement.
TEST_F(MissionOpsModule, EnemiesTheScriptAddsComeAndAreAnnounced) {
  ASSERT_GE(enemy_party, 0);
  EXPECT_EQ(looters_after, looters_before + 3);
  EXPECT_EQ(arrivals_after.first, arrivals_before.first + 1);
  EXPECT_EQ(arrivals_after.second, arrivals_before.second);
  EXPECT_EQ(m->announce_new_enemies, 0) << "the announcement waits for an enemy still";
}

TEST_F(MissionOpsModule, TheScriptTakesTheCameraAndMovesIt) {
  expect_rows({
      {"set frame x", 396, 1000},
      {"set frame y", 397, 2000},
      {"field of view 10 held to", 398, 37},
      {"field of view 200 held to", 399, 149},
      {"value 2 set", 400, 250},
      {"moved 4 m along x after a second", 410, 1400},
      {"field of view", 411, 60},
      {"value 2 after its second", 412, 500},
  });
  // Two seconds in, a move and zoom to 90 over half a second, overtaken at
  // once by a zoom to 100 over 0.3 s from where the camera stands: a second
  // later the camera shows 100 and has not moved.
  expect_rows({{"field of view after the zoom", 417, 100}, {"x after the zoom", 418, 1400}});
  EXPECT_EQ(m->scripted_camera.mode, 1);
  EXPECT_EQ(followed_after_probe, m->player_agent);
  EXPECT_EQ(followed_word_after_probe, 7);
  EXPECT_EQ(m->scripted_camera.followed_agent, -1);
  const game_script_words& words = current_script_host().campaign->game_words();
  EXPECT_EQ(std::string(words.script_texts[0].view()), "Made by the Hoofmarch team.");
  EXPECT_EQ(words.script_text_changed[0], 1);
}

// The built game plays the module headless over battle_orders.txt: the
// probe's spawning (an agent spawned from inside a timed trigger) ends the
// trigger's run, and the battle goes on to its end with no script error.
TEST(MissionOpsModuleRoad, TheBattleRunsTheModulesTriggersToItsEnd) {
  if (!std::filesystem::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  test::temp_home home;
  home.lay_module_files("mission_ops");
  ASSERT_EQ(test::run_program(home.env(), "--data " + home.data().string() + " --headless --seed 3 --input " +
                                       HOOFMARCH_DATA_DIR "/inputs/battle_orders.txt"),
            0);
  const std::string log = test::read_text(home.log_file());
  EXPECT_NE(log.find("Mission over: "), std::string::npos) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("SCRIPT WARNING"), std::string::npos) << log;
}

}  // namespace
