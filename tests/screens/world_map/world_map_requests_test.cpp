// What module scripts and the upkeep leave for the world map, served by the
// running game's own map window: a screen a map trigger asks for opens and
// the other triggers keep running, a question's answer reaches the module's
// answer triggers, and requests pending together are served one a frame in
// their fixed order.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "engine/app/input_state.h"
#include "module/loading/game.h"
#include "script/dialog/conversation.h"
#include "module/records/game_menu.h"
#include "script/ops/encounter.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/support/started_game.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/game_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"
#include "platform/input/key_codes.h"
#include "screens/support/world_map_window_access.h"

using namespace hm;

namespace {
namespace key = hm::platform::key;


using test::key_press;

std::int64_t& global(int i) { return g_script_state.global_variables.at(static_cast<std::size_t>(i)); }

// A simple trigger that runs on every check of campaign time.
simple_trigger every_check(std::initializer_list<single_operation> ops) {
  simple_trigger t;
  t.interval = 0.0f;
  for (const single_operation& op : ops) append_operation(t.block, op);
  return t;
}

single_operation count_into(int global_index) { return single_operation(opcode::val_add, {global_operand(global_index), 1}); }

class WorldMapRequests : public test::started_game {
 protected:
  void SetUp() override {
    w = to_the_map();
    ASSERT_NE(w, nullptr);
    c = app->campaign();
    ASSERT_NE(c, nullptr);
    kept_triggers = g_game->simple_triggers;
    for (int i = 8; i < 13; ++i) global(i) = 0;
    // A battle an earlier test's encounter left the player's party in is
    // over.
    if (const party* p = c->state.find_party(c->state.player_party); p && p->map_event >= 0)
      c->state.end_battle(p->map_event);
  }
  void TearDown() override {
    g_game->simple_triggers = kept_triggers;
    words().screen_change_code = 0;
    words().answer = -1;
    c->time.notice_pending = 0;
    c->time.conversation_pending = 0;
    c->state.rest_time = 0.0f;
    c->state.rest_flag = 0;
  }
  game_script_words& words() { return c->campaign_host.game_words(); }
  // The module's triggers replaced by these, on the campaign clock.
  void use_triggers(std::vector<simple_trigger> list) {
    g_game->simple_triggers.triggers.assign(list.begin(), list.end());
  }

  // The map window again on top, as a conversation's leaving brings it.
  void back_to_the_map() {
    g_window_manager.set_window(window_id::world_map);
    w = dynamic_cast<world_map_window*>(g_window_manager.top());
    ASSERT_NE(w, nullptr);
  }
  static std::int32_t troop_named(const char* id) {
    for (std::size_t i = 0; i < g_game->troops.size(); ++i)
      if (g_game->troops[i].id.view() == id) return static_cast<std::int32_t>(i);
    return -1;
  }

  world_map_window* w = nullptr;
  campaign_game* c = nullptr;
  simple_trigger_list kept_triggers;
};

TEST_F(WorldMapRequests, AMenuAMapTriggerJumpsToOpensAndEveryTriggerRunsAgainAfterIt) {
  ASSERT_GT(g_game_menus.size(), 3u);
  const std::int32_t menu = 3;
  // The second of three triggers jumps to a menu: the jump leaves the
  // triggers after it for that check.
  use_triggers({every_check({count_into(8)}),
                every_check({count_into(9), single_operation(opcode::jump_to_menu, {menu})}),
                every_check({count_into(10)})});
  w->frame(0.05f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(global(8), 1);
  EXPECT_EQ(global(9), 1);
  EXPECT_EQ(global(10), 0);
  EXPECT_EQ(words().screen_change_code, 18);

  // The next frame opens the menu, which leads back to the map, and passes
  // no campaign time.
  w->frame(0.05f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  EXPECT_EQ(g_window_manager.top()->return_window, window_id::world_map);
  EXPECT_EQ(words().current_menu, menu);
  EXPECT_EQ(words().screen_change_code, 0);
  EXPECT_EQ(global(8), 1);

  // Back on the map, with the jump gone, every trigger runs on every check.
  g_game->simple_triggers.triggers[1] = every_check({count_into(9)});
  g_window_manager.set_window(window_id::world_map);
  w = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  w->frame(0.05f);
  w->frame(0.05f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(global(8), 3);
  EXPECT_EQ(global(9), 3);
  EXPECT_EQ(global(10), 2);
}

TEST_F(WorldMapRequests, APresentationAndANotesPageAskedOnTheMapOpenFromIt) {
  struct row {
    const char* what;
    single_operation asks;
    int window;
  };
  const row rows[] = {
      {"presentation", single_operation(opcode::start_presentation, {0}), window_id::presentation},
      {"notes", single_operation(opcode::exit_to_notes, {3, c->state.player_party}), window_id::note},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    use_triggers({every_check({r.asks})});
    w->frame(0.05f);
    use_triggers({});
    w->frame(0.05f);
    EXPECT_EQ(g_window_manager.top_id(), r.window);
    EXPECT_EQ(g_window_manager.top()->return_window, window_id::world_map);
    EXPECT_EQ(words().screen_change_code, 0);
    if (r.window == window_id::presentation) {
      const auto* shown = dynamic_cast<const timed_window*>(g_window_manager.top());
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->presentation_number, 0);
    } else {
      EXPECT_EQ(words().notes_kind, 3);
      EXPECT_EQ(words().notes_id, c->state.player_party);
    }
    g_window_manager.set_window(window_id::world_map);
    w = dynamic_cast<world_map_window*>(g_window_manager.top());
    ASSERT_NE(w, nullptr);
  }
}

TEST_F(WorldMapRequests, AQuestionsAnswerReachesTheAnswerTriggersOnce) {
  // A map trigger asks; the answer triggers (event -8) keep what they are
  // given, and count their runs.
  simple_trigger answered;
  answered.interval = -8.0f;
  append_operation(answered.block, single_operation(opcode::store_trigger_param_1, {global_operand(11)}));
  append_operation(answered.block, count_into(12));
  use_triggers({every_check({single_operation(opcode::show_question, {make_operand(operand_tag::module_string, 0)})}),
                answered});
  global(11) = -1;
  w->frame(0.05f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->buttons[1], nullptr);
  use_triggers({answered});
  box->buttons[1]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(words().answer, 1);
  EXPECT_EQ(global(12), 0);

  w->frame(0.05f);
  EXPECT_EQ(global(11), 1);
  EXPECT_EQ(global(12), 1);
  EXPECT_EQ(words().answer, -1);
  // Served once: the next frames leave the answer triggers alone.
  w->frame(0.05f);
  EXPECT_EQ(global(12), 1);
}

TEST_F(WorldMapRequests, RequestsPendingTogetherAreServedInTheirOrderOneAFrame) {
  // A menu jump wins over Escape, Escape over a notice; the one left waits
  // for the next frame.
  words().current_menu = 3;
  words().screen_change_code = 18;
  {
    key_press escape(key::escape);
    w->frame(0.0f);
  }
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  g_window_manager.set_window(window_id::world_map);
  w = dynamic_cast<world_map_window*>(g_window_manager.top());

  c->time.notice_pending = 1;
  c->time.notice_title = ruv_string("Report");
  c->time.notice_body = ruv_string("Two men deserted.");
  {
    key_press escape(key::escape);
    w->frame(0.0f);
  }
  EXPECT_EQ(g_window_manager.top_id(), window_id::in_game_menu);
  EXPECT_EQ(c->time.notice_pending, 1);
  g_window_manager.set_window(window_id::world_map);
  w = dynamic_cast<world_map_window*>(g_window_manager.top());
  w->frame(0.0f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(c->time.notice_pending, 0);
  EXPECT_EQ(g_window_manager.stack, (std::deque<std::int32_t>{window_id::world_map, window_id::message_box}));
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->text.view()), "Two men deserted.");
  g_window_manager.pop_window();
}

TEST_F(WorldMapRequests, ContactIsServedAsAnEncounterNextFrameBeforeANoticeNeverBeforeTheCampButton) {
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  const std::int32_t looters = party_named(st, "p_looter_band");
  ASSERT_GE(looters, 0);
  // The player's party rides onto the band.
  ASSERT_TRUE(ride_onto(looters));
  g_meta_mission.encounter_event = -1;
  for (int i = 0; i < 600 && player->map_event < 0; ++i) frame();
  const int slot = player->map_event;
  ASSERT_GE(slot, 0);
  // Contact comes in the campaign's time, at the frame's end: the map stays
  // and draws no battle of the player's own, neither swords nor a label.
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(g_meta_mission.encounter_event, -1);
  EXPECT_EQ(world_map_window_access::battle_figure(*w, slot), nullptr);
  const auto label = w->labels.find(-slot - 1);
  EXPECT_TRUE(label == w->labels.end() || label->second->is_hidden());

  // A notice left at the same time goes first; the encounter waits under it.
  c->time.notice_pending = 1;
  c->time.notice_body = ruv_string("The evening report.");
  w->camp_button->raise_event(ui_event::clicked);
  w->frame(0.0f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(g_meta_mission.encounter_event, -1);
  g_window_manager.pop_window();

  // The camp button's click is still waiting in the encounter's frame: the
  // encounter is served and the player's battle stays the band's.
  w->frame(0.0f);
  EXPECT_NE(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(g_meta_mission.encounter_event, slot);
  EXPECT_EQ(player->map_event, slot);
  EXPECT_EQ(words().encountered_party, looters);
  EXPECT_EQ(words().second_encounter_party, -100000);
  for (int i = 0; i < st.events.slot_count(); ++i) {
    const map_event* e = st.events.get(i);
    EXPECT_FALSE(e && e->state != 0 && e->side_parties[0] == player->id && e->side_parties[1] == player->id) << i;
  }
}

}  // namespace

namespace {

// A map trigger asks to talk with a troop: the next frame opens the
// conversation with that troop over the map, and the other triggers keep
// running on every check after it.
TEST_F(WorldMapRequests, ATalkAMapTriggerAsksForOpensWithThatTroopAndTheTriggersRunOn) {
  const std::int32_t merchant = troop_named("trp_merchant");
  ASSERT_GE(merchant, 0);
  use_triggers({every_check({count_into(8), single_operation(opcode::exit_to_conversation, {merchant})}),
                every_check({count_into(9)})});
  w->frame(0.05f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(global(8), 1);

  use_triggers({every_check({count_into(8)}), every_check({count_into(9)})});
  w->frame(0.05f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(g_window_manager.top()->return_window, window_id::world_map);
  EXPECT_EQ(g_conversation.partner_troop, merchant);
  EXPECT_EQ(c->time.conversation_pending, 0);
  EXPECT_EQ(words().screen_change_code, 0);
  // The frame that opened the talk passed no campaign time.
  EXPECT_EQ(global(8), 1);

  back_to_the_map();
  w->frame(0.05f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(global(8), 2);
  EXPECT_EQ(global(9), 2);
}

// A notice wins over a conversation, and a conversation over the player's
// encounter, which waits for the frame after it.
TEST_F(WorldMapRequests, AConversationComesAfterANoticeAndBeforeTheEncounter) {
  const std::int32_t merchant = troop_named("trp_merchant");
  ASSERT_GE(merchant, 0);
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  const std::int32_t looters = party_named(st, "p_looter_band");
  ASSERT_GE(looters, 0);
  const int slot = st.create_battle_event(player->position.x, player->position.y, player->id, looters);
  ASSERT_GE(slot, 0);
  g_meta_mission.encounter_event = -1;
  c->time.notice_pending = 1;
  c->time.notice_body = ruv_string("The evening report.");
  c->time.conversation_pending = 1;
  c->time.conversation_kind = 0;
  c->time.conversation_troop = merchant;

  w->frame(0.0f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(c->time.conversation_pending, 1);
  g_window_manager.pop_window();

  w->frame(0.0f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(g_conversation.partner_troop, merchant);
  EXPECT_EQ(g_meta_mission.encounter_event, -1);
  EXPECT_EQ(player->map_event, slot);

  back_to_the_map();
  EXPECT_EQ(player->map_event, slot);
  // The game's own frame, which lets the dispatcher serve the encounter.
  frame();
  EXPECT_NE(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(g_meta_mission.encounter_event, slot);
  EXPECT_EQ(words().encountered_party, looters);
}

// An encounter starting on the map empties the loot troop (the sample's
// discard pile) of whatever an earlier fight left in it, every one of its 96
// slots, keeping each slot's word; other troops keep their things.
TEST_F(WorldMapRequests, AnEncounterStartsWithTheLootTroopEmptied) {
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  ASSERT_LT(player->map_event, 0);
  const std::int32_t looters = party_named(st, "p_looter_band");
  const std::int32_t pile = troop_named("trp_dump");
  const std::int32_t merchant = troop_named("trp_merchant");
  ASSERT_GE(looters, 0);
  ASSERT_GE(pile, 0);
  ASSERT_GE(merchant, 0);
  EXPECT_EQ(st.loot_troop, pile);
  troop& loot = g_game->troops[static_cast<std::size_t>(pile)];
  for (item& it : loot.inventory) it = item{1, 7};
  const item kept = g_game->troops[static_cast<std::size_t>(merchant)].inventory[0] = item{1, 0};

  const int slot = st.create_battle_event(player->position.x, player->position.y, player->id, looters);
  ASSERT_EQ(player->map_event, slot);
  frame();
  ASSERT_NE(g_window_manager.top_id(), window_id::world_map);
  ASSERT_EQ(g_meta_mission.encounter_event, slot);
  ASSERT_EQ(loot.inventory.size(), 96u);
  for (std::size_t i = 0; i < loot.inventory.size(); ++i) {
    EXPECT_EQ(loot.inventory[i].kind, -1) << i;
    EXPECT_EQ(loot.inventory[i].word, 7u) << i;
  }
  EXPECT_EQ(g_game->troops[static_cast<std::size_t>(merchant)].inventory[0].kind, kept.kind);
}

}  // namespace
