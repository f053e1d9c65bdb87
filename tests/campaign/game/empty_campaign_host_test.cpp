// The campaign's script host over the empty game the program keeps before a
// game starts (the front menus' presentations run there): no parties, no
// troops, no map. Every hook answers as an empty world does, for party,
// stack and troop ids in range, out of range and negative alike, and nothing
// module code does there makes a party.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "campaign/game/campaign_game.h"
#include "module/loading/game.h"
#include "script/host/script_host.h"

namespace hm {
namespace {

// Ids tried against every hook: small ones, one far past any count, and two negatives, so each
// hook is met on both sides of its bounds.
constexpr int ids[] = {0, 1, 2, 31, 100000, -1, -100000};

// Exact comparison, with no tolerance: an empty world's positions must be exactly the zero vector.
bool is_zero(const vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

class EmptyCampaignHost : public ::testing::Test {
 protected:
  // The program's empty game has no player troop yet.
  EmptyCampaignHost() {
    // Set before campaign_game is built from empty, so the host starts over a game that already
    // has no player troop.
    empty.player_troop = -1;
    // gtest builds a fresh fixture for each test, so each test starts from an untouched empty
    // game.
    campaign = std::make_unique<campaign_game>(empty);
  }

  // Run both before and after the changes. An end id of 0 means no party id was ever handed out,
  // and the party store's next_id of 0 means none was reserved either.
  void expect_no_party() {
    EXPECT_EQ(host().party_end_id(), 0);
    // GE rather than EQ: any first active party at or past the end id means the scan finds no
    // active party.
    EXPECT_GE(host().first_active_party(), host().party_end_id());
    EXPECT_EQ(campaign->state.parties.next_id(), 0);
  }

  // Each call goes to the one host held by campaign, so changes made through it are seen by later
  // questions.
  script_campaign_host& host() { return campaign->campaign_host; }

  // Declared before campaign, so empty is built first and destroyed after it: campaign is built
  // from empty.
  game empty;
  std::unique_ptr<campaign_game> campaign;
};

TEST_F(EmptyCampaignHost, questions_answer_as_an_empty_world) {
  expect_no_party();
  EXPECT_EQ(host().player_party(), -1);
  EXPECT_EQ(host().player_troop(), -1);
  EXPECT_FALSE(host().rating_reduction());
  ruv_string script;
  int line = 7;
  // With no script running, no break is reported.
  EXPECT_FALSE(host().debug_break(script, line));
  for (const int id : ids) {
    // Tags each failure in this pass with its id, so a failing expectation names the id that broke
    // it.
    SCOPED_TRACE(id);
    EXPECT_EQ(host().find_party_slot(id), -1);
    EXPECT_EQ(host().attached_party_count(id), 0);
    EXPECT_EQ(host().attached_party(id, 0), -1);
    EXPECT_EQ(host().party_flags(id), 0u);
    EXPECT_EQ(host().party_ai_mode(id), 0);
    EXPECT_EQ(host().party_ai_target(id), -1);
    EXPECT_TRUE(is_zero(host().party_map_position(id)));
    EXPECT_EQ(host().party_map_radius(id), 0.0f);
    EXPECT_EQ(host().party_faction(id), -1);
    EXPECT_EQ(host().party_attached_to(id), -1);
    EXPECT_EQ(host().party_member_count(id), 0);
    EXPECT_EQ(host().party_prisoner_count(id), 0);
    EXPECT_EQ(host().party_companion_limit(id), 0);
    EXPECT_EQ(host().party_prisoner_limit(id), 0);
    EXPECT_EQ(host().party_stack_count(id), 0);
    EXPECT_EQ(host().party_stack_troop(id, 0), -1);
    // The stack index takes the same id, so stack lookups also meet negative and very large
    // indices.
    EXPECT_EQ(host().party_stack(id, id).count, 0);
    EXPECT_TRUE(host().party_display_name(id).empty());
    EXPECT_EQ(host().party_template_of(id), -1);
    EXPECT_EQ(host().party_record_data(id), nullptr);
    EXPECT_EQ(host().party_skill_level(id, 0), 0);
    // Both start at 9, so the test sees the hook write zeros rather than leave its outputs alone.
    int members = 9, wounded = 9;
    host().count_party_troops_with_attached(id, members, wounded);
    EXPECT_EQ(members, 0);
    EXPECT_EQ(wounded, 0);
    EXPECT_EQ(host().count_troops_by_flags(id, 0), 0);
    EXPECT_EQ(host().stack_seed(id, 0), 0);
    EXPECT_EQ(host().battle_opponent(id), -1);
    EXPECT_EQ(host().party_terrain(id), 0);
    EXPECT_EQ(host().party_word(id, 1), 0);
    EXPECT_TRUE(is_zero(host().party_target_point(id)));
    EXPECT_EQ(host().party_share(id, 0), 0.0f);
    // Ids 0 and 1 are replaced by 31, and every other id is passed as it stands: -1 stays -1 and
    // 100000 stays 100000.
    EXPECT_EQ(host().campaign_rate(id < 0 || id > 1 ? id : 31), 0.0f);
  }
}

// Module code's changes find no party to act on: none is made, joined,
// moved or engaged, and the empty game's words stay a game not started.
TEST_F(EmptyCampaignHost, changes_make_no_party) {
  // Zero, -1 and false returns show that nothing was done. The hooks that return nothing are
  // checked afterwards by expect_no_party and the player checks.
  for (const int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(host().add_troops_to_party(id, id, 5, false), 0);
    host().add_troops_to_stacks(id, id, 5, true);
    EXPECT_EQ(host().remove_troops_from_party(id, id, 5, false, true), 0);
    EXPECT_FALSE(host().insert_first_stack(id, id, 1));
    host().clear_party_stacks(id);
    host().add_wounded_to_troop(id, id, 1);
    host().join_party(id, 0, false);
    host().remove_party(id);
    EXPECT_EQ(host().create_party_for_troop(id, 1.0f, 2.0f), -1);
    EXPECT_FALSE(host().engage_party(id, 0));
    host().mark_faction_parties_changed(id);
    host().heal_party(id);
    host().add_xp_to_stack(id, 0, 100);
    host().give_party_xp_and_upgrade(id, 100.0f, 0);
    host().share_party_xp(id, 100.0f);
    host().inflict_casualties(id, 3, -1);
    host().distribute_party_members(id, 0);
    host().copy_party_members(id, 0);
    host().add_template_members(id, id, false);
    EXPECT_EQ(host().spawn_party_near(id, 1.0f, 2.0f, 3.0f), -1);
    EXPECT_FALSE(host().attach_party(id, 0));
    host().detach_party(id);
    host().attach_party_by_kind(id, 0);
    host().leave_battle(id);
    host().set_battle_value(id, 1.0f);
    // 0xFFu turns on all eight low flag bits at once.
    host().set_party_flags(id, 0xFFu, true);
    host().set_party_second_icon(id, 1);
    host().set_party_faction(id, 1);
    host().set_party_name(id, ruv_string("x"));
    host().set_party_text(id, ruv_string("x"));
    EXPECT_FALSE(host().set_party_position(id, 1.0f, 2.0f));
    host().place_party_near(id, 1.0f, 2.0f, 3.0f);
    host().set_party_ai_behaviour(id, 1);
    host().set_party_ai_target_party(id, 0);
    host().set_party_ai_target_position(id, 1.0f, 2.0f);
    host().set_party_ai_value(id, 1.0f);
    host().set_party_ai_mode(id, 1);
    host().set_party_attack_delay(id, 2.0f);
    host().set_party_share(id, 0, 0.5f);
    host().copy_second_share(id, 0);
    EXPECT_FALSE(host().add_party_particle_system(id, 0));
    host().clear_party_particle_systems(id);
    host().add_troop_experience(id, 100);
    host().set_campaign_rate(id, 2.0f);
  }
  // No map: the world is open steppe, land everywhere and water nowhere.
  static_cast<void>(host().random_reachable_map_point(10.0f, 20.0f, 5.0f));
  vec3 found;
  // ASSERT ends the test if no point is found, so the distance check never reads an unset found.
  ASSERT_TRUE(host().random_map_point_of_terrain(10.0f, 20.0f, 5.0f, false, found));
  // The point must lie strictly inside radius 5 of (10, 20), measured in x and y only.
  EXPECT_LT(std::hypot(found.x - 10.0f, found.y - 20.0f), 5.0f);
  // Asking for water (true) finds none.
  EXPECT_FALSE(host().random_map_point_of_terrain(10.0f, 20.0f, 5.0f, true, found));
  host().set_rest(2.0f, 1, 0);
  host().set_rest_flag(1);
  host().set_party_strength_bounds(0.5f, 1.5f);
  // The same checks as before the changes: the changes made no party.
  expect_no_party();
  EXPECT_EQ(host().player_party(), -1);
  EXPECT_EQ(host().player_troop(), -1);
  // Compared against a default game_script_words, so the changes left the encountered party at its
  // default value.
  EXPECT_EQ(host().game_words().encountered_party, game_script_words{}.encountered_party);
}

}  // namespace
}  // namespace hm
