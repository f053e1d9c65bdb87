// The recorded play of data/inputs/ replayed by the running game in this
// process, each from a new game's first menu as a headless run plays it
// (the same window, the same fixed frame time), so that what the play did to
// the game can be looked at: the gold a trade paid at the sample's prices,
// what changed hands, the pages the notes' links opened.

#include "outcome_fixture.h"

using namespace hm;

namespace {

// The town merchant's trade: his bundle of arrows, a large bag (70 x 1.9,
// 133), bought at 129 % of its value, 171.57, 171; the round shield off the
// player's arm (80) sold at 61 %, 48 (the sample's price scripts with no
// trade skill and the commoners' regard at 10). Leave pays the difference,
// 123, out of the player's 300 into the merchant's 500; the supply chest
// opened after takes nothing.
TEST_F(RecordedOutcome, TheMerchantsTradePaysTheSamplesPricesOnLeave) {
  const int arrows = kind_named("itm_arrows");
  const int shield = kind_named("itm_round_shield");
  int his_arrows = 0, his_shields = 0;
  std::vector<int> in_the_chest;
  ASSERT_TRUE(replay("merchant_and_chest.txt", {}, [&] {
    const troop& me = troop_named("trp_player");
    const troop& seller = troop_named("trp_merchant");
    EXPECT_EQ(me.gold, 300);
    EXPECT_EQ(seller.gold, 500);
    EXPECT_EQ(count_of(me, shield, true), 1);
    EXPECT_EQ(count_of(me, arrows, false), 0);
    his_arrows = count_of(seller, arrows, false);
    his_shields = count_of(seller, shield, false);
    for (const item& it : troop_named("trp_chest").inventory) in_the_chest.push_back(it.kind);
  }));
  const troop& me = troop_named("trp_player");
  const troop& seller = troop_named("trp_merchant");
  EXPECT_EQ(me.gold, 177);
  EXPECT_EQ(seller.gold, 623);
  EXPECT_EQ(count_of(me, arrows, false), 1);
  for (const item& it : me.inventory) {
    if (it.kind != arrows) continue;
    EXPECT_EQ(it.modifier(), item_modifier_large_bag);
    // The modifier's name is the format of the item's title.
    EXPECT_EQ(std::string(get_item_name_text(it).view()), "Large Bag of Arrows");
    // The bag holds the bundle's 30 and 13 % more (3.9, rounded to 4), full.
    EXPECT_EQ(it.get_max_ammo(), 34);
    EXPECT_EQ(it.get_remaining_ammo(), 34);
  }
  EXPECT_EQ(count_of(me, shield, true), 0);
  EXPECT_EQ(count_of(seller, arrows, false), his_arrows - 1);
  EXPECT_EQ(count_of(seller, shield, false), his_shields + 1);
  std::vector<int> chest_after;
  for (const item& it : troop_named("trp_chest").inventory) chest_after.push_back(it.kind);
  EXPECT_EQ(chest_after, in_the_chest);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
}

// The notes' links, followed on the map: every page opened, in order, is the
// one its link names, and "Show on Map" leaves the map following the town.
TEST_F(RecordedOutcome, EachLinkInTheNotesOpensThePageItNames) {
  const auto* notes = dynamic_cast<const note_window*>(g_window_manager.window(window_id::note));
  ASSERT_NE(notes, nullptr);
  std::vector<note_page> opened;
  // Each page's title, keys list and text as the page was first built.
  struct built {
    note_page page;
    std::string title, keys, data;
  };
  std::vector<built> pages;
  ASSERT_TRUE(replay("notes_and_links.txt", [&] {
    if (g_window_manager.top() != notes) return;
    if (opened.empty() || !(opened.back() == notes->current)) opened.push_back(notes->current);
    for (const built& b : pages)
      if (b.page == notes->current) return;
    pages.push_back({notes->current, std::string(notes->title_text.view()), notes->keys_text, notes->data_text});
  }));
  // Kinds: 1 troop, 2 faction, 3 party, 4 quest. The quest (Clear the
  // Looters, 1), the lord (troop 9), Westmarch (party 2), where Eastford's
  // link (a party without notes) leaves the page, back to the lord and
  // forward to Westmarch, the outlaws (faction 2) the town's page names, the
  // lord again from the game log's first line, the quest from his text, and
  // Westmarch from the locations.
  const std::vector<note_page> expected{{4, 1}, {1, 9}, {3, 2}, {1, 9}, {3, 2}, {2, 2}, {1, 9}, {4, 1}, {3, 2}};
  ASSERT_EQ(opened.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(opened[i].kind, expected[i].kind) << i;
    EXPECT_EQ(opened[i].id, expected[i].id) << i;
  }
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  const auto* map = dynamic_cast<const world_map_window*>(g_window_manager.top());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->followed_party, 2);

  // The pages as the sample's four notes build them, each written on the
  // day the page is read (so "current"): of each kind one object has notes,
  // so each keys list is the page's own name without a link; the objects
  // whose notes name the page follow its text once each, troops first, then
  // factions, parties and quests; a page no note names has no such list.
  const std::string current = " (This report is current.)";
  const auto page_of = [&](note_page p) -> const built* {
    for (const built& b : pages)
      if (b.page == p) return &b;
    return nullptr;
  };
  struct row {
    note_page page;
    const char* title;
    std::string data;
  };
  const row rows[] = {
      {{1, 9},
       "Lord Aldric",
       "Lord Aldric keeps the peace of the march from <p=2>Westmarch</>. He pays well for looter heads." + current +
           "\n\nOther pages that link here: <p=2>Westmarch</>, <qst=1>Clear the Looters</>"},
      {{3, 2},
       "Westmarch",
       "The town of Westmarch, seat of <trp=9>Lord Aldric</>. Its patrols keep the road to <p=3>Eastford</>." + current +
           "\n\nOther pages that link here: <trp=9>Lord Aldric</>, <fac=2>Outlaws</>"},
      {{2, 2},
       "Outlaws",
       "Outlaws prey on travellers. The <p=1>Looter Band</> roams the road east of <p=2>Westmarch</>, a little west "
       "of Eastford." + current},
      {{4, 1},
       "Clear the Looters",
       "<trp=9>Lord Aldric</> asked you to drive the <p=1>Looter Band</> from the road: it roams a little west of "
       "Eastford." + current},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.title);
    const built* b = page_of(r.page);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->title, r.title);
    EXPECT_EQ(b->keys, r.title);
    EXPECT_EQ(b->data, r.data);
  }
}

// The merchant's hire: one of Millbrook's farmers (level 3) joins for ten
// wages of (3 + 4) / 2, 30 silver, out of the player's purse into the
// merchant's; the party window showed that price and the week's wages of the
// player's two crossbowmen (level 8, 6 each) and four farmers (3 each), 24,
// then 27 with the fifth farmer.
TEST_F(RecordedOutcome, AFarmerHiredFromTheMerchantsTalkCostsTheSamplesJoiningFee) {
  const std::int32_t millbrook = 4;
  const int farmer = troop_index("trp_farmer");
  std::vector<std::string> costs, weekly;
  ASSERT_TRUE(replay("merchant_hire.txt", [&] {
    const auto* screen = dynamic_cast<const party_window*>(g_window_manager.top());
    if (!screen || !screen->troop_cost || !screen->weekly_cost_text) return;
    const std::string cost(screen->troop_cost->text.view()), week(screen->weekly_cost_text->text.view());
    if (!screen->troop_cost->is_hidden() && !cost.empty() && (costs.empty() || costs.back() != cost)) costs.push_back(cost);
    if (weekly.empty() || weekly.back() != week) weekly.push_back(week);
  }));
  campaign_state& st = app->campaign()->state;
  EXPECT_EQ(troop_named("trp_player").gold, 270);
  EXPECT_EQ(troop_named("trp_merchant").gold, 530);
  EXPECT_EQ(members_of(*st.find_party(st.player_party), farmer), 5);
  EXPECT_EQ(members_of(*st.find_party(millbrook), farmer), 5);
  ASSERT_FALSE(costs.empty());
  EXPECT_EQ(costs.front(), "Joining cost: 30, weekly wage: 3");
  EXPECT_EQ(weekly, (std::vector<std::string>{"Weekly cost: 24 silver", "Weekly cost: 27 silver"}));
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
}

// The merchant keeps the player's things in the chest at the back of his
// stall: the chest's first piece, taken across with Ctrl and a click, is the
// player's, for nothing, and the chest holds one fewer of it.
TEST_F(RecordedOutcome, ThingsTakenFromTheChestTheMerchantKeepsCostNothing) {
  int kind = -1, in_chest = 0, mine = 0;
  ASSERT_TRUE(replay("merchant_store.txt", {}, [&] {
    const troop& chest = troop_named("trp_chest");
    ASSERT_FALSE(chest.inventory.empty());
    kind = chest.inventory[0].kind;
    in_chest = count_of(chest, kind, false);
    mine = count_of(troop_named("trp_player"), kind, false);
  }));
  ASSERT_GE(kind, 0);
  EXPECT_EQ(count_of(troop_named("trp_chest"), kind, false), in_chest - 1);
  EXPECT_EQ(count_of(troop_named("trp_player"), kind, false), mine + 1);
  EXPECT_EQ(troop_named("trp_player").gold, 300);
  EXPECT_EQ(troop_named("trp_merchant").gold, 500);
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
}

// The lord's other business moves men between the player's party and his
// retinue through the party window, for nothing, and the talk ends in the
// meeting with his retinue, left for the map. The player starts with four
// farmers and no swordsman, the retinue with four swordsmen and no farmer:
// - one of his swordsmen rides with the player;
// - one of the player's farmers goes into his retinue;
// - both companies looked over side by side: a swordsman chosen and the
//   place a take would stand clicked move nobody.
TEST_F(RecordedOutcome, MenMoveBetweenThePlayerAndTheLordOnlyAsHisTalkOffers) {
  const std::int32_t retinue = 7;
  struct row {
    const char* file;
    const char* troop;
    int players;
    int his;
  };
  for (const row& r : {row{"lord_business.txt", "trp_swordsman", 1, 3}, row{"lord_men_given.txt", "trp_farmer", 3, 1},
                       row{"lord_review.txt", "trp_swordsman", 0, 4}}) {
    SCOPED_TRACE(r.file);
    bool party_shown = false;
    ASSERT_TRUE(replay(r.file, [&] { party_shown = party_shown || g_window_manager.top_id() == window_id::party; }));
    EXPECT_TRUE(party_shown);
    const int troop = troop_index(r.troop);
    campaign_state& st = app->campaign()->state;
    EXPECT_EQ(members_of(*st.find_party(st.player_party), troop), r.players);
    EXPECT_EQ(members_of(*st.find_party(retinue), troop), r.his);
    EXPECT_EQ(troop_named("trp_player").gold, 300);
    EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  }
}

// The lord's arms: his sword, dragged off him into the player's pack, is the
// player's when the talk ends, for nothing.
TEST_F(RecordedOutcome, TheLordsSwordTakenFromWhatHeWearsIsThePlayers) {
  ASSERT_TRUE(replay("lord_arms.txt"));
  const int sword = kind_named("itm_sword");
  const troop& him = troop_named("trp_lord");
  const troop& me = troop_named("trp_player");
  EXPECT_EQ(count_of(him, sword, true), 0);
  EXPECT_EQ(count_of(me, sword, false), 1);
  EXPECT_EQ(me.gold, 300);
  EXPECT_EQ(him.gold, 400);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// Lord Aldric's captives: asked with none in the player's train, he hands
// over the three looters his sergeants caught; asked again, his party window
// buys them. A looter (level 2) is worth 5 x 2 + 10 = 20 silver, more by a
// tenth for the hero's prisoner management 1: 22; the three, sold with Ctrl
// held, bring 66 out of his 400 into the player's 300.
TEST_F(RecordedOutcome, CaptivesHandedToTheLordSellAtTheSamplesCaptivePrice) {
  const int looter = troop_index("trp_looter");
  const int lord = troop_index("trp_lord");
  std::vector<std::string> prices;
  int held = 0;
  bool sold_to_the_lord = false;
  ASSERT_TRUE(replay("lord_captives.txt", [&] {
    const auto* screen = dynamic_cast<const party_window*>(g_window_manager.top());
    if (!screen) return;
    campaign_state& st = app->campaign()->state;
    held = std::max(held, prisoners_of(*st.find_party(st.player_party), looter));
    sold_to_the_lord = sold_to_the_lord || (screen->mode == 2 && screen->partner_troop == lord);
    if (!screen->troop_cost || screen->troop_cost->is_hidden()) return;
    const std::string cost(screen->troop_cost->text.view());
    if (!cost.empty() && (prices.empty() || prices.back() != cost)) prices.push_back(cost);
  }));
  campaign_state& st = app->campaign()->state;
  EXPECT_EQ(held, 3);
  EXPECT_TRUE(sold_to_the_lord);
  EXPECT_EQ(prisoners_of(*st.find_party(st.player_party), looter), 0);
  EXPECT_EQ(prices, std::vector<std::string>{"Price: 22"});
  EXPECT_EQ(troop_named("trp_player").gold, 366);
  EXPECT_EQ(troop_named("trp_lord").gold, 334);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// The lord's character sheet, opened from his talk ("Tell me of yourself"
// and "How would you train..."), shows him: his name, strength 9, agility 8,
// intelligence 5, charisma 5, one-handed weapons 80 (the player has agility
// 7 and 60). The shortcut's game never made the player's character, and his
// sheet does not start the making (no saving question): it stays for the
// player's own sheet, and neither record changes.
TEST_F(RecordedOutcome, ThePartnersSheetFromHisTalkShowsHimNotThePlayer) {
  for (const char* file : {"lord_himself.txt", "lord_judge.txt"}) {
    SCOPED_TRACE(file);
    std::vector<std::string> seen;
    bool asked_saving = false;
    // What the making of a character would change: the attributes, the
    // experience, what he wears.
    const auto record = [](const troop& t) {
      std::vector<std::int32_t> r(t.attributes.begin(), t.attributes.end());
      r.push_back(t.experience);
      for (const item& it : t.equipment) r.push_back(it.kind);
      return r;
    };
    std::vector<std::int32_t> lord_before, player_before;
    ASSERT_TRUE(replay(
        file,
        [&] {
          asked_saving = asked_saving || g_window_manager.top_id() == window_id::choice;
          const auto* sheet = dynamic_cast<const character_window*>(g_window_manager.top());
          if (!sheet || !sheet->root || !seen.empty()) return;
          seen.emplace_back(sheet->name_box->text.view());
          for (const widget* a : sheet->attribute_labels) seen.emplace_back(a->text.view());
          seen.emplace_back(sheet->proficiency_labels[0]->text.view());
        },
        [&] {
          lord_before = record(troop_named("trp_lord"));
          player_before = record(troop_named("trp_player"));
        }));
    EXPECT_EQ(seen, (std::vector<std::string>{"Lord Aldric", "STR: 9", "AGI: 8", "INT: 5", "CHA: 5",
                                              "One Handed Weapons:  80"}));
    EXPECT_FALSE(asked_saving);
    const game_window* sheet = g_window_manager.window(window_id::character);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->state_word, 0) << "the player's own sheet still makes the character";
    EXPECT_EQ(record(troop_named("trp_lord")), lord_before);
    EXPECT_EQ(record(troop_named("trp_player")), player_before);
    EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  }
}

// A character made from the first menu: each of the four attributes raised
// once (strength, agility, Trade and one-handed weapons raised first and
// taken back with Reset), then the skill points (four, and one more for the intelligence
// raise) on Trade, Leadership, Prisoner management, Inventory management
// and Athletics, and the weapon points (ten, and five more for agility) until
// fewer than six are left: the face generator follows only when every point
// is spent. Strength's point raises the most health, 9 + 2 (Ironflesh 1) +
// 35 = 46, by one. Then, with the cheat setting, Ctrl+X gives the sheet
// 1,000 experience, 109 + 1,000 = 1,109, which is level 2 (600 to 1,359),
// and Ctrl+W raises every proficiency. Nothing costs gold.
TEST_F(RecordedOutcome, TheCharacterIsMadeAsChosenAndTheSheetsKeysAddExperienceAndSkill) {
  troop start;
  troop made;
  bool face = false;
  ASSERT_TRUE(replay(
      "character_and_talk.txt",
      [&] {
        if (face || g_window_manager.top_id() != window_id::face_gen) return;
        face = true;
        made = troop_named("trp_player");
      },
      [&] { start = troop_named("trp_player"); }));
  ASSERT_TRUE(face);
  const troop& now = troop_named("trp_player");
  struct skill_row {
    int skill;
    int raised;
  };
  // Trade 0, Leadership 1, Prisoner management 2, Inventory management 12,
  // Athletics 27; Riding 24 and Ironflesh 36 as they were.
  const skill_row skills[] = {{0, 1}, {1, 1}, {2, 1}, {12, 1}, {27, 1}, {24, 0}, {36, 0}};
  for (int a = 0; a < 4; ++a) EXPECT_EQ(made.attributes[static_cast<std::size_t>(a)], start.attributes[static_cast<std::size_t>(a)] + 1) << a;
  for (const skill_row& r : skills)
    EXPECT_EQ(made.get_raw_skill_level(r.skill), start.get_raw_skill_level(r.skill) + r.raised) << r.skill;
  EXPECT_EQ(start.attribute_points, 4);
  EXPECT_EQ(start.skill_points, 4);
  EXPECT_EQ(made.attribute_points, 0);
  EXPECT_EQ(made.skill_points, 0);
  EXPECT_LT(made.proficiency_points, 6);
  EXPECT_FLOAT_EQ(start.max_hit_points, 46.0f);
  EXPECT_FLOAT_EQ(made.max_hit_points, 47.0f);
  // The sheet's keys afterwards: experience and proficiency, the rest kept.
  EXPECT_EQ(now.experience, made.experience + 1000);
  EXPECT_EQ(made.level, 1);
  EXPECT_EQ(now.level, 2);
  for (std::size_t p = 0; p < now.proficiencies.size(); ++p) EXPECT_GT(now.proficiencies[p], made.proficiencies[p]) << p;
  for (int a = 0; a < 4; ++a) EXPECT_EQ(now.attributes[static_cast<std::size_t>(a)], made.attributes[static_cast<std::size_t>(a)]);
  EXPECT_EQ(now.gold, 300);
  // The first menu's "Start the game" after the talk left for the map.
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// The first battle's spoils and the party window after it, with the cheat
// setting: the looter band knocked down, its men who lived through the blows
// (wounded, not killed) bound as the player's captives by "Take what they
// carried". In the party window the farmers' experience readies them; one
// upgraded to a swordsman and taken back with Reset, then two: of the four
// farmers two stay, two are swordsmen, whose stack is moved up above the
// farmers'. Nothing of it costs gold.
TEST_F(RecordedOutcome, TheBandsWoundedAreTakenCaptiveAndTwoFarmersBecomeSwordsmen) {
  const int looter = troop_index("trp_looter");
  const int farmer = troop_index("trp_farmer");
  const int swordsman = troop_index("trp_swordsman");
  const int crossbowman = troop_index("trp_crossbowman");
  std::int32_t wounded = -1;
  bool spoils = false;
  ASSERT_TRUE(replay("party_prisoners_and_upgrades.txt", [&] {
    // The band as the battle left it, read when its result menu comes up.
    if (wounded >= 0 || g_window_manager.top_id() != window_id::game_menu) return;
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    if (!menu || menu->shown_menu_number() != 5) return;
    campaign_state& st = app->campaign()->state;
    const party* band = st.find_party(1);
    wounded = 0;
    for (int i = 0; band && i < band->stack_count; ++i)
      if (band->stacks[static_cast<std::size_t>(i)].troop == looter) wounded += band->stacks[static_cast<std::size_t>(i)].wounded;
    spoils = true;
  }));
  ASSERT_TRUE(spoils);
  EXPECT_GT(wounded, 0);
  campaign_state& st = app->campaign()->state;
  const party& mine = *st.find_party(st.player_party);
  std::int32_t captives = 0;
  std::vector<int> order;
  for (int i = 0; i < mine.stack_count; ++i) {
    const troop_stack& s = mine.stacks[static_cast<std::size_t>(i)];
    if (s.is_prisoners()) {
      if (s.troop == looter) captives += s.count;
    } else {
      order.push_back(s.troop);
    }
  }
  EXPECT_EQ(captives, wounded);
  EXPECT_EQ(members_of(mine, farmer), 2);
  EXPECT_EQ(members_of(mine, swordsman), 2);
  EXPECT_EQ(members_of(mine, crossbowman), 2);
  EXPECT_EQ(order, (std::vector<int>{g_game->player_troop, crossbowman, swordsman, farmer}));
  EXPECT_EQ(troop_named("trp_player").gold, 300);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// Millbrook clicked on the map from where the lord's retinue was met, about
// 13 map units off: the party rides the whole way (the village stands on a
// corner of the map's squares, where a straight walk finds no clean side to
// cross) until the two touch, 0.3 apart at most (their radii, 0.15 each),
// and the village's own menu (10) opens for Millbrook (party 4, at 8, 10),
// telling of the village alone: a village has no merchant's stall.
// "Leave the village." leaves the party there on the map, met by nobody.
TEST_F(RecordedOutcome, AVillageFarOffIsReachedAndItsOwnMenuOpens) {
  const std::int32_t millbrook = 4;
  int first_menu = -1;
  std::string menu_text;
  std::int32_t met = -1;
  float met_at_x = 0.0f, met_at_y = 0.0f;
  bool map_seen = false;
  ASSERT_TRUE(replay("village_far_off.txt", [&] {
    const int top = g_window_manager.top_id();
    map_seen = map_seen || top == window_id::world_map;
    if (!map_seen || first_menu >= 0 || top != window_id::game_menu) return;
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    first_menu = menu->shown_menu_number();
    if (menu->text_widget) menu_text = std::string(menu->text_widget->text.view());
    campaign_game* c = app->campaign();
    met = c->campaign_host.game_words().encountered_party;
    const party& player = *c->state.find_party(c->state.player_party);
    met_at_x = player.position.x;
    met_at_y = player.position.y;
  }));
  EXPECT_EQ(first_menu, 10);
  EXPECT_NE(menu_text.find("cottages"), std::string::npos) << menu_text;
  EXPECT_EQ(menu_text.find("merchant"), std::string::npos) << menu_text;
  EXPECT_EQ(met, millbrook);
  EXPECT_LT(std::hypot(met_at_x - 8.0f, met_at_y - 10.0f), 0.3f) << met_at_x << ", " << met_at_y;
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_state& st = app->campaign()->state;
  const party& player = *st.find_party(st.player_party);
  EXPECT_LT(std::hypot(player.position.x - 8.0f, player.position.y - 10.0f), 0.3f);
  EXPECT_EQ(player.map_event, -1);
}

// Westmarch (party 2, at -25, 4) met on the map: its menu (12) offers what a
// town holds, and the first menu's way back. Each way out
// of it leads somewhere and back: the merchant's talk (the conversation
// window) to the town menu, the village over the way (10) by its "Go back to
// the town" to the town menu; "Leave the town." leaves the party on the map
// beside the town, met by nobody.
TEST_F(RecordedOutcome, ATownMetOnTheMapOffersItsOwnWaysAndEachComesBack) {
  const std::int32_t westmarch = 2;
  bool map_seen = false;
  std::vector<std::string> screens;
  std::vector<std::string> town_options;
  ASSERT_TRUE(replay("town_met_on_the_map.txt", [&] {
    const int top = g_window_manager.top_id();
    if (!map_seen) {
      map_seen = top == window_id::world_map;
      return;
    }
    std::string screen = "window " + std::to_string(top);
    if (const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top())) {
      screen = "menu " + std::to_string(menu->shown_menu_number());
      if (menu->shown_menu_number() == 12 && town_options.empty()) {
        EXPECT_EQ(app->campaign()->campaign_host.game_words().encountered_party, westmarch);
        for (int i = 0; i < menu->option_count; ++i)
          town_options.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
      }
    }
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
  }));
  EXPECT_EQ(town_options, (std::vector<std::string>{"Take a walk around the streets.", "Leave the town.",
                                                    "Visit the merchant's stall", "Back to the first menu",
                                                    "Go over to the village", "Recruit volunteers"}));
  // The map the town was met from, the town's ways; the last leave opens
  // the map as the play ends.
  const std::string map = "window " + std::to_string(window_id::world_map);
  const std::vector<std::string> expected{map,       "menu 12", "window " + std::to_string(window_id::conversation),
                                          "menu 12", "menu 10", "menu 12"};
  EXPECT_EQ(screens, expected);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_state& st = app->campaign()->state;
  const party& player = *st.find_party(st.player_party);
  EXPECT_LT(std::hypot(player.position.x + 25.0f, player.position.y - 4.0f), 0.3f)
      << player.position.x << ", " << player.position.y;
  EXPECT_EQ(player.map_event, -1);
  EXPECT_EQ(troop_named("trp_player").gold, 300);
}

// The first menu reached from a town's menu on the map stands in the town's
// encounter, whose menu the dispatcher holds as its launch word: a talk asked
// for from there, Lord Aldric's, comes back to the menu it was asked from (the
// first menu), as the merchant's talk from the town's menu comes back to the
// town's, and not to the meeting screen the new game's first menu leads to.
TEST_F(RecordedOutcome, TheLordsTalkFromTheFirstMenuOfATownComesBackToThatMenu) {
  const int town_menu = menu_named("town");
  const int first_menu = 0;
  bool map_seen = false;
  std::vector<std::string> screens;
  ASSERT_TRUE(replay("lord_talk_from_town.txt", [&] {
    const int top = g_window_manager.top_id();
    if (!map_seen) {
      map_seen = top == window_id::world_map;
      return;
    }
    std::string screen = "window " + std::to_string(top);
    if (const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top()))
      screen = "menu " + std::to_string(menu->shown_menu_number());
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
  }));
  ASSERT_GE(town_menu, 0);
  const std::vector<std::string> expected{"window " + std::to_string(window_id::world_map),
                                          "menu " + std::to_string(town_menu), "menu " + std::to_string(first_menu),
                                          "window " + std::to_string(window_id::conversation),
                                          "menu " + std::to_string(first_menu)};
  EXPECT_EQ(screens, expected);
}

// Word sent from the camp: the Westmarch Patrol rides the Looter Band down on
// the map while the player waits, and the band broken there does Lord
// Aldric's task against the looters (quest 1) as a battle of the player's
// own would: the task, open until then, is done once and told once.
TEST_F(RecordedOutcome, TheLooterBandBrokenByThePatrolDoesLordAldricsTask) {
  constexpr std::uint32_t quest_started = 0x100;
  constexpr std::uint32_t quest_completed = 0x200;
  bool open_while_the_band_rode = true;
  ASSERT_TRUE(replay("map_battle.txt", [&] {
    campaign_game* c = app->campaign();
    if (c && party_named(c->state, "p_looter_band") >= 0)
      open_while_the_band_rode =
          open_while_the_band_rode && (g_game->quests[1].status & (quest_started | quest_completed)) == quest_started;
  }));
  EXPECT_TRUE(open_while_the_band_rode);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(party_named(c->state, "p_looter_band"), -1);
  EXPECT_EQ(g_game->quests[1].status & (quest_started | quest_completed), quest_started | quest_completed);
  const std::string history(c->campaign_host.game_words().message_history.view());
  const std::string told = "Lord Aldric's task is done: the looters are gone from the road.";
  const std::size_t first = history.find(told);
  EXPECT_NE(first, std::string::npos) << history;
  EXPECT_EQ(history.find(told, first + 1), std::string::npos) << history;
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

}  // namespace
