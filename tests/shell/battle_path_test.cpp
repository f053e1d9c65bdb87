// The battle as the program plays it: set up through the dispatcher, the
// player's keys read from recorded input, the screen's own host answering.
#include <gtest/gtest.h>

#include "engine/resource/resource_manager.h"
#include "module/records/particle_system.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "engine/app/recorded_input.h"
#include "engine/settings/game_options.h"
#include "engine/settings/key_bindings.h"
#include "engine/settings/ruv_config.h"
#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/combat/blows.h"
#include "mission/combat/combat_actors.h"
#include "mission/control/guard_and_ammunition.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_screen_window.h"
#include "mission/setup/mission_weather.h"
#include "mission/setup/spawning.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "module/records/mission_template.h"
#include "module/text/translation_table.h"
#include "script/dialog/conversation.h"
#include "script/interpreter/executor.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/ops/encounter.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/state/state_dispatcher.h"
#include "shell/support/shell_test_support.h"
#include "shell/support/battle_road.h"
#include "shell/support/started_game.h"
#include "mission/support/sample_battle.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "support/recorded_events.h"

using namespace hm;

namespace {

using test::read_text;

class BattlePath : public test::battle_road {
 protected:
  // Plays recorded input (what `events` gives for the frame after this one
  // on) for that many frames, then takes the player's hands off.
  void play_input(const std::function<std::string(std::uint32_t next)>& events, int frames) {
    std::vector<recorded_input_event> parsed;
    recorded_input_error error;
    ASSERT_TRUE(test::parse_recorded_events(events(app->frame_counter + 1), parsed, error)) << error.message;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(parsed)));
    for (int i = 0; i < frames; ++i) frame();
    app->use_recorded_input(nullptr);
  }
  // Presses the key bound to a control for one frame, then lets it go.
  void press_control(int control) {
    const int key = g_key_bindings.keys[static_cast<std::size_t>(control)][0];
    ASSERT_GT(key, 0);
    play_input([key](std::uint32_t next) {
      return std::to_string(next) + " key " + std::to_string(key) + " down\n" + std::to_string(next + 1) + " key " +
             std::to_string(key) + " up\n";
    }, 2);
  }
  // Holds the attack button down for a few frames (the attack is chosen as it
  // is pressed), then lets it go.
  void swing() {
    play_input([](std::uint32_t next) {
      return std::to_string(next) + " button 0 down\n" + std::to_string(next + 3) + " button 0 up\n";
    }, 5);
  }
  // The attack-direction option as the test found it, put back at its end.
  struct kept_attack_option {
    int value = g_game_options.control_attack_direction;
    ~kept_attack_option() { g_game_options.control_attack_direction = value; }
  };
  // Starts the battle and waits while the player draws his sword, as he does
  // as the battle begins: his arms are free once done.
  void start_with_sword_drawn(agent*& player) {
    start_battle();
    mission& m = *current_mission;
    player = m.get_agent(m.player_agent);
    ASSERT_NE(player, nullptr);
    const item_kind* weapon = item_kind_of(agent_wielded_item(*player, 0));
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->type(), item_type::one_handed);
    for (int i = 0; i < 200 && player->channels[1].action != -1; ++i) frame();
    ASSERT_EQ(player->channels[1].action, -1);
  }
  // Ends the running battle as its own countdown does, closes the debrief and
  // waits for the result menu.
  void end_battle_to_result_menu() {
    mission& m = *current_mission;
    m.end_requested = 1;
    m.end_timer.reset();
    ASSERT_TRUE(frames_until(window_id::debrief, 20));
    auto* debrief = dynamic_cast<debrief_window*>(g_window_manager.top());
    ASSERT_NE(debrief, nullptr);
    ASSERT_NE(debrief->done_button, nullptr);
    debrief->done_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 10));
  }

  // A killing blow on an enemy regular of the running battle; the draw is above
  // any chance of a knock-out. Returns the state it leaves him in; his party
  // and stack in `party` and `stack`.
  int strike_down_an_enemy(std::int32_t& party, std::int32_t& stack) {
    mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr) return -1;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      agent* a = m.get_agent(i);
      if (a == nullptr || a->is_horse() || !a->is_alive() || !m.teams_are_enemies(a->team, player->team)) continue;
      const troop* t = g_game->find_troop(a->troop);
      if (t == nullptr || t->is_hero()) continue;
      strike_down(m, *a, player->index);
      party = a->party;
      stack = a->stack;
      return a->state;
    }
    return -1;
  }
};

TEST_F(BattlePath, SetUpChoosesTheWeatherAndSaysSoInTheLog) {
  start_battle();
  const std::string log = read_text(home->log_file());
  const auto setup = log.rfind("begin_setup");
  ASSERT_NE(setup, std::string::npos);
  const auto weather = log.find("Mission weather: hour ", setup);
  ASSERT_NE(weather, std::string::npos) << log.substr(setup);
  EXPECT_LT(weather, log.find("end_setup", setup));
  const mission_weather& w = current_mission->weather;
  // Fog stays within its bounds whatever the draws; the humidity is a share.
  EXPECT_GE(w.fog_distance, 60.0f);
  EXPECT_LE(w.fog_density, 0.15f);
  EXPECT_GT(w.fog_density, 0.0f);
  EXPECT_GE(w.humidity, 0.0f);
  EXPECT_LE(w.humidity, 1.0f);
  EXPECT_GE(w.time_of_day, 0.0f);
  EXPECT_LT(w.time_of_day, 24.0f);
  // The scene's fog is the weather's: its density in the sky's fog colour,
  // complete at 1 / density or nearer at the weather's fog distance; and a
  // dark band under the water line (the water's surface, at -0.3), from -5
  // to 10, of density 3 / 10.
  ASSERT_NE(current_mission->scene, nullptr);
  ASSERT_GE(w.sky, 0);
  ASSERT_LT(static_cast<std::size_t>(w.sky), g_skyboxes.size());
  const scene_environment& fog = current_mission->scene->environment;
  EXPECT_EQ(fog.fog_enabled, 1);
  EXPECT_EQ(fog.fog_mode, 0);
  EXPECT_EQ(fog.fog_colour, g_skyboxes[static_cast<std::size_t>(w.sky)].fog_color);
  EXPECT_FLOAT_EQ(fog.fog_density, w.fog_density);
  EXPECT_FLOAT_EQ(fog.fog_range, std::min({1.0f / std::max(w.fog_density, 0.0001f), 10000.0f, w.fog_distance}));
  EXPECT_EQ(fog.fog_band_start, -5.0f);
  EXPECT_EQ(fog.fog_band_end, 10.0f);
  EXPECT_EQ(fog.fog_band_colour, 0xff334455u);
  EXPECT_FLOAT_EQ(current_mission->water_level, -0.3f);
  EXPECT_EQ(fog.fog_band_value, current_mission->water_level);
  EXPECT_FLOAT_EQ(fog.fog_band_factor, 0.3f);
}

// The sample's two skies, the day's (cloud level 0) and the night's (cloud
// level 5): a sky scores a draw below 0.01, 1 when the hour is of its kind
// (night before 4 and from 20, dawn and dusk 4 to 7 and 17 to 20) and -0.1
// for each step its cloud level lies from the battle's clouds. So by day
// the day's sky wins and by night the night's; at dawn and dusk, which have
// no sky of their own, the day's wins up to 2 clouds (-0.2 against -0.3)
// and the night's at 3 (a downpour). The first menu's battle at six, under
// a clear sky, is drawn under the day's sky, as the map says it is early
// morning.
TEST_F(BattlePath, TheSkyOfABattleFitsItsHour) {
  std::vector<sky_kind> skies;
  for (const skybox& b : g_skyboxes) skies.push_back(sky_kind_of(b.flags));
  ASSERT_EQ(g_skyboxes.size(), 2u);
  ASSERT_EQ(g_skyboxes[0].name, "skybox_cloud_1");
  ASSERT_EQ(g_skyboxes[1].name, "skybox_night");
  struct sky_case {
    float hour;
    float clouds;
    int sky;
  };
  const sky_case cases[] = {{12.0f, 0.0f, 0}, {12.0f, 3.0f, 0}, {22.0f, 0.0f, 1}, {2.0f, 3.0f, 1},
                            {6.0f, 0.0f, 0},  {6.0f, 2.0f, 0},  {18.5f, 1.0f, 0}, {6.0f, 3.0f, 1}};
  for (const sky_case& k : cases) {
    for (float draw : {0.0f, 0.999f}) {
      // Each sky takes a draw in turn: the first the one given, the second
      // the other end.
      bool first = true;
      const auto draws = [&] {
        const float d = first ? draw : 0.999f - draw;
        first = false;
        return d;
      };
      EXPECT_EQ(choose_sky(skies, k.hour, k.clouds, draws), k.sky) << k.hour << " h, " << k.clouds << " clouds";
    }
  }
  start_battle();
  const mission_weather& w = current_mission->weather;
  EXPECT_FLOAT_EQ(w.time_of_day, 6.0f);
  ASSERT_LE(w.cloud_amount, 2.0f);
  EXPECT_EQ(w.sky, 0);
}

// Rain, snow, hoof dust on snow and mud, a torch's fire: every particle
// system of the module draws its particles with a mesh the module's
// resources have, so no weather or emitter a battle chooses can stop the game.
TEST_F(BattlePath, EveryParticleSystemOfTheModuleHasTheMeshItDrawsWith) {
  ASSERT_GT(g_particle_systems.count(), 0);
  for (const particle_system_record& r : g_particle_systems.records)
    EXPECT_NE(g_resource_manager.find_mesh(r.mesh_name.c_str()), nullptr) << r.id.c_str() << ": " << r.mesh_name.c_str();
}

// The order keys F1..F9 and F11 are controls 21..30. Each of these changes
// what the player's groups do and puts the order's line in the message log.
TEST_F(BattlePath, OrderKeysReachThePlayersGroupsAndTheMessageLog) {
  start_battle();
  mission& m = *current_mission;
  const agent& player = *m.get_live_agent(m.player_agent);
  team& own = m.team_of(player.team);
  for (team_group& g : own.groups) g.selected = 1;
  g_translation_table.set_translation("ui_everyone", "everyone");
  g_translation_table.set_translation("ui_spread_out_e_", "%s, spread out!");
  g_translation_table.set_translation("ui_stand_closer_e_", "%s, stand closer!");
  g_translation_table.set_translation("ui_hold_fire_e_", "%s, hold your fire!");
  g_translation_table.set_translation("ui_stand_ground_e_", "%s, stand your ground!");

  const int spacing_before = own.groups[0].spacing;
  press_control(29);  // F9: spread out
  EXPECT_EQ(own.groups[0].spacing, std::min(spacing_before + 1, 4));
  EXPECT_TRUE(has_line(message_lines(), "everyone, spread out!"));

  press_control(28);  // F8: stand closer
  EXPECT_EQ(own.groups[0].spacing, spacing_before);
  EXPECT_TRUE(has_line(message_lines(), "everyone, stand closer!"));

  // F5 alternates hold fire and fire at will, starting with hold fire.
  press_control(25);
  for (const team_group& g : own.groups) EXPECT_EQ(g.no_ranged, 1);
  EXPECT_TRUE(has_line(message_lines(), "everyone, hold your fire!"));

  // The selection the player made stays: only the riders hear the next one.
  for (team_group& g : own.groups) g.selected = 0;
  own.groups[2].selected = 1;
  press_control(25);
  EXPECT_EQ(own.groups[0].no_ranged, 1);
  EXPECT_EQ(own.groups[2].no_ranged, 0);
  EXPECT_EQ(own.groups[2].selected, 1);
  EXPECT_EQ(own.groups[0].selected, 0);
  // Every member of the team waits a moment before obeying.
  EXPECT_GE(player.order_reaction_delay, 1.0f);
  EXPECT_LT(player.order_reaction_delay, 2.0f);
  // The log of the run says what the player ordered.
  const std::string log = read_text(home->log_file());
  EXPECT_NE(log.find("everyone, spread out!"), std::string::npos);
}

TEST_F(BattlePath, MenStartWithWhatTheyCarryAndTheTeamsCounted) {
  start_battle();
  mission& m = *current_mission;
  int armed = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a == nullptr || a->is_horse()) continue;
    // At spawn every slot's full weight (no shot spent, no shield broken).
    float carried = 0.0f;
    for (int slot = 0; slot < equipment_slot::horse; ++slot)
      if (const item_kind* k = a->equipment[static_cast<std::size_t>(slot)].get_kind()) carried += k->weight;
    EXPECT_NEAR(a->equipment_weight, carried, 1e-3f) << "agent " << i;
    if (carried > 0.0f) ++armed;
  }
  EXPECT_GT(armed, 0);
  // Dropping everything lightens the man at his next frame.
  agent& player = *m.get_live_agent(m.player_agent);
  for (int slot = 0; slot < equipment_slot::horse; ++slot) player.equipment[static_cast<std::size_t>(slot)] = item{};
  frame();
  EXPECT_EQ(player.equipment_weight, 0.0f);

  // The settling frames of set-up counted the groups.
  float fielded = 0.0f;
  for (const team& t : m.teams)
    for (const team_group& g : t.groups) fielded += g.size;
  EXPECT_GT(fielded, 0.0f);
  // The field's sight lines walk its height grid.
  EXPECT_NE(m.ground_grid, nullptr);
}

// The sample's crossbowmen come to the field with their crossbows spanned
// (the load belongs to the weapon, so a fresh one is loaded), loose, and span
// again with the reload action before the next shot.
TEST_F(BattlePath, CrossbowmenComeSpannedShootAndSpanAgain) {
  // A fresh game's first battle: after the battles of the tests before, the
  // men may have cut the band down before either crossbowman loosed.
  new_game();
  start_battle();
  mission& m = *current_mission;
  int crossbowman = -1;
  for (int i = 0; i < g_game->troop_count(); ++i)
    if (g_game->troops[static_cast<std::size_t>(i)].id.equals_cstr("trp_crossbowman")) crossbowman = i;
  ASSERT_GE(crossbowman, 0);
  std::vector<int> men;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a == nullptr || a->is_horse() || a->troop != crossbowman) continue;
    men.push_back(i);
    bool spanned = false;
    for (int slot = 0; slot < equipment_slot::horse; ++slot) {
      const item& it = a->equipment[static_cast<std::size_t>(slot)];
      const item_kind* k = it.get_kind();
      if (k != nullptr && k->type() == item_type::crossbow) spanned = it.get_remaining_ammo() > 0;
    }
    EXPECT_TRUE(spanned) << "agent " << i;
  }
  ASSERT_EQ(men.size(), 2u);
  // The battle runs until one of them has loosed his bolt and spans again:
  // on foot, action 123.
  bool reloading = false;
  for (int f = 0; f < 60 * 120 && !reloading && current_mission != nullptr; ++f) {
    frame();
    for (int i : men) {
      const agent* a = m.get_live_agent(i);
      reloading = reloading || (a != nullptr && a->reload_action == 123);
    }
  }
  EXPECT_TRUE(reloading);
}

// The module's mission templates with every enemy record handing its men a
// sword and a round shield in place of their own first two slots, as a
// module maker arms a band that way; the records as loaded come back when
// it goes.
class enemies_handed_sword_and_shield {
 public:
  enemies_handed_sword_and_shield(int sword, int shield) {
    for (mission_template& t : g_mission_templates) {
      kept_.push_back(t.spawn_records);
      for (spawn_record& r : t.spawn_records) {
        if ((r.spawn_flags & 1) == 0) continue;
        r.flags2 |= 0x3;
        r.item_override_count = 2;
        r.item_overrides[0] = sword;
        r.item_overrides[1] = shield;
      }
    }
  }
  ~enemies_handed_sword_and_shield() {
    for (std::size_t i = 0; i < kept_.size() && i < g_mission_templates.size(); ++i)
      g_mission_templates[i].spawn_records = kept_[i];
  }
  enemies_handed_sword_and_shield(const enemies_handed_sword_and_shield&) = delete;
  enemies_handed_sword_and_shield& operator=(const enemies_handed_sword_and_shield&) = delete;

 private:
  std::vector<std::vector<spawn_record>> kept_;
};

// A shield a man is handed by his spawn record is a new shield: the round
// shield's full 200 hit points (the kind's, no modifier), as the player's own
// has. So the looters take it up in their shield hand, and the swordsmen's
// blows it stops wear it down. (A shield of 0 points counts as broken: it
// could never be raised.)
TEST_F(BattlePath, AShieldHandedOutBySpawnRecordIsWholeRaisedAndTakesBlows) {
  new_game();
  const int sword = test::index_of_item_kind("itm_sword");
  const int shield = test::index_of_item_kind("itm_round_shield");
  ASSERT_GE(sword, 0);
  ASSERT_GE(shield, 0);
  ASSERT_EQ(g_item_kinds[static_cast<std::size_t>(shield)].hit_points, 200);
  enemies_handed_sword_and_shield handed(sword, shield);
  start_battle();
  mission& m = *current_mission;
  const agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  std::vector<int> shielded;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a == nullptr || a->is_horse() || !m.teams_are_enemies(a->team, player->team)) continue;
    EXPECT_EQ(a->equipment[0].kind, sword) << "agent " << i;
    ASSERT_EQ(a->equipment[1].kind, shield) << "agent " << i;
    EXPECT_EQ(a->equipment[1].hit_points(), 200) << "agent " << i;
    EXPECT_EQ(a->equipment[1].modifier(), 0) << "agent " << i;
    shielded.push_back(i);
  }
  ASSERT_FALSE(shielded.empty());

  // The battle runs until a looter's raised shield has stopped a blow.
  bool raised = false;
  bool struck = false;
  for (int f = 0; f < 60 * 180 && !struck && current_mission == &m; ++f) {
    frame();
    for (int i : shielded) {
      const agent* a = m.get_live_agent(i);
      if (a == nullptr || a->wielded_slots[1] != 1) continue;
      raised = true;
      struck = struck || a->equipment[1].hit_points() < 200;
    }
  }
  EXPECT_TRUE(raised) << "no looter took up his shield";
  EXPECT_TRUE(struck) << "no blow wore down a raised shield";
}

// A man a script brings into the battle is dressed, weighed and announced
// to the template's spawn triggers, as the first wave was.
TEST_F(BattlePath, AManBroughtInFiresTheTemplatesSpawnTriggers) {
  start_battle();
  mission& m = *current_mission;
  mission_template* t = current_mission_template(m);
  ASSERT_NE(t, nullptr);
  // An event trigger of the spawn event that counts in register 40.
  trigger counting;
  counting.check_interval = -25.0f;
  single_operation count;
  count.opcode_word = opcode::val_add;
  count.param_count = 2;
  count.params[0] = register_operand(40);
  count.params[1] = 1;
  append_operation(counting.consequences, count);
  t->triggers.triggers.push_back(counting);
  g_script_state.registers[40] = 0;

  const agent* looter = nullptr;
  for (int i = m.first_live_agent(); i < m.agents.count() && looter == nullptr; i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a != nullptr && !a->is_horse() && a->index != m.player_agent && a->mount < 0) looter = a;
  }
  ASSERT_NE(looter, nullptr);
  hm::frame at = hm::frame::identity();
  at.origin = looter->position();
  const int added = current_script_host().mission->spawn_agent_at(looter->troop, at);
  t->triggers.triggers.pop_back();
  ASSERT_GE(added, 0);
  EXPECT_EQ(g_script_state.registers[40], 1);
  const agent& newcomer = *m.get_live_agent(added);
  float carried = 0.0f;
  for (int slot = 0; slot < equipment_slot::horse; ++slot)
    if (const item_kind* k = newcomer.equipment[static_cast<std::size_t>(slot)].get_kind()) carried += k->weight;
  EXPECT_NEAR(newcomer.equipment_weight, carried, 1e-3f);
}

// Module code in a menu's option asks for a fight that spares its fallen
// (operation 1307) before the battle it starts: in that battle a man struck
// below one hit point is knocked out and the player comes with his weapons
// drawn; the band keeps him, wounded. Once it is over the request is spent:
// the next battle kills, and the band loses the man struck down.
TEST_F(BattlePath, AKnockOutFightAskedForByModuleCodeHoldsForThatBattleOnly) {
  start_battle();
  EXPECT_EQ(current_mission->flags, 0u);
  ASSERT_NO_FATAL_FAILURE(end_battle_to_result_menu());
  const campaign_state& st = app->campaign()->state;
  const auto stack_of = [&st](std::int32_t party, std::int32_t stack) {
    const hm::party* p = st.find_party(party);
    return p != nullptr && stack >= 0 && stack < p->stack_count ? p->stacks[static_cast<std::size_t>(stack)]
                                                                 : troop_stack{};
  };

  statement_block spare;
  append_operation(spare, single_operation(1307, {}));
  ASSERT_TRUE(run_statement_block(spare, 0));
  ASSERT_NO_FATAL_FAILURE(take_option("Lead them into battle again."));
  ASSERT_TRUE(frames_until(window_id::mission_screen, 10));
  std::int32_t party = -1;
  std::int32_t stack = -1;
  {
    mission& m = *current_mission;
    EXPECT_EQ(m.flags & 0x1u, 0x1u);
    const agent& player = *m.get_live_agent(m.player_agent);
    EXPECT_GE(player.wielded_slots[0], 0);
    EXPECT_EQ(strike_down_an_enemy(party, stack), agent_state_unconscious);
  }
  const troop_stack before = stack_of(party, stack);
  ASSERT_GT(before.count, 0);
  ASSERT_NO_FATAL_FAILURE(end_battle_to_result_menu());
  EXPECT_EQ(g_meta_mission.flags, 0u);
  const troop_stack knocked_out = stack_of(party, stack);
  EXPECT_EQ(knocked_out.count, before.count);
  EXPECT_EQ(knocked_out.wounded, before.wounded + 1);

  ASSERT_NO_FATAL_FAILURE(take_option("Lead them into battle again."));
  ASSERT_TRUE(frames_until(window_id::mission_screen, 10));
  EXPECT_EQ(current_mission->flags, 0u);
  std::int32_t killed_party = -1;
  std::int32_t killed_stack = -1;
  EXPECT_EQ(strike_down_an_enemy(killed_party, killed_stack), agent_state_dead);
  ASSERT_EQ(killed_party, party);
  ASSERT_EQ(killed_stack, stack);
  ASSERT_NO_FATAL_FAILURE(end_battle_to_result_menu());
  const troop_stack killed = stack_of(party, stack);
  EXPECT_EQ(killed.count, before.count - 1);
  EXPECT_EQ(killed.wounded, before.wounded + 1);
}

// With the attack direction left to the game ("by relative enemy position",
// option 0), the player swings at the enemy he faces from the side that enemy
// stands on in the view: one standing left of the view's middle, at about his
// own height, is struck by the swing from the right (direction 1), one
// standing right of it by the swing from the left (direction 2); no random
// draw decides. Each side is tried three times.
TEST_F(BattlePath, TheAutomaticAttackDirectionSwingsAtTheSideTheFacedEnemyStandsOn) {
  const kept_attack_option kept;
  g_game_options.control_attack_direction = 0;
  agent* drawn = nullptr;
  ASSERT_NO_FATAL_FAILURE(start_with_sword_drawn(drawn));
  mission& m = *current_mission;
  agent& player = *drawn;
  // One enemy stands before him; every other is sent far off.
  agent* faced = nullptr;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent* a = m.get_agent(i);
    if (a == nullptr || a->is_horse() || !a->is_alive() || !m.teams_are_enemies(a->team, player.team)) continue;
    if (faced == nullptr) faced = a;
    else a->position() = player.position() + vec3(200.0f, 200.0f, 0.0f);
  }
  ASSERT_NE(faced, nullptr);
  // He stands up to six swings.
  faced->hit_points = faced->max_hit_points = 10000.0f;
  struct side {
    float across;  // along the view's first axis: -1 left, +1 right
    int direction;
  };
  for (const side& s : {side{-1.0f, 1}, side{1.0f, 2}}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << "across " << s.across << ", round " << round);
      vec3 right = g_mission_camera_frame.rot.s;
      right.z = 0.0f;
      right.normalize();
      vec3 ahead = player.input.direction_vec3();
      ahead.z = 0.0f;
      ahead.normalize();
      faced->position() = player.position() + ahead * 1.5f + right * s.across;
      frame();
      ASSERT_EQ(find_facing_non_ally(m, player), faced->index);
      ASSERT_NO_FATAL_FAILURE(swing());
      EXPECT_EQ(player.attack_direction, s.direction);
      for (int i = 0; i < 60; ++i) frame();
    }
  }
}

// With the attack direction "by mouse movement" (option 1) the swing follows
// the way the mouse moves as the button goes down and while the readied blow
// is young: to the right (dx > dy and dx > -dy) the swing from the left,
// direction 2; to the left (dx <= dy, dx < -dy) the swing from the right,
// direction 1. "By inverse mouse movement" (option 2) turns both round.
// Each case is struck twice, in both orders, so no earlier blow decides.
TEST_F(BattlePath, TheMouseAttackDirectionFollowsTheMovementAndItsReversal) {
  const kept_attack_option kept;
  agent* drawn = nullptr;
  ASSERT_NO_FATAL_FAILURE(start_with_sword_drawn(drawn));
  agent& player = *drawn;
  struct row {
    int option;
    int dx;
    int direction;
  };
  const row rows[] = {{1, 40, 2}, {1, -40, 1}, {2, 40, 1}, {2, -40, 2},
                      {2, -40, 2}, {2, 40, 1}, {1, -40, 1}, {1, 40, 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "option " << r.option << ", dx " << r.dx);
    g_game_options.control_attack_direction = r.option;
    const std::string move = " move " + std::to_string(r.dx) + " 0\n";
    play_input([&move](std::uint32_t next) {
      std::string events;
      for (std::uint32_t f = next; f < next + 3; ++f) events += std::to_string(f) + move;
      return std::to_string(next) + " button 0 down\n" + events + std::to_string(next + 3) + " button 0 up\n";
    }, 5);
    EXPECT_EQ(player.attack_direction, r.direction);
    for (int i = 0; i < 60; ++i) frame();
  }
}

// The mission camera's near plane: 0.01 under the engine's near-plane switch
// (on unless changed: ruv_config.txt has no key for it), 0.03 without it; the
// 3D view draws with it.
TEST_F(BattlePath, TheCamerasNearPlaneFollowsTheEnginesSwitch) {
  struct kept_switch {
    int value = g_ruv_config.near_plane_switch;
    ~kept_switch() { g_ruv_config.near_plane_switch = value; }
  } kept;
  start_battle();
  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->hud.view, nullptr);
  struct row {
    int switch_word;
    float near_plane;
  };
  for (const row& r : {row{1, 0.01f}, row{0, 0.03f}, row{1, 0.01f}}) {
    g_ruv_config.near_plane_switch = r.switch_word;
    frame();
    EXPECT_FLOAT_EQ(screen->state.cam.near_plane, r.near_plane) << "switch " << r.switch_word;
    EXPECT_FLOAT_EQ(screen->hud.view->view_camera.near, r.near_plane) << "switch " << r.switch_word;
  }
}

// The action key on a friend the prompt names opens the talk with him, in
// this battle's scene. Last of the suite: the conversation stays open.
TEST_F(BattlePath, TheActionKeyOnAFriendStartsTheConversation) {
  start_battle();
  mission& m = *current_mission;
  const agent& player = *m.get_live_agent(m.player_agent);
  const agent* friend_agent = nullptr;
  for (int i = m.first_live_agent(); i < m.agents.count() && friend_agent == nullptr; i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a != nullptr && !a->is_horse() && a->index != m.player_agent && a->team == player.team) friend_agent = a;
  }
  ASSERT_NE(friend_agent, nullptr);
  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  // What the prompt shows when the player looks at him from near.
  screen->state.prompt = prompt_kind::talk;
  screen->state.prompt_target = friend_agent->index;
  screen->state.prompt_in_range = 1;
  screen->state.prompt_timer.reset();
  press_control(control::action);
  EXPECT_EQ(g_conversation.partner_agent, friend_agent->index);
  EXPECT_EQ(g_conversation.partner_troop, friend_agent->troop);
  EXPECT_EQ(app->state_hosts->words.conversation_troop, friend_agent->troop);
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
}

}  // namespace
