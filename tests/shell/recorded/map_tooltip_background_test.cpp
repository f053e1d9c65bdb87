// The tooltip of a party on the world map stands on a box whose colour tells
// how the party stands towards the player: dark red for an enemy, grey for
// the indifferent, dark green for a friend. Played from
// data/inputs/map_party_menu.txt in this process as a headless run plays
// it: the pointer rests on the Looters, who are at war with everyone, and
// the box drawn behind their tooltip is the dark red one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_ai.h"
#include "campaign/party/campaign_state.h"
#include "engine/resource/mesh.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

class RecordedTooltipBackground : public test::recorded_outcome {};

TEST_F(RecordedTooltipBackground, AnEnemysTooltipStandsOnTheDarkRedBox) {
  std::int32_t party_id = -1;
  float relation = 0.0f;
  std::set<std::uint32_t> box_colours;
  ASSERT_TRUE(replay("map_party_menu.txt", [&] {
    campaign_game* c = app->campaign();
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (!c || !map || map->tooltip_kind != 1 || party_id >= 0) return;
    party_id = map->tooltip_id;
    const party* p = c->state.find_party(party_id);
    const party* player = c->state.find_party(c->state.player_party);
    ASSERT_TRUE(p && player);
    relation = get_party_relation(c->state, *p, *player);
    ASSERT_NE(g_ui_manager.overlay_box_mesh, nullptr);
    for (const mesh_vertex& v : g_ui_manager.overlay_box_mesh->get_vertices()) box_colours.insert(v.color);
  }));
  ASSERT_GE(party_id, 0) << "no party's tooltip was shown";
  EXPECT_LT(relation, -0.001f);
  EXPECT_EQ(box_colours, (std::set<std::uint32_t>{0xFF200000u}));
}

}  // namespace
