// A game's campaign bound to a small game object: parties.txt read into the
// pool, the script engine's campaign neighbour over it, and the neighbour put
// back when the campaign ends.
#include "campaign/game/campaign_game.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "campaign/support/recorded_sound.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/random.h"
#include "engine/settings/ruv_config.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "platform/audio/audio.h"
#include "script/hooks/game_hooks.h"
#include "script/support/fake_script_host.h"
#include "support/hook_scripts.h"

namespace hm {
namespace {

// Three slots: 0 the player's party, 1 free, 2 a band with a member and a
// prisoner stack.
constexpr const char* parties_text =
    "3 5\n"
    "1 0 0 p_main_party Player's_Party 0 0 0 3 0 0 0 0 0 0.0 0.0 0.0 0.0 1.5 -2.0 0.0\n"
    "  1 0 1 0 0\n"
    "  0.0\n"
    "0\n"
    "1 2 4 p_band Band 4294967553 0 1 2 0 0 0 0 0 0.0 0.0 0.0 0.0 12.0 -8.0 0.0\n"
    "  2 1 4 1 0 2 2 0 1\n"
    "  0.0\n";

class CampaignGameTest : public ::testing::Test {
 protected:
  CampaignGameTest() {
    random_seed(5);
    reset_clocks();
    g.troops.resize(3);
    for (int i = 0; i < 3; ++i) {
      g.troops[static_cast<std::size_t>(i)].id = ruv_string(("trp_" + std::to_string(i)).c_str());
      g.troops[static_cast<std::size_t>(i)].name = ruv_string(("Troop " + std::to_string(i)).c_str());
    }
    g.troops[0].flags = troop_flag::hero;
  }

  void read_parties(campaign_game& c) {
    text_reader reader;
    reader.open_memory("parties.txt", parties_text, std::char_traits<char>::length(parties_text));
    c.read_module_parties(reader, g.troop_count());
    c.mark_player_party(0);
  }

  game g;
};

TEST_F(CampaignGameTest, ServesThePoolItReadToTheScriptEngine) {
  script_campaign_host* before = current_script_host().campaign;
  {
    campaign_game c(g);
    g.parties = &c;
    read_parties(c);
    c.install_script_host();
    const script_campaign_host& host = *current_script_host().campaign;
    ASSERT_EQ(&host, &c.campaign_host);

    EXPECT_EQ(host.party_end_id(), 5);
    EXPECT_EQ(host.player_party(), 0);
    EXPECT_EQ(host.player_troop(), 0);
    // Slot order: id 0 in slot 0, id 4 in slot 2.
    EXPECT_EQ(host.first_active_party(), 0);
    EXPECT_EQ(host.next_active_party(0), 4);
    EXPECT_EQ(host.next_active_party(4), 5);
    EXPECT_EQ(host.find_party_slot(4), 2);
    EXPECT_EQ(host.party_slot_state(1), party_state_free);

    EXPECT_EQ(host.party_flags(4), 0x100000101ull);
    // The player's party carries its mark in the second flag word.
    EXPECT_EQ(host.party_flags(0), std::uint64_t{party_flag2_player_party} << 32);
    EXPECT_EQ(host.party_template_of(4), 1);
    EXPECT_EQ(host.party_faction(4), 2);
    EXPECT_EQ(host.party_map_position(4).x, 12.0f);
    EXPECT_EQ(host.party_member_count(4), 4);
    EXPECT_EQ(host.party_prisoner_count(4), 2);
    const script_troop_stack prisoners = host.party_stack(4, 1);
    EXPECT_EQ(prisoners.troop, 2);
    EXPECT_EQ(prisoners.flags, 1u);
    EXPECT_EQ(host.party_stack(4, 2).troop, -1);
    EXPECT_EQ(host.party_stack(3, 0).troop, -1);
    EXPECT_EQ(host.count_troops_by_flags(4, 0x10), 4);

    // Module code's slots live on the party.
    ASSERT_NE(current_script_host().campaign->party_record_data(4), nullptr);
    current_script_host().campaign->party_record_data(4)->slots.set(3, 77);
    EXPECT_EQ(c.state.find_party(4)->script_data.slots.get(3), 77);
    EXPECT_EQ(current_script_host().campaign->party_record_data(3), nullptr);

    const std::vector<party_summary> listed = c.active_parties();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].string_id.view(), "p_band");
    EXPECT_EQ(listed[0].name.view(), "Player's Party");
  }
  // The campaign's end puts the previous neighbour back and unbinds the pool.
  EXPECT_EQ(current_script_host().campaign, before);
  EXPECT_EQ(g.parties, nullptr);
}

TEST_F(CampaignGameTest, CalendarCountsGameHoursFromTheStart) {
  campaign_game c(g);
  g.start_time_stamp = 600000;
  set_clock_ticks(clock_campaign, 600000 + (24 * 3 + 5) * ticks_per_unit + 10);
  EXPECT_EQ(c.campaign_host.current_day(), 3);
  EXPECT_EQ(c.campaign_host.current_hour(), 5);
  set_clock_ticks(clock_campaign, 0);
  EXPECT_EQ(c.campaign_host.current_day(), 0);
  EXPECT_EQ(c.campaign_host.current_hour(), 0);
}

TEST_F(CampaignGameTest, EndingTheGameAsksTheOwnerAndClearsTheWords) {
  campaign_game c(g);
  int asked = 0;
  c.campaign_host.on_destroy_game = [&asked] { ++asked; };
  c.campaign_host.game_words().screen_change_code = 18;
  c.campaign_host.destroy_game();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(c.campaign_host.game_words().screen_change_code, 0);
}

TEST_F(CampaignGameTest, WorldReadsTheGamesTroops) {
  campaign_game c(g);
  module_campaign_world& w = c.world;
  EXPECT_EQ(w.troop_count(), 3);
  EXPECT_EQ(w.troop_name(2).view(), "Troop 2");
  EXPECT_EQ(w.troop_flags(0), troop_flag::hero);
  w.set_troop_food(1, campaign_item{4, 0x2A000003u});
  EXPECT_EQ(g.troops[1].equipment[equipment_slot::goods].kind, 4);
  EXPECT_EQ(w.troop_food(1).word, 0x2A000003u);

  // Experience: clamped to 29,999 a gain, levels from the level table with
  // their points.
  g.troops[1].level = 1;
  g.troops[1].experience = 0;
  w.add_troop_experience(1, 700);
  EXPECT_EQ(g.troops[1].level, 2);
  EXPECT_EQ(g.troops[1].skill_points, 1);
  EXPECT_EQ(g.troops[1].proficiency_points, 10);
  w.add_troop_experience(1, -50);
  EXPECT_EQ(g.troops[1].experience, 700);
  w.add_troop_experience(1, 50000);
  EXPECT_EQ(g.troops[1].experience, 30699);
  // Level 62 reaches 63 at the table's last entry (2,050,460,000) and goes
  // no further; at the last level the count saturates instead of wrapping.
  g.troops[1].level = 62;
  g.troops[1].experience = 2050460000 - 1;
  w.add_troop_experience(1, 1);
  EXPECT_EQ(g.troops[1].level, 63);
  w.add_troop_experience(1, 29999);
  EXPECT_EQ(g.troops[1].level, 63);
  EXPECT_EQ(g.troops[1].experience, 2050460000 + 29999);
  g.troops[1].level = max_troop_level;
  g.troops[1].experience = std::numeric_limits<std::int32_t>::max() - 10;
  w.add_troop_experience(1, 29999);
  EXPECT_EQ(g.troops[1].experience, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(g.troops[1].level, max_troop_level);
}

// Each level the player's troop gains sounds the gong, flat; another
// troop's levels are silent.
TEST_F(CampaignGameTest, EveryLevelThePlayerGainsSoundsTheGong) {
  test::recorded_sound sound("snd_gong");
  sound.audio.channel_limit = 64;
  for (int& id : g_sound_manager.slot_sound_ids) id = -1;
  g_sound_manager.slot_sound_ids[sound_slot::gong] = 0;
  const auto plays = [&] { return static_cast<int>(sound.plays()); };
  {
    campaign_game c(g);
    g.player_troop = 0;
    g.troops[0].level = 1;
    g.troops[0].experience = 0;
    // 0 -> 1360 passes the entries of levels 2 (600) and 3 (1360).
    c.world.add_troop_experience(0, 1360);
    EXPECT_EQ(g.troops[0].level, 3);
    EXPECT_EQ(plays(), 2);
    g.troops[1].level = 1;
    g.troops[1].experience = 0;
    c.world.add_troop_experience(1, 1360);
    EXPECT_EQ(g.troops[1].level, 3);
    EXPECT_EQ(plays(), 2);
  }
}

// A troop fresh at level 0 reaches level 1 on any gain, even of nothing
// (0 experience against the level-1 entry 0), with one attribute point, one
// skill point and ten weapon points. A regular troop's level is told once for
// each stack of it in the player's party, here its men and its prisoners,
// and no gain is told for it.
TEST_F(CampaignGameTest, ARegularTroopsLevelIsToldForEachOfItsStacksInThePlayersParty) {
  test::fake_script_host host;
  const std::int32_t saved_report = g_game_options.report_experience;
  g_game_options.report_experience = 1;
  host.module.translations = {{"ui_value_has_advanced_to_level_number", "%s has advanced to level %d."}};
  g_game = std::make_unique<game>();
  campaign_game c(g);
  read_parties(c);
  g.player_troop = 0;
  party* player = c.state.find_party(c.state.player_party);
  ASSERT_NE(player, nullptr);
  player->set_stack_count(3);
  player->stacks[1] = troop_stack{4, 1, 0};
  player->stacks[2] = troop_stack{2, 1, stack_flag_prisoners};
  troop& t = g.troops[1];
  t.level = 0;
  t.experience = 0;
  t.attribute_points = t.skill_points = t.proficiency_points = 0;
  c.world.add_troop_experience(1, 0);
  EXPECT_EQ(t.level, 1);
  EXPECT_EQ(t.experience, 0);
  EXPECT_EQ(t.attribute_points, 1);
  EXPECT_EQ(t.skill_points, 1);
  EXPECT_EQ(t.proficiency_points, 10);
  ASSERT_EQ(host.ui.pending_messages.size(), 2u);
  for (const auto& told : host.ui.pending_messages) {
    EXPECT_EQ(told.text, "Troop 1 has advanced to level 1.");
    EXPECT_EQ(told.colour, 0xFFF000u);
  }
  g_game.reset();
  g_game_options.report_experience = saved_report;
}

// The module's modifier is added to the stored level and the sum held to
// 0 .. the skill's maximum: a troop at 8 of a skill whose maximum is 10 with
// +5 stands at 10, not 13; with -12 at 0; the skill's maximum caps a stored
// level above it even without a modifier.
TEST_F(CampaignGameTest, EffectiveSkillHoldsTheModifiedLevelToTheSkillsRange) {
  const auto saved_skills = g_skills;
  g_skills[1].max_level = 10;
  g.troops[1].set_skill_level(1, 8);
  g.troops[2].set_skill_level(1, 12);
  struct row {
    int troop;
    std::int64_t modifier;
    int expected;
  };
  for (const row& r : {row{1, 5, 10}, row{1, -12, 0}, row{1, 1, 9}, row{1, -3, 5}, row{2, 0, 10}}) {
    test::fake_script_host host;
    test::clear_hook_script_map();
    host.module.scripts.push_back(test::make_block({{2075, {r.modifier}}}));
    test::set_hook_script(game_hook_code::game_get_skill_modifier_for_troop, 0);
    campaign_game c(g);
    EXPECT_EQ(c.world.troop_effective_skill_level(r.troop, 1), r.expected) << r.troop << " " << r.modifier;
  }
  test::clear_hook_script_map();
  g_skills = saved_skills;
}

// The experience gained is told only while a game runs; the count and the
// level move either way. What is told waits in the pending queue for the next
// window that shows the message list (a line written at once while a menu
// hides the list would be lost): the gain in white, each level in yellow.
TEST_F(CampaignGameTest, ExperienceIsToldOnlyWhileAGameRunsThroughThePendingQueue) {
  test::fake_script_host host;
  const std::int32_t saved_report = g_game_options.report_experience;
  g_game_options.report_experience = 1;
  host.module.translations = {{"ui_you_got_number_experience", "You got %d experience."},
                               {"ui_you_have_advanced_to_level_number", "You have advanced to level %d."}};
  campaign_game c(g);
  g.player_troop = 0;
  g.troops[0].level = 5;
  g.troops[0].experience = 0;
  ASSERT_EQ(g_game, nullptr);
  c.world.add_troop_experience(0, 40);
  EXPECT_TRUE(host.ui.pending_messages.empty());
  EXPECT_EQ(g.troops[0].experience, 40);
  g_game = std::make_unique<game>();
  c.world.add_troop_experience(0, 40);
  EXPECT_EQ(g.troops[0].experience, 80);
  // Level 1 at 0 experience: 1360 passes the entries of levels 2 (600) and
  // 3 (1360).
  g.troops[0].level = 1;
  g.troops[0].experience = 0;
  c.world.add_troop_experience(0, 1360);
  EXPECT_EQ(g.troops[0].level, 3);
  using line = test::fake_ui::line;
  const std::vector<line> told = {{"You got 40 experience.", 0xFFFFFFFFu},
                                  {"You got 1360 experience.", 0xFFFFFFFFu},
                                  {"You have advanced to level 2.", 0xFFF000u},
                                  {"You have advanced to level 3.", 0xFFF000u}};
  ASSERT_EQ(host.ui.pending_messages.size(), told.size());
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(host.ui.pending_messages[i].text, told[i].text);
    EXPECT_EQ(host.ui.pending_messages[i].colour, told[i].colour) << told[i].text;
  }
  EXPECT_TRUE(host.take_messages().empty());
  g_game.reset();
  g_game_options.report_experience = saved_report;
}

}  // namespace
}  // namespace hm
