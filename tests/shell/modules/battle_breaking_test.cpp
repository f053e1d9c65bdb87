// The sample with the simple triggers of tests/modules/battle_breaking/: a
// trigger of the map battles' rounds takes the side the round hands it
// first (the attacked side) out of its battle by the module operation for
// it. In the started game the patrol, set on the Looter Band, fights one
// round and the battle is over for both: each is free again with its men,
// none is beaten, and the battle is gone from the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_ai.h"
#include "campaign/party/party.h"
#include "engine/app/input_state.h"
#include "platform/input/key_codes.h"
#include "script/interpreter/executor.h"
#include "script/program/operation.h"
#include "shell/support/started_game.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

class BattleBreakingModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("battle_breaking"); }
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(BattleBreakingModule, ASideLeavingItsBattleEndsItForBothAfterOneRound) {
  ASSERT_NE(to_the_map(), nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  party* patrol = st.find_party(party_named(st, "p_patrol"));
  party* band = st.find_party(party_named(st, "p_looter_band"));
  ASSERT_NE(patrol, nullptr);
  ASSERT_NE(band, nullptr);
  const std::size_t log_before = test::read_text(home->log_file()).size();

  // The patrol, beside the band, is sent at it as the sample's camp sends
  // it word (its own decisions held, the band its quarry); the map's time
  // runs (Space).
  ASSERT_TRUE(st.place_on_map(*patrol, band->position.x - 0.6f, band->position.y));
  statement_block word;
  append_operation(word, single_operation(1603, {patrol->id, 0x10000, 1}));
  append_operation(word, single_operation(1640, {patrol->id, 4}));
  append_operation(word, single_operation(1641, {patrol->id, band->id}));
  ASSERT_TRUE(run_statement_block(word, 0));
  // The word is taken up at the patrol's next decision, which falls due only
  // as campaign time passes (up to 0.4 hours away); it is made due now, as
  // when the rider reaches a patrol about to choose its way. Else the band,
  // lighter and faster, may take its own next decision first, see the patrol
  // beside it and run, and the patrol never catches it.
  patrol->ai_timer.set_elapsed(patrol->ai_interval);
  patrol->checks_due = 0;
  g_input_state.keys[platform::key::space] = 1;
  int slot = -1;
  for (int i = 0; i < 600 && slot < 0; ++i) {
    frame();
    slot = patrol->map_event;
  }
  ASSERT_GE(slot, 0) << "the patrol never came to blows with the band";
  ASSERT_EQ(band->map_event, slot);
  const std::int32_t patrol_men = patrol->count_members();
  const std::int32_t band_men = band->count_members();
  // Until the battle the patrol is in is no longer this one.
  for (int i = 0; i < 3000 && patrol->map_event == slot; ++i) frame();
  g_input_state.keys[platform::key::space] = 0;

  ASSERT_NE(patrol->map_event, slot);
  EXPECT_EQ(band->map_event, -1);
  EXPECT_NE(band->current_behaviour, behaviour::in_battle);
  // Both are still on the map, each with the men the round left it: nobody
  // was beaten, and only the one round was fought.
  ASSERT_EQ(st.find_party(band->id), band);
  EXPECT_GT(band->count_members(), 0);
  EXPECT_GT(patrol->count_members(), 0);
  EXPECT_LE(band->count_members(), band_men);
  EXPECT_LE(patrol->count_members(), patrol_men);
  const std::string log = test::read_text(home->log_file()).substr(log_before);
  EXPECT_EQ(count_of(log, "Battle on the map, round: Westmarch Patrol"), 1u) << log;
  EXPECT_EQ(log.find("Battle on the map over:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Looter Band is gone from the map."), std::string::npos) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
}

}  // namespace
