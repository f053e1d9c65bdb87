// How the program starts a conversation: the dispatcher's requests of the
// world map's side (a party's or a troop's talk, a game menu's talk in a
// scene) start the talk marked as begun from the map, which module
// conditions read; only the mission screen's own talks are not.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "script/dialog/conversation.h"
#include "script/ops/encounter.h"
#include "shell/state/application_hosts.h"
#include "shell/state/state_dispatcher.h"
#include "shell/support/started_game.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class ConversationStart : public test::started_game {
 protected:
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::game_menu});
  }
};

// Each request runs the game's own start of the talk (no stand-in), from a
// conversation object left as a scene's talk would leave it.
TEST_F(ConversationStart, TalksTheMapsSideStartsAreMarkedAsBegunOnTheMap) {
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  const campaign_state& st = c->state;
  struct request_case {
    const char* what;
    std::uint32_t bit;
  };
  const request_case cases[] = {
      {"a troop", meta_request::troop_conversation},
      {"a party's leader", meta_request::party_conversation},
      // A game menu's talk in a scene of the town's template.
      {"a troop in a menu's scene", meta_request::scene_conversation},
  };
  for (const request_case& r : cases) {
    SCOPED_TRACE(r.what);
    g_conversation.on_map = false;
    g_meta_mission.conversation_troop = st.player_troop;
    g_meta_mission.other_party = st.player_party;
    g_meta_mission.conversation_party = st.player_party;
    app->state_hosts->words.conversation_troop = st.player_troop;
    app->state_hosts->words.jump_template = 0;
    app->state_hosts->words.jump_scene = 0;
    g_meta_mission.request_mask |= r.bit;
    frame();
    g_window_manager.dispatch_meta_mission_requests();
    EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
    EXPECT_TRUE(g_conversation.on_map);
    EXPECT_EQ(g_conversation.partner_troop, st.player_troop);
    back_to_the_game_menu();
    ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  }
}

}  // namespace
