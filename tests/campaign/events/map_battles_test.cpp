#include "campaign/events/map_battles.h"

#include <gtest/gtest.h>

#include "campaign/encounter/map_encounter.h"
#include "campaign/time/map_time.h"
#include "engine/audio/sound_manager.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "platform/audio/audio.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "module/records/party_template.h"
#include "script/interpreter/interpreter.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "campaign/support/map_fixture.h"
#include "campaign/support/recorded_sound.h"
#include "tests/campaign/save/save_fixture.h"
#include "support/audio_calls.h"
#include "support/script_blocks.h"

namespace hm {
namespace {

using test::op;

// A module whose round trigger counts the rounds in global 0, keeps the
// trigger parameters in globals 1 and 2, and ends the battle in round 3.
struct battle_fixture : test::save_fixture {
  battle_fixture() {
    reset_clocks();
    g.start_time_stamp = 0;
    g_module_settings.time_multiplier = 1.0f;
    g_script_state.reset();
    g_script_state.global_variables.assign(8, 0);
    install_script_operations();
    simple_trigger t;
    t.interval = static_cast<float>(battle_round_trigger_code);
    test::set_operations(t.block, {
        op(opcode::val_add, {global_operand(0), 1}),
        op(2071, {global_operand(1)}),
        op(2072, {global_operand(2)}),
        op(opcode::ge, {global_operand(0), 3}),
        op(2075, {1}),
    });
    g.simple_triggers.triggers.clear();
    g.simple_triggers.triggers.push_back(t);
    g.triggers.triggers.clear();
    c->install_script_host();
    player = new_party(0, 1);
    c->state.player_party = player;
    a = new_party(1, 5);
    b = new_party(2, 3);
  }
  ~battle_fixture() {
    c->remove_script_host();
    g_module_settings = module_settings{};
  }
  std::int32_t new_party(int troop, int count) {
    campaign_state& st = c->state;
    const std::int32_t id = st.parties.take_free_party();
    party& p = *st.parties.get_party_by_id(id);
    p.reset();
    p.add_troop_stack(st, troop, count, 0, 0, true);
    return id;
  }
  party& get(std::int32_t id) { return *c->state.find_party(id); }
  std::int64_t rounds() const { return get_global_variable(0); }
  void hours(float h) {
    advance_clock(clock_campaign, h);
    update_map_events(g, c->state);
  }
  std::int32_t player = -1, a = -1, b = -1;
};

TEST(MapBattles, TwoAIPartiesFightRoundsUntilTheScriptsEndTheirBattle) {
  battle_fixture f;
  campaign_state& st = f.c->state;
  const int slot = st.create_battle_event(1.0f, 2.0f, f.a, f.b);
  EXPECT_EQ(st.events.get(slot)->starting_troop_total, 8);
  // Campaign time on the world map fights the rounds: the first comes once a
  // game hour has passed.
  f.c->time.time_mode = time_mode_waiting;
  map_time_context c{f.g, st, f.c->scalars, f.c->map, f.c->time, [] {}, [] {}, [] {}, [] {}, {}};
  advance_map_time(c, 0.99f, false);
  EXPECT_EQ(f.rounds(), 0);
  advance_map_time(c, 0.02f, false);
  ASSERT_EQ(f.rounds(), 1);
  // The trigger parameters are (side 2, side 1).
  EXPECT_EQ(get_global_variable(1), f.b);
  EXPECT_EQ(get_global_variable(2), f.a);
  EXPECT_EQ(f.get(f.a).current_behaviour, 7);
  // The next round comes 1 to 2 hours later.
  f.hours(0.99f);
  EXPECT_EQ(f.rounds(), 1);
  // Side 2 is cut down: its empty stack goes in the next round.
  f.get(f.b).stacks[0].count = 0;
  f.hours(1.02f);
  ASSERT_EQ(f.rounds(), 2);
  EXPECT_EQ(f.get(f.b).stack_count, 0);
  EXPECT_NE(st.events.get(slot)->state, 0);
  // The third round's result ends the battle: the side with nobody left is
  // removed, the other goes back to its business, the fallen leave remains.
  f.hours(2.01f);
  ASSERT_EQ(f.rounds(), 3);
  EXPECT_EQ(st.find_party(f.b), nullptr);
  const party& winner = f.get(f.a);
  EXPECT_EQ(winner.current_behaviour, 0);
  EXPECT_EQ(winner.map_event, -1);
  EXPECT_FLOAT_EQ(winner.ai_interval, 0.4f);
  EXPECT_EQ(st.events.get(slot)->state, 0);
  ASSERT_EQ(f.c->map.tracks.size(), 1u);
  EXPECT_EQ(f.c->map.tracks[0].word, 8u | 0x10000000u);
  EXPECT_FLOAT_EQ(f.c->map.tracks[0].position.x, 1.0f);
  EXPECT_FLOAT_EQ(f.c->map.tracks[0].position.y, 2.0f);
  // Nothing is fought any more.
  f.hours(5.0f);
  EXPECT_EQ(f.rounds(), 3);
}

TEST(MapBattles, ThePlayersBattleWaitsForTheEncounter) {
  battle_fixture f;
  f.c->state.create_battle_event(0.0f, 0.0f, f.player, f.a);
  f.hours(5.0f);
  f.hours(5.0f);
  EXPECT_EQ(f.rounds(), 0);
}

TEST(MapBattles, EndingABattleReleasesItsSidesAndRemovesOnlyEmptyParties) {
  battle_fixture f;
  campaign_state& st = f.c->state;
  g_party_templates.assign(3, party_template{});
  // A fixed place with nobody in it stands against the player's party, with
  // a band that joined its side; a party of template 2 with nobody left
  // joined too.
  const std::int32_t town = f.new_party(1, 1);
  f.get(town).flags |= party_flag_fixed_place;
  f.get(town).set_stack_count(0);
  const std::int32_t empty = f.new_party(2, 1);
  f.get(empty).set_stack_count(0);
  f.get(empty).template_index = 2;
  const int slot = st.create_battle_event(0.0f, 0.0f, f.player, town);
  ASSERT_TRUE(st.attach_party_to_party(f.a, town));
  f.get(f.a).joined = 1;
  ASSERT_TRUE(st.attach_party_to_party(empty, town));
  f.get(empty).joined = 1;
  st.end_battle(slot);
  // The fixed place stays; the empty party is gone and counts as beaten by
  // the player; the band that joined is let go.
  EXPECT_NE(st.find_party(town), nullptr);
  EXPECT_EQ(st.find_party(empty), nullptr);
  EXPECT_EQ(g_party_templates[2].beaten_by_player_count, 1);
  EXPECT_EQ(f.get(f.a).attached_to, -1);
  EXPECT_EQ(f.get(f.a).current_behaviour, 0);
  EXPECT_FLOAT_EQ(f.get(town).ai_interval, 0.1f);
  EXPECT_FLOAT_EQ(f.get(f.player).ai_interval, 0.4f);
  // Nobody fell (the two sides still hold what they began with): no remains.
  EXPECT_TRUE(f.c->map.tracks.empty());
  g_party_templates.clear();
}

// The player comes upon a battle of two bands and joins it: when the battle
// ends with both bands emptied, only the side the encounter set the player
// against counts as beaten by the player; a player who stayed out beats
// nobody.
TEST(MapBattles, JoiningOthersBattleCreditsOnlyTheSideThePlayerFought) {
  struct joined_case {
    const char* what;
    float side_1_relation;  // towards the player's faction (0)
    float side_2_relation;
    int side_1_beaten;
    int side_2_beaten;
  };
  const joined_case cases[] = {
      {"only side 2 hostile", 0.2f, -0.5f, 0, 1},
      {"only side 1 hostile", -0.5f, 0.2f, 1, 0},
      {"both hostile: stays out", -0.5f, -0.5f, 0, 0},
  };
  for (const joined_case& k : cases) {
    SCOPED_TRACE(k.what);
    battle_fixture f;
    campaign_state& st = f.c->state;
    g_party_templates.assign(3, party_template{});
    f.g.factions[1].relations[0] = k.side_1_relation;
    f.g.factions[2].relations[0] = k.side_2_relation;
    f.get(f.a).faction = 1;
    f.get(f.a).template_index = 1;
    f.get(f.b).faction = 2;
    f.get(f.b).template_index = 2;
    const int slot = st.create_battle_event(0.0f, 0.0f, f.a, f.b);
    // The player rides into it: the encounter is set up with no menu chosen.
    f.get(f.player).map_event = slot;
    set_up_map_encounter(g_meta_mission, st, slot);
    finish_map_encounter_set_up(g_meta_mission, st, -1);
    f.get(f.a).set_stack_count(0);
    f.get(f.b).set_stack_count(0);
    st.end_battle(slot);
    EXPECT_EQ(st.find_party(f.a), nullptr);
    EXPECT_EQ(st.find_party(f.b), nullptr);
    EXPECT_EQ(g_party_templates[1].beaten_by_player_count, k.side_1_beaten);
    EXPECT_EQ(g_party_templates[2].beaten_by_player_count, k.side_2_beaten);
    EXPECT_EQ(f.get(f.player).map_event, -1);
    g_party_templates.clear();
    g_meta_mission = meta_mission_words{};
  }
}

// After the encounter with a battle of two others (the patrol, side 1, and a
// hostile band, side 2, the module's encounter menu chosen): left be, the
// battle goes on without the player; fought until a side has nobody left,
// it ends, and only the band counts as beaten by the player. Either way the
// player's party is out of it and halted, no longer riding at the patrol.
TEST(MapBattles, AJoinedBattleEndsWhenASideIsEmptiedAndLetsThePlayerGoOtherwise) {
  struct settle_case {
    const char* what;
    bool patrol_emptied;
    bool band_emptied;
    bool ended;
    int band_beaten;
  };
  const settle_case cases[] = {
      {"left be", false, false, false, 0},
      {"the band beaten", false, true, true, 1},
      {"the patrol beaten", true, false, true, 0},
  };
  for (const settle_case& k : cases) {
    SCOPED_TRACE(k.what);
    battle_fixture f;
    campaign_state& st = f.c->state;
    g_party_templates.assign(3, party_template{});
    f.g.factions[1].relations[0] = 0.2f;
    f.g.factions[2].relations[0] = -0.5f;
    f.get(f.a).faction = 1;
    f.get(f.a).template_index = 1;
    f.get(f.b).faction = 2;
    f.get(f.b).template_index = 2;
    const int slot = st.create_battle_event(0.0f, 0.0f, f.a, f.b);
    party& player = f.get(f.player);
    player.current_behaviour = 4;
    player.current_target = f.a;
    player.movement_mode = 2;
    player.map_event = slot;
    set_up_map_encounter(g_meta_mission, st, slot);
    finish_map_encounter_set_up(g_meta_mission, st, 6);
    if (k.patrol_emptied) f.get(f.a).set_stack_count(0);
    if (k.band_emptied) f.get(f.b).set_stack_count(0);
    settle_joined_battle(st, g_meta_mission);
    const map_event* e = st.events.get(slot);
    EXPECT_EQ(e != nullptr && e->state != 0, !k.ended);
    EXPECT_EQ(st.find_party(f.a) == nullptr, k.patrol_emptied);
    EXPECT_EQ(st.find_party(f.b) == nullptr, k.band_emptied);
    for (std::int32_t side : {f.a, f.b}) {
      if (const party* p = st.find_party(side)) {
        EXPECT_EQ(p->map_event, k.ended ? -1 : slot);
        EXPECT_EQ(p->current_behaviour, k.ended ? 0 : 7);
      }
    }
    EXPECT_EQ(g_party_templates[1].beaten_by_player_count, 0);
    EXPECT_EQ(g_party_templates[2].beaten_by_player_count, k.band_beaten);
    EXPECT_EQ(player.map_event, -1);
    EXPECT_EQ(player.current_behaviour, 0);
    EXPECT_EQ(player.movement_mode, 0);
    g_party_templates.clear();
    g_meta_mission = meta_mission_words{};
  }
}

// An encounter in which the player's party is a side is left to its result:
// nothing is settled here.
TEST(MapBattles, ThePlayersOwnBattleIsNotSettledAsAJoinedOne) {
  battle_fixture f;
  campaign_state& st = f.c->state;
  const int slot = st.create_battle_event(0.0f, 0.0f, f.player, f.b);
  f.get(f.b).set_stack_count(0);
  set_up_map_encounter(g_meta_mission, st, slot);
  finish_map_encounter_set_up(g_meta_mission, st, 6);
  settle_joined_battle(st, g_meta_mission);
  ASSERT_NE(st.events.get(slot), nullptr);
  EXPECT_NE(st.events.get(slot)->state, 0);
  EXPECT_EQ(f.get(f.player).map_event, slot);
  EXPECT_NE(st.find_party(f.b), nullptr);
  g_meta_mission = meta_mission_words{};
}

// The sound layer over a recording output: the battle slot plays sound 0,
// one sample long enough to be heard for a while.
struct battle_sound_fixture : battle_fixture {
  battle_sound_fixture() { g_sound_manager.slot_sound_ids[sound_slot::battle] = 0; }
  std::size_t plays() const { return sound.plays(); }
  std::size_t stops() const { return test::audio_calls_of(audio, platform::audio_call_kind::stop).size(); }
  test::recorded_sound sound{"snd_battle", 4.0f};
  platform::null_audio& audio = sound.audio;
};

TEST(MapBattles, ABattleInSightIsHeardWhereItIsAndCutShortWhenItFallsOutOfSight) {
  battle_sound_fixture f;
  campaign_state& st = f.c->state;
  const int slot = st.create_battle_event(3.0f, -2.0f, f.a, f.b);
  map_event& e = *st.events.get(slot);
  e.height = 0.5f;
  e.simulation_interval = 1000.0f;  // no round is fought meanwhile
  e.sound_timer.set_elapsed(11.0f);

  // Barely in sight (0.5 is not above 0.5): silent.
  e.visibility = 0.5f;
  update_map_events(f.g, st);
  EXPECT_EQ(f.plays(), 0u);

  // Well in sight: played where the battle's swords stand, 0.4 over its
  // ground, its channel kept.
  e.visibility = 0.8f;
  update_map_events(f.g, st);
  ASSERT_EQ(f.plays(), 1u);
  const auto placed = test::audio_calls_of(f.audio, platform::audio_call_kind::set_position);
  ASSERT_FALSE(placed.empty());
  EXPECT_FLOAT_EQ(placed.back().position.x, 3.0f);
  EXPECT_FLOAT_EQ(placed.back().position.y, -2.0f);
  EXPECT_FLOAT_EQ(placed.back().position.z, 0.9f);
  EXPECT_GE(e.sound_channel, 0);
  const int channel = e.sound_channel;

  // Not again before 10.5 s have passed.
  e.sound_timer.set_elapsed(10.4f);
  update_map_events(f.g, st);
  EXPECT_EQ(f.plays(), 1u);

  // Out of sight (below 0.05) within 10 s of the start: that channel stops.
  e.visibility = 0.04f;
  e.sound_timer.set_elapsed(3.0f);
  update_map_events(f.g, st);
  const auto stopped = test::audio_calls_of(f.audio, platform::audio_call_kind::stop);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].handle, channel);
  EXPECT_EQ(e.sound_channel, -1);
  update_map_events(f.g, st);
  EXPECT_EQ(f.stops(), 1u);

  // Back in sight after the interval: heard again; with the sound volume
  // at 0 it is not.
  e.visibility = 1.0f;
  e.sound_timer.set_elapsed(10.6f);
  update_map_events(f.g, st);
  EXPECT_EQ(f.plays(), 2u);
  g_game_options.sound_volume = 0.0f;
  e.sound_timer.set_elapsed(20.0f);
  update_map_events(f.g, st);
  EXPECT_EQ(f.plays(), 2u);
  g_game_options.sound_volume = 1.0f;

  // The player's own battle makes no sound of its own here.
  st.events.release(slot);
  f.get(f.a).map_event = f.get(f.b).map_event = -1;
  const int own = st.create_battle_event(0.0f, 0.0f, f.player, f.a);
  st.events.get(own)->visibility = 1.0f;
  st.events.get(own)->sound_timer.set_elapsed(11.0f);
  update_map_events(f.g, st);
  EXPECT_EQ(f.plays(), 2u);
}

// A battle stands on the ground where the parties met: its crossed swords
// are raised over that ground, its sound and its remains lie on it. On a
// slope z = 0.5 + 0.1 x, two bands meeting at x 4 and 6 fight at x 5, on
// ground 1.0; a slot that held an event elsewhere keeps nothing of it.
TEST(MapBattles, ABattleStandsOnTheGroundWhereThePartiesMet) {
  test::map_campaign_fixture f(
      "....................\n"
      "....................\n"
      "....................\n");
  for (map_face& face : f.map.map.faces) {
    face.plane_point = vec3(0.0f, 0.0f, 0.5f);
    face.normal = vec3(-0.1f, 0.0f, 1.0f);
  }
  f.map.map.faces_changed();
  campaign_state& st = f.game;
  const int stale = st.events.take_free();
  st.events.get(stale)->height = 7.0f;
  st.events.get(stale)->face = 0;
  st.events.release(stale);
  party& a = f.add_party(4.0f, 1.5f, 10, 0);
  party& b = f.add_party(6.0f, 1.5f, 10, 1);
  ASSERT_FLOAT_EQ(a.position.z, 0.9f);
  player_encounter met;
  ASSERT_TRUE(st.engage_party(a.id, b.id, met));
  ASSERT_EQ(a.map_event, stale);
  const map_event& e = *st.events.get(a.map_event);
  EXPECT_FLOAT_EQ(e.position[0], 5.0f);
  EXPECT_FLOAT_EQ(e.height, 1.0f);
  EXPECT_EQ(e.face, f.map.map.find_face_at(5.0f, 1.5f));
  EXPECT_GE(e.face, 0);
}

}  // namespace
}  // namespace hm
