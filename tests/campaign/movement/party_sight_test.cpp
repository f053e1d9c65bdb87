#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "campaign/movement/party_ai.h"
#include "campaign/support/map_fixture.h"
#include "script/hooks/game_hooks.h"
#include "support/hook_scripts.h"

namespace hm {
namespace {

using test::map_campaign_fixture;

// Land with a strip of sea at x 6..8.
constexpr const char* shore =
    "......~~............\n"
    "......~~............\n"
    "......~~............\n";

bool sees(const travel_context& travel, const party& p, const party& q) {
  const party* seen[max_seen_parties];
  const int n = find_seen_parties(travel, p, seen, max_seen_parties);
  for (int i = 0; i < n; ++i)
    if (seen[i] == &q) return true;
  return false;
}

// P (10 foot, no spotting) at (2, 1.5) looks at Q (10 foot, visibility 0.6)
// 2 to the east: range 6.5, and 0.6 x 6.5 = 3.9 > 2, so Q is seen unless
// one of the rules that hide a party from the AI holds.
TEST(party_sight, the_parties_a_look_passes_over) {
  struct sight_case {
    const char* name;
    void (*set_up)(map_campaign_fixture& f, party& p, party& q);
    bool seen;
  };
  const sight_case cases[] = {
      {"plain", [](map_campaign_fixture&, party&, party&) {}, true},
      {"attached", [](map_campaign_fixture& f, party&, party& q) {
         party& host = f.add_party(15.0f, 1.5f);
         ASSERT_TRUE(f.game.attach_party_to_party(q.id, host.id));
       }, false},
      {"hidden", [](map_campaign_fixture&, party&, party& q) { q.flags |= 0x100; }, false},
      {"no troop count", [](map_campaign_fixture&, party&, party& q) { q.flags |= 0x80000; }, false},
      {"half transparent", [](map_campaign_fixture&, party&, party& q) { q.flags |= 0x1000000; }, false},
      {"fixed place", [](map_campaign_fixture&, party&, party& q) { q.flags |= 0x400; }, false},
      {"arrived", [](map_campaign_fixture&, party&, party& q) { q.current_behaviour = behaviour::arrived; }, false},
      {"resting player", [](map_campaign_fixture& f, party&, party& q) {
         f.game.player_party = q.id;
         f.game.rest_time = 3.0f;
         f.game.rest_flag = 1;
       }, false},
      // Rest time without the rest flag is no rest.
      {"player not resting", [](map_campaign_fixture& f, party&, party& q) {
         f.game.player_party = q.id;
         f.game.rest_time = 3.0f;
         f.game.rest_flag = 0;
       }, true},
      {"besieging a place", [](map_campaign_fixture& f, party&, party& q) {
         party& town = f.add_party(4.2f, 1.5f);
         town.flags |= 0x400;
         f.game.create_battle_event(4.1f, 1.5f, q.id, town.id);
       }, false},
      // A battle in the field leaves its sides in sight (a side in battle
      // stands at full visibility).
      {"fighting in the field", [](map_campaign_fixture& f, party&, party& q) {
         party& band = f.add_party(4.2f, 1.5f);
         f.game.create_battle_event(4.1f, 1.5f, q.id, band.id);
       }, true},
  };
  for (const sight_case& c : cases) {
    map_campaign_fixture f(shore);
    test::clear_hook_script_map();
    party& p = f.add_party(2.0f, 1.5f);
    party& q = f.add_party(4.0f, 1.5f);
    c.set_up(f, p, q);
    EXPECT_EQ(sees(f.travel(), p, q), c.seen) << c.name;
    EXPECT_FALSE(sees(f.travel(), p, p)) << c.name;
  }
}

TEST(party_sight, range_by_spotting_night_and_the_seen_partys_size) {
  map_campaign_fixture f(shore);
  test::clear_hook_script_map();
  party& p = f.add_party(9.0f, 1.5f);
  party& near = f.add_party(12.0f, 1.5f);  // 3 away
  party& far = f.add_party(15.0f, 1.5f);   // 6 away
  // 10 foot: 0.4 + 0.02 x 10 = 0.6 of the range 6.5 = 3.9.
  EXPECT_FLOAT_EQ(get_seeing_range(f.travel(), p), 6.5f);
  EXPECT_TRUE(sees(f.travel(), p, near));
  EXPECT_FALSE(sees(f.travel(), p, far));
  // At night half the range: 0.6 x 3.25 = 1.95 < 3.
  f.travel().night = true;
  EXPECT_FLOAT_EQ(get_seeing_range(f.travel(), p), 3.25f);
  EXPECT_FALSE(sees(f.travel(), p, near));
  f.travel().night = false;
  // A leader with spotting 5 (skill 13): party skill 5 + 2 (leader at 2 and
  // 5) = 7, range (1 + 0.7) x 6.5 = 11.05; 0.6 x 11.05 = 6.63 > 6.
  test::fake_troop scout;
  scout.flags = troop_flag::hero;
  scout.skills[13] = 5;
  ASSERT_TRUE(f.game.insert_first_stack(p.id, f.world.add(scout), 1));
  EXPECT_NEAR(get_seeing_range(f.travel(), p), 11.05f, 1e-4f);
  EXPECT_TRUE(sees(f.travel(), p, far));
  // 20 more foot make the far party stand out at full visibility as well.
  far.add_troop_stack(f.game, f.foot_troop, 20, 0, 0, true);
  EXPECT_FLOAT_EQ(far.get_visibility_factor(f.game), 1.0f);
}

TEST(party_sight, a_party_on_the_sea_is_not_seen_from_land) {
  map_campaign_fixture f(shore);
  test::clear_hook_script_map();
  party& p = f.add_party(5.0f, 1.5f);
  party& ship = f.add_party(7.0f, 1.5f);
  ship.flags |= 0x200;
  ASSERT_FALSE(is_land_terrain(ship.terrain));
  EXPECT_FALSE(sees(f.travel(), p, ship));
  EXPECT_FALSE(sees(f.travel(), ship, p));
}

// Two parties of 10 level-0 foot (strength 14.4) 2 apart, hostile, P with
// courage 8 and aggressiveness 8.
struct duel {
  map_campaign_fixture f{shore};
  party& p;
  party& q;
  duel() : p(f.add_party(10.0f, 1.5f, 10, 0)), q(f.add_party(12.0f, 1.5f, 10, 1)) {
    test::clear_hook_script_map();
    f.world.relations[{0, 1}] = -1.0f;
    f.world.relations[{1, 0}] = -1.0f;
    p.personality = 8 | 8 << 4;
    q.personality = 8 | 8 << 4;
    for (party* x : {&p, &q}) {
      refresh_changed_speed(f.game, *x);
      x->base_speed = 5.0f;
    }
  }
};

TEST(party_ai_decision, a_party_running_away_faster_is_hardly_worth_chasing) {
  // Q at speed 6: sr = 5 / 6; attack = 8 x 5/6 x 1.5 x FR x 0.125 with FR =
  // 14.5 / 14.4 = 1.0069444: 1.2586806. Running away (heading 3/2 pi gives
  // the direction (1, 0), the way from P to Q) it is worth a tenth.
  for (const float heading : {std::numbers::pi_v<float> * 0.5f, std::numbers::pi_v<float> * 1.5f}) {
    duel d;
    d.q.base_speed = 6.0f;
    d.q.heading = heading;
    const ai_choice choice = decide_party_behaviour(d.f.travel(), d.p);
    const bool away = heading > std::numbers::pi_v<float>;
    EXPECT_EQ(choice.code, behaviour::attack);
    EXPECT_NEAR(choice.score, away ? 0.12586806f : 1.2586806f, 1e-5f) << heading;
    EXPECT_EQ(d.p.current_behaviour, away ? behaviour::hold : behaviour::attack) << heading;
  }
}

TEST(party_ai_decision, a_side_losing_its_battle_draws_attackers_by_its_share) {
  // Q (2 foot, 2.88) fights O (10 foot, 14.4) of P's own faction, neutral to
  // P: nothing counts as an enemy, so the odds are unbounded and FR = 5;
  // attack = 8 x 1 x 1.5 x 5 x 0.125 = 7.5, and Q losing (3 x 2.88 < 14.4)
  // makes it 2 x 2.88 / 14.4 x 7.5 = 3.0.
  duel d;
  d.q.remove_troops_from_stack(0, 8, nullptr, false);
  party& o = d.f.add_party(12.2f, 1.5f, 10, 0);
  d.f.game.create_battle_event(12.1f, 1.5f, d.q.id, o.id);
  const ai_choice choice = decide_party_behaviour(d.f.travel(), d.p);
  EXPECT_EQ(choice.code, behaviour::attack);
  EXPECT_EQ(choice.target, d.q.id);
  EXPECT_NEAR(choice.score, 3.0f, 1e-4f);
  // O's side is hostile to P: P may not join against Q.
  d.f.world.relations[{0, 0}] = -0.5f;
  const ai_choice refused = decide_party_behaviour(d.f.travel(), d.p);
  EXPECT_EQ(refused.code, -1);
}

TEST(party_ai_decision, the_players_party_is_spared_while_the_attack_delay_runs) {
  duel d;
  d.f.game.player_party = d.q.id;
  d.p.attack_delay_timer.set_elapsed(-0.5f);
  EXPECT_EQ(decide_party_behaviour(d.f.travel(), d.p).code, -1);
  d.p.attack_delay_timer.set_elapsed(0.0f);
  EXPECT_EQ(decide_party_behaviour(d.f.travel(), d.p).code, behaviour::attack);
}

TEST(party_ai_decision, a_lost_attack_target_gives_way_to_a_weak_reaction) {
  // The scripted target is hidden; Q 3.5 away with aggressiveness 1 scores
  // 0.857143 x 1.0069444 x 0.125 = 0.107887, under the threshold, and is
  // still taken in place of the lost target.
  duel d;
  d.q.position.x = 13.5f;
  d.p.personality = 8 | 1 << 4;
  party& gone = d.f.add_party(2.0f, 1.5f, 10, 1);
  gone.flags |= 0x100;
  d.p.scripted_behaviour = behaviour::attack;
  d.p.scripted_target = gone.id;
  const ai_choice choice = decide_party_behaviour(d.f.travel(), d.p);
  EXPECT_NEAR(choice.score, 0.107887f, 1e-5f);
  EXPECT_EQ(d.p.current_behaviour, behaviour::attack);
  EXPECT_EQ(d.p.current_target, d.q.id);
}

TEST(party_ai_steering, a_party_stops_within_a_hundredth_of_its_point) {
  for (const float off : {0.009f, 0.011f}) {
    duel d;
    d.p.flags |= party_flag_scripted_only;
    d.p.current_behaviour = behaviour::go_to_point;
    d.p.current_position_target[0] = d.p.position.x + off;
    d.p.current_position_target[1] = d.p.position.y;
    steer_party(d.f.travel(), d.p);
    EXPECT_EQ(d.p.current_behaviour, off < 0.01f ? behaviour::hold : behaviour::go_to_point) << off;
  }
}

}  // namespace
}  // namespace hm
