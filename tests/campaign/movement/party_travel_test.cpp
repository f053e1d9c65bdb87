/*
 * Tests how parties travel on the campaign map: speed from troops, riding, load, prisoners,
 * terrain, night and ships, a fatal error for placement off the map, and movement to points and
 * parties around water, across a bridge and up to a coast. Each test builds a map_campaign_fixture
 * from a grid of characters, adds parties at map coordinates, then either reads the speed
 * functions directly or runs the fixture for some steps and checks position, terrain, movement
 * mode and behaviour. Most moving parties carry party_flag_scripted_only, so they keep their
 * scripted behaviour whatever they see.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "campaign/movement/party_ai.h"
#include "campaign/movement/party_travel.h"
#include "campaign/support/map_fixture.h"
#include "engine/core/log.h"
#include "module/records/item_kind.h"
#include "script/host/equipment_slots.h"
#include "script/host/skill_ids.h"
#include "script/hooks/game_hooks.h"
#include "support/hook_scripts.h"

namespace hm {
namespace {

using test::fake_world;
using test::map_campaign_fixture;

// A land grid ten wide and three high, with no water or forest to change speed or path.
constexpr const char* open_plain =
    "..........\n"
    "..........\n"
    "..........\n";

TEST(party_speed, twenty_foot_troops_by_day) {
  map_campaign_fixture f(open_plain);
  party& p = f.add_party(1.5f, 1.5f, 20);
  // base_speed is refreshed from the troops; 2.6 x 6.9 / ln 36 = 17.94 / 3.5835 = 5.006.
  refresh_changed_speed(f.game, p);
  // 2.6 x 6.9 / ln(20 + 16)
  EXPECT_NEAR(p.base_speed, 5.006f, 0.001f);
  EXPECT_FLOAT_EQ(p.speed_multiplier, 1.0f);
  // By day on plain land with multiplier 1, party_speed equals base_speed.
  EXPECT_NEAR(party_speed(f.travel(), p), 5.006f, 0.001f);
  f.travel().night = true;
  // Night multiplies the speed by 0.6, about 3.004 here.
  EXPECT_NEAR(party_speed(f.travel(), p), 5.006f * 0.6f, 0.001f);
  f.travel().night = false;
  p.flags |= party_flag_ship;
  // A ship moves at 15 however many troops it has.
  EXPECT_FLOAT_EQ(party_speed(f.travel(), p), 15.0f);
}

// A mounted hero (riding 2: (2 x 0.04 + 1.25) x 6.9 = 9.177) carrying 30 of
// goods and two horses (the one he rides and a spare), with 10 foot troops
// and 4 foot prisoners: sum 9.177 + 14 x 6.9 = 105.777 over 15 troops, the
// slowest 6.9; the load 30 over 15 + 4 x 2 + 3; crowd ln(11 + 4 / 2 + 2 / 2 +
// 16) = ln 30: 2.6 x (0.8 x 105.777 / 15 + 0.2 x 6.9) / (1 + 0.007 x 30 / 26)
// / ln 30 = 5.3244.
TEST(party_speed, a_mounted_hero_with_goods_spare_horses_and_prisoners) {
  map_campaign_fixture f(open_plain);
  fake_world& w = f.world;
  w.item_kinds.resize(2);
  w.item_kinds[0].type = item_type::horse;
  w.item_kinds[1].type = item_type::goods;
  w.item_kinds[1].weight = 30.0f;
  const int hero = w.add_hero();
  w.troops[hero].skills[skill_riding] = 2;
  // The inventory must reach the horse slot; slot horse holds the ridden horse, while slots 0 and
  // 1 hold the spare horse and the goods weighing 30.
  w.troops[hero].inventory.assign(equipment_slot::horse + 2, campaign_item{});
  w.troops[hero].inventory[equipment_slot::horse] = campaign_item{0, 0};
  w.troops[hero].inventory[0] = campaign_item{0, 0};
  w.troops[hero].inventory[1] = campaign_item{1, 0};
  party& p = f.add_party(1.5f, 1.5f, 10);
  p.add_troop_stack(f.game, hero, 1, 0, 0, true);
  // These 4 foot join as prisoners, the stack argument 1, which enter the crowd term at half
  // weight as in the formula above.
  p.add_troop_stack(f.game, f.foot_troop, 4, 1, 0, true);
  refresh_changed_speed(f.game, p);
  // The hero's own speed: (2 x 0.04 + 1.25) x 6.9 = 1.33 x 6.9 = 9.177.
  EXPECT_NEAR(troop_map_speed(f.game, hero), 9.177f, 1e-3f);
  EXPECT_NEAR(p.base_speed, 5.3244f, 1e-3f);
}

TEST(party_speed, forest_slows_and_an_empty_party_stands) {
  map_campaign_fixture f("..ff\n");
  // At x 2.5 the party stands on the first forest cell, terrain 11, which scales speed by 0.7 to
  // about 3.504.
  party& p = f.add_party(2.5f, 0.5f, 20);
  refresh_changed_speed(f.game, p);
  EXPECT_EQ(p.terrain, 11);
  EXPECT_NEAR(party_speed(f.travel(), p), 5.006f * 0.7f, 0.001f);
  party& empty = f.add_party(0.5f, 0.5f, 0);
  refresh_changed_speed(f.game, empty);
  // A party with no troops gets base speed 0, not a division by ln of the crowd alone.
  EXPECT_FLOAT_EQ(empty.base_speed, 0.0f);
  // Standing still on a zero speed is no division by zero anywhere.
  empty.current_behaviour = behaviour::go_to_point;
  empty.current_position_target[0] = 3.5f;
  empty.current_position_target[1] = 0.5f;
  f.run(20);
  // After 20 steps towards x 3.5 it has not moved at all.
  EXPECT_FLOAT_EQ(empty.position.x, 0.5f);
}

TEST(party_placement, a_party_off_the_map_is_fatal) {
  map_campaign_fixture f(open_plain);
  // While this guard lives, a fatal error is thrown as fatal_error and can be caught here.
  scoped_fatal_throw fatal;
  try {
    f.add_party(50.0f, 1.0f, 5);
    FAIL() << "placed off the map";
  } catch (const fatal_error& e) {
    EXPECT_NE(std::string(e.what()).find("Unable to position party"), std::string::npos) << e.what();
    // The message names the position with two decimals.
    EXPECT_NE(std::string(e.what()).find("(50.00, 1.00)"), std::string::npos) << e.what();
  }
}

// With no scripted movement and the scripted-only flag, ten steps change neither position nor
// heading, and moving stays 0.
TEST(party_movement, a_party_at_its_waypoint_neither_turns_nor_moves) {
  map_campaign_fixture f(open_plain);
  party& p = f.add_party(2.5f, 1.5f, 10);
  p.flags |= party_flag_scripted_only;
  p.heading = 1.0f;
  f.run(10);
  EXPECT_FLOAT_EQ(p.position.x, 2.5f);
  EXPECT_FLOAT_EQ(p.position.y, 1.5f);
  EXPECT_FLOAT_EQ(p.heading, 1.0f);
  EXPECT_EQ(p.moving, 0);
}

TEST(party_movement, a_follower_stops_short_of_the_party_it_follows) {
  map_campaign_fixture f(open_plain);
  party& leader = f.add_party(8.5f, 1.5f, 10);
  leader.flags |= party_flag_scripted_only;
  party& follower = f.add_party(1.5f, 1.5f, 10);
  follower.flags |= party_flag_scripted_only;
  follower.scripted_behaviour = behaviour::go_to_party;
  follower.scripted_target = leader.id;
  // The followed party is far away on its own face: a path is planned and
  // walked first, then the follower walks straight and stops 1.2 radii off.
  leader.radius = 0.0f;  // no arrival: only the stopping distance counts
  f.run(200);
  // Once the planned path is walked, the mode switches to movement_follow for the last straight
  // stretch.
  EXPECT_EQ(follower.movement_mode, movement_follow);
  EXPECT_NEAR(leader.position.x - follower.position.x, 1.2f * follower.radius, 0.01f);
  EXPECT_NEAR(follower.position.y, 1.5f, 0.01f);
}

// The lake fills the middle of rows 1 to 3; start and goal lie on either side of it, so any
// straight walk would cross water.
TEST(party_movement, a_party_walks_around_a_lake_on_land) {
  map_campaign_fixture f(
      ".........\n"
      "..~~~~~..\n"
      "..~~~~~..\n"
      "..~~~~~..\n"
      ".........\n");
  party& p = f.add_party(1.5f, 2.5f, 10);
  p.scripted_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = 7.5f;
  p.scripted_position[1] = 2.5f;
  p.flags |= party_flag_scripted_only;
  for (int i = 0; i < 400; ++i) {
    f.run(1);
    // Checked every step, so a single step into the lake fails at once.
    ASSERT_TRUE(is_land_terrain(p.terrain)) << "in the lake at " << p.position.x << ", " << p.position.y;
  }
  EXPECT_NEAR(p.position.x, 7.5f, 0.01f);
  EXPECT_NEAR(p.position.y, 2.5f, 0.01f);
  // On arrival the go_to_point behaviour turns into hold.
  EXPECT_EQ(p.current_behaviour, behaviour::hold);
}

// A goal on a corner where four faces meet (a place standing on the map's
// grid) is reached from every side: the path's last crossing may lie on an
// edge that runs straight into that corner, where no face is crossed any
// more, and the party must still walk on from it rather than stand there.
TEST(party_movement, a_party_reaches_a_goal_on_a_corner_of_faces_from_every_side) {
  const struct {
    float x, y;
  } starts[] = {{8.5f, 0.5f}, {0.5f, 0.5f}, {8.5f, 8.5f}, {0.5f, 8.5f}, {8.5f, 4.5f}, {4.5f, 0.5f}, {6.5f, 3.5f}};
  for (const auto& s : starts) {
    SCOPED_TRACE(testing::Message() << "from " << s.x << ", " << s.y);
    map_campaign_fixture f(
        ".........\n"
        ".........\n"
        ".........\n"
        ".........\n"
        ".........\n"
        ".........\n"
        ".........\n"
        ".........\n"
        ".........\n");
    party& p = f.add_party(s.x, s.y, 10);
    p.flags |= party_flag_scripted_only;
    p.scripted_behaviour = behaviour::go_to_point;
    p.scripted_position[0] = 4.0f;
    p.scripted_position[1] = 5.0f;
    f.run(600);
    EXPECT_NEAR(p.position.x, 4.0f, 0.01f);
    EXPECT_NEAR(p.position.y, 5.0f, 0.01f);
  }
}

TEST(party_movement, a_party_cannot_reach_land_across_the_sea) {
  // Sea fills columns 2 and 3 of both rows, so the land at x 4 to 6 has no land link to the start.
  map_campaign_fixture f("..~~..\n..~~..\n");
  party& p = f.add_party(0.5f, 0.5f, 10);
  p.flags |= party_flag_scripted_only;
  p.scripted_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = 5.5f;
  p.scripted_position[1] = 0.5f;
  f.run(100);
  // The party neither crosses nor swims: it stays west of x 2 and on land.
  EXPECT_LT(p.position.x, 2.0f);
  EXPECT_TRUE(is_land_terrain(p.terrain));
}

TEST(party_movement, parties_cross_a_river_by_its_bridge) {
  // 'r' marks river and '=' the bridge in row 2; start and goal both lie in row 3, so the only way
  // across bends up through the bridge.
  map_campaign_fixture f(
      "..r..\n"
      "..r..\n"
      "..=..\n"
      "..r..\n");
  party& p = f.add_party(0.5f, 3.5f, 10);
  p.flags |= party_flag_scripted_only;
  p.scripted_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = 4.5f;
  p.scripted_position[1] = 3.5f;
  bool on_bridge = false;
  for (int i = 0; i < 300; ++i) {
    f.run(1);
    on_bridge = on_bridge || p.terrain == terrain_bridge;
    ASSERT_NE(p.terrain, terrain_river);
  }
  EXPECT_TRUE(on_bridge);
  EXPECT_NEAR(p.position.x, 4.5f, 0.01f);
  EXPECT_NEAR(p.position.y, 3.5f, 0.01f);
}

TEST(ship_landing, the_player_lands_once_and_other_ships_stop_at_the_coast) {
  map_campaign_fixture f("~~~..\n");
  test::clear_hook_script_map();
  party& player = f.add_party(0.5f, 0.5f, 10);
  f.game.player_party = player.id;
  player.flags |= party_flag_ship;
  player.current_behaviour = behaviour::go_to_point;
  player.current_position_target[0] = 4.5f;
  player.current_position_target[1] = 0.5f;
  // apply_behaviour turns the player's goal into movement at once, before any run step.
  apply_behaviour(f.travel(), player);
  party& ship = f.add_party(0.5f, 0.2f, 10);
  ship.flags |= party_flag_ship | party_flag_scripted_only;
  ship.scripted_behaviour = behaviour::go_to_point;
  ship.scripted_position[0] = 4.5f;
  ship.scripted_position[1] = 0.2f;
  for (int i = 0; i < 100; ++i) {
    // The real-time clock is advanced along with each run step.
    advance_clock(clock_real_time, 0.1f);
    f.run(1);
  }
  // The player stops at the coast, between x 2.5 and 3, and its movement ends there.
  EXPECT_EQ(player.movement_mode, movement_none);
  EXPECT_LT(player.position.x, 3.0f);
  EXPECT_GT(player.position.x, 2.5f);
  // The landing point lies about 15 x 0.02 = 0.3 beyond the player, within 0.31.
  EXPECT_NEAR(f.travel().landing_position[0], player.position.x + 15.0f * 0.02f, 0.31f);
  // The other ship, with no landing of its own, stops on water at the coast.
  EXPECT_TRUE(is_water_terrain(ship.terrain));
  EXPECT_LE(ship.position.x, 3.0f);
  EXPECT_GT(ship.position.x, 2.5f);
}

}  // namespace
}  // namespace hm
