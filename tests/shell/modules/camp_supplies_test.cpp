// The sample with the files of tests/modules/camp_supplies/: three more item
// kinds, Bread (goods: 50 servings, a food value of 40, price 60), a War
// Horse (riding difficulty 6, price 2000) and a Great Helm (head armour that
// asks a strength of 12); a drill sergeant (troop 11, a hero of level 5)
// whose skill 17, the trainer's, the module's skill table lets rise to 10.
// Its game_start, after the sample's, gives the merchant both loaves (his
// only goods) and a war horse, gives the player a war horse and the helm,
// adds the sergeant and 42 farmers to the player's party (50 men with the
// player, his 2 crossbowmen and the sample's 4 farmers; the companion limit
// is raised to 60 so that nobody deserts), raises the sergeant's trainer
// skill by 2, and orders the Westmarch Patrol (6) to accompany the player's
// party (behaviour 10). A simple trigger of every slice of map time, once a
// game, attaches Lord Aldric's Retinue (7) to the player's party and reads
// what module code may ask of the map into global variables 91 to 104.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_ai.h"
#include "campaign/movement/party_travel.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "engine/app/input_state.h"
#include "campaign/map/world_map.h"
#include "module/loading/game.h"
#include "script/state/script_state.h"
#include "platform/input/key_codes.h"
#include "screens/inventory/inventory_window.h"
#include "screens/world_map/world_map_window.h"
#include "shell/support/started_trade.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr int crossbowman = 10, farmer = 1, sergeant = 11;
constexpr int meat = 1, saddle_horse = 8, bread = 12, war_horse = 13, great_helm = 14;
constexpr int goods_slot = 9, horse_slot = 8;

class CampSuppliesModule : public test::started_trade {
 protected:
  static void SetUpTestSuite() { start_game("camp_supplies"); }
  static campaign_state& world() { return app->campaign()->state; }
  static party& player_party() { return *world().find_party(world().player_party); }
  static int troop_named(const char* identifier) {
    for (int t = 0; t < g_game->troop_count(); ++t)
      if (g_game->troops[static_cast<std::size_t>(t)].id.view() == identifier) return t;
    return -1;
  }
  static std::int32_t days_counted() { return app->campaign()->scalars.calendar[1]; }

  // The colour of the newest log slot showing this text; 0 when none does.
  static std::uint32_t shown_colour(const std::string& text) {
    const auto& m = g_ui_manager.messages;
    for (std::size_t i = 0; i < m.log_line_color.size(); ++i)
      if (text == m.log_line_text[i].view()) return m.log_line_color[i];
    return 0;
  }
  static bool logged(const std::string& text, std::size_t from) {
    g_ui_manager.flush_pending_messages();
    const auto& log = g_ui_manager.messages.log_history;
    for (std::size_t i = from; i < log.size(); ++i)
      if (text == log[i].view()) return true;
    return false;
  }
};

// The module's start as the other tests read it.
TEST_F(CampSuppliesModule, TheStartGivesTheMerchantBreadAndThePlayerFiftyMen) {
  new_game();
  ASSERT_EQ(troop_named("trp_sergeant"), sergeant);
  const party& p = player_party();
  EXPECT_EQ(p.count_members(), 50);
  EXPECT_EQ(members_of(p, farmer), 46);
  EXPECT_EQ(members_of(p, crossbowman), 2);
  EXPECT_EQ(members_of(p, sergeant), 1);
  const troop& merchant = troop_of(troop_named("trp_merchant"));
  EXPECT_EQ(count_held(merchant, bread), 2);
  EXPECT_EQ(count_held(merchant, war_horse), 1);
  EXPECT_EQ(count_held(player(), war_horse), 1);
}

// Own inventory: the war horse dropped on the horse square is refused
// (riding 2 against a difficulty of 6) and stays on the cursor with the
// message; dropped on the discard pile instead, Leave asks "Discard 1 item
// for good?" and Yes leaves with the horse gone. A second pile of two asks
// in the plural, and No keeps the window and both things.
TEST_F(CampSuppliesModule, TheDiscardPileAsksBeforeThingsAreLostAndARefusedHorseStaysInHand) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(open_own_inventory());
  inventory_window& inv = inventory();
  const int from = slot_holding(player(), war_horse);
  ASSERT_GE(from, 0);
  const std::size_t log_from = g_ui_manager.messages.log_history.size();
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, from));
  ASSERT_EQ(inv.dragging, 1);
  const item before = player().equipment[horse_slot];
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, horse_slot));
  EXPECT_TRUE(logged("Your riding skill is not high enough.", log_from));
  EXPECT_EQ(shown_colour("Your riding skill is not high enough."), 0xFFFFDDBBu);
  EXPECT_EQ(inv.dragging, 1);
  EXPECT_EQ(inv.dragged_item.kind, war_horse);
  EXPECT_EQ(player().equipment[horse_slot].kind, before.kind);

  // Onto the pile, then Leave: one item.
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, 0));
  EXPECT_EQ(inv.dragging, 0);
  click(*inv.leave_button);
  message_box_window* box = question();
  ASSERT_NE(box, nullptr) << "top window " << g_window_manager.top_id();
  EXPECT_EQ(std::string(box->text.view()), "Discard 1 item for good?");
  EXPECT_EQ(std::string(box->first_answer.view()), "Yes");
  EXPECT_EQ(std::string(box->second_answer.view()), "No");
  click(*box->buttons[0]);
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(count_held(player(), war_horse), 0);

  // Two things on the pile, and No: the window stays and nothing is lost;
  // the pile is emptied only when the window is opened again.
  ASSERT_NO_FATAL_FAILURE(open_own_inventory());
  const int cap = player().equipment[4].kind, tunic = player().equipment[5].kind;
  ASSERT_GE(cap, 0);
  ASSERT_GE(tunic, 0);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, 4));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, 0));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, 5));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, 1));
  click(*inventory().leave_button);
  box = question();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->text.view()), "Discard 2 items for good?");
  click(*box->buttons[1]);
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  const troop& pile = troop_of(find_dump_troop());
  EXPECT_EQ(pile.inventory[0].kind, cap);
  EXPECT_EQ(pile.inventory[1].kind, tunic);
}

// The great helm asks a strength of 12 of a player who has 9: pointed at, its
// details say "Requires Strength: 12" in the colour of a requirement not met
// (0xFFEE4444); dropped on the head square it is refused with "You do not
// meet the requirements of this item." and stays on the cursor, the cap
// still worn. Put back among his things, Leave goes at once (nothing on the
// pile).
TEST_F(CampSuppliesModule, AHelmTooHeavyForThePlayerIsMarkedAndRefusedOnHisHead) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(open_own_inventory());
  inventory_window& inv = inventory();
  const int h = slot_holding(player(), great_helm);
  ASSERT_GE(h, 0);
  widget* square = inv.inventory_slot_widgets[0][static_cast<std::size_t>(h)];
  ASSERT_NE(square, nullptr);
  square->raise_event(ui_event::enter);
  g_window_manager.frame(0.02f);
  bool shown = false;
  for (int i = 0; i < g_ui_manager.overlay_count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (std::string(g_ui_manager.overlay_texts[k].view()) != "Requires Strength: 12") continue;
    shown = true;
    EXPECT_EQ(g_ui_manager.overlay_line_colours[k], 0xFFEE4444u);
  }
  EXPECT_TRUE(shown);

  const int cap = player().equipment[4].kind;
  const std::size_t log_from = g_ui_manager.messages.log_history.size();
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, h));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, 4));
  EXPECT_TRUE(logged("You do not meet the requirements of this item.", log_from));
  EXPECT_EQ(shown_colour("You do not meet the requirements of this item."), 0xFFFFDDBBu);
  EXPECT_EQ(inv.dragging, 1);
  EXPECT_EQ(inv.dragged_item.kind, great_helm);
  EXPECT_EQ(player().equipment[4].kind, cap);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, h));
  EXPECT_EQ(inv.dragging, 0);
  click(*inv.leave_button);
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_EQ(count_held(player(), great_helm), 1);
}

// The saddle horse put in the food square is asked about at Leave: "Slaughter
// the Saddle Horse and eat it?"; Yes puts item kind 1 (the meat) in the
// square with a zero word and keeps the window; the next Leave asks nothing
// and goes.
TEST_F(CampSuppliesModule, AHorseInTheFoodSquareIsSlaughteredOnlyWhenThePlayerSaysYes) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(open_own_inventory());
  inventory_window& inv = inventory();
  // The horse from wherever the player keeps it.
  const bool ridden = player().equipment[horse_slot].kind == saddle_horse;
  if (ridden) {
    ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, horse_slot));
  } else {
    const int k = slot_holding(player(), saddle_horse);
    ASSERT_GE(k, 0);
    ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, k));
  }
  ASSERT_EQ(inv.dragged_item.kind, saddle_horse);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, goods_slot));
  ASSERT_EQ(player().equipment[goods_slot].kind, saddle_horse);

  click(*inv.leave_button);
  message_box_window* box = question();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->text.view()), "Slaughter the Saddle Horse and eat it?");
  EXPECT_EQ(std::string(box->first_answer.view()), "Yes");
  EXPECT_EQ(std::string(box->second_answer.view()), "No");
  click(*box->buttons[0]);
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  EXPECT_EQ(player().equipment[goods_slot].kind, meat);
  EXPECT_EQ(player().equipment[goods_slot].word, 0u);
  EXPECT_EQ(count_held(player(), saddle_horse), 0);
  click(*inv.leave_button);
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// The merchant's trade: the war horse he sells is more than the player's
// gold, so Leave only says so in the total's text and nothing is paid; put
// back, the player sells his own war horse for more than the merchant's
// purse. "Let me think of something else." goes back to the trade with the
// total kept; "Pay me whatever you have." takes the whole purse and leaves.
TEST_F(CampSuppliesModule, ATradeNeitherSideCanAffordIsRefusedOrSettledForThePurse) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(open_trade());
  inventory_window& inv = inventory();
  troop& merchant = troop_of(inv.other_troop);
  const std::int32_t gold = player().gold, purse = merchant.gold;
  ASSERT_EQ(gold, 300);

  const int his = slot_holding(merchant, war_horse);
  ASSERT_GE(his, 0);
  const std::int32_t price = inv.get_item_price(merchant.inventory[static_cast<std::size_t>(his)], 1);
  ASSERT_GT(price, gold);
  const int bought = player().find_free_inventory_slot();
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, his));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, bought));
  EXPECT_EQ(inv.total, -price);
  click(*inv.leave_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  EXPECT_EQ(std::string(inv.total_text->text.view()), "You do not have " + std::to_string(price) + " silver");
  EXPECT_EQ(player().gold, gold);
  EXPECT_EQ(merchant.gold, purse);

  // Put back: the trade is undone at its price.
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, bought));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, his));
  EXPECT_EQ(inv.total, 0);

  // The player's own war horse sold.
  const int mine = slot_holding(player(), war_horse);
  ASSERT_GE(mine, 0);
  const std::int32_t offer = inv.get_item_price(player().inventory[static_cast<std::size_t>(mine)], 0);
  ASSERT_GT(offer, purse);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, mine));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, merchant.find_free_inventory_slot()));
  ASSERT_EQ(inv.total, offer);
  const std::string asked = "Merchant cannot afford " + std::to_string(offer) + " silver: there is only " +
                            std::to_string(purse) + " silver in the purse.";
  click(*inv.leave_button);
  message_box_window* box = question();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->text.view()), asked);
  EXPECT_EQ(std::string(box->first_answer.view()), "Let me think of something else.");
  EXPECT_EQ(std::string(box->second_answer.view()), "Pay me whatever you have.");
  click(*box->buttons[0]);
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::inventory);
  EXPECT_EQ(inv.total, offer);
  EXPECT_EQ(player().gold, gold);

  click(*inv.leave_button);
  box = question();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->text.view()), asked);
  click(*box->buttons[1]);
  frame();
  EXPECT_NE(g_window_manager.top_id(), window_id::inventory);
  EXPECT_EQ(player().gold, gold + purse);
  EXPECT_EQ(merchant.gold, 0);
  EXPECT_EQ(count_held(player(), war_horse), 0);
  EXPECT_EQ(count_held(merchant, war_horse), 2);
}

// Bread bought and put in the food square feeds the fifty men: with no
// hunger, 50 x 0.02 = 1.0 serving an hour, always eaten (u < 1) and then
// no more; the party's morale rises by 40 x 8e-6 an hour and its hunger
// stays 0. The bread's 50 servings last 50 hours; then the square is
// empty, and each hour hunger grows by 0.03 and, once past 0.1 (from the
// fourth hour: 0.12), morale falls by 0.002 an hour; the log says the party
// has nothing to eat.
TEST_F(CampSuppliesModule, BreadFeedsFiftyMenAServingAnHourAndHungerFollowsItsEnd) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(open_trade());
  inventory_window& inv = inventory();
  troop& merchant = troop_of(inv.other_troop);
  const int loaf = slot_holding(merchant, bread);
  ASSERT_GE(loaf, 0);
  const std::int32_t gold = player().gold, purse = merchant.gold;
  const std::int32_t price = inv.get_item_price(merchant.inventory[static_cast<std::size_t>(loaf)], 1);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, loaf));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, goods_slot));
  ASSERT_EQ(player().equipment[goods_slot].kind, bread);
  click(*inv.leave_button);
  EXPECT_EQ(player().gold, gold - price);
  EXPECT_EQ(merchant.gold, purse + price);

  ASSERT_NE(to_the_map(), nullptr);
  party& p = player_party();
  ASSERT_EQ(p.count_members(), 50);
  p.hunger = 0.0f;
  p.morale = 0.5f;
  // The hours' counter may already have turned on the way to the map.
  const std::uint32_t eaten = player().equipment[goods_slot].word & 0xFFu;
  ASSERT_LE(eaten, 1u);
  ASSERT_NO_FATAL_FAILURE(wait_hours(10));
  EXPECT_EQ(player().equipment[goods_slot].kind, bread);
  EXPECT_EQ(player().equipment[goods_slot].word & 0xFFu, eaten + 10);
  EXPECT_FLOAT_EQ(p.hunger, 0.0f);
  EXPECT_NEAR(p.morale, 0.5f + 10 * 40 * 8e-6f, 1e-5f);

  // The hours to the last serving: the square empties with it.
  ASSERT_NO_FATAL_FAILURE(wait_hours(39 - static_cast<int>(eaten)));
  EXPECT_EQ(player().equipment[goods_slot].word & 0xFFu, 49u);
  ASSERT_NO_FATAL_FAILURE(wait_hours(1));
  EXPECT_EQ(player().equipment[goods_slot].kind, -1);
  EXPECT_EQ(count_held(player(), bread), 0);

  // Hungry hours.
  const std::size_t log_from = g_ui_manager.messages.log_history.size();
  p.hunger = 0.0f;
  p.morale = 0.5f;
  ASSERT_NO_FATAL_FAILURE(wait_hours(3));
  EXPECT_NEAR(p.hunger, 0.09f, 1e-5f);
  EXPECT_FLOAT_EQ(p.morale, 0.5f);
  ASSERT_NO_FATAL_FAILURE(wait_hours(7));
  EXPECT_NEAR(p.hunger, 0.30f, 1e-5f);
  EXPECT_NEAR(p.morale, 0.5f - 7 * 0.002f, 1e-5f);
  // The sample's own words for it, which this module keeps.
  EXPECT_TRUE(logged_starting("Your party has nothing to eat", log_from));

  // The other loaf, eaten hungry: three servings an hour (50 x 0.02 x 3),
  // hunger down by 0.03 and, still above 0.1, by 0.1 more: 0.30 -> 0.17 ->
  // 0.04, and morale falls only in the first of the two hours.
  app->campaign()->campaign_host.game_words().current_menu = 0;
  g_window_manager.set_window(window_id::game_menu);
  frame();
  ASSERT_NO_FATAL_FAILURE(open_trade());
  const int second = slot_holding(merchant, bread);
  ASSERT_GE(second, 0);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, second));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, goods_slot));
  click(*inventory().leave_button);
  ASSERT_NE(to_the_map(), nullptr);
  const float morale = p.morale;
  ASSERT_NO_FATAL_FAILURE(wait_hours(2));
  EXPECT_EQ(player().equipment[goods_slot].word & 0xFFu, 6u);
  EXPECT_NEAR(p.hunger, 0.04f, 1e-5f);
  EXPECT_NEAR(p.morale, morale - 0.002f + 2 * 40 * 8e-6f, 1e-5f);
}

// At the turn of a day the sergeant (trainer skill 2: 10 experience a
// trainee) trains the lower levels: the player (a hero of level 1) gains 10,
// the 46 farmers (level 3, who can be upgraded) 460 in their pool, and the
// crossbowmen (level 8) nothing. The log says "The day's training is
// complete." and "Total experience gained through training: 470"; 460 is
// seven times a level-3 farmer's threshold of 58 (4768 x 0.006 + 30) with
// 54 over, so seven are ready to upgrade and the log says so.
TEST_F(CampSuppliesModule, TheSergeantTrainsTheLowerLevelsEachMorning) {
  new_game();
  ASSERT_NE(to_the_map(), nullptr);
  party& p = player_party();
  int farmers = -1;
  for (int i = 0; i < p.stack_count; ++i)
    if (p.stacks[static_cast<std::size_t>(i)].troop == farmer) farmers = i;
  ASSERT_GE(farmers, 0);
  const troop_stack& stack = p.stacks[static_cast<std::size_t>(farmers)];
  ASSERT_EQ(stack.count, 46);
  ASSERT_EQ(stack.ready_to_upgrade, 0);
  ASSERT_FLOAT_EQ(stack.experience_pool, 0.0f);
  const std::int32_t experience = player().experience;
  const std::int32_t day = days_counted();
  const std::size_t log_from = g_ui_manager.messages.log_history.size();

  g_input_state.keys[platform::key::space] = 1;
  for (int i = 0; i < 400000 && days_counted() == day; ++i) frame();
  g_input_state.keys[platform::key::space] = 0;
  ASSERT_EQ(days_counted(), day + 1);
  EXPECT_EQ(player().experience, experience + 10);
  EXPECT_EQ(stack.ready_to_upgrade, 7);
  EXPECT_FLOAT_EQ(stack.experience_pool, 54.0f);
  EXPECT_TRUE(logged("The day's training is complete.", log_from));
  EXPECT_TRUE(logged("Total experience gained through training: 470", log_from));
  EXPECT_TRUE(logged("Some of your soldiers are ready to upgrade.", log_from));
  for (const char* line : {"The day's training is complete.", "Total experience gained through training: 470",
                           "Some of your soldiers are ready to upgrade."})
    EXPECT_EQ(shown_colour(line), 0xFFFFFFFFu) << line;
}

// The patrol ordered to accompany the player's party keeps movement mode 3
// on it and closes in to the player's position plus its own wander offset;
// when the player rides off to another place it comes along and stands by
// him there again.
TEST_F(CampSuppliesModule, ThePatrolAccompaniesThePlayersPartyWhereverItGoes) {
  new_game();
  ASSERT_NE(to_the_map(), nullptr);
  campaign_game* c = app->campaign();
  party& me = player_party();
  party* patrol = world().find_party(party_named(world(), "p_patrol"));
  ASSERT_NE(patrol, nullptr);
  const float offset = std::hypot(patrol->wander_offset[0], patrol->wander_offset[1]);
  const auto apart = [&] { return std::hypot(patrol->position.x - me.position.x, patrol->position.y - me.position.y); };
  ASSERT_GT(apart(), offset + 2.0f);

  g_input_state.keys[platform::key::space] = 1;
  for (int i = 0; i < 20000 && apart() > offset + 0.5f; ++i) frame();
  g_input_state.keys[platform::key::space] = 0;
  EXPECT_EQ(patrol->current_behaviour, 10);
  EXPECT_EQ(patrol->current_target, world().player_party);
  EXPECT_EQ(patrol->movement_mode, movement_accompany);
  EXPECT_EQ(patrol->target_party, world().player_party);
  EXPECT_LE(apart(), offset + 0.5f);

  // The player rides to a point 12 to the west.
  const float to_x = me.position.x - 12.0f, to_y = me.position.y;
  me.current_behaviour = behaviour::go_to_point;
  me.current_position_target[0] = to_x;
  me.current_position_target[1] = to_y;
  apply_behaviour(*c->map.travel, me);
  for (int i = 0; i < 40000 && std::hypot(me.position.x - to_x, me.position.y - to_y) > 0.05f; ++i) frame();
  ASSERT_LE(std::hypot(me.position.x - to_x, me.position.y - to_y), 0.05f);
  // Its offset point may lie across ground its own face is not linked with
  // (here across the bridge it stands on): it stops at that edge, as a
  // party whose step is refused does, still within the root of 10 of him.
  g_input_state.keys[platform::key::space] = 1;
  for (int i = 0; i < 20000 && apart() > std::sqrt(10.0f); ++i) frame();
  for (int i = 0; i < 500; ++i) frame();
  g_input_state.keys[platform::key::space] = 0;
  EXPECT_LE(apart(), std::sqrt(10.0f));
  EXPECT_EQ(patrol->movement_mode, movement_accompany);
  // It last took the player's place as known where he stopped: within
  // the root of 10 of it, the distance it lets him move before it plans
  // its way anew.
  EXPECT_LE(std::hypot(patrol->last_known_target[0] - me.position.x, patrol->last_known_target[1] - me.position.y),
            std::sqrt(10.0f));
  EXPECT_LT(patrol->last_known_target[0], to_x + 12.0f - std::sqrt(10.0f));
}

// The once-a-game trigger's readings, as the operations give them: one party
// attached to the player's (91), the retinue first (92), none second (104,
// -1), the retinue attached to the player's party (93); the terrain under
// the player's party, a land kind (95); a land point within 10 of (0, 0) and
// a water point within 100 found (96, 99), each on a face of its kind (97,
// 98 and 100, 101 in hundredths); the two campaign rates set to 50 and to
// 150, which is kept at 100, read back in hundredths (102, 103).
TEST_F(CampSuppliesModule, ModuleCodeReadsAttachedPartiesTerrainAndRatesAsTheOperationsSay) {
  new_game();
  ASSERT_NE(to_the_map(), nullptr);
  for (int i = 0; i < 50 && get_global_variable(90) == 0; ++i) frame();
  ASSERT_EQ(get_global_variable(90), 1);
  const std::int32_t retinue = party_named(world(), "p_lord_retinue");
  ASSERT_EQ(retinue, 7);
  EXPECT_EQ(world().find_party(retinue)->attached_to, world().player_party);
  EXPECT_EQ(get_global_variable(91), 1);
  EXPECT_EQ(get_global_variable(92), retinue);
  EXPECT_EQ(get_global_variable(104), -1);
  EXPECT_EQ(get_global_variable(93), world().player_party);
  EXPECT_TRUE(is_land_terrain(static_cast<int>(get_global_variable(95)))) << get_global_variable(95);

  const world_map& map = app->campaign()->map.map;
  struct row {
    const char* what;
    int found, x, y;
    float radius;
    bool water;
  };
  for (const row& r : {row{"land", 96, 97, 98, 10.0f, false}, row{"water", 99, 100, 101, 100.0f, true}}) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(get_global_variable(r.found), 1);
    const float x = static_cast<float>(get_global_variable(r.x)) * 0.01f;
    const float y = static_cast<float>(get_global_variable(r.y)) * 0.01f;
    EXPECT_LT(std::hypot(x, y), r.radius + 0.01f);
    const int face = map.find_face_at(x, y);
    ASSERT_GE(face, 0);
    const int kind = map.faces[static_cast<std::size_t>(face)].terrain;
    EXPECT_EQ(r.water ? is_water_terrain(kind) : is_land_terrain(kind), true) << "terrain " << kind;
  }
  EXPECT_EQ(get_global_variable(102), 50);
  EXPECT_EQ(get_global_variable(103), 100);
}

}  // namespace
