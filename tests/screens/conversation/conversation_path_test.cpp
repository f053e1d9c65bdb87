// Conversations and meetings in the running program: from the sample's first
// menu the player meets Lord Aldric's retinue and talks to the lord in the
// conversation window, then meets the retinue in the meeting window; in town
// the merchant trades. Each way a talk ends (leave, a battle, the notes, a
// trade) goes where the window sends it, and a meeting's attack leads to a
// battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/records/mission_template.h"
#include "platform/gpu/null_device.h"
#include "platform/window/window.h"
#include "script/dialog/conversation.h"
#include "script/ops/encounter.h"
#include "shell/game_application.h"
#include "shell/state/state_dispatcher.h"
#include "shell/support/shell_test_support.h"
#include "shell/support/started_game.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "shell/windows/conversation_scene.h"
#include "render/scene/scene_world.h"
#include "screens/mission/view_effects.h"
#include "screens/conversation/conversation_window.h"
#include "widgets/widget/widget_kinds.h"
#include "screens/meeting/meeting_window.h"
#include "screens/notes/game_log_window.h"
#include "screens/notes/note_window.h"
#include "screens/notes/quests_window.h"
#include "widgets/text/rich_text.h"
#include "screens/menus/game_menu_window.h"
#include "screens/character/character_window.h"
#include "screens/party/party_window.h"
#include "screens/inventory/inventory_window.h"
#include "module/records/item_kind.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "render/terrain/terrain_generator.h"
#include "screens/party/script_trade_rules.h"
#include "script/hooks/game_hooks.h"
#include "campaign/party/party.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "support/hook_scripts.h"

using namespace hm;

namespace {


constexpr std::int32_t lord = 9;
constexpr std::int32_t merchant = 5;
constexpr std::int32_t retinue = 7;
const std::vector<std::string> merchant_answers{"Show me your goods.", "Not today.",
                                                "Could you keep some of my things?",
                                                "Do you know of men looking for work?"};

class TalkingGame : public test::started_game {
 protected:
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    // Every test starts from the first menu, the stand-in for the map.
    g_meta_mission.request_mask = 0;
    g_window_switch_state.launch_mode = 0;
    app->campaign()->campaign_host.game_words().current_menu = 0;
    g_window_manager.window(window_id::game_menu)->return_window = window_id::character;
    g_window_manager.set_window(window_id::game_menu);
    frame();
    ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  }
  // Clicks the shown option with that text in the game menu.
  static void take_menu_option(const std::string& text) {
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    int found = -1;
    for (int i = 0; i < menu->option_count; ++i)
      if (std::string(menu->option_buttons[static_cast<std::size_t>(i)]->text.view()) == text) found = i;
    ASSERT_GE(found, 0) << text;
    menu->option_buttons[static_cast<std::size_t>(found)]->raise_event(ui_event::clicked);
    menu->frame(0.02f);
    frame();
  }
  static conversation_window* talk() { return dynamic_cast<conversation_window*>(g_window_manager.top()); }
  static std::vector<std::string> answers() {
    std::vector<std::string> out;
    conversation_window* w = talk();
    if (!w) return out;
    for (int i = 0; i < w->choice_count; ++i)
      out.emplace_back(w->choice_buttons[static_cast<std::size_t>(i)]->text.view());
    return out;
  }
  // The player's answer i, as a click on its button in the window's frame.
  static void answer(int i) {
    conversation_window* w = talk();
    ASSERT_NE(w, nullptr);
    ASSERT_LT(i, w->choice_count);
    w->choice_buttons[static_cast<std::size_t>(i)]->raise_event(ui_event::clicked);
    w->frame(0.02f);
  }
  // A click to go on while no answers are offered; the close code it met.
  static std::int32_t go_on() {
    conversation_window* w = talk();
    EXPECT_NE(w, nullptr);
    if (!w) return 0;
    EXPECT_LT(w->choice_count, 2);
    std::int32_t result = 0;
    w->choose(-2, result);
    if (result != 0) w->act_on_result(result);
    frame();
    return result;
  }
  // The one living man of the troop in the talk's scene, on his feet, who
  // is the talk's partner; null (with the failure said) when he stands there
  // more than once or not at all.
  static const agent* partner_standing_once(std::int32_t troop) {
    const mission& m = *current_mission;
    std::vector<int> his;
    for (int i = m.first_live_agent(); i >= 0 && i < m.agents.count(); i = m.next_live_agent(i))
      if (m.get_live_agent(i)->troop == troop) his.push_back(i);
    EXPECT_EQ(his.size(), 1u) << "the partner stands in the talk more than once (or not at all)";
    if (his.size() != 1u) return nullptr;
    const agent* him = m.get_live_agent(his[0]);
    EXPECT_FALSE(him->is_horse());
    EXPECT_EQ(g_conversation.partner_agent, his[0]);
    return him;
  }
  // A few frames of the talk, drawn as the game draws them: the partner's
  // head, as the scene poses it, falls inside the view, near its middle
  // across (the camera faces him), and in front of the camera; the view's
  // last drawing submitted his body, the one man in the scene.
  static void expect_seen_and_drawn(const agent& him) {
    for (int i = 0; i < 5; ++i) frame();
    conversation_window* w = talk();
    ASSERT_NE(w, nullptr);
    const camera& eye = w->partner_view->view_camera;
    hm::frame head = hm::frame::identity();
    ASSERT_TRUE(current_mission->services().agent_head_frame(*current_mission, him, head));
    float x = -1.0f, y = -1.0f;
    ASSERT_TRUE(eye.world_to_screen(head.origin, x, y)) << "his head is behind the camera";
    EXPECT_GT(x, 0.25f);
    EXPECT_LT(x, 0.75f);
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 1.0f);
    const vec3 look = -eye.frame.rot.u;
    EXPECT_GT(dot_product(head.origin - eye.frame.origin, look), 0.1f);
    auto* scene = dynamic_cast<mission_conversation_scene*>(w->scene);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(him.agent_entity, nullptr);
    ASSERT_NE(him.agent_entity->animated_skeleton, nullptr);
    const skeleton_instance& pose = *him.agent_entity->animated_skeleton;
    EXPECT_FALSE(pose.skinned_meshes.empty() && pose.skinned_lod_groups.empty());
    // His meshes are in the talk's view: queued again without him, it holds
    // fewer.
    // (A queue adds to what the view's list holds until it is drawn.)
    auto queued = [&] {
      const std::size_t before = scene->drawing.view.render_list.size();
      scene->drawing.queue(*current_mission, scene->drawing.view.camera, scene->drawing.view.viewport);
      return scene->drawing.view.render_list.size() - before;
    };
    const std::size_t with_him = queued();
    him.agent_entity->visible = false;
    EXPECT_LT(queued(), with_him);
    him.agent_entity->visible = true;
    // The scene's view follows the talk's camera, not the battle view's last
    // one: the sun's flare and the sky are placed from the talk's eye, and
    // the agents' detail is set at the close view's doubled scale.
    const mission& m = *current_mission;
    EXPECT_NEAR((m.view_camera_position - eye.frame.origin).length(), 0.0f, 1e-4f);
    ASSERT_NE(m.scene, nullptr);
    EXPECT_NEAR((m.scene->camera_position - eye.frame.origin).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((m.scene->camera_direction + eye.frame.rot.u).length(), 0.0f, 1e-4f);
    const view_effects_inputs in = current_view_effects(0.0f, false);
    const float base = (in.screen_width + in.screen_height) * 0.5f / 1150.0f * (0.75f + 0.5f * in.detail_option) * 2.0f;
    const float d = (him.agent_entity->frame.origin - eye.frame.origin).length();
    EXPECT_NEAR(him.agent_entity->lod_factor, base / std::max(d, 1.0f), 1e-3f);
  }
  static void meet_the_lord() {
    take_menu_option("Meet Lord Aldric's retinue on the road");
    ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
    EXPECT_EQ(g_conversation.partner_troop, lord);
    EXPECT_EQ(std::string(talk()->partner_label->text.view()), "Lord Aldric looks you over. Speak, traveller.");
    EXPECT_EQ(std::string(talk()->utterer_name_label->text.view()), "Lord Aldric");
  }


  // The lord's other business: each answer's reply opens its screen with him
  // or his retinue; back from it he asks what else there is.
  static void open_the_lords_business() {
    ASSERT_NO_FATAL_FAILURE(meet_the_lord());
    answer(4);
    ASSERT_EQ(std::string(talk()->partner_label->text.view()), "Speak plainly.");
    ASSERT_EQ(answers(), (std::vector<std::string>{"Let me see your arms, my lord.",
                                                   "Some of your men could ride with me.",
                                                   "Take some of my men into your retinue.",
                                                   "Let us look over both our companies.",
                                                   "I have captives to hand over.",
                                                   "Tell me of yourself, my lord.",
                                                   "How would you train a fighting man like yourself?",
                                                   "That is all."}));
  }
  // The answer taken and the click after the reply: the code met.
  static std::int32_t take(int i) {
    answer(i);
    return go_on();
  }
  static void expect_the_lord_asks_on() {
    ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
    EXPECT_EQ(std::string(talk()->partner_label->text.view()), "What else?");
    EXPECT_EQ(answers().size(), 8u);
  }
  static party& party_of(std::int32_t id) { return *app->campaign()->state.find_party(id); }
};

TEST_F(TalkingGame, TheLordIsMetInTheConversationWindowAndTheTalkEndsInTheMeeting) {
  ASSERT_NO_FATAL_FAILURE(meet_the_lord());
  // He stands in the talk's scene: the scene conversation set the mission up
  // with the menu's jump values (the village, the town template).
  EXPECT_EQ(current_mission->scene_index, 1);
  EXPECT_EQ(current_mission->template_index, 0);
  EXPECT_GE(g_conversation.partner_agent, 0);
  EXPECT_EQ(answers(), (std::vector<std::string>{"I have come to test my sword against yours!",
                                                 "What news of the march, my lord?",
                                                 "May I see your notes on the march?",
                                                 "Forgive me, my lord. I must go.",
                                                 "There is other business between us, my lord."}));
  EXPECT_TRUE(talk()->press_mouse_label->is_hidden());

  // News: the lord answers and the same four answers come back.
  answer(1);
  EXPECT_EQ(std::string(talk()->partner_label->text.view()),
            "The looters grow bold on the road. Keep your blade close.");
  EXPECT_EQ(answers().size(), 5u);

  // Leaving: his farewell, then a click ends the talk with code 1; the
  // dispatcher finds no menu to go back to on the road and opens the
  // meeting with the retinue.
  answer(3);
  EXPECT_EQ(std::string(talk()->partner_label->text.view()), "Go with care.");
  EXPECT_EQ(talk()->choice_count, 0);
  EXPECT_FALSE(talk()->press_mouse_label->is_hidden());
  EXPECT_EQ(go_on(), conversation_code::leave);
  ASSERT_EQ(g_window_manager.top_id(), window_id::meeting);
  auto* meeting = dynamic_cast<meeting_window*>(g_window_manager.top());
  ASSERT_NE(meeting, nullptr);
  EXPECT_EQ(meeting->meeting_item_count, 2);
  EXPECT_EQ(g_meta_mission.encounter.second_party, retinue);
  // The player's party in the first panel; the met party stands on the
  // other side, in the third, with the lord (a hero, by his health) and his
  // men; nobody is on the player's side of the encounter.
  EXPECT_EQ(std::string(meeting->party_panels[0]->text.view()), "Player's Party");
  EXPECT_TRUE(meeting->party_panels[1]->children.empty());
  const container& met = *meeting->party_panels[2];
  EXPECT_EQ(std::string(met.text.view()), "Lord Aldric's Retinue");
  ASSERT_EQ(met.children.size(), 2u);
  EXPECT_EQ(std::string(met.children[0]->text.view()), "Lord Aldric  100%");
  EXPECT_EQ(std::string(met.children[1]->text.view()), "Swordsman  (4/4)");

  // Attack: a draw of 99 passes the weights of both outcomes without a
  // fight, so the battle of the module's field kind is asked for and its
  // briefing opens.
  meeting->draw_percent = [] { return 99; };
  meeting->choice_buttons[0]->raise_event(ui_event::clicked);
  meeting->frame(0.02f);
  EXPECT_EQ(g_meta_mission.encounter.flags & 0x20u, 0x20u);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission);
  ASSERT_GE(current_mission->template_index, 0);
  EXPECT_EQ(g_mission_templates[static_cast<std::size_t>(current_mission->template_index)].mission_type,
            g_meta_mission.mission_type);
}

TEST_F(TalkingGame, TheLordsChallengeEndsTheTalkInABattle) {
  ASSERT_NO_FATAL_FAILURE(meet_the_lord());
  answer(0);
  EXPECT_EQ(std::string(talk()->partner_label->text.view()), "Then we settle it on the field!");
  // The click after his answer meets the battle code: the field battle on
  // its own scene, against his retinue.
  EXPECT_EQ(go_on(), conversation_code::mission);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  EXPECT_EQ(current_mission->template_index, 2);
  EXPECT_EQ(current_mission->scene_index, 3);
  EXPECT_EQ(app->campaign()->campaign_host.game_words().encountered_party, retinue);
}

TEST_F(TalkingGame, TheLordsNotesChangeTheScreenToTheNotesWindow) {
  ASSERT_NO_FATAL_FAILURE(meet_the_lord());
  answer(2);
  EXPECT_EQ(go_on(), conversation_code::notes);
  EXPECT_EQ(g_window_manager.top_id(), window_id::note);
  EXPECT_EQ(g_window_manager.window(window_id::note)->return_window, window_id::conversation);
  EXPECT_EQ(app->campaign()->campaign_host.game_words().notes_kind, 1);
  EXPECT_EQ(app->campaign()->campaign_host.game_words().notes_id, lord);

  // The module wrote the lord's note at the start of the game: his page
  // shows it, links on to Westmarch, and Westmarch's page links back.
  auto* notes = dynamic_cast<note_window*>(g_window_manager.top());
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->current, (note_page{1, lord}));
  EXPECT_EQ(std::string(notes->title_text.view()), "Lord Aldric");
  EXPECT_EQ(notes->data_text.rfind("Lord Aldric keeps the peace of the march from <p=2>Westmarch</>.", 0), 0u);
  ASSERT_NE(notes->data, nullptr);
  // The module gave the lord's page his picture: it is shown, drawn, and
  // stands in the data box above the text, scrolling with it.
  ASSERT_NE(notes->picture, nullptr);
  EXPECT_FALSE(notes->picture->is_hidden());
  ASSERT_NE(notes->picture->get_mesh(slot_background), nullptr);
  EXPECT_FALSE(notes->picture->get_mesh(slot_background)->get_points().empty());
  EXPECT_GT(notes->picture->size.x, 0.0f);
  EXPECT_GT(notes->picture->size.y, 0.0f);
  EXPECT_EQ(notes->picture->parent, notes->data->parent);
  EXPECT_GE(notes->picture->local_position.y, notes->data->local_position.y + notes->data->size.y);
  const auto to_town = std::find_if(notes->data->links.begin(), notes->data->links.end(),
                                    [](const link_rect& r) { return r.kind == 3 && r.id == 2; });
  ASSERT_NE(to_town, notes->data->links.end());
  notes->data->clicked_rect = static_cast<std::int32_t>(to_town - notes->data->links.begin());
  notes->data->raise_event(ui_event::clicked);
  notes->frame(0.02f);
  EXPECT_EQ(notes->current, (note_page{3, 2}));
  EXPECT_NE(notes->data_text.find("<trp=9>Lord Aldric</>"), std::string::npos);
  notes->back_button->raise_event(ui_event::clicked);
  notes->frame(0.02f);
  EXPECT_EQ(notes->current, (note_page{1, lord}));
  // Return goes back to the talk.
  notes->tabs[static_cast<std::size_t>(note_tab::back)]->raise_event(ui_event::clicked);
  notes->frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
}

// The quest the lord gives at the start is in the quest log, saying where
// the band is to be found, and the message that told of it is in the game
// log with its link.
TEST_F(TalkingGame, TheStartingQuestIsInTheQuestLogAndItsMessageInTheGameLog) {
  auto* quests = dynamic_cast<quests_window*>(g_window_manager.window(window_id::quests));
  ASSERT_NE(quests, nullptr);
  quests->mode = 0;
  quests->return_window = window_id::game_menu;
  g_window_manager.set_window(window_id::quests);
  ASSERT_EQ(quests->rows.size(), 1u);
  EXPECT_EQ(std::string(quests->rows[0]->text.view()), "Clear the Looters");
  quests->rows[0]->raise_event(ui_event::clicked);
  quests->frame(0.02f);
  EXPECT_EQ(std::string(quests->name_area->text.view()), "Clear the Looters");
  // Its text stands in the lines under the name, as many as the box's width
  // needs.
  std::string shown;
  for (int i = 0; i < g_ui_manager.overlay_count; ++i)
    shown += std::string(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view()) + " ";
  EXPECT_NE(shown.find("Drive the Looter Band from the road west of Eastford."), std::string::npos) << shown;
  quests->finished_button->raise_event(ui_event::clicked);
  quests->frame(0.02f);
  EXPECT_TRUE(quests->rows.empty());
  quests->done_button->raise_event(ui_event::clicked);
  quests->frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);

  auto* log = dynamic_cast<game_log_window*>(g_window_manager.window(window_id::game_log));
  ASSERT_NE(log, nullptr);
  log->mode = 1;
  log->return_window = window_id::game_menu;
  g_window_manager.set_window(window_id::game_log);
  ASSERT_NE(log->text, nullptr);
  EXPECT_NE(std::string(log->text->text.view()).find("\t<trp=9>Lord Aldric</> asks you to clear the looters"),
            std::string::npos);
  ASSERT_FALSE(log->text->links.empty());
  EXPECT_EQ(log->text->links.front().kind, 1);
  EXPECT_EQ(log->text->links.front().id, lord);
}

// The word the map gives while the food slot is empty says where food comes
// from, and it is true of the sample: its meat (item kind 1, the goods the
// food slot takes) is in the merchant's stock from the new game on.
TEST_F(TalkingGame, TheEmptyFoodSlotsWordSaysWhereFoodComesFromAndTheMerchantSellsIt) {
  const std::string word(g_translation_table.get_string_by_id("ui_party_has_nothing_to_eat").view());
  EXPECT_NE(word.find("Food slot"), std::string::npos) << word;
  EXPECT_NE(word.find("The merchant sells meat"), std::string::npos) << word;
  ASSERT_GT(g_item_kinds.size(), 1u);
  EXPECT_EQ(std::string(g_item_kinds[1].id.view()), "itm_meat");
  EXPECT_EQ(g_item_kinds[1].type(), item_type::goods);
  int meat = 0;
  for (const item& it : g_game->troops[static_cast<std::size_t>(merchant)].inventory) meat += it.kind == 1 ? 1 : 0;
  EXPECT_GT(meat, 0);
}

TEST_F(TalkingGame, TheMerchantInTownTradesAndTheTalkGoesOnAfterwards) {
  take_menu_option("Ride to the town");
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  take_menu_option("Visit the merchant's stall");
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(g_conversation.partner_troop, merchant);
  EXPECT_EQ(answers(), merchant_answers);
  // His four answers fit the panel: each button lies inside it, and no
  // scroll bar stands beside them.
  {
    const scrollable_container* panel = talk()->choice_panel;
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->scroll_bars[1], nullptr);
    EXPECT_TRUE(panel->scroll_bars[1]->is_hidden());
    for (int i = 0; i < talk()->choice_count; ++i) {
      const widget& b = *talk()->choice_buttons[static_cast<std::size_t>(i)];
      EXPECT_GE(b.absolute_position.y, panel->absolute_position.y - 1e-4f) << i;
      EXPECT_LE(b.absolute_position.y + b.size.y, panel->absolute_position.y + panel->size.y + 1e-4f) << i;
    }
  }
  // The trade's one-time tutorial box is not part of this.
  g_game->inventory_tutorial_shown = true;
  answer(0);
  EXPECT_EQ(go_on(), conversation_code::trade);
  ASSERT_EQ(g_window_manager.top_id(), window_id::inventory);
  const game_window* inventory = g_window_manager.window(window_id::inventory);
  EXPECT_EQ(inventory->mode, 2);
  EXPECT_EQ(inventory->parameters[0], merchant);
  EXPECT_EQ(inventory->return_window, window_id::conversation);
  // Back from the trade the merchant asks on; the code is not met again.
  g_window_manager.set_window(window_id::conversation);
  EXPECT_EQ(std::string(talk()->partner_label->text.view()), "Anything else?");
  EXPECT_EQ(answers(), merchant_answers);
  answer(1);
  EXPECT_EQ(go_on(), conversation_code::leave);
  // The talk was asked for from the town's menu, which comes back.
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  EXPECT_EQ(app->campaign()->campaign_host.game_words().current_menu, 12);

  // The menu that came back still stands where the map would: back on the
  // road, the lord's talk ends in the meeting as it does from the first
  // menu, not back in the town's menu.
  take_menu_option("Back to the first menu");
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  EXPECT_EQ(app->campaign()->campaign_host.game_words().current_menu, 0);
  ASSERT_NO_FATAL_FAILURE(meet_the_lord());
  answer(3);
  EXPECT_EQ(go_on(), conversation_code::leave);
  EXPECT_EQ(g_window_manager.top_id(), window_id::meeting);
}

// The town's menu stands on its picture: the sample's town drawing, copied
// whole into the root's background slot over the menu's sheet, unmoved and
// unscaled (the menu does not ask to be narrowed on wide screens).
TEST_F(TalkingGame, TheTownsMenuShowsItsPicture) {
  take_menu_option("Ride to the town");
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->shown_menu_number(), 12);
  ASSERT_NE(menu->root, nullptr);
  const mesh* picture = menu->root->get_mesh(2);
  ASSERT_NE(picture, nullptr) << "the town's menu draws no picture";
  const mesh* drawing = g_resource_manager.find_mesh(ruv_string("pic_town1"));
  ASSERT_NE(drawing, nullptr);
  const std::vector<mesh_point>& drawn = picture->get_points();
  const std::vector<mesh_point>& source = drawing->get_points();
  ASSERT_FALSE(drawn.empty());
  ASSERT_EQ(drawn.size(), source.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_NEAR(drawn[i].position.x, source[i].position.x, 1e-5f) << i;
    EXPECT_NEAR(drawn[i].position.y, source[i].position.y, 1e-5f) << i;
  }
  // It stands in the free corner over the log, clear of the text (to x 0.66)
  // and the options (to y 0.38), inside the screen.
  for (const mesh_point& pt : drawn) {
    EXPECT_GE(pt.position.x, 0.66f);
    EXPECT_LE(pt.position.x, 1.0f);
    EXPECT_GE(pt.position.y, 0.38f);
    EXPECT_LE(pt.position.y, 0.75f);
  }
  // The sheet is still under it.
  EXPECT_NE(menu->root->get_mesh(0), nullptr);
  // A menu without a picture leaves the slot empty.
  take_menu_option("Back to the first menu");
  menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->root->get_mesh(2), nullptr);
}

// The conversation codes that open another screen hand it the troop talked
// to: the trade unpacks what he wears unless he is a hero keeping his own
// gear, the party screen's prices come out of his purse, and the character
// sheet shows him.
// In the merchant's talk in town, with the merchant's record put back after.
struct merchant_talk {
  merchant_talk() {
    g_game->inventory_tutorial_shown = true;
    take_option_of_top("Ride to the town");
    take_option_of_top("Visit the merchant's stall");
    saved = merchant_record();
  }
  ~merchant_talk() {
    merchant_record() = saved;
    g_window_manager.set_window(window_id::game_menu);
  }
  static troop& merchant_record() { return g_game->troops[static_cast<std::size_t>(merchant)]; }
  static void take_option_of_top(const std::string& text) {
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    if (!menu) return;
    for (int i = 0; i < menu->option_count; ++i) {
      if (std::string(menu->option_buttons[static_cast<std::size_t>(i)]->text.view()) != text) continue;
      menu->option_buttons[static_cast<std::size_t>(i)]->raise_event(ui_event::clicked);
      menu->frame(0.02f);
      return;
    }
  }
  troop saved;
};

int count_of(const troop& t, int kind) {
  int n = 0;
  for (const item& it : t.inventory) n += it.kind == kind ? 1 : 0;
  return n;
}

TEST_F(TalkingGame, ATradeUnpacksWornGearUnlessThePartnerIsAHeroKeepingHisOwn) {
  constexpr int kind = 6;
  const struct {
    std::uint64_t flags;
    bool unpacked;
  } cases[] = {{0x10, true}, {0x10 | 0x1000, false}, {0x1000, true}, {0, true}};
  merchant_talk in_town;
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  ASSERT_EQ(g_conversation.partner_troop, merchant);
  conversation_window* w = talk();
  ASSERT_NE(w, nullptr);
  for (const auto& c : cases) {
    troop& m = merchant_talk::merchant_record();
    m = in_town.saved;
    m.flags = (in_town.saved.flags & ~std::uint64_t{0x1010}) | c.flags;
    for (item& e : m.equipment) e = item{};
    m.equipment[0] = item{kind, 0};
    const int packed = count_of(m, kind);
    EXPECT_TRUE(w->act_on_result(conversation_code::trade));
    EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
    EXPECT_EQ(m.equipment[0].kind == -1, c.unpacked) << "flags " << c.flags;
    EXPECT_EQ(count_of(m, kind), packed + (c.unpacked ? 1 : 0)) << "flags " << c.flags;
  }
}

TEST_F(TalkingGame, CaptivesSoldFromATalkArePaidFromThePartnersPurseAndResetPaysItBack) {
  merchant_talk in_town;
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  campaign_state& st = app->campaign()->state;
  party& player = *st.find_party(st.player_party);
  const std::vector<troop_stack> stacks = player.stacks;
  const std::int32_t stack_count = player.stack_count;
  const std::int32_t hook = g_hook_script_map[static_cast<int>(game_hook_code::game_get_prisoner_price)];
  // Without the module's price script the engine's price stands.
  test::set_hook_script(game_hook_code::game_get_prisoner_price, -1);
  int looter = -1;
  for (int i = 0; i < g_game->troop_count(); ++i)
    if (g_game->troops[static_cast<std::size_t>(i)].id.equals_cstr("trp_looter")) looter = i;
  ASSERT_GE(looter, 0);
  player.add_troop_stack(st, looter, 2, stack_flag_prisoners, 0, true);
  troop& me = g_game->troops[static_cast<std::size_t>(st.player_troop)];
  const std::int32_t my_gold = me.gold;
  merchant_talk::merchant_record().gold = 500;

  ASSERT_TRUE(talk()->act_on_result(conversation_code::party_troop_2));
  auto* screen = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->mode, 2);
  EXPECT_EQ(screen->partner_troop, merchant);
  ASSERT_NE(screen->model, nullptr);
  screen->model->select(0, 1, 0);
  EXPECT_EQ(screen->model->move_selected(true), 2);
  EXPECT_EQ(me.gold, my_gold + 2 * default_prisoner_price);
  EXPECT_EQ(merchant_talk::merchant_record().gold, 500 - 2 * default_prisoner_price);
  screen->model->reset();
  EXPECT_EQ(me.gold, my_gold);
  EXPECT_EQ(merchant_talk::merchant_record().gold, 500);

  test::set_hook_script(game_hook_code::game_get_prisoner_price, hook);
  player.stacks = stacks;
  player.stack_count = stack_count;
  me.gold = my_gold;
}

TEST_F(TalkingGame, TheCharacterCodesShowThePartnersSheet) {
  merchant_talk in_town;
  // The player's own character was made at the start.
  auto* made = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  ASSERT_NE(made, nullptr);
  made->state_word = 1;
  made->creation = creation_state::none;
  for (const std::int32_t code : {conversation_code::character_1, conversation_code::character_2}) {
    g_window_manager.set_window(window_id::conversation);
    ASSERT_NE(talk(), nullptr);
    ASSERT_TRUE(talk()->act_on_result(code));
    auto* sheet = dynamic_cast<character_window*>(g_window_manager.top());
    ASSERT_NE(sheet, nullptr) << code;
    EXPECT_EQ(sheet->troop_id, merchant) << code;
    ASSERT_NE(sheet->name_box, nullptr);
    EXPECT_EQ(std::string(sheet->name_box->text.view()), "Merchant") << code;
    // Done goes back to the talk, and the next sheet opened elsewhere shows
    // the player again.
    sheet->done_button->raise_event(ui_event::clicked);
    sheet->frame(0.02f);
    EXPECT_EQ(g_window_manager.top_id(), window_id::conversation) << code;
    EXPECT_EQ(sheet->keep_troop, 0) << code;
  }
}

// The sample's scripts price what changes hands; each number below is worked
// from the script's rule and the sample's troops, the player having no trade,
// leadership or prisoner management and the commoners' regard standing at 10.
// A wage is (level + 4) / 2 (none for a hero); joining costs ten wages;
// a captive is worth 5 x level + 10.

int troop_index(const char* id) {
  for (int i = 0; i < g_game->troop_count(); ++i)
    if (g_game->troops[static_cast<std::size_t>(i)].id.equals_cstr(id)) return i;
  return -1;
}

troop& troop_record(std::int32_t t) { return g_game->troops[static_cast<std::size_t>(t)]; }

// Takes the first thing of the other side's panel (what he wears, or what
// his pack or chest holds) into the player's pack with the window's own
// clicks, checks that it cost nothing, and leaves back to the talk.
template <std::size_t n>
void take_first_thing_for_nothing(inventory_window* inv, const std::array<item, n>& things, int side, troop& me) {
  ASSERT_NE(inv, nullptr);
  int from = -1;
  for (int i = 0; i < static_cast<int>(n) && from < 0; ++i)
    if (things[static_cast<std::size_t>(i)].kind >= 0) from = i;
  ASSERT_GE(from, 0);
  const int kind = things[static_cast<std::size_t>(from)].kind;
  const std::int32_t gold = me.gold;
  const int free = me.find_free_inventory_slot();
  ASSERT_GE(free, 0);
  inv->click_slot(side, from);
  inv->click_slot(inventory_side::player_inventory, free);
  EXPECT_EQ(inv->total, 0);
  inv->leave_button->raise_event(ui_event::clicked);
  inv->frame(0.02f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(things[static_cast<std::size_t>(from)].kind, -1);
  EXPECT_EQ(me.inventory[static_cast<std::size_t>(free)].kind, kind);
  EXPECT_EQ(me.gold, gold);
}

// Leaves the screen a talk opened with its own button; the talk goes on.
template <class Screen>
void leave_back_to_the_talk(Screen* screen, widget* button) {
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(button, nullptr);
  button->raise_event(ui_event::clicked);
  screen->frame(0.02f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
}

TEST_F(TalkingGame, TheLordsBusinessOpensEachScreenWithHimOrHisRetinue) {
  // The player's own character was made at the start.
  auto* made = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  ASSERT_NE(made, nullptr);
  made->state_word = 1;
  made->creation = creation_state::none;
  // Captives in the player's train for him to buy: asked with none, he
  // hands over his own first.
  campaign_state& st = app->campaign()->state;
  party& mine = party_of(st.player_party);
  const party mine_before = mine;
  mine.add_troop_stack(st, troop_index("trp_looter"), 2, stack_flag_prisoners, 0, true);
  ASSERT_NO_FATAL_FAILURE(open_the_lords_business());
  const struct {
    int answer;
    std::int32_t code;
    std::int32_t window;
    std::int32_t mode;
  } cases[] = {
      {0, conversation_code::trade_partner, window_id::inventory, 4},
      {1, 5, window_id::party, 1},
      {2, 6, window_id::party, 6},
      {3, 7, window_id::party, 7},
      {4, conversation_code::party_troop_2, window_id::party, 2},
      {5, conversation_code::character_1, window_id::character, 1},
      {6, conversation_code::character_2, window_id::character, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    if (c.answer > 0) {
      // Back in the talk from the last screen.
      g_window_manager.set_window(window_id::conversation);
      ASSERT_NO_FATAL_FAILURE(expect_the_lord_asks_on());
    }
    EXPECT_EQ(take(c.answer), c.code);
    ASSERT_EQ(g_window_manager.top_id(), c.window);
    const game_window* w = g_window_manager.top();
    EXPECT_EQ(w->mode, c.mode);
    EXPECT_EQ(w->return_window, window_id::conversation);
    if (const auto* p = dynamic_cast<const party_window*>(w)) {
      ASSERT_NE(p->model, nullptr);
      EXPECT_EQ(p->partner_troop, lord);
      // Selling captives goes to the emptied stand-in party; the others show
      // the retinue met on the road.
      if (c.mode == 2) {
        EXPECT_NE(p->model->partner_party(), retinue);
      } else {
        EXPECT_EQ(p->model->partner_party(), retinue);
      }
    }
    if (const auto* sheet = dynamic_cast<const character_window*>(w)) {
      EXPECT_EQ(sheet->troop_id, lord);
      ASSERT_NE(sheet->name_box, nullptr);
      EXPECT_EQ(std::string(sheet->name_box->text.view()), "Lord Aldric");
    }
    if (c.window == window_id::inventory) {
      EXPECT_EQ(w->parameters[0], lord);
    }
  }
  // "That is all." brings back his first question's answers.
  g_window_manager.set_window(window_id::conversation);
  answer(7);
  EXPECT_EQ(std::string(talk()->partner_label->text.view()), "As you will.");
  EXPECT_EQ(answers().size(), 5u);
  mine = mine_before;
}

// His sword taken from what he wears: it is gone from him and in the
// player's pack, and nothing is paid.
TEST_F(TalkingGame, TheLordsArmsChangeHandsFromWhatHeWears) {
  ASSERT_NO_FATAL_FAILURE(open_the_lords_business());
  troop& him = troop_record(lord);
  troop& me = troop_record(app->campaign()->state.player_troop);
  const troop him_before = him, me_before = me;
  ASSERT_EQ(take(0), conversation_code::trade_partner);
  auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(inv, nullptr);
  ASSERT_NO_FATAL_FAILURE(take_first_thing_for_nothing(inv, him.equipment, inventory_side::other_equipment, me));
  EXPECT_EQ(him.gold, him_before.gold);
  ASSERT_NO_FATAL_FAILURE(expect_the_lord_asks_on());
  him = him_before;
  me = me_before;
}

// One of his swordsmen rides with the player: the retinue has one fewer.
TEST_F(TalkingGame, OneOfTheLordsMenJoinsThePlayer) {
  ASSERT_NO_FATAL_FAILURE(open_the_lords_business());
  const int swordsman = troop_index("trp_swordsman");
  party& mine = party_of(app->campaign()->state.player_party);
  party& his = party_of(retinue);
  const party mine_before = mine, his_before = his;
  const std::int32_t had = members_of(mine, swordsman);
  ASSERT_EQ(members_of(his, swordsman), 4);
  ASSERT_EQ(take(1), 5);
  auto* screen = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  // His first member entry is the lord himself, the second his swordsmen.
  const auto& entries = screen->model->entries(1, 0);
  int at = -1;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] >= 0 && his.stacks[static_cast<std::size_t>(entries[i])].troop == swordsman) at = static_cast<int>(i);
  ASSERT_GE(at, 0);
  screen->model->select(1, 0, at);
  EXPECT_EQ(screen->model->move_selected(false), 1);
  ASSERT_NO_FATAL_FAILURE(leave_back_to_the_talk(screen, screen->done_button));
  EXPECT_EQ(members_of(mine, swordsman), had + 1);
  EXPECT_EQ(members_of(his, swordsman), 3);
  mine = mine_before;
  his = his_before;
}

// Two captured looters (level 2) handed over by a player with prisoner
// management 1: he pays 2 x (5 x 2 + 10) x (1 + 10) / 10 = 44 silver out of
// the 400 the sample gives him, and Reset takes the sale back.
TEST_F(TalkingGame, CaptivesHandedToTheLordArePaidForOutOfHisPurse) {
  ASSERT_NO_FATAL_FAILURE(open_the_lords_business());
  campaign_state& st = app->campaign()->state;
  party& mine = party_of(st.player_party);
  const party mine_before = mine;
  const int looter = troop_index("trp_looter");
  mine.add_troop_stack(st, looter, 2, stack_flag_prisoners, 0, true);
  troop& me = troop_record(st.player_troop);
  troop& him = troop_record(lord);
  const std::int32_t my_gold = me.gold;
  ASSERT_EQ(him.gold, 400);
  ASSERT_EQ(take(4), conversation_code::party_troop_2);
  auto* screen = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  screen->model->select(0, 1, 0);
  EXPECT_EQ(screen->model->move_selected(true), 2);
  EXPECT_EQ(me.gold, my_gold + 44);
  EXPECT_EQ(him.gold, 356);
  screen->model->reset();
  EXPECT_EQ(me.gold, my_gold);
  EXPECT_EQ(him.gold, 400);
  screen->model->select(0, 1, 0);
  EXPECT_EQ(screen->model->move_selected(false), 1);
  ASSERT_NO_FATAL_FAILURE(leave_back_to_the_talk(screen, screen->done_button));
  EXPECT_EQ(me.gold, my_gold + 22);
  EXPECT_EQ(him.gold, 378);
  mine = mine_before;
  me.gold = my_gold;
  him.gold = 400;
}

// The merchant's other answers: his chest keeps the player's things for
// nothing, and the lads of Millbrook join for their fee, paid to him.
TEST_F(TalkingGame, TheMerchantKeepsThingsAndFindsMenForHire) {
  merchant_talk in_town;
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  campaign_state& st = app->campaign()->state;
  troop& me = troop_record(st.player_troop);
  troop& seller = troop_record(merchant);
  const troop me_before = me;
  const std::int32_t my_gold = me.gold, his_gold = seller.gold;
  const int chest = troop_index("trp_chest");

  answer(2);
  EXPECT_EQ(std::string(talk()->partner_label->text.view()), "Put them in the chest at the back.");
  EXPECT_EQ(go_on(), conversation_code::buy);
  auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->mode, inventory_mode::exchange);
  EXPECT_EQ(inv->other_troop, chest);
  troop& box = troop_record(chest);
  const troop box_before = box;
  // The supply chest's first thing goes into the player's pack for nothing.
  ASSERT_NO_FATAL_FAILURE(take_first_thing_for_nothing(inv, box.inventory, inventory_side::other_inventory, me));
  EXPECT_EQ(std::string(talk()->partner_label->text.view()), "Anything else?");

  answer(3);
  EXPECT_EQ(go_on(), conversation_code::party_troop_3);
  auto* screen = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->mode, 3);
  EXPECT_EQ(screen->partner_troop, merchant);
  ASSERT_NE(screen->model, nullptr);
  // Millbrook's six farmers stand on the other side.
  const std::int32_t millbrook = 4;
  EXPECT_EQ(screen->model->partner_party(), millbrook);
  party& village = *st.find_party(millbrook);
  party& company = *st.find_party(st.player_party);
  const party village_before = village, company_before = company;
  const int farmer = troop_index("trp_farmer");
  // The player's two crossbowmen (level 8) and four farmers (level 3).
  ASSERT_NE(screen->weekly_cost_text, nullptr);
  EXPECT_EQ(std::string(screen->weekly_cost_text->text.view()), "Weekly cost: 24 silver");
  screen->model->select(1, 0, 0);
  screen->model->refresh();
  screen->refresh_all();
  ASSERT_NE(screen->troop_cost, nullptr);
  EXPECT_EQ(std::string(screen->troop_cost->text.view()), "Joining cost: 30, weekly wage: 3");
  EXPECT_EQ(screen->model->move_selected(false), 1);
  EXPECT_EQ(me.gold, my_gold - 30);
  EXPECT_EQ(seller.gold, his_gold + 30);
  ASSERT_NO_FATAL_FAILURE(leave_back_to_the_talk(screen, screen->done_button));
  EXPECT_EQ(members_of(company, farmer), 5);
  EXPECT_EQ(members_of(village, farmer), 5);

  village = village_before;
  company = company_before;
  me = me_before;
  box = box_before;
  seller.gold = his_gold;
}

// The merchant's prices follow the player's trade skill (none) and the
// commoners' regard: a sword (150) costs 150 x (130 - regard / 10) / 100 and
// sells for 150 x (60 + regard / 10) / 100, each cut to whole silver.
TEST_F(TalkingGame, TheMerchantsPricesFollowTheCommonersRegard) {
  merchant_talk in_town;
  answer(0);
  ASSERT_EQ(go_on(), conversation_code::trade);
  auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(inv, nullptr);
  const int sword = [] {
    for (int k = 0; k < static_cast<int>(g_item_kinds.size()); ++k)
      if (g_item_kinds[static_cast<std::size_t>(k)].id.equals_cstr("itm_sword")) return k;
    return -1;
  }();
  ASSERT_GE(sword, 0);
  faction& commoners = g_game->factions[1];
  faction& player_side = g_game->factions[3];
  const float regard_to = commoners.relations[3], regard_from = player_side.relations[1];
  const struct {
    float regard;
    std::int32_t buy, sell;
  } cases[] = {{0.1f, 193, 91}, {0.5f, 187, 97}, {-1.0f, 210, 75}};
  for (const auto& c : cases) {
    commoners.relations[3] = player_side.relations[1] = c.regard;
    const item it{sword, 0};
    EXPECT_EQ(inv->get_item_price(it, inventory_side::other_inventory), c.buy) << c.regard;
    EXPECT_EQ(inv->get_item_price(it, inventory_side::player_inventory), c.sell) << c.regard;
  }
  commoners.relations[3] = regard_to;
  player_side.relations[1] = regard_from;
  g_window_manager.set_window(window_id::conversation);
}

}  // namespace


// Lord Aldric's talk is held in the village scene: he stands there once, on
// his feet (a horse carries its rider's troop, and was taken for him), and
// the talk's view looks at his face and draws his body. The mounted lord
// stood in the same spot as his horse, the horse was taken for the partner,
// and with nobody for the player the camera stood ahead of him looking away.
TEST_F(TalkingGame, LordAldricStandsOnceInTheTalksViewAndIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(meet_the_lord());
  const agent* him = partner_standing_once(lord);
  ASSERT_NE(him, nullptr);
  EXPECT_LT(him->mount, 0) << "he talks from the saddle";
  ASSERT_NO_FATAL_FAILURE(expect_seen_and_drawn(*him));
  answer(3);
  go_on();
}

// The village where the lord is met in conversation is outdoors: its scene
// record asks for ground generated from its terrain code, so the talk's
// mission makes the terrain (its height grid, the ground's faces, the
// village's pine and two bushes as the terrain's flora) and he stands on
// that ground, at the village's entry (38, 33), where the talk's view finds
// his face and draws him. Without it he stood on nothing, the view of him
// over an empty sky.
TEST_F(TalkingGame, LordAldricIsMetOnTheVillagesOwnGround) {
  ASSERT_NO_FATAL_FAILURE(meet_the_lord());
  const mission& m = *current_mission;
  ASSERT_GE(m.scene_index, 0);
  EXPECT_EQ(g_game->scenes[static_cast<std::size_t>(m.scene_index)]->flags & 0x100u, 0x100u);
  EXPECT_NE(m.ground_grid, nullptr) << "no ground was generated";
  EXPECT_EQ(g_terrain_generator.placed_items[1].count(), 1);
  EXPECT_EQ(g_terrain_generator.placed_items[0].count(), 2);
  const agent* him = partner_standing_once(lord);
  ASSERT_NE(him, nullptr);
  EXPECT_NEAR(him->position().x, 38.0f, 0.05f);
  EXPECT_NEAR(him->position().y, 33.0f, 0.05f);
  float ground = 0.0f;
  ASSERT_TRUE(current_mission->services().ground_height(*current_mission, him->position() + vec3(0.0f, 0.0f, 0.5f),
                                                        ground))
      << "no ground under him";
  EXPECT_NEAR(him->position().z, ground, 0.05f);
  ASSERT_NO_FATAL_FAILURE(expect_seen_and_drawn(*him));
  answer(3);
  go_on();
}

// The town's "Visit the merchant's stall" holds his talk at the stall in the
// village lane: he has no party to come with, so the talk's scene stations
// him there, once, on his feet and on the lane's ground, and the talk's view
// looks at his face and draws his body. Held in the village, which has no
// ground of its own, with nobody spawned for him, the view showed nothing
// but the dark.
TEST_F(TalkingGame, TheMerchantStandsOnceAtHisStallInTheTalksViewAndIsDrawn) {
  merchant_talk in_town;
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  ASSERT_EQ(g_conversation.partner_troop, merchant);
  const agent* him = partner_standing_once(merchant);
  ASSERT_NE(him, nullptr);
  // His feet are on the ground under him, not in the air over a scene
  // without any.
  float ground = 0.0f;
  ASSERT_TRUE(current_mission->services().ground_height(*current_mission, him->position() + vec3(0.0f, 0.0f, 0.5f),
                                                        ground))
      << "no ground under him";
  EXPECT_NEAR(him->position().z, ground, 0.05f);
  ASSERT_NO_FATAL_FAILURE(expect_seen_and_drawn(*him));
}
