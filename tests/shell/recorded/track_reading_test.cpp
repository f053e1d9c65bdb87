// A track read by a party that can track, played from data/inputs/map_tracks.txt
// in this process as a headless run plays it. The sample's own tracking
// skill goes no higher than 0, so its player only ever learns that a track
// is a track; here the skill is opened up to 10 and the player made a
// tracker of level 2 as the map comes up, as a module with tracking lets him
// be. His party then tracks at 3 (his own 2, and 1 more for a leader of at
// least 2), and the tooltip over the track tells its age and the size of the
// party that left it, and the tracks are drawn in colours that tell their
// age instead of the untold grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/map/map_scene.h"
#include "campaign/party/campaign_state.h"
#include "campaign/visibility/map_visibility.h"
#include "engine/resource/mesh.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

constexpr int tracking = 16;

class RecordedTrackReading : public test::recorded_outcome {
 protected:
  void TearDown() override { g_skills[tracking].max_level = kept_max_level_; }
  int kept_max_level_ = g_skills[tracking].max_level;
};

TEST_F(RecordedTrackReading, ATrackerReadsTheTracksAgeAndItsPartysSizeAndSeesThemInColour) {
  struct seen {
    std::int32_t track = -1;
    float age = 0.0f;
    std::uint32_t word = 0;
    int party_tracking = -1;
    std::vector<std::string> lines;
    std::vector<std::uint32_t> colours;
    std::vector<float> sizes;
    std::vector<std::uint32_t> drawn;
  } shown;
  bool made_tracker = false;
  ASSERT_TRUE(replay("map_tracks.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c || !g_game || g_window_manager.top_id() != window_id::world_map) return;
    if (!made_tracker) {
      g_skills[tracking].max_level = 10;
      g_game->troops[static_cast<std::size_t>(g_game->player_troop)].set_skill_level(tracking, 2);
      made_tracker = true;
    }
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (!map || map->tooltip_kind != 3 || shown.track >= 0) return;
    shown.track = map->tooltip_id;
    ASSERT_LT(static_cast<std::size_t>(shown.track), c->map.tracks.size());
    const map_track& t = c->map.tracks[static_cast<std::size_t>(shown.track)];
    shown.age = t.age;
    shown.word = t.word;
    for (int i = 0; i < g_ui_manager.overlay_count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      shown.lines.emplace_back(g_ui_manager.overlay_texts[k].view());
      shown.colours.push_back(g_ui_manager.overlay_line_colours[k]);
      shown.sizes.push_back(g_ui_manager.overlay_line_sizes[k]);
    }
    if (const party* p = c->state.find_party(c->state.player_party))
      shown.party_tracking = p->get_skill_level(c->state, tracking);
    if (const mesh* m = c->scene.track_mesh) {
      const auto& vertices = m->get_vertices();
      for (std::size_t v = 0; v < vertices.size(); ++v) shown.drawn.push_back(vertices[v].color);
    }
  }));
  ASSERT_GE(shown.track, 0) << "no track's tooltip was shown";
  EXPECT_EQ(shown.party_tracking, 3);
  // The track the pointer finds: laid a little over half an hour before by a
  // party of ten (the word's low byte), not battle remains.
  EXPECT_EQ(static_cast<int>(shown.age), 0);
  EXPECT_EQ(shown.word & 0xFFu, 10u);
  EXPECT_EQ(shown.word & track_battle_remains, 0u);
  // Level 3: the age's step is 0 / 3 + (2 - 3) x 2 = -2, raised to 1, so the
  // hours run from 0 to 0, both raised to 1: one hour. The size's step is
  // 10 / 3 - 2 = 1: exactly 10.
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"Tracks", "Made about an hour ago.", "Left by a party of about 10."}));
  EXPECT_EQ(shown.colours, (std::vector<std::uint32_t>{0xFFF0E0D0u, 0xFFF0F0F0u, 0xFFF0F0F0u}));
  ASSERT_EQ(shown.sizes.size(), 3u);
  EXPECT_FLOAT_EQ(shown.sizes[1], 0.025f);
  EXPECT_FLOAT_EQ(shown.sizes[2], 0.025f);
  // Every shown track is drawn (the cheat shows them all) in the colour of
  // its age, none in the grey a poor tracker sees. The track under the
  // pointer, 0.525 hours old against a lifetime base of 3 + 8: a = 0.0477,
  // t = 0.143, so (1.2 - 0.043, 0.8 x 0.143, 0) = (1.157 held at 1, 0.1145, 0):
  // red 255, green 29.
  ASSERT_FALSE(shown.drawn.empty());
  EXPECT_EQ(std::count(shown.drawn.begin(), shown.drawn.end(), 0xFFA8A8A8u), 0);
  EXPECT_GT(std::count(shown.drawn.begin(), shown.drawn.end(), 0xFFFF1D00u), 0);
}

}  // namespace
