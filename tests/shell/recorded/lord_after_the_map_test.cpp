// Lord Aldric met from the first menu after a round of the campaign: the
// world map, Eastford ridden into from it (an encounter on the map), the
// merchant's trade, the village's lane and tavern, back to the town and its
// "Back to the first menu". His talk is held in a scene of its own, whose men
// are the ones its spawn records draw from the two sides of the encounter:
// the party the menu's code met (his retinue) must be the other side there,
// not the town the map's encounter met, or he stands nowhere and his picture
// shows nothing but sky.

#include <cmath>

#include "outcome_fixture.h"
#include "render/entity/camera.h"
#include "script/dialog/conversation.h"

using namespace hm;

namespace {

TEST_F(RecordedOutcome, LordAldricStandsInHisTalkAfterTheMapTheTownAndTheVillage) {
  const int lord = troop_index("trp_lord");
  struct seen {
    std::string line;
    bool partner_stands = false;
    bool in_view = false;
  };
  std::vector<seen> lines;
  // The partner of each talk as it opens (a trade's way back into the
  // merchant's talk opens it again).
  std::vector<std::int32_t> partners;
  bool talking = false;
  ASSERT_TRUE(replay("map_town_village_then_lord.txt", [&] {
    const auto* talk = dynamic_cast<const conversation_window*>(g_window_manager.top());
    if (talk && !talking) partners.push_back(g_conversation.partner_troop);
    talking = talk != nullptr;
    if (!talk) return;
    if (talk->speaker_troop != lord || !talk->partner_label) return;
    const std::string line(talk->partner_label->text.view());
    if (lines.empty() || lines.back().line != line) lines.push_back({line});
    seen& now = lines.back();
    // The partner of the talk is his agent, standing in the talk's scene.
    const agent* him = current_mission ? current_mission->get_live_agent(g_conversation.partner_agent) : nullptr;
    now.partner_stands = him && him->troop == lord && him->state == agent_state_alive;
    if (!him || !talk->partner_view) return;
    // The picture's camera looks at his face from a step before him: his
    // head lies ahead of it, within its view, less than two paces off.
    const camera& eye = talk->partner_view->view_camera;
    const vec3 head = him->position() + vec3(0.0f, 0.0f, 1.6f * him->height_factor);
    const vec3 to_head = head - eye.frame.origin;
    const vec3 forward = -eye.frame.rot.u;
    now.in_view = to_head.length() < 2.0f && to_head.length() > 0.2f &&
                  dot_product(get_normalized(to_head), forward) > std::cos(0.35f);
  }));
  // The play went where it says: the merchant's talk at his stall (again
  // after his trade) and in the lane, the farmer's in the tavern, the meat paid for (37 of the player's
  // 300: the sample's price of a side of meat with no trade skill).
  const int merchant = troop_index("trp_merchant"), farmer = troop_index("trp_farmer");
  EXPECT_EQ(partners, (std::vector<std::int32_t>{merchant, merchant, merchant, farmer, lord}));
  EXPECT_EQ(troop_named("trp_player").gold, 300 - 37);
  EXPECT_EQ(count_of(troop_named("trp_player"), kind_named("itm_meat"), false), 1);
  // His greeting, then his news, each with him standing before the camera.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, "Lord Aldric looks you over. Speak, traveller.");
  EXPECT_EQ(lines[1].line, "The looters grow bold on the road. Keep your blade close.");
  for (const seen& s : lines) {
    EXPECT_TRUE(s.partner_stands) << s.line;
    EXPECT_TRUE(s.in_view) << s.line;
  }
}

}  // namespace
