// Blows, shields and bodies on the agents of a small mission.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/combat/armor.h"
#include "mission/combat/attack_damage.h"
#include "mission/combat/attack_direction.h"
#include "mission/combat/blows.h"
#include "mission/combat/combat_hooks.h"
#include "mission/control/wielding.h"
#include "mission/frame/bodies.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/support/combat_fixtures.h"
#include "mission/weapons/weapon_drop.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"
#include "module/loading/game.h"
#include "module/records/mission_template.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "script/host/skill_ids.h"
#include "script/state/script_state.h"
#include "module/text/translation_table.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

constexpr int pike_kind = 0;
constexpr int horse_kind = 1;
constexpr int shield_kind = 2;

class CombatAgents : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    reset_combat_hooks();
    g_module_settings.set_defaults();
    g_game_options = game_options{};
    g_item_kinds.assign(3, item_kind{});
    g_item_kinds[pike_kind].flags = item_type::polearm;
    g_item_kinds[horse_kind].flags = item_type::horse;
    g_item_kinds[horse_kind].thrust_damage = 10;  // charge
    g_item_kinds[shield_kind].flags = item_type::shield;
    g_item_kinds[shield_kind].body_armor = 8;
    g_item_kinds[shield_kind].hit_points = 50;
    g_combat_hooks().set_channel_action = [this](agent& a, int channel, int action, std::uint32_t flags, float) {
      actions.push_back(std::to_string(a.index) + ":" + std::to_string(channel) + ":" + std::to_string(action));
      write_channel_action(a, channel, action, flags, 1.0f);
    };
    g_combat_hooks().play_sound = [this](mission&, agent&, const std::string& s, float) { sounds.push_back(s); };
    m.set_team_relation(0, 1, team_relation_enemy);
  }
  void TearDown() override {
    reset_combat_hooks();
    g_item_kinds.clear();
    g_mission_templates.clear();
  }

  agent& spawn(int kind, int team, vec3 at) { return spawn_standing_agent(m, kind, team, at); }

  blow hit(int attacker, float damage, int type = 0) {
    blow b;
    b.attacker = attacker;
    b.raw_damage = damage;
    b.damage = damage;
    b.damage_type = type;
    b.bone = 8;
    b.flags = blow_silent;
    return b;
  }

  // A man of troop victim_troop (team 0) struck by an enemy of troop
  // attacker_troop (team 1) a step away with 80 damage of the type; the draw
  // lies above any knock-out chance.
  struct fall {
    agent& victim;
    agent& attacker;
  };
  fall strike_down(mission& local, int victim_troop, int attacker_troop, int damage_type = 0) {
    local.set_team_relation(0, 1, team_relation_enemy);
    agent& victim = spawn_standing_agent(local, agent_kind_human, 0, vec3());
    agent& attacker = spawn_standing_agent(local, agent_kind_human, 1, vec3(0, 1, 0));
    victim.troop = victim_troop;
    attacker.troop = attacker_troop;
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(victim, hit(attacker.index, 80.0f, damage_type));
    receive_blow(local, victim, random);
    return {victim, attacker};
  }

  mission m;
  std::vector<std::string> actions;
  std::vector<std::string> sounds;
};

TEST_F(CombatAgents, TheStrongerBlowOfAFrameIsReceived) {
  agent& a = spawn(agent_kind_human, 0, vec3());
  agent& other = spawn(agent_kind_human, 1, vec3(0, 1, 0));
  queue_armored_blow(a, hit(other.index, 12.0f));
  queue_armored_blow(a, hit(other.index, 7.0f));  // dropped
  EXPECT_EQ(a.pending_blow.damage, 12.0f);
  blow equal = hit(other.index, 12.0f);
  equal.bone = 3;
  queue_armored_blow(a, equal);  // equal: the newer one
  EXPECT_EQ(a.pending_blow.bone, 3);
  scripted_combat_random random({0});
  receive_blow(m, a, random);
  EXPECT_EQ(a.hit_points, 38.0f);
  EXPECT_EQ(a.blow_pending, 0u);
  EXPECT_EQ(a.last_attacker, other.index);
  receive_blow(m, a, random);  // nothing pending any more
  EXPECT_EQ(a.hit_points, 38.0f);
}

TEST_F(CombatAgents, PlayerAndHisHorseTakeAQuarterOnTheEasiestSetting) {
  agent& player = spawn(agent_kind_human, 0, vec3());
  agent& horse = spawn(agent_kind_horse, 0, vec3());
  agent& enemy = spawn(agent_kind_human, 1, vec3(0, 2, 0));
  m.player_agent = player.index;
  player.mount = horse.index;
  horse.rider = player.index;
  horse.horse_item = horse_kind;
  g_game_options.damage_to_player = 0;
  scripted_combat_random random({draw_for_unit(0.99f)});
  queue_armored_blow(player, hit(enemy.index, 20.0f));
  queue_armored_blow(horse, hit(enemy.index, 20.0f));
  receive_blow(m, player, random);
  receive_blow(m, horse, random);
  EXPECT_EQ(player.hit_points, 45.0f);
  EXPECT_EQ(horse.hit_points, 45.0f);
}

TEST_F(CombatAgents, NoTroopOrBluntDamageOnlyKnocksOutAndTheNoDeathsMissionSparesAll) {
  agent& a = spawn(agent_kind_human, 0, vec3());
  agent& enemy = spawn(agent_kind_human, 1, vec3(0, 1, 0));
  scripted_combat_random random({draw_for_unit(0.99f)});
  queue_armored_blow(a, hit(enemy.index, 80.0f));
  receive_blow(m, a, random);
  EXPECT_EQ(a.state, agent_state_unconscious);
  EXPECT_EQ(a.hit_points, 0.0f);
  EXPECT_EQ(a.presence, agent_presence_lying);
  EXPECT_EQ(enemy.knockout_count, 1);
  EXPECT_EQ(a.channels[0].action, 283);
  // Death impulse: (raw + 5) x 0.2 along the impact direction.
  EXPECT_NEAR(a.death_impulse.y, 17.0f, 1e-4f);
}

// Whether a regular who falls dies is the mission's own flag word, never its
// template's (the sample's battle templates have bit 0 set): bit 0 knocks
// out, gives a tenth of the experience (12 of a level 1 victim becomes 1) and
// no blood; bit 8 leaves only the stain out.
TEST_F(CombatAgents, TheMissionsFlagWordDecidesWhetherTheFallenDie) {
  g_game = std::make_unique<game>();
  g_game->troops.resize(2);  // two regulars of level 1
  g_game->player_troop = -1;
  g_game_options.blood_stains = 2;
  int stains = 0;
  int bleeds = 0;
  g_combat_hooks().add_blood_stain = [&](mission&, const vec3&, float) { ++stains; };
  g_combat_hooks().emit_blood = [&](mission&, agent&, const blow&, float) { ++bleeds; };
  g_mission_templates.assign(1, mission_template{});
  g_mission_templates[0].flags = 19;
  struct row {
    std::uint32_t mission_flags;
    int template_index;
    int state;
    int experience;
    int stains;
    int bleeds;
    // The player's "disable blood" left unticked (1) or ticked (0); the
    // stain routine itself honours it, so its hook is still offered the
    // stain.
    std::int32_t blood = 1;
  };
  const row rows[] = {
      {0x0, -1, agent_state_dead, 12, 1, 1},
      {0x0, 0, agent_state_dead, 12, 1, 1},
      {0x1, -1, agent_state_unconscious, 1, 1, 0},
      {0x100, 0, agent_state_dead, 12, 0, 1},
      {0x101, -1, agent_state_unconscious, 1, 0, 0},
      {0x0, -1, agent_state_dead, 12, 1, 0, 0},
  };
  const std::int32_t saved_blood = g_ruv_config.enable_blood;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << r.mission_flags << " template " << r.template_index << " blood "
                                    << r.blood);
    g_ruv_config.enable_blood = r.blood;
    mission local;
    local.set_team_relation(0, 1, team_relation_enemy);
    local.flags = r.mission_flags;
    local.template_index = r.template_index;
    agent& victim = spawn_standing_agent(local, agent_kind_human, 0, vec3());
    agent& enemy = spawn_standing_agent(local, agent_kind_human, 1, vec3(0, 1, 0));
    victim.troop = 0;
    enemy.troop = 1;
    stains = bleeds = 0;
    // The draw is above any knock-out chance (none without a player).
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(victim, hit(enemy.index, 80.0f));
    receive_blow(local, victim, random);
    EXPECT_EQ(victim.state, r.state);
    EXPECT_EQ(enemy.kill_count, r.state == agent_state_dead ? 1 : 0);
    EXPECT_EQ(enemy.knockout_count, r.state == agent_state_dead ? 0 : 1);
    EXPECT_EQ(enemy.experience, r.experience);
    EXPECT_EQ(stains, r.stains);
    EXPECT_EQ(bleeds, r.bleeds);
  }
  g_ruv_config.enable_blood = saved_blood;
  g_game.reset();
}

// The fall is told with the names the player reads over the men: the
// troops' names in the game's language, else their own.
TEST_F(CombatAgents, AFallIsToldWithTheTroopsNamesInTheGamesLanguage) {
  test::fake_script_host host;
  host.module.translations["ui_value_killed_by_value"] = "%s killed by %s";
  host.module.translations["ui_value_knocked_unconscious_by_value"] = "%s knocked unconscious by %s";
  g_game = std::make_unique<game>();
  g_game->troops.resize(2);
  g_game->troops[0].id = ruv_string("trp_farmer");
  g_game->troops[0].name = ruv_string("Farmer");
  g_game->troops[1].id = ruv_string("trp_looter");
  g_game->troops[1].name = ruv_string("Looter");
  g_game->player_troop = -1;
  g_translation_table.clear();
  g_translation_table.set_translation("trp_farmer", "Bauer");  // the looter has no translation
  std::vector<std::string> messages;
  g_combat_hooks().add_message = [&](const std::string& text, std::uint32_t) { messages.push_back(text); };
  struct row {
    int damage_type;  // blunt only knocks out
    const char* told;
  };
  const row rows[] = {{0, "Bauer killed by Looter"}, {2, "Bauer knocked unconscious by Looter"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.told);
    messages.clear();
    mission local;
    strike_down(local, 0, 1, r.damage_type);
    EXPECT_NE(std::find(messages.begin(), messages.end(), r.told), messages.end());
  }
  g_translation_table.clear();
  g_game.reset();
}

// An ally of the player who falls is saved by the best surgeon of the
// player's party, a companion as well as the player himself.
TEST_F(CombatAgents, AFallenAllyIsSavedByThePartysBestSurgeon) {
  test::fake_script_host host;
  host.campaign.add_party(5);
  g_game = std::make_unique<game>();
  g_game->troops.resize(2);  // the player (surgery 0) and a regular
  g_game->troops[0].flags = troop_flag::hero;
  g_game->player_troop = 0;
  struct row {
    int party_surgery;
    int state;
  };
  // The draw 0.5 lies above the player's own chance, 0.25 + 0.04 x 0, and
  // below the party's, 0.25 + 0.04 x 10 = 0.65.
  const row rows[] = {{10, agent_state_unconscious}, {0, agent_state_dead}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.party_surgery);
    host.campaign.slots[0].skills[skill_surgery] = r.party_surgery;
    mission local;
    local.set_team_relation(0, 0, team_relation_ally);
    local.set_team_relation(0, 1, team_relation_enemy);
    local.player_party = 5;
    agent& player = spawn_standing_agent(local, agent_kind_human, 0, vec3(3, 0, 0));
    agent& victim = spawn_standing_agent(local, agent_kind_human, 0, vec3());
    agent& enemy = spawn_standing_agent(local, agent_kind_human, 1, vec3(0, 1, 0));
    local.player_agent = player.index;
    player.troop = 0;
    victim.troop = 1;
    enemy.troop = 1;
    scripted_combat_random random({draw_for_unit(0.5f)});
    queue_armored_blow(victim, hit(enemy.index, 80.0f));
    receive_blow(local, victim, random);
    EXPECT_EQ(victim.state, r.state);
  }
  g_game.reset();
}

// The game keeps the player's own tallies over the whole game: each man his
// blow kills or knocks out counts, and those of his own side count again
// apart. A fall by another hand leaves them as they are. Killed: a cut with
// a draw above every knock-out chance; knocked out: a blunt blow.
TEST_F(CombatAgents, ThePlayersFallenAreTalliedByTheGameAndHisAlliesApart) {
  test::fake_script_host host;
  g_game = std::make_unique<game>();
  g_game->troops.resize(2);  // the player (a hero) and a regular
  g_game->troops[0].flags = troop_flag::hero;
  g_game->player_troop = 0;
  mission local;
  local.set_team_relation(0, 0, team_relation_ally);
  local.set_team_relation(1, 1, team_relation_ally);
  local.set_team_relation(0, 1, team_relation_enemy);
  agent& player = spawn_standing_agent(local, agent_kind_human, 0, vec3(3, 0, 0));
  agent& enemy = spawn_standing_agent(local, agent_kind_human, 1, vec3(0, 3, 0));
  local.player_agent = player.index;
  player.troop = 0;
  enemy.troop = 1;
  struct row {
    const char* what;
    bool by_player;
    int victim_team;
    int damage_type;
    std::array<std::int32_t, 4> tallies;  // kills, of allies, knock-outs, of allies
  };
  const row rows[] = {
      {"the player kills an enemy", true, 1, 0, {1, 0, 0, 0}},
      {"the player kills a man of his side", true, 0, 0, {2, 1, 0, 0}},
      {"the player knocks an enemy out", true, 1, 2, {2, 1, 1, 0}},
      {"the player knocks a man of his side out", true, 0, 2, {2, 1, 2, 1}},
      {"an enemy kills a man of the player's side", false, 0, 0, {2, 1, 2, 1}},
      {"an enemy knocks a man of his own side out", false, 1, 2, {2, 1, 2, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    agent& victim = spawn_standing_agent(local, agent_kind_human, r.victim_team, vec3());
    victim.troop = 1;
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(victim, hit(r.by_player ? player.index : enemy.index, 80.0f, r.damage_type));
    receive_blow(local, victim, random);
    ASSERT_EQ(victim.state, r.damage_type == 2 ? agent_state_unconscious : agent_state_dead);
    EXPECT_EQ(host.campaign.game_words().mission_query_words, r.tallies);
  }
  g_game.reset();
}

// A hero's share of a fall goes to his troop through the game's experience
// routine (which raises levels and tells the player), by the player's or the
// heroes' multiplier; a regular's stays with his agent.
TEST_F(CombatAgents, AHerosShareOfAFallGoesThroughTheTroopsExperience) {
  g_game = std::make_unique<game>();
  g_game->troops.resize(3);  // the player, a hero and a regular victim, level 1
  g_game->troops[0].flags = troop_flag::hero;
  g_game->troops[1].flags = troop_flag::hero;
  g_game->player_troop = 0;
  g_module_settings.player_xp_multiplier = 2.0f;
  g_module_settings.hero_xp_multiplier = 3.0f;
  std::vector<std::pair<int, int>> given;
  g_combat_hooks().add_troop_experience = [&](int troop, int amount) { given.emplace_back(troop, amount); };
  for (const int killer_troop : {0, 1}) {
    SCOPED_TRACE(killer_troop);
    given.clear();
    mission local;
    const fall f = strike_down(local, 2, killer_troop);
    ASSERT_EQ(f.victim.state, agent_state_dead);
    // A level-1 victim is worth trunc(11 x 11 x 0.1) = 12.
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].first, killer_troop);
    EXPECT_EQ(given[0].second, killer_troop == 0 ? 24 : 36);
    EXPECT_EQ(g_game->troops[static_cast<std::size_t>(killer_troop)].experience, 0);
    EXPECT_EQ(f.attacker.experience, 0);
  }
  g_module_settings.set_defaults();
  g_game.reset();
}

// A hero's weapon training from a blow goes through the troop's own rule:
// the gain (damage 20 x (victim level 1 + 10) x 0.05 x 0.02 = 0.22) counts
// twice at first and less the more he knows: from 100, past the limit 60 of
// weapon master 0 and the threshold 50, f = 70/170 / 60 x 20 x 0.65.
TEST_F(CombatAgents, AHerosWeaponTrainingFollowsTheTroopsGainRule) {
  g_game = std::make_unique<game>();
  g_game->troops.resize(2);  // a hero and a level-1 victim
  g_game->troops[0].flags = troop_flag::hero;
  g_game->troops[1].level = 1;
  struct training {
    float before;
    float after;
  };
  const float f_at_100 = 70.0f / 170.0f / 60.0f * 20.0f * 0.65f;
  for (const training t : {training{0.0f, 0.44f}, training{100.0f, 100.0f + 2.0f * f_at_100 * 0.22f}}) {
    SCOPED_TRACE(t.before);
    mission local;
    local.set_team_relation(0, 1, team_relation_enemy);
    agent& victim = spawn_standing_agent(local, agent_kind_human, 0, vec3());
    agent& hero = spawn_standing_agent(local, agent_kind_human, 1, vec3(0, 1, 0));
    victim.troop = 1;
    victim.hit_points = 100.0f;
    hero.troop = 0;
    float& polearms = g_game->troops[0].proficiencies[2];
    polearms = t.before;
    blow b = hit(hero.index, 20.0f);
    b.item_kind = pike_kind;
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(victim, b);
    receive_blow(local, victim, random);
    EXPECT_NEAR(polearms, t.after, 1e-4f);
  }
  g_game.reset();
}

TEST_F(CombatAgents, HorseBelowOneHitPointDiesAndItsRiderFalls) {
  agent& horse = spawn(agent_kind_horse, 0, vec3());
  agent& rider = spawn(agent_kind_human, 0, vec3());
  agent& enemy = spawn(agent_kind_human, 1, vec3(0, 3, 0));
  horse.rider = rider.index;
  rider.mount = horse.index;
  horse.horse_item = horse_kind;
  horse.forward_speed = 4.0f;
  scripted_combat_random random({0});
  queue_armored_blow(horse, hit(enemy.index, 49.5f));
  receive_blow(m, horse, random);
  EXPECT_EQ(horse.state, agent_state_dead);
  EXPECT_EQ(horse.presence, agent_presence_lying);
  EXPECT_EQ(horse.rider, -1);
  EXPECT_EQ(rider.mount, -1);
  EXPECT_EQ(horse.channels[0].action, 420);
  EXPECT_EQ(rider.channels[0].action, 291);
}

TEST_F(CombatAgents, BracedPolearmRearsOrSlowsACharge) {
  struct row {
    float draw;
    bool rears;
  };
  // Charge 10 at speed 6: chance (5 / 12) / 6 x 5 = 0.347.
  for (const row r : {row{0.3f, true}, row{0.4f, false}}) {
    mission local;
    local.set_team_relation(0, 1, team_relation_enemy);
    agent& horse = spawn_standing_agent(local, agent_kind_horse, 1, vec3(), 100.0f);
    horse.horse_item = horse_kind;
    horse.forward_speed = 6.0f;
    agent& pikeman = spawn_standing_agent(local, agent_kind_human, 0, vec3(0, 2, 0));  // ahead of the horse
    blow b = hit(pikeman.index, 20.0f, 1);
    b.item_kind = pike_kind;
    queue_armored_blow(horse, b);
    scripted_combat_random random({draw_for_unit(r.draw)});
    receive_blow(local, horse, random);
    EXPECT_EQ(horse.channels[0].action == 412, r.rears) << r.draw;
    EXPECT_NEAR(horse.forward_speed, r.rears ? 6.0f : 4.8f, 1e-4f) << r.draw;
  }
}

// The brace needs every one of its conditions: a polearm's piercing blow of
// more than 8 from a man ahead of a moving horse (its forward axis against the
// unnormalised offset to him above 0.5) whose lower body plays nothing above
// priority 73. With the draw 0 that always rears, each row breaks one
// condition and the horse goes on as it was; the last two rows sit on the
// bounds that still brace.
TEST_F(CombatAgents, ABraceNeedsAPiercingPolearmAheadOfAMovingHorse) {
  struct row {
    const char* what;
    int weapon;
    int type;
    float damage;
    float speed;
    vec3 pikeman;
    std::uint32_t priority;
    bool braced;
  };
  const vec3 ahead(0, 2, 0);
  const row rows[] = {
      {"no polearm", shield_kind, 1, 20.0f, 6.0f, ahead, 0, false},
      {"a cut", pike_kind, 0, 20.0f, 6.0f, ahead, 0, false},
      {"8 damage", pike_kind, 1, 8.0f, 6.0f, ahead, 0, false},
      {"speed 0.1", pike_kind, 1, 20.0f, 0.1f, ahead, 0, false},
      {"beside it", pike_kind, 1, 20.0f, 6.0f, vec3(1.5f, 0.3f, 0), 0, false},
      {"half a metre ahead", pike_kind, 1, 20.0f, 6.0f, vec3(0, 0.5f, 0), 0, false},
      {"behind it", pike_kind, 1, 20.0f, 6.0f, vec3(0, -2, 0), 0, false},
      {"priority 74", pike_kind, 1, 20.0f, 6.0f, ahead, 74, false},
      {"priority 73", pike_kind, 1, 20.0f, 6.0f, ahead, 73, true},
      {"8.5 damage at 0.2", pike_kind, 1, 8.5f, 0.2f, vec3(0.3f, 0.6f, 0), 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mission local;
    local.set_team_relation(0, 1, team_relation_enemy);
    agent& horse = spawn_standing_agent(local, agent_kind_horse, 1, vec3(), 100.0f);
    horse.horse_item = horse_kind;
    horse.forward_speed = r.speed;
    if (r.priority != 0) write_channel_action(horse, 0, 1, r.priority, 1.0f);
    agent& pikeman = spawn_standing_agent(local, agent_kind_human, 0, r.pikeman);
    blow b = hit(pikeman.index, r.damage, r.type);
    b.item_kind = r.weapon;
    queue_armored_blow(horse, b);
    scripted_combat_random random({0});
    receive_blow(local, horse, random);
    EXPECT_EQ(horse.channels[0].action == 412, r.braced);
    EXPECT_FLOAT_EQ(horse.forward_speed, r.speed);
  }
}

TEST_F(CombatAgents, RiderKilledInTheSaddleStaysUnlessThePlayerThrowsHim) {
  g_mission_templates.assign(1, mission_template{});
  m.template_index = 0;
  for (const bool by_player : {false, true}) {
    agent& player = spawn(agent_kind_human, 1, vec3(0, -3, 0));
    agent& horse = spawn(agent_kind_horse, 0, vec3());
    agent& rider = spawn(agent_kind_human, 0, vec3());
    m.player_agent = player.index;
    horse.rider = rider.index;
    rider.mount = horse.index;
    horse.forward_speed = 5.0f;
    agent& attacker = by_player ? player : spawn(agent_kind_human, 1, vec3(0, -2, 0));
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(rider, hit(attacker.index, 80.0f));
    receive_blow(m, rider, random);
    EXPECT_EQ(horse.rider_died_state, by_player ? horse_rider_none : horse_rider_carrying_dead) << by_player;
    EXPECT_EQ(rider.mount, by_player ? -1 : horse.index) << by_player;
    EXPECT_EQ(m.riders_thrown_by_player, by_player ? 1 : 0) << by_player;
  }
}

TEST_F(CombatAgents, ShieldWithFivePointsBreaksUnderTwenty) {
  agent& a = spawn(agent_kind_human, 0, vec3());
  a.equipment[1] = item{shield_kind, 0};
  a.equipment[1].set_hit_points(5);
  a.wielded_slots = {-1, 1};
  update_wielded_items(m, a);
  ASSERT_GE(a.item_displays[1].bone, 0);  // on the arm
  scripted_combat_random random({0});
  // Below the resistance nothing happens.
  EXPECT_EQ(damage_shield(m, a, 8, random).points_lost, 0);
  const shield_damage_outcome out = damage_shield(m, a, 20, random);
  EXPECT_TRUE(out.broken);
  EXPECT_EQ(a.equipment[1].hit_points(), 0);
  EXPECT_EQ(a.wielded_slots[1], -1);
  // Drawn neither on the arm nor carried: only its dropped copy is seen.
  EXPECT_EQ(a.item_displays[1].bone, -1);
  ASSERT_EQ(m.scene_prop_instances.size(), 1u);
  EXPECT_EQ(m.scene_prop_instances[0].kind, prop_kind_shield);
  EXPECT_EQ(m.scene_prop_instances[0].id, shield_kind);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), "snd_shield_broken");
}

// An item left in the scene by an agent, a weapon he dropped as he died or
// the remains of his broken shield, runs its kind's creation triggers with
// that agent and his troop as the triggers' first two parameters.
TEST_F(CombatAgents, ALeftItemsTriggersSeeTheAgentAndTroopThatLeftIt) {
  simple_trigger created;
  created.interval = -50.0f;
  created.block = test::make_block({{2071, {test::reg(0)}}, {2072, {test::reg(1)}}});
  g_item_kinds[pike_kind].id = ruv_string("left_pike");
  g_item_kinds[shield_kind].id = ruv_string("left_shield");
  for (const int k : {pike_kind, shield_kind}) g_item_kinds[static_cast<std::size_t>(k)].triggers.triggers = {created};
  m.scene = std::make_unique<scene_world>();
  const struct {
    const char* how;
    int prop_kind;
  } rows[] = {{"dropped on death", prop_kind_spawned_item}, {"shield broken", prop_kind_shield}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    spawn(agent_kind_human, 0, vec3());  // a bystander, so the owner is not agent 0
    agent& a = spawn(agent_kind_human, 0, vec3());
    a.troop = 7;
    g_script_state.registers[0] = g_script_state.registers[1] = -777;
    const std::size_t before = m.scene_prop_instances.size();
    if (r.prop_kind == prop_kind_spawned_item) {
      a.equipment[0] = item{pike_kind, 0};
      a.wielded_slots = {0, -1};
      scripted_combat_random falls({0});
      drop_weapons_on_death(m, a, falls);
    } else {
      a.equipment[1] = item{shield_kind, 0};
      a.equipment[1].set_hit_points(1);
      a.wielded_slots = {-1, 1};
      scripted_combat_random random({0});
      ASSERT_TRUE(damage_shield(m, a, 1000, random).broken);
    }
    ASSERT_EQ(m.scene_prop_instances.size(), before + 1);
    EXPECT_EQ(m.scene_prop_instances.back().kind, r.prop_kind);
    EXPECT_EQ(g_script_state.registers[0], a.index);
    EXPECT_EQ(g_script_state.registers[1], 7);
  }
}

// The shield skill that lessens a shield's wear is the troop's effective
// one, with what the module's skill script adds to the stored level.
TEST_F(CombatAgents, AShieldWearsByTheEffectiveShieldSkill) {
  test::fake_script_host host;
  host.module.troop_stat_records[0].skills[skill_shield] = 5;
  g_game = std::make_unique<game>();
  g_game->troops.resize(1);  // shield skill 0 as stored
  agent& a = spawn(agent_kind_human, 0, vec3());
  a.troop = 0;
  a.equipment[1] = item{shield_kind, 0};
  a.equipment[1].set_hit_points(40);
  a.wielded_slots = {-1, 1};
  scripted_combat_random random({0});
  // 20 against resistance 8 leaves 12; at level 5, trunc(12 x 0.6) = 7.
  EXPECT_EQ(damage_shield(m, a, 20, random).points_lost, 7);
  EXPECT_EQ(a.equipment[1].hit_points(), 33);
  g_game.reset();
}

TEST_F(CombatAgents, ShieldHitPointsNeverReachTheModifierByte) {
  agent& a = spawn(agent_kind_human, 0, vec3());
  a.equipment[1] = item{shield_kind, 0};
  a.equipment[1].set_modifier(5);
  a.equipment[1].set_hit_points(40);
  a.wielded_slots = {-1, 1};
  scripted_combat_random random({0});
  damage_shield(m, a, 1000000, random);
  EXPECT_EQ(a.equipment[1].hit_points(), 0);
  EXPECT_EQ(a.equipment[1].modifier(), 5);
}

// When the player's own shield breaks in a mission of the campaign, the
// troop's copy steps down with it (deformed, then cracked, then lost): the
// copy is known by its kind, whatever hit points each copy holds.
TEST_F(CombatAgents, ThePlayersBrokenShieldStepsDownInTheTroopsEquipment) {
  g_mission_templates.resize(1);
  g_mission_templates[0].flags = 2;
  m.template_index = 0;
  g_game = std::make_unique<game>();
  g_game->troops.resize(1);
  g_game->player_troop = 0;
  constexpr int cracked = 1;
  constexpr int deformed = 5;
  struct row {
    int modifier;
    int troop_kind;  // after the break
    int troop_modifier;
  };
  const row rows[] = {{0, shield_kind, deformed}, {deformed, shield_kind, cracked}, {cracked, -1, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.modifier);
    agent& a = spawn(agent_kind_human, 0, vec3());
    m.player_agent = a.index;
    item shield{shield_kind, 0};
    shield.set_modifier(r.modifier);
    shield.set_hit_points(shield.get_max_hit_points());
    g_game->troops[0].equipment[1] = shield;
    a.equipment[1] = shield;
    a.equipment[1].set_hit_points(3);
    a.slot_from_troop[1] = 1;
    a.wielded_slots = {-1, 1};
    scripted_combat_random random({0});
    const shield_damage_outcome out = damage_shield(m, a, 1000, random);
    ASSERT_NE(out.new_modifier, 0);
    const item& kept = g_game->troops[0].equipment[1];
    EXPECT_EQ(kept.kind, r.troop_kind);
    if (r.troop_kind >= 0) {
      EXPECT_EQ(kept.modifier(), r.troop_modifier);
      EXPECT_EQ(kept.hit_points(), kept.get_max_hit_points());
    }
  }
  g_game.reset();
}

// A two-handed weapon trains and uses the one-handed proficiency whenever an
// item is in hand 1, also one marked unavailable; only the 0.675 of a
// two-hander with a busy hand looks at that mark.
TEST_F(CombatAgents, TheProficiencyOfAStrikeFollowsWhatHand1Holds) {
  const int great_sword = static_cast<int>(g_item_kinds.size());
  g_item_kinds.emplace_back();
  g_item_kinds.back().flags = item_type::two_handed;
  g_item_kinds.back().swing_damage = 40;
  g_game = std::make_unique<game>();
  g_game->troops.resize(1);
  g_game->troops[0].proficiencies[0] = 100.0f;  // one-handed
  g_game->troops[0].proficiencies[1] = 0.0f;    // two-handed
  const auto strike = [&](bool shield_in_hand_1, bool unavailable) {
    agent& a = spawn(agent_kind_human, 0, vec3());
    a.troop = 0;
    a.equipment[0] = item{great_sword, 0};
    a.equipment[1] = item{shield_kind, 0};
    a.wielded_slots = {0, shield_in_hand_1 ? 1 : -1};
    a.hand1_unavailable = unavailable ? 1 : 0;
    a.attack_direction = 1;
    a.channels[1].progress = 0.5f;
    return agent_compute_attack_damage(m, a, 0, nullptr, -1, 1.0f).damage;
  };
  const float free_hands = strike(false, false);  // two-handed proficiency 0: x 0.85
  ASSERT_GT(free_hands, 0.0f);
  // A shield on the arm but not usable: one-handed proficiency 100 (x 1.0),
  // no 0.675.
  EXPECT_NEAR(strike(true, true) / free_hands, 1.0f / 0.85f, 1e-4f);
  // A usable shield: one-handed proficiency and the 0.675.
  EXPECT_NEAR(strike(true, false) / free_hands, 0.675f / 0.85f, 1e-4f);
  g_game.reset();
}

// A missile from behind that strikes the shield carried on the back meets the
// shield's resistance; the player is told.
TEST_F(CombatAgents, AMissileInTheShieldOnTheBackIsToldToThePlayer) {
  std::vector<std::string> messages;
  g_combat_hooks().add_message = [&](const std::string& text, std::uint32_t colour) {
    messages.push_back(text + " " + std::to_string(colour));
  };
  g_item_kinds[shield_kind].weapon_length = 300;
  // The line is looked up in the player's language (this test's module has
  // no texts: the lookup says which key it missed).
  missile arrow;
  arrow.position = vec3(0.0f, 0.0f, 1.2f);
  arrow.direction = vec3(0.0f, 0.0f, -1.0f);
  for (const bool player : {true, false}) {
    SCOPED_TRACE(player);
    messages.clear();
    agent& a = spawn(agent_kind_human, 0, vec3());
    m.player_agent = player ? a.index : -1;
    a.equipment[2] = item{shield_kind, 0};
    a.equipment[2].set_hit_points(40);
    blow b = hit(-1, 30.0f, 1);
    b.striking_missile = &arrow;
    const armor_values v = agent_armor_for_blow(m, a, b);
    EXPECT_EQ(v.back_shield, 8 + 10);
    EXPECT_EQ(messages, player ? std::vector<std::string>{"STR NOT FOUND: ui_hit_shield_on_back 4294967295"}
                               : std::vector<std::string>{});
  }
}

// A shield slung at the back hangs behind the bone that carries it, on the
// side its frame's third axis points away from: only a missile coming at that
// side strikes it, never one that comes through the man from the other side.
TEST_F(CombatAgents, OnlyAMissileComingAtTheOuterFaceOfTheSlungShieldStrikesIt) {
  g_item_kinds[shield_kind].weapon_length = 300;
  g_item_kinds[shield_kind].capabilities = 0x80000000ull;  // slung on the back bone, 0.17 behind it
  struct row {
    float dz;  // the missile's way along the bone's third axis
    int armour;
  } rows[] = {{1.0f, 8 + 10}, {-1.0f, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.dz);
    missile arrow;
    arrow.position = vec3(0.0f, 0.0f, -0.17f);
    arrow.direction = vec3(0.0f, 0.0f, r.dz);
    agent& a = spawn(agent_kind_human, 0, vec3());
    a.equipment[2] = item{shield_kind, 0};
    a.equipment[2].set_hit_points(40);
    blow b = hit(-1, 30.0f, 1);
    b.striking_missile = &arrow;
    EXPECT_EQ(agent_armor_for_blow(m, a, b).back_shield, r.armour);
  }
}

TEST_F(CombatAgents, AttackOfAFixedClassIsStoredOnTheAgent) {
  g_item_kinds[pike_kind].capabilities = 0x40000 | (1ull << 40);
  agent& a = spawn(agent_kind_human, 0, vec3());
  a.equipment[0] = item{pike_kind, 0};
  a.wielded_slots = {0, -1};
  scripted_combat_random random({1, 2});
  const attack_choice c = agent_choose_attack_actions(
      m, a, 0, [](int, int d) { return attack_action_ids{160 + d, 170 + d, 180 + d}; }, random, nullptr);
  EXPECT_EQ(c.direction, 0);
  EXPECT_EQ(a.attack_direction, 0);
  EXPECT_EQ(a.ready_action, 125);
  EXPECT_EQ(a.release_action, 126);

  // Without a class the drawn direction picks the weapon's actions.
  g_item_kinds[pike_kind].capabilities = 0;
  scripted_combat_random draws({1, 2});
  agent_choose_attack_actions(m, a, 0, [](int, int d) { return attack_action_ids{160 + d, 170 + d, 180 + d}; },
                              draws, nullptr);
  EXPECT_EQ(a.attack_direction, 1);
  EXPECT_EQ(a.ready_action, 161);
  EXPECT_EQ(a.bounce_action, 181);
}

// --- bodies -----------------------------------------------------------------------------

class Bodies : public CombatAgents {
 protected:
  agent& body() {
    agent& a = spawn(agent_kind_human, 0, vec3());
    a.state = agent_state_dead;
    a.presence = agent_presence_lying;
    a.presence_timer.reset();
    a.ragdoll_timer.reset();
    return a;
  }
  // Steps of a tenth of a second.
  void run(agent& a, const body_limits& limits, int tenths) {
    for (int i = 0; i < tenths; ++i) {
      advance_clock(clock_mission, 0.1f);
      agent_die(m, a, limits, keep_nothing);
    }
  }
  // Draws that drop no weapon of a corpse.
  scripted_combat_random keep_nothing{{15816}};
};

TEST_F(Bodies, WithoutRagdollsABodyFreezesAfterThreeSecondsAndTheCorpseLimitFadesIt) {
  agent& a = body();
  body_limits none;
  none.ragdoll_limit = 0;
  none.corpse_limit = 0;
  run(a, none, 29);
  EXPECT_EQ(a.body_frozen, 0);
  run(a, none, 2);
  EXPECT_EQ(a.body_frozen, 1);
  // The limit 0 pushes it out at once: it fades for three seconds.
  EXPECT_EQ(a.presence, agent_presence_fading);
  run(a, none, 15);
  EXPECT_NEAR(a.fade_alpha, 0.5f, 0.05f);
  run(a, none, 16);
  EXPECT_EQ(a.presence, agent_presence_removed);
  EXPECT_EQ(a.state, agent_state_dead);
}

TEST_F(Bodies, RagdollThatSettlesFreezesAfterASecondOneThatMovesAfterThirty) {
  int dummy = 0;
  for (const bool moving : {false, true}) {
    g_combat_hooks().create_ragdoll = [&dummy](mission&, agent& a) {
      a.ragdoll = &dummy;
      a.ragdoll_timer.reset();
      return true;
    };
    g_combat_hooks().ragdoll_moving = [moving](const agent&) { return moving; };
    g_combat_hooks().release_ragdoll = [](mission&, agent&) {};
    agent& a = body();
    body_limits limits;
    run(a, limits, 2);
    ASSERT_NE(a.ragdoll, nullptr);
    run(a, limits, 10);
    EXPECT_EQ(a.ragdoll == nullptr, !moving) << moving;
    run(a, limits, 290);
    EXPECT_EQ(a.ragdoll, nullptr);
    EXPECT_EQ(a.body_frozen, 1);
  }
}

TEST_F(Bodies, AQuarterOfACorpsesWeaponsDrop) {
  agent& a = body();
  a.equipment[0] = item{pike_kind, 0};
  a.equipment[1] = item{shield_kind, 0};
  a.equipment[2] = item{pike_kind, 0};
  a.wielded_slots = {0, 1};
  // Draws for the three weapons: one below a quarter, two above.
  scripted_combat_random draws({draw_for_unit(0.2f), draw_for_unit(0.3f), draw_for_unit(0.9f)});
  keep_weapons_on_corpse(m, a, draws);
  EXPECT_EQ(a.equipment[0].kind, -1);
  EXPECT_EQ(a.wielded_slots[0], -1);
  EXPECT_EQ(a.equipment[1].kind, shield_kind);
  EXPECT_EQ(a.wielded_slots[1], 1);
  EXPECT_EQ(a.equipment[2].kind, pike_kind);
  ASSERT_EQ(m.scene_prop_instances.size(), 1u);
  EXPECT_EQ(m.scene_prop_instances[0].kind, prop_kind_spawned_item);
  EXPECT_EQ(m.scene_prop_instances[0].id, pike_kind);
}

TEST_F(Bodies, AnAgentThatFadesAliveHasLeftTheScene) {
  agent& a = spawn(agent_kind_human, 0, vec3());
  a.presence = agent_presence_fading;
  a.presence_timer.reset();
  run(a, body_limits{}, 32);
  EXPECT_EQ(a.presence, agent_presence_removed);
  EXPECT_EQ(a.state, agent_state_left);
}

TEST_F(Bodies, DeadHorseThatCarriedADeadRiderSettlesAsEveryBody) {
  agent& horse = body();
  horse.kind = agent_kind_horse;
  horse.rider_died_state = horse_rider_carrying_dead;
  body_limits none;
  none.ragdoll_limit = 0;
  run(horse, none, 32);
  EXPECT_EQ(horse.body_frozen, 1);
  EXPECT_EQ(horse.presence, agent_presence_lying);
  ASSERT_EQ(m.corpses.size(), 1u);
}

TEST_F(Bodies, AFadedBodyLeavesTheScene) {
  m.scene = std::make_unique<scene_world>();
  agent& a = body();
  entity* e = m.scene->create_entity(skeleton_entity_type);
  a.agent_entity = static_cast<skeleton_entity*>(e);
  const int id = e->id;
  a.body_frozen = 1;
  a.presence = agent_presence_fading;
  a.presence_timer.reset();
  run(a, body_limits{}, 29);
  EXPECT_EQ(a.presence, agent_presence_fading);
  EXPECT_NEAR(a.fade_alpha, 1.0f - 2.9f / 3.0f, 1e-3f);
  run(a, body_limits{}, 2);
  EXPECT_EQ(a.presence, agent_presence_removed);
  EXPECT_EQ(a.agent_entity, nullptr);
  EXPECT_EQ(a.state, agent_state_dead);
  m.scene->update_entities(0.1f);
  EXPECT_EQ(m.scene->find_entity(id), nullptr);
}

TEST_F(Bodies, LooseHorseLeavesAfterThreeSeconds) {
  agent& horse = spawn(agent_kind_horse, 0, vec3());
  horse.presence = agent_presence_lying;
  horse.rider_died_state = horse_rider_loose;
  horse.presence_timer.reset();
  run(horse, body_limits{}, 32);
  EXPECT_EQ(horse.presence, agent_presence_fading);
  run(horse, body_limits{}, 32);
  EXPECT_EQ(horse.state, agent_state_left);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// Who struck whom with what: the hit sound from the weapon, the armour that
// took part and the damage left; the damage line from who struck and who was
// struck; an arrow in the head at 1.75 times.
TEST_F(CombatAgents, HitSoundAndDamageLineFollowTheWeaponTheArmourAndWhoStruck) {
  test::fake_script_host host;
  for (const char* key : {"ui_delivered_number_damage", "ui_delivered_number_damage_to_horse",
                          "ui_horse_charged_for_number_damage", "ui_received_number_damage",
                          "ui_horse_received_number_damage"})
    host.module.translations[key] = std::string(key) + " %d";
  host.module.translations["ui_head_shot"] = "ui_head_shot";
  std::vector<std::string> lines;
  g_combat_hooks().add_message = [&](const std::string& text, std::uint32_t) { lines.push_back(text); };
  g_game_options.report_damage = 1;
  g_game_options.damage_to_player = 2;
  g_game_options.damage_to_friends = 2;
  const int bow = static_cast<int>(g_item_kinds.size());
  g_item_kinds.push_back(item_kind{});
  g_item_kinds.back().flags = item_type::bow;
  const int sword = static_cast<int>(g_item_kinds.size());
  g_item_kinds.push_back(item_kind{});
  g_item_kinds.back().flags = item_type::one_handed;

  agent& player = spawn(agent_kind_human, 0, vec3());
  agent& ally = spawn(agent_kind_human, 0, vec3(3, 0, 0));
  agent& mount = spawn(agent_kind_horse, 0, vec3(0, 0, 0));
  agent& enemy = spawn(agent_kind_human, 1, vec3(0, 2, 0));
  agent& enemy_horse = spawn(agent_kind_horse, 1, vec3(0, 2, 0));
  m.player_agent = player.index;
  m.player_horse = mount.index;
  player.mount = mount.index;
  mount.rider = player.index;
  enemy.mount = enemy_horse.index;
  enemy_horse.rider = enemy.index;
  mount.horse_item = enemy_horse.horse_item = horse_kind;

  struct row {
    agent* attacker;
    agent* victim;
    int weapon;
    std::uint32_t word;
    int type;
    int absorbed;
    float damage;
    int bone;
    bool silent;
    float hit_points_after;
    std::vector<std::string> sounds;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {&enemy, &ally, -1, 0, 0, 0, 5.0f, 8, false, 45.0f, {"snd_blunt_hit"}, {}},
      {&enemy, &player, bow, 0, 1, 0, 5.0f, 8, false, 45.0f, {"snd_player_hit_by_arrow"},
       {"ui_received_number_damage 5"}},
      // 12 x 1.75 = 21 in the head.
      {&player, &enemy, bow, 0, 1, 0, 12.0f, agent_head_bone, false, 29.0f, {"snd_arrow_hit_body"},
       {"ui_head_shot", "ui_delivered_number_damage 21"}},
      {&player, &enemy, sword, 0, 0, 13, 8.9f, 8, false, 41.1f, {"snd_metal_hit_low_armor_low_damage"},
       {"ui_delivered_number_damage 9"}},
      {&enemy, &mount, sword, 0, 0, 14, 9.0f, 8, false, 41.0f, {"snd_metal_hit_high_armor_high_damage"},
       {"ui_horse_received_number_damage 9"}},
      {&mount, &enemy, -1, 0, 2, 0, 7.0f, 8, false, 43.0f, {"snd_blunt_hit"},
       {"ui_horse_charged_for_number_damage 7"}},
      {&player, &enemy_horse, sword, blow_item_word_wooden, 0, 20, 3.0f, 8, false, 47.0f,
       {"snd_wooden_hit_high_armor_low_damage"}, {"ui_delivered_number_damage_to_horse 3"}},
      {&enemy, &ally, sword, 0, 2, 0, 12.0f, 8, false, 38.0f, {"snd_wooden_hit_low_armor_high_damage"}, {}},
      {&enemy, &ally, sword, 0, 0, 0, 12.0f, 8, true, 38.0f, {}, {}},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(n++);
    sounds.clear();
    lines.clear();
    r.victim->hit_points = 50.0f;
    blow b = hit(r.attacker->index, r.damage, r.type);
    b.item_kind = r.weapon;
    b.item_word = r.word;
    b.absorbed = r.absorbed;
    b.bone = r.bone;
    b.flags = r.silent ? blow_silent : 0u;
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(*r.victim, b);
    receive_blow(m, *r.victim, random);
    EXPECT_FLOAT_EQ(r.victim->hit_points, r.hit_points_after);
    EXPECT_EQ(sounds, r.sounds);
    EXPECT_EQ(lines, r.lines);
  }
}


// The player's own horse killed under him in a battle-like mission: one time
// in five it is crippled (modifier 30, its amount cleared) and, once
// crippled, one time in five it is lost; a unique horse never is.
TEST_F(CombatAgents, ThePlayersHorseKilledUnderHimIsCrippledThenLostOneTimeInFive) {
  std::vector<std::pair<std::string, std::uint32_t>> lines;
  g_combat_hooks().add_message = [&](const std::string& text, std::uint32_t colour) { lines.emplace_back(text, colour); };
  test::fake_script_host host;
  host.module.translations["ui_horse_crippled"] = "crippled";
  host.module.translations["ui_horse_fell_dead"] = "fell dead";
  g_mission_templates.assign(1, mission_template{});
  g_mission_templates[0].flags = 2;
  m.template_index = 0;
  g_game_options.damage_to_player = 2;
  g_game_options.report_damage = 0;
  g_game = std::make_unique<game>();
  g_game->troops.resize(1);
  g_game->player_troop = 0;
  item& saddle = g_game->troops[0].equipment[static_cast<std::size_t>(equipment_slot::horse)];
  struct row {
    int modifier_before;
    bool unique;
    float draw;
    int kind_after;
    int modifier_after;
    const char* line;
    std::uint32_t colour;
  };
  const row rows[] = {
      {0, false, 0.1f, horse_kind, item_modifier_lame, "crippled", 0xFFEEBBBBu},
      {0, false, 0.3f, horse_kind, 0, nullptr, 0},
      {item_modifier_lame, false, 0.1f, -1, item_modifier_lame, "fell dead", 0xFFDD6655u},
      {item_modifier_lame, false, 0.3f, horse_kind, item_modifier_lame, nullptr, 0},
      {0, true, 0.1f, horse_kind, 0, nullptr, 0},
  };
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(n++);
    lines.clear();
    g_item_kinds[horse_kind].flags = item_type::horse | (r.unique ? item_flag::unique : 0u);
    saddle.kind = horse_kind;
    saddle.word = 0;
    saddle.set_modifier(r.modifier_before);
    saddle.set_hit_points(17);
    agent& horse = spawn(agent_kind_horse, 0, vec3());
    agent& player = spawn(agent_kind_human, 0, vec3());
    agent& enemy = spawn(agent_kind_human, 1, vec3(0, 3, 0));
    horse.horse_item = horse_kind;
    horse.rider = player.index;
    player.mount = horse.index;
    m.player_agent = player.index;
    m.player_horse = horse.index;
    scripted_combat_random random({draw_for_unit(r.draw)});
    queue_armored_blow(horse, hit(enemy.index, 60.0f));
    receive_blow(m, horse, random);
    EXPECT_EQ(horse.state, agent_state_dead);
    EXPECT_EQ(saddle.kind, r.kind_after);
    if (r.kind_after >= 0) {
      EXPECT_EQ(saddle.modifier(), r.modifier_after);
      EXPECT_EQ(saddle.hit_points(), r.modifier_after != r.modifier_before ? 0 : 17);
    }
    if (r.line == nullptr) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].first, r.line);
      EXPECT_EQ(lines[0].second, r.colour);
    }
  }
  g_game.reset();
}

}  // namespace
}  // namespace hm
