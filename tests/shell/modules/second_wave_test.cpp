// A module of the tests' own (tests/modules/second_wave/) played by the
// running game: the sample's first battle with one more trigger, run every
// frame, that asks the looters' spawn record for one more man (the entry
// group operation that counts a record's agents in a running mission). The
// band has no more men than the five that come at first, so the reinforcement
// check finds nobody and holds the record back, and the next frame asks
// again: from the moment the trigger has run until the next check, the enemy
// has men still to come. Its skin gives a man's shout a voice (snd_battle).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "mission/ai/ai_behaviour.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "platform/audio/audio.h"
#include "shell/support/sounds_heard.h"
#include "shell/support/started_game.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class SecondWaveModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("second_wave"); }
};

constexpr int shout_action = 295;

struct shout_seen {
  int agent = -1;
  int count = 0;  // the man's shouts with this one
  int mode = -1;
  int action = -1;
  std::uint32_t flags = 0;
  float speed = 0.0f;
  vec3 at;
  bool heard = false;  // his voice played at him in the same frame
};

// Once the last looter has fallen, an alarmed man with no enemy in sight
// while the enemy's team still has men to come waits for them (mode 12) and,
// with a draw below 0.6 of each movement pass, calls out: his input's top
// byte 1 asks for the shout, action 295 on the upper body with priority 64
// and bit 24 at speed 1.0, at most three times a man, each with his voice 6
// at him. Nobody calls out while a looter stands.
TEST_F(SecondWaveModule, MenWithNoEnemyLeftCallOutForTheWaveStillToCome) {
  test::audio_recording recording;
  ASSERT_NE(recording.audio, nullptr) << "the game plays on the silent output in tests";
  const std::set<int> voice = test::sample_handles_of("snd_battle");
  ASSERT_FALSE(voice.empty());
  new_game();
  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_NE(current_mission, nullptr);
  const mission& m = *current_mission;

  recording.take();
  std::vector<int> counts;
  std::vector<shout_seen> shouts;
  bool shouted_among_looters = false;
  bool looters_down = false;
  int most = 0;
  for (int f = 0; f < 9000 && g_window_manager.top_id() == window_id::mission_screen; ++f) {
    frame(16'667);
    const std::vector<platform::audio_call> calls = recording.take();
    int looters = 0;
    for_each_live_agent(m.agents, [&](const agent& a) { looters += a.kind == agent_kind_human && a.team == 1 && a.is_alive() ? 1 : 0; });
    const std::vector<vec3> heard = test::places_played(calls, voice);
    for_each_live_agent(m.agents, [&](const agent& a) {
      if (a.kind != agent_kind_human) return;
      if (counts.size() <= static_cast<std::size_t>(a.index)) counts.resize(static_cast<std::size_t>(a.index) + 1, 0);
      int& before = counts[static_cast<std::size_t>(a.index)];
      most = std::max(most, a.shout_count);
      if (a.shout_count == before) return;
      if (!looters_down) shouted_among_looters = true;
      const action_channel& upper = a.channels[1];
      shout_seen s;
      s.agent = a.index;
      s.count = a.shout_count - before;
      s.mode = a.ai.mode;
      s.action = upper.requested_action >= 0 ? upper.requested_action : upper.action;
      s.flags = upper.flags;
      s.speed = upper.speed;
      s.at = a.position();
      for (const vec3& v : heard) s.heard = s.heard || (v - s.at).length() < 0.5f;
      shouts.push_back(s);
      before = a.shout_count;
    });
    if (looters == 0) looters_down = true;
  }

  ASSERT_TRUE(looters_down) << "the looters still stand";
  EXPECT_FALSE(shouted_among_looters);
  ASSERT_FALSE(shouts.empty()) << "nobody called out for the enemy still to come";
  EXPECT_LE(most, 3);
  for (const shout_seen& s : shouts) {
    SCOPED_TRACE(s.agent);
    EXPECT_NE(s.agent, m.player_agent);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.mode, ai_mode_reinforce);
    EXPECT_EQ(s.action, shout_action);
    EXPECT_EQ(s.flags & 0x1FFFFu, 64u);
    EXPECT_NE(s.flags & (1u << 24), 0u);
    EXPECT_FLOAT_EQ(s.speed, 1.0f);
    EXPECT_TRUE(s.heard);
  }
}

}  // namespace
