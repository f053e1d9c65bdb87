// The sample module's field battle set up headless from the loaded module and
// its new game: both armies on the generated ground, each agent on a face of
// the scene's navigation graph, drawn by a skeleton with its meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "../support/sample_game.h"
#include "../../script/support/stand_in_hosts.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "engine/collision/face.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/particle_system.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/scripting/mission_script_host.h"
#include "mission/scene/scene_queries.h"
#include "mission/setup/agent_spawn.h"
#include "mission/setup/agent_visuals.h"
#include "screens/mission/battle_drawing.h"
#include "screens/mission/mission_hud.h"
#include "mission/setup/module_mission_setup.h"
#include "mission/setup/scene_file.h"
#include "script/host/script_host.h"
#include "mission/setup/mission_weather.h"
#include "mission/combat/combat_actors.h"
#include "mission/weapons/use_weapon.h"
#include "mission/control/wielding.h"
#include "mission/weapons/weapon_hit.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"
#include "module/records/particle_system.h"
#include "module/troops/troop.h"
#include "render/entity/camera.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/light.h"
#include "render/scene/scene_lighting.h"
#include "render/scene/scene_world.h"
#include "render/scene/ai_mesh.h"
#include "render/shadow/render_pass_state.h"
#include "render/terrain/terrain_code.h"
#include "render/terrain/terrain_generator.h"
#include "support/resources.h"
#include "support/body_parts.h"

namespace hm {
namespace {

class quiet_services : public mission_services {
 public:
  void refresh_shadow_passes(mission&) override {}
  void update_scene_entities(mission&, float) override {}
};

// The mission's own shadow passes, with the scene's entities left still.
class passing_services : public mission_services {
 public:
  void update_scene_entities(mission&, float) override {}
};

int index_of_template(const char* id) {
  for (std::size_t i = 0; i < g_mission_templates.size(); ++i) {
    if (g_mission_templates[i].id.equals_cstr(id)) return static_cast<int>(i);
  }
  return -1;
}

int index_of_scene(const game& g, const char* id) {
  for (int i = 0; i < g.scene_count(); ++i) {
    if (g.scenes[static_cast<std::size_t>(i)]->id.equals_cstr(id)) return i;
  }
  return -1;
}

int index_of_troop(const game& g, const char* id) {
  for (int i = 0; i < g.troop_count(); ++i) {
    if (g.troops[static_cast<std::size_t>(i)].id.equals_cstr(id)) return i;
  }
  return -1;
}

using test::sample_game;
using test::the_sample;

// A party of the campaign with stacks of (troop, count); returns its id.
int add_party(campaign_state& state, std::initializer_list<std::pair<int, int>> stacks) {
  const std::int32_t id = state.parties.take_free_party();
  party& p = *state.parties.get_party_by_id(id);
  p.reset();
  p.stack_count = 0;
  for (const auto& [troop, count] : stacks) {
    if (p.stacks.size() <= static_cast<std::size_t>(p.stack_count)) p.stacks.resize(p.stacks.size() + 1);
    troop_stack& s = p.stacks[static_cast<std::size_t>(p.stack_count++)];
    s = troop_stack{};
    s.troop = troop;
    s.count = count;
  }
  return p.id;
}

// One party on each side of the battle, the player's side first.
void set_sides(mission& m, int allies, int enemies) {
  m.side_value = 1;
  m.side_lists[0].count = 1;
  m.side_lists[0].parties[0] = allies;
  m.side_lists[1].count = 1;
  m.side_lists[1].parties[0] = enemies;
}

// The sample's field battle on its own field between the two parties, its
// clocks from zero, through the given services.
bool start_field_battle(mission& m, mission_services& services, mission_start& start, int allies, int enemies) {
  m.set_services(&services);
  set_sides(m, allies, enemies);
  reset_clocks();
  return start_mission(m, *g_game, the_sample().campaign->state, index_of_template("field_battle"),
                       index_of_scene(*g_game, "scn_field_battle"), start);
}

TEST(SampleBattle, BothArmiesStandOnTheGroundWithTheirMeshes) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  const int battle = index_of_template("field_battle");
  const int field = index_of_scene(g, "scn_field_battle");
  ASSERT_GE(battle, 0);
  ASSERT_GE(field, 0);
  const int swordsman = index_of_troop(g, "trp_swordsman");
  const int archer = index_of_troop(g, "trp_archer");
  const int horseman = index_of_troop(g, "trp_horseman");
  const int looter = index_of_troop(g, "trp_looter");
  ASSERT_GE(horseman, 0);

  // The player leads swordsmen, archers and horsemen; allies and enemies
  // bring theirs.
  party* player_party = state.find_party(state.player_party);
  ASSERT_NE(player_party, nullptr);
  player_party->stack_count = 1;
  player_party->stacks[0].count = 1;
  state.add_troops_to_party(state.player_party, swordsman, 6, false);
  state.add_troops_to_party(state.player_party, archer, 4, false);
  state.add_troops_to_party(state.player_party, horseman, 3, false);
  const int allies = add_party(state, {{swordsman, 8}, {archer, 6}});
  const int enemies = add_party(state, {{looter, 14}, {swordsman, 6}, {archer, 6}, {horseman, 4}});

  mission m;
  quiet_services services;
  mission_start start;
  test::log_capture log;
  ASSERT_TRUE(start_field_battle(m, services, start, allies, enemies));
  // Every mesh, skeleton and the scene's file were found.
  for (const char* fault : {"no mesh", "no skeleton", "Unable to load scene objects", "skipped", "without a scene"}) {
    EXPECT_EQ(log.text().find(fault), std::string::npos) << fault << " in:\n" << log.text();
  }

  ASSERT_NE(m.scene, nullptr);
  ASSERT_NE(m.nav_mesh, nullptr);
  ASSERT_FALSE(m.nav_mesh->faces.empty());
  // The props of the scene's file, each with its entity.
  int props = 0;
  for (const scene_prop_instance& p : m.scene_prop_instances) {
    if (p.kind != prop_kind_object) continue;
    ++props;
    ASSERT_NE(p.entity, nullptr) << p.name.c_str();
    // Standing on the generated ground where the scene's list put it.
    const face* ground = nullptr;
    const float height = find_ground_face(*m.scene, p.entity->frame.origin, &ground);
    ASSERT_NE(ground, nullptr) << p.name.c_str();
    EXPECT_NEAR(p.entity->frame.origin.z, height, 0.3f) << p.name.c_str();
    EXPECT_GT(p.entity->frame.origin.x, 100.0f);
    EXPECT_LT(p.entity->frame.origin.y, 110.0f);
  }
  EXPECT_EQ(props, 5);

  int humans = 0, horses = 0, riders = 0, in_short_body_items = 0;
  int team_count[2] = {0, 0};
  for_each_live_agent(m.agents, [&](const agent& a) {
    const face* ground = nullptr;
    const float height = find_ground_face(*m.scene, a.position(), &ground);
    ASSERT_NE(ground, nullptr) << "agent " << a.index;
    EXPECT_NEAR(a.position().z, height, 1.0f) << "agent " << a.index;
    EXPECT_GE(m.nav_mesh->find_face(a.position()), 0) << "agent " << a.index;
    ASSERT_NE(a.agent_entity, nullptr) << "agent " << a.index;
    const skeleton_instance* skel = a.agent_entity->animated_skeleton.get();
    ASSERT_NE(skel, nullptr) << "agent " << a.index;
    int attached = 0;
    for (const bone_attachment& b : skel->attachments()) attached += static_cast<int>(b.meshes.size() + b.lod_groups.size());
    const int skinned = static_cast<int>(skel->skinned_meshes.size() + skel->skinned_lod_groups.size());
    EXPECT_GT(attached + skinned, 0) << "agent " << a.index;
    // Culled as a sphere of 3.1 around his middle (1.1 up a man, 1.3 up a
    // horse, in the entity's unscaled space), his shadow 1.1 wide, a horse's 2.1.
    const entity& e = *a.agent_entity;
    const bool horse = a.kind == agent_kind_horse;
    EXPECT_FLOAT_EQ(e.get_bounding_radius(), 3.1f) << "agent " << a.index;
    EXPECT_FLOAT_EQ(e.shadow_radius, horse ? 2.1f : 1.1f) << "agent " << a.index;
    EXPECT_FLOAT_EQ(e.bounding_centre.z, horse ? 1.3f : 1.1f) << "agent " << a.index;
    EXPECT_FLOAT_EQ(e.bounding_centre.x + e.bounding_centre.y, 0.0f) << "agent " << a.index;
    if (horse) {
      ++horses;
      EXPECT_EQ(skel->skeleton->name.c_str(), std::string("skel_horse"));
      EXPECT_FLOAT_EQ(skel->bone_hit_radius(7, 0.0f), 0.3f) << "agent " << a.index;
      // Its own particle systems ride on its entity: the plain's hoof dust
      // 0.4 up, coloured by the sky's sun x 0.4 + its ambient, and the three
      // water splashes at the water line and 0.05 and 0.06 above it.
      EXPECT_EQ(a.agent_entity->particle_instances.size(), 4u) << "agent " << a.index;
      ASSERT_NE(a.trail_system, nullptr) << "agent " << a.index;
      EXPECT_EQ(a.trail_system->psys_index, g_particle_systems.codes[4]);
      EXPECT_FLOAT_EQ(a.trail_system->local_frame.origin.z, 0.4f);
      const particle_system_record& dust = g_particle_systems.records[static_cast<std::size_t>(g_particle_systems.codes[4])];
      const skybox& sky = g_skyboxes[static_cast<std::size_t>(m.weather.sky)];
      const float tint_red = sky.sun_color.x * 0.4f + sky.ambient_color[0];
      EXPECT_FLOAT_EQ(a.trail_system->red_keys[1], dust.red[0].value * tint_red);
      const particle_system_instance* water[3] = {a.water_system_0, a.water_system_1, a.water_system_2};
      for (int i = 0; i < 3; ++i) {
        ASSERT_NE(water[i], nullptr) << "agent " << a.index;
        EXPECT_EQ(water[i]->psys_index, g_particle_systems.codes[7 + i]);
        EXPECT_FLOAT_EQ(water[i]->fixed_height, m.water_level + (i == 0 ? 0.0f : i == 1 ? 0.05f : 0.06f));
      }
      EXPECT_FLOAT_EQ(a.water_system_0->local_frame.origin.y, 0.65f);
      return;
    }
    ++humans;
    if (a.team == 0 || a.team == 1) ++team_count[a.team];
    if (a.mount >= 0) ++riders;
    // Body, hands, calves and head on the skeleton, the weapons beside them.
    EXPECT_GE(attached + skinned, 6) << "agent " << a.index;
    // A body item that stops at the hips leaves the legs to the trousers.
    const item_kind* body_item = a.equipment[static_cast<std::size_t>(equipment_slot::body)].get_kind();
    if (body_item != nullptr && (body_item->flags & 0x1000000u) == 0) {
      ++in_short_body_items;
      // Worn as a level-of-detail group of the trousers' meshes.
      const bool trousers = std::any_of(skel->skinned_lod_groups.begin(), skel->skinned_lod_groups.end(),
                                        [](const lod_mesh_group* g) { return g->name.equals_cstr("def_trousers"); });
      EXPECT_TRUE(trousers) << "agent " << a.index;
    }
  });
  // 12 of each record: the player's party and its allies for team 0, two
  // enemy groups for team 1. A stack's random draw may pass over every stack
  // of a walk; what did not come yet is still pending for the next frames.
  const mission_template& t = g_mission_templates[static_cast<std::size_t>(battle)];
  int pending[2] = {0, 0};
  for (int r = 0; r < t.spawn_record_count(); ++r) {
    const spawn_record& rec = t.spawn_records[static_cast<std::size_t>(r)];
    pending[r < 2 ? 0 : 1] += rec.pending;
    EXPECT_EQ(rec.pending + rec.spawned, 12) << "record " << r;
  }
  EXPECT_EQ(team_count[0] + pending[0], 24);
  EXPECT_EQ(team_count[1] + pending[1], 24);
  EXPECT_GE(humans, 40);
  EXPECT_EQ(horses, riders);
  EXPECT_GT(riders, 0);
  EXPECT_GT(in_short_body_items, 0);
  ASSERT_GE(m.player_agent, 0);
  EXPECT_EQ(m.get_agent(m.player_agent)->troop, state.player_troop);

  // Drawn without pixel shaders and with the environment's shadows, the
  // ground's shadow layer takes the texture the passes draw: the mission's
  // frame after each drawn view.
  ASSERT_FALSE(g_terrain_generator.pixel_shaders);
  ASSERT_EQ(g_terrain_generator.scene, m.scene.get());
  constexpr std::int32_t shadow_layer_order = terrain_layer_count + 11;
  std::vector<mesh*> shadow_layer;
  for (const auto& e : m.scene->active_entities)
    for (auto& mm : e->meshes)
      if (mm && mm->render_order == shadow_layer_order) shadow_layer.push_back(mm.get());
  for (const auto& e : m.scene->pending_entities)
    for (auto& mm : e->meshes)
      if (mm && mm->render_order == shadow_layer_order) shadow_layer.push_back(mm.get());
  ASSERT_FALSE(shadow_layer.empty());
  for (mesh* layer : shadow_layer) layer->set_material(nullptr);
  mission_scene_drawing drawing;
  camera eye;
  ASSERT_TRUE(drawing.queue(m, eye, view_rectangle{0, 0, 64, 48}));
  for (const mesh* layer : shadow_layer) EXPECT_EQ(layer->mat, nullptr);
  passing_services passing;
  m.set_services(&passing);
  m.frame(0.02f, false);
  ASSERT_NE(g_render_pass_state.shadow_target, nullptr);
  for (const mesh* layer : shadow_layer) EXPECT_EQ(layer->mat, g_render_pass_state.shadow_target);
  // Once a view: a second frame before the next drawing draws no passes.
  for (mesh* layer : shadow_layer) layer->set_material(nullptr);
  m.frame(0.02f, false);
  for (const mesh* layer : shadow_layer) EXPECT_EQ(layer->mat, nullptr);
  drawing.release();
  m.clear();
}

// Each agent the set-up spawns is set down on the ground as his entity is
// made: he stands at the ground's height under him (not the spawn's lift of
// 0.3 above it), that point is his spawn position, and his AI starts with a
// movement value of 5, the placed value 9 and four personality values in
// [-1, 1) drawn from the mission's sequence.
TEST(SampleBattle, EveryAgentIsSetDownOnTheGroundAsHisEntityIsMade) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  const int battle = index_of_template("field_battle");
  const int field = index_of_scene(g, "scn_field_battle");
  const int swordsman = index_of_troop(g, "trp_swordsman");
  const int looter = index_of_troop(g, "trp_looter");
  ASSERT_GE(battle, 0);
  ASSERT_GE(field, 0);
  const int allies = add_party(state, {{swordsman, 4}});
  const int enemies = add_party(state, {{looter, 4}});
  mission m;
  quiet_services services;
  mission_start start;
  ASSERT_TRUE(start_field_battle(m, services, start, allies, enemies));
  ASSERT_NE(m.scene, nullptr);
  int placed = 0;
  bool drawn = false;
  for_each_live_agent(m.agents, [&](const agent& a) {
    ++placed;
    const face* ground = nullptr;
    const float height = find_ground_face(*m.scene, a.spawn_position, &ground);
    ASSERT_NE(ground, nullptr) << "agent " << a.index;
    EXPECT_NEAR(a.spawn_position.z, height, 1e-4f) << "agent " << a.index;
    EXPECT_EQ(a.placed_value, 9) << "agent " << a.index;
    for (const float v : a.ai.personality) {
      EXPECT_GE(v, -1.0f) << "agent " << a.index;
      EXPECT_LT(v, 1.0f) << "agent " << a.index;
      drawn |= v != 0.0f;
    }
  });
  EXPECT_GT(placed, 2);
  EXPECT_TRUE(drawn);
  m.clear();
}

int index_of_item(const char* id) {
  for (std::size_t i = 0; i < g_item_kinds.size(); ++i) {
    if (g_item_kinds[i].id.equals_cstr(id)) return static_cast<int>(i);
  }
  return -1;
}

// The land's weather value takes the map's corner lighting at the party:
// the lighting (10, 0.5, 2, 0) adds 0.1 x 0.5 + 0.003 x 10 + 0.0005 x 2 to
// what the land around gives.
// At a corner the lighting is that corner's sample with the weather's drift,
// over ground of height 1: the first value less 10, the last two doubled.
TEST(SampleBattle, TheLandsWeatherTakesTheMapsCornerLighting) {
  sample_game& sample = the_sample();
  campaign_state& state = sample.campaign->state;
  weather_inputs land;
  land_weather_inputs(state, color{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 30.0f, land);
  ASSERT_LT(land.base, 0.9f);
  weather_inputs lit;
  land_weather_inputs(state, color{10.0f, 0.5f, 2.0f, 0.0f}, 0.0f, 0.0f, 30.0f, lit);
  EXPECT_NEAR(lit.base - land.base, 0.05f + 0.03f + 0.001f, 1e-6f);

  const color drift = sample_weather_noise(30.0f);
  const color at = corner_lighting_at(default_corner_lighting(), -100.0f, -50.0f, 30.0f);
  EXPECT_NEAR(at.r, 23.0f + drift.r - 10.0f, 1e-4f);
  EXPECT_NEAR(at.g, 0.2f + drift.g, 1e-5f);
  EXPECT_NEAR(at.b, (3.0f + drift.b) * 2.0f, 1e-4f);
  EXPECT_NEAR(at.a, (3.0f + drift.a) * 2.0f, 1e-4f);
}

TEST(SampleBattle, OverriddenSlotsTakeTheFirstFittingListedItem) {
  the_sample();
  const game& g = *g_game;
  const troop& archer = g.troops[static_cast<std::size_t>(index_of_troop(g, "trp_archer"))];
  const int sword = index_of_item("itm_sword");
  const int shield = index_of_item("itm_round_shield");
  const int tunic = index_of_item("itm_padded_tunic");
  const int cap = index_of_item("itm_leather_cap");
  ASSERT_GE(std::min({sword, shield, tunic, cap}), 0);
  struct case_t {
    std::uint32_t flags;
    std::vector<std::int32_t> listed;
    // Slots 0, 1, 4 and 5 afterwards (-2: the troop's own item).
    std::array<int, 4> expected;
  };
  const int own = -2;
  const std::vector<case_t> cases = {
      // No bit set: the troop's own equipment throughout, the list unused.
      {0u, {sword, shield}, {own, own, own, own}},
      // Slot 0 skips the tunic (no weapon) for the sword; slot 1 gets the
      // shield; the tunic is left for nobody.
      {0x3u, {tunic, sword, shield}, {sword, shield, own, own}},
      // One sword for two weapon slots: the second stays empty.
      {0x3u, {sword}, {sword, -1, own, own}},
      // Head and body from the list in the order of the slots; -1 entries
      // (used up) and kinds outside the table are passed over.
      {0x30u, {-1, 9999, tunic, cap}, {own, own, cap, tunic}},
  };
  const int slots[4] = {0, 1, 4, 5};
  for (const case_t& c : cases) {
    agent a;
    a.item_override_flags = c.flags;
    a.spawn_items = c.listed;
    equip_from_troop(a, archer);
    for (int k = 0; k < 4; ++k) {
      const int slot = slots[k];
      const item& got = a.equipment[static_cast<std::size_t>(slot)];
      if (c.expected[static_cast<std::size_t>(k)] == own) {
        EXPECT_EQ(got.kind, archer.equipment[static_cast<std::size_t>(slot)].kind) << "flags " << c.flags << " slot " << slot;
        EXPECT_EQ(a.slot_from_troop[static_cast<std::size_t>(slot)], 1);
      } else {
        EXPECT_EQ(got.kind, c.expected[static_cast<std::size_t>(k)]) << "flags " << c.flags << " slot " << slot;
        EXPECT_EQ(a.slot_from_troop[static_cast<std::size_t>(slot)], 0);
      }
    }
  }
}

// The sample's men stand on the skeleton the engine numbers: a blow level
// with the head strikes bone 9 (the head shot), one across the left thigh
// strikes bone 1 (the bone a leg hit reduces), and the sword is held by the
// right hand's grip (bone 19), from which the weapon's frame is taken.
TEST(SampleBattle, BlowsStrikeTheBonesTheEngineNumbers) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  const int swordsman = index_of_troop(g, "trp_swordsman");
  ASSERT_GE(swordsman, 0);
  const int allies = add_party(state, {{swordsman, 2}});
  const int enemies = add_party(state, {{swordsman, 2}});
  mission m;
  quiet_services services;
  mission_start start;
  ASSERT_TRUE(start_field_battle(m, services, start, allies, enemies));

  agent* man = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (man == nullptr && a.kind != agent_kind_horse && a.mount < 0 && a.troop == swordsman) man = &a;
  });
  ASSERT_NE(man, nullptr);
  skeleton_instance* skel = man->agent_entity->animated_skeleton.get();
  ASSERT_NE(skel, nullptr);
  ASSERT_EQ(skel->bone_count, 20);
  skel->compute_rest_pose();

  // Probes of radius 0.05 through the man, in his own frame (x to his right,
  // y forward, z up): across at the head's height (its bone at 1.58, the skull
  // above it), across the thighs half way from the hips (0.95) to the knees
  // (0.52), below the hips (0.78 the lowest of their body), where the left
  // thigh comes first; front to back through the right thigh alone; and over
  // the head, where nothing is struck.
  struct row {
    const char* what;
    vec3 from, to;
    int bone;
  };
  const frame& body = man->agent_entity->frame;
  for (const row& r : {row{"head", {-1.0f, 0.0f, 1.7f}, {1.0f, 0.0f, 1.7f}, agent_head_bone},
                       row{"thighs", {-1.0f, 0.0f, 0.65f}, {1.0f, 0.0f, 0.65f}, 1},
                       row{"right thigh", {0.1f, 1.0f, 0.65f}, {0.1f, -1.0f, 0.65f}, 4},
                       row{"over the head", {-1.0f, 0.0f, 2.2f}, {1.0f, 0.0f, 2.2f}, -1}}) {
    const hit_capsule probe{body.transform_point_to_global(r.from), body.transform_point_to_global(r.to), 0.05f};
    bone_contact contact;
    const bool touched = agent_collide_with_bone_capsules(*man, probe, contact);
    EXPECT_EQ(touched, r.bone >= 0) << r.what;
    if (touched) {
      EXPECT_EQ(contact.bone, r.bone) << r.what;
    }
  }

  // Sheathed, the sword hangs at the hips (its carry place, bone 0); drawn,
  // it moves to the grip bone and the weapon's frame is that bone's.
  int sword_slot = -1;
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item_kind* k = man->equipment[static_cast<std::size_t>(slot)].get_kind();
    if (k != nullptr && k->type() == item_type::one_handed) sword_slot = slot;
  }
  ASSERT_GE(sword_slot, 0);
  man->wielded_slots[0] = -1;
  attach_item_entities(m, *man);
  EXPECT_EQ(man->item_bones[static_cast<std::size_t>(sword_slot)], 0);
  man->wielded_slots[0] = sword_slot;
  attach_item_entities(m, *man);
  EXPECT_EQ(man->item_bones[static_cast<std::size_t>(sword_slot)], 19);
  const frame weapon = agent_weapon_frame(*man);
  const frame grip = agent_bone_world_frame(*man, 19);
  EXPECT_NEAR((weapon.origin - grip.origin).length(), 0.0f, 1e-4f);
  // At rest the right hand's grip is 0.86 above the ground, beside the hip.
  EXPECT_NEAR(body.transform_point_to_local(grip.origin).z, 0.86f * man->height_factor, 1e-3f);
  m.clear();
}

// A rider sits on his saddle: the riding pose raises the man's seat onto it,
// so his head bone, 1.58 over a standing man's feet, comes to 1.58 + 0.65 =
// 2.23 over the horse's hooves, just below the 2.4 at which the camera and a
// rider's aim are placed. Standing in the horse instead, his head is hidden
// in its neck and the camera looks at the horse's head.
TEST(SampleBattle, ARiderSitsOnHisSaddleBelowTheMountedEyeHeight) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  const int horseman = index_of_troop(g, "trp_horseman");
  const int swordsman = index_of_troop(g, "trp_swordsman");
  ASSERT_GE(horseman, 0);
  const int allies = add_party(state, {{horseman, 3}});
  const int enemies = add_party(state, {{swordsman, 2}});
  // The scene's entities are stepped, so the skeletons take their poses.
  class posing_services : public mission_services {
   public:
    void refresh_shadow_passes(mission&) override {}
  };
  mission m;
  posing_services services;
  mission_start start;
  ASSERT_TRUE(start_field_battle(m, services, start, allies, enemies));
  for (int i = 0; i < 60; ++i) m.frame(1.0f / 60.0f, false);

  int riders = 0, standing = 0;
  for_each_live_agent(m.agents, [&](const agent& a) {
    if (a.kind == agent_kind_horse || a.agent_entity == nullptr) return;
    const frame head = agent_bone_world_frame(a, agent_head_bone);
    const float over_feet = head.origin.z - a.position().z;
    if (a.mount >= 0) {
      ++riders;
      EXPECT_NEAR(over_feet, 2.23f * a.height_factor, 0.05f) << "rider " << a.index;
      EXPECT_LT(over_feet, 2.4f) << "rider " << a.index;
    } else if (a.troop == swordsman) {
      ++standing;
      EXPECT_NEAR(over_feet, 1.58f * a.height_factor, 0.08f) << "man " << a.index;
    }
  });
  EXPECT_GT(riders, 0);
  EXPECT_GT(standing, 0);
  m.clear();
}

// A random scene's seeds take the mission's copy of the mission sequence as
// their mission counter (modulo 3), so the next battle on one spot is on
// other land; its region comes from the map under the party (steppe while no
// map is loaded).
TEST(SampleBattle, RandomSceneSeedsTakeTheMissionsSequence) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  party* player = state.find_party(state.player_party);
  ASSERT_NE(player, nullptr);
  const vec3 saved_position = player->position;
  const std::int32_t saved_counter = g.encounter_counter;
  player->position = vec3(100.7f, 200.2f, 0.0f);
  g.encounter_counter = 3;
  module_agent_hooks hooks(g, state);
  module_setup_steps steps(g, state, hooks);
  mission_scene_info info;
  info.flags = scene_flag::outdoor_terrain | scene_flag::random_terrain;
  const int scene = index_of_scene(g, "scn_field_battle");
  ASSERT_GE(scene, 0);
  for (const auto& [sequence, expected_seed] :
       {std::pair{4, 17u * 100u + 6923u * 3u + 1u + 8971u * 200u}, std::pair{6, 17u * 100u + 6923u * 3u + 8971u * 200u},
        std::pair{8, 17u * 100u + 6923u * 3u + 2u + 8971u * 200u}}) {
    mission m;
    m.scene_index = scene;
    m.mission_sequence = sequence;
    steps.prepare_terrain_code(m, info);
    EXPECT_EQ(g_terrain_generator.code.terrain_seed(), expected_seed) << sequence;
    EXPECT_EQ(g_terrain_generator.code.region_type(), static_cast<std::uint32_t>(region_steppe));
  }
  player->position = saved_position;
  g.encounter_counter = saved_counter;

  // A scene's code that has the shading switch (bit 126) set loses it, and
  // only it: the river bit beside it and the size stay.
  hm::scene& record = *g.scenes[static_cast<std::size_t>(scene)];
  const ruv_string saved_code = record.terrain_code;
  record.terrain_code = ruv_string("0x0000000000000000c0000020000000000000000000000000");
  mission_scene_info fixed;
  fixed.flags = scene_flag::outdoor_terrain;
  mission m;
  m.scene_index = scene;
  steps.prepare_terrain_code(m, fixed);
  EXPECT_FALSE(g_terrain_generator.code.shade_occluded());
  EXPECT_TRUE(g_terrain_generator.code.place_river());
  EXPECT_EQ(g_terrain_generator.code.size_x(), 32u);
  EXPECT_EQ(g_terrain_generator.code.size_y(), 0u);
  record.terrain_code = saved_code;
}

// The navigation of a random scene's ground: set-up counts the generated
// ground's steep cells inside its 20-cell margins, and a random scene without
// a graph of its own gets the grid of ways (step 2) over that ground only
// where there are some. The sample's random scene's code makes 100 x 66
// cells of 3: its height samples are 101 x 67, so the grid is
// (101 - 24) / 2 = 38 by (67 - 24) / 2 = 21 points, 37 x 20 = 740 faces.
// Its own code has hills; the same code flattened (no hills, valleys or
// ruggedness, no river) has no steep cell, and gets no grid. A scene whose
// ground is generated but not random gets none either.
TEST(SampleBattle, ARandomScenesGroundGetsItsGridWhereItHasSteepCells) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  module_agent_hooks hooks(g, state);
  module_setup_steps steps(g, state, hooks);
  const int scene = index_of_scene(g, "scn_random_scene");
  ASSERT_GE(scene, 0);
  const terrain_code kept = g_terrain_generator.code;
  struct row {
    const char* what;
    bool random;
    bool flat;
    std::size_t faces;
  };
  const row rows[] = {
      {"random, the sample's hills", true, false, 740},
      {"random, flattened", true, true, 0},
      {"not random, the sample's hills", false, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mission m;
    m.scene_index = scene;
    mission_scene_info info;
    ASSERT_TRUE(steps.scene_info(m, info));
    info.flags = scene_flag::outdoor_terrain | (r.random ? scene_flag::random_terrain : 0u);
    g_terrain_generator.code.parse(g.scenes[static_cast<std::size_t>(scene)]->terrain_code.c_str());
    if (r.flat) {
      g_terrain_generator.code.set_hill_height(0.0f);
      g_terrain_generator.code.set_valley(0.0f);
      g_terrain_generator.code.set_ruggedness(0);
      g_terrain_generator.code.set_place_river(false);
    }
    steps.create_scene_world(m, info);
    steps.build_terrain(m, info);
    ASSERT_EQ(g_terrain_generator.heights.sample_count_x, 101);
    ASSERT_EQ(g_terrain_generator.heights.sample_count_y, 67);
    ASSERT_EQ(g_terrain_generator.count_steep_cells() == 0, r.flat);
    steps.build_nav_mesh(m, info);
    ASSERT_NE(m.nav_mesh, nullptr);
    EXPECT_EQ(m.nav_mesh->faces.size(), r.faces);
    m.clear();
  }
  g_terrain_generator.code = kept;
}

// The scene's outer-terrain name chooses the surroundings the ground is
// framed with: a piece of the named group authored round the origin lies over
// the middle of the terrain on both axes (the middle of the nine entities); a
// name that no mesh holds, as the sample's, and a name of three characters
// place nothing.
TEST(SampleBattle, TheScenesOuterTerrainNameFramesTheGround) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  module_agent_hooks hooks(g, state);
  module_setup_steps steps(g, state, hooks);
  const int scene = index_of_scene(g, "scn_random_scene");
  ASSERT_GE(scene, 0);
  hm::scene& record = *g.scenes[static_cast<std::size_t>(scene)];
  const ruv_string kept_name = record.outer_terrain;
  const terrain_code kept_code = g_terrain_generator.code;
  if (g_resource_manager.find_mesh("test_outer_ring") == nullptr) {
    auto piece = std::make_unique<mesh>();
    piece->name = "test_outer_ring";
    for (const vec3& d : {vec3(-1, -1, 0), vec3(1, -1, 0), vec3(0, 1, 0)})
      piece->add_vertex(piece->add_point(d), 0, 0, 0xFFFFFFFFu, vec3(0, 0, 1));
    piece->add_face(0, 1, 2);
    test::adopt_resource(g_resource_manager, std::move(piece));
  }
  struct row {
    const char* name;
    int placed_at;  // -1: nothing placed
  };
  const row rows[] = {{"test_outer_ring", 4}, {"outer_terrain_plain", -1}, {"tes", -1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    record.outer_terrain = r.name;
    mission m;
    m.scene_index = scene;
    mission_scene_info info;
    ASSERT_TRUE(steps.scene_info(m, info));
    info.flags = scene_flag::outdoor_terrain;
    g_terrain_generator.code.parse(record.terrain_code.c_str());
    steps.create_scene_world(m, info);
    steps.build_terrain(m, info);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(g_terrain_generator.outer_entities[static_cast<std::size_t>(i)] != nullptr, i == r.placed_at) << i;
    }
    m.clear();
  }
  record.outer_terrain = kept_name;
  g_terrain_generator.code = kept_code;
}

// The module's scene gives the records of scene troops its entry slot (troop,
// value, count) and the stationed troop: the last troop whose station word
// holds the scene in its low 16 bits and the entry point in the byte above,
// not yet placed. The agent's kind is its troop's kind word.
TEST(SampleBattle, TheModulesSceneGivesItsSlotsStationsAndKinds) {
  the_sample();
  game& g = *g_game;
  campaign_state& state = the_sample().campaign->state;
  module_agent_hooks hooks(g, state);
  module_setup_steps steps(g, state, hooks);
  const int scene = index_of_scene(g, "scn_field_battle");
  const int swordsman = index_of_troop(g, "trp_swordsman");
  const int looter = index_of_troop(g, "trp_looter");
  ASSERT_GE(scene, 0);
  ASSERT_GE(swordsman, 1);
  ASSERT_GE(looter, 1);
  hm::scene& record = *g.scenes[static_cast<std::size_t>(scene)];
  const auto saved_pairs = record.entry_pairs;
  const auto saved_words = record.entry_words;
  record.entry_pairs[4] = swordsman;
  record.entry_pairs[5] = -53453;
  record.entry_words[2] = 3;
  mission m;
  m.scene_index = scene;
  const scene_spawn_slot slot = steps.scene_slot(m, 2);
  EXPECT_EQ(slot.troop, swordsman);
  EXPECT_EQ(slot.value, -53453);
  EXPECT_EQ(slot.count, 3);
  EXPECT_EQ(steps.scene_troop_count(m, 2), 3);
  EXPECT_EQ(steps.scene_slot(m, 64).troop, -1);
  EXPECT_EQ(steps.scene_slot(m, 64).count, 0);
  EXPECT_EQ(steps.face_seed_word(), g.random_seed);

  const int first = std::min(swordsman, looter);
  const int last = std::max(swordsman, looter);
  const std::int32_t saved_first = g.troops[static_cast<std::size_t>(first)].scene_placement;
  const std::int32_t saved_last = g.troops[static_cast<std::size_t>(last)].scene_placement;
  g.troops[static_cast<std::size_t>(first)].scene_placement = (4 << 16) | scene;
  g.troops[static_cast<std::size_t>(last)].scene_placement = (4 << 16) | scene;
  placed_troops placed;
  EXPECT_EQ(steps.stationed_troop(m, 4, placed), last);
  placed.place(last);
  EXPECT_EQ(steps.stationed_troop(m, 4, placed), first);
  placed.place(first);
  EXPECT_EQ(steps.stationed_troop(m, 4, placed), -1);
  EXPECT_EQ(steps.stationed_troop(m, 5, placed_troops{}), -1);
  g.troops[static_cast<std::size_t>(first)].scene_placement = saved_first;
  g.troops[static_cast<std::size_t>(last)].scene_placement = saved_last;

  const std::int32_t saved_kind = g.troops[static_cast<std::size_t>(swordsman)].reserved;
  EXPECT_EQ(hooks.troop_kind(swordsman), 0);
  g.troops[static_cast<std::size_t>(swordsman)].reserved = 1;
  EXPECT_EQ(hooks.troop_kind(swordsman), 1);
  g.troops[static_cast<std::size_t>(swordsman)].reserved = saved_kind;
  record.entry_pairs = saved_pairs;
  record.entry_words = saved_words;
}

TEST(SampleBattle, UnknownTemplateOrSceneIsRefusedByNumber) {
  the_sample();
  mission m;
  quiet_services services;
  m.set_services(&services);
  mission_start start;
  EXPECT_FALSE(start_mission(m, *g_game, the_sample().campaign->state, 9999, 0, start));
  EXPECT_FALSE(start_mission(m, *g_game, the_sample().campaign->state, 0, -1, start));
  EXPECT_EQ(m.scene, nullptr);
  EXPECT_EQ(start.steps, nullptr);
}

}  // namespace
// The scene's bounds are widened by the props before their entities exist:
// each prop reaches as far as its meshes' corners, and twice as far when it
// is scaled by two; once the entity stands, its own radius answers.
TEST(SampleBattle, APropsReachIsKnownBeforeItsEntity) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  const int scene = index_of_scene(g, "scn_field_battle");
  ASSERT_GE(scene, 0);
  mission m;
  quiet_services services;
  m.set_services(&services);
  module_agent_hooks hooks(g, state);
  module_setup_steps steps(g, state, hooks);
  m.scene_index = scene;
  steps.load_scene_objects(m);
  int measured = 0;
  for (int i = 0; i < m.prop_instance_count(); ++i) {
    scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(i)];
    if (p.kind != prop_kind_object) continue;
    ASSERT_EQ(p.entity, nullptr);
    const vec3 scale = p.scale;
    const float reach = steps.prop_radius(m, i);
    EXPECT_GT(reach, 0.0f) << p.name.c_str();
    p.scale = scale * 2.0f;
    EXPECT_NEAR(steps.prop_radius(m, i), 2.0f * reach, 1e-3f * reach) << p.name.c_str();
    p.scale = scale;
    ++measured;
  }
  EXPECT_EQ(measured, 5);
}

// The shadow passes are made ready at the end of set-up: a scene that is
// neither generated outdoors nor indoor, on a device with pixel shaders, gets
// a shadow box around its bodies; an indoor scene gets none.
TEST(SampleBattle, SetUpEndsWithTheShadowPassesReady) {
  sample_game& sample = the_sample();
  module_agent_hooks hooks(*g_game, sample.campaign->state);
  module_setup_steps steps(*g_game, sample.campaign->state, hooks);
  const bool saved_shaders = g_terrain_generator.pixel_shaders;
  g_terrain_generator.pixel_shaders = true;
  struct row {
    std::uint32_t flags;
    bool ready;
  };
  for (const row r : {row{0u, true}, row{scene_flag::indoor, false}}) {
    g_render_pass_state.scene = nullptr;
    mission m;
    m.scene = std::make_unique<scene_world>();
    m.scene->add_body(test::new_face({vec3(-3, -2, 0), vec3(5, -2, 0), vec3(5, 4, 1), vec3(-3, 4, 1)}));
    mission_scene_info info;
    info.flags = r.flags;
    steps.finish_scene(m, info);
    EXPECT_EQ(g_render_pass_state.scene == m.scene.get(), r.ready) << r.flags;
    if (r.ready) {
      const shadow_bounds& b = m.scene->shadow_bounds;
      EXPECT_LT(b.minimum.x, b.maximum.x);
      EXPECT_LT(b.minimum.y, b.maximum.y);
    }
    g_render_pass_state.scene = nullptr;
  }
  g_terrain_generator.pixel_shaders = saved_shaders;
}

// A built scene (no generated ground) stands on its record's collision body
// and shows its interior mesh; "none" for both leaves an empty scene.
TEST(SampleBattle, ABuiltSceneTakesItsBodyAndInteriorMesh) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  ASSERT_FALSE(g_resource_manager.bodies.empty());
  ASSERT_FALSE(g_resource_manager.meshes.empty());
  const int village = index_of_scene(g, "scn_village");
  ASSERT_GE(village, 0);
  hm::scene& record = *g.scenes[static_cast<std::size_t>(village)];
  const ruv_string saved_body = record.body_name;
  const ruv_string saved_mesh = record.mesh_name;
  module_agent_hooks hooks(g, sample.campaign->state);
  module_setup_steps steps(g, sample.campaign->state, hooks);
  mission_scene_info info;
  info.flags = 0;
  for (const bool built : {true, false}) {
    record.body_name = built ? g_resource_manager.bodies[0]->name : ruv_string("none");
    record.mesh_name = built ? g_resource_manager.meshes[0]->name : ruv_string("none");
    mission m;
    m.scene_index = village;
    steps.create_scene_world(m, info);
    steps.build_terrain(m, info);
    ASSERT_NE(m.scene, nullptr);
    EXPECT_EQ(m.scene->bodies.empty(), !built);
    // Either way the scene's particles run on the mission's clock (so they
    // stop with its pause) and it has a ground of its own (empty without a
    // body), as every built scene does.
    EXPECT_EQ(m.scene->owner_tag, static_cast<std::uint32_t>(clock_mission)) << built;
    EXPECT_NE(m.scene->ground_manifold, nullptr) << built;
    std::size_t meshes = 0;
    for (const auto& e : m.scene->pending_entities) meshes += e->meshes.size();
    EXPECT_EQ(meshes > 0, built);
  }
  record.body_name = saved_body;
  record.mesh_name = saved_mesh;
}

// The scene's light is made for the device that draws it: without pixel
// shaders the fixed pipeline takes the square root of each channel of the
// ambient light the shaders would get.
TEST(SampleBattle, TheScenesLightIsMadeForTheDeviceThatDrawsIt) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  const int village = index_of_scene(g, "scn_village");
  ASSERT_GE(village, 0);
  module_agent_hooks hooks(g, sample.campaign->state);
  module_setup_steps steps(g, sample.campaign->state, hooks);
  mission_scene_info info;
  info.flags = 0;
  null_resource_device device;
  g_resource_manager.set_device_hooks(&device);
  color lit[2];
  for (const bool shaders : {true, false}) {
    device.caps.pixel_shaders_in_use = shaders;
    g_terrain_generator.pixel_shaders = !shaders;
    mission m;
    m.scene_index = village;
    steps.create_scene_world(m, info);
    ASSERT_NE(m.scene, nullptr);
    EXPECT_EQ(g_terrain_generator.pixel_shaders, shaders);
    lit[shaders ? 0 : 1] = m.scene->ambient_colour;
  }
  g_resource_manager.set_device_hooks(nullptr);
  g_terrain_generator.pixel_shaders = true;
  ASSERT_GT(lit[0].r, 0.0f);
  EXPECT_NEAR(lit[1].r, std::sqrt(lit[0].r), 1e-5f);
  EXPECT_NEAR(lit[1].g, std::sqrt(lit[0].g), 1e-5f);
  EXPECT_NEAR(lit[1].b, std::sqrt(lit[0].b), 1e-5f);
}

// A troop's drawn face lies between its two face codes, field by field: with
// both codes alike every seed gives that face's hair, beard, face texture,
// age and hair colour; with the second code aged to the top, the drawn age
// lies between the two.
TEST(SampleBattle, ADrawnFaceLiesBetweenTheTroopsTwoFaceCodes) {
  the_sample();
  ASSERT_FALSE(g_skins.skins.empty());
  const skin& s = g_skins.skins[0];
  face_state young;
  young.hair = s.hair_groups.empty() ? -1 : static_cast<int>(s.hair_groups.size()) - 1;
  young.beard = -1;
  young.face_texture = 0;
  young.age = 10.0f / 63.0f;
  young.hair_color = 20.0f / 63.0f;
  const face_code low = encode_face_code(young, s);
  face_state old = young;
  old.age = 1.0f;
  const face_code high = encode_face_code(old, s);
  bool aged = false;
  for (const std::int32_t seed : {1, 7, 40, 311, 5000}) {
    const face_state f = face_of_seed(s, 0, seed, low, low);
    EXPECT_EQ(f.hair, young.hair) << seed;
    EXPECT_EQ(f.beard, -1) << seed;
    EXPECT_EQ(f.face_texture, 0) << seed;
    EXPECT_NEAR(f.age, 10.0f / 63.0f, 1e-6f) << seed;
    EXPECT_NEAR(f.hair_color, 20.0f / 63.0f, 1e-6f) << seed;
    const face_state g = face_of_seed(s, 0, seed, low, high);
    EXPECT_GE(g.age, 10.0f / 63.0f - 1e-6f) << seed;
    EXPECT_LE(g.age, 1.0f + 1e-6f) << seed;
    EXPECT_EQ(g.beard, -1) << seed;
    aged = aged || g.age > 10.0f / 63.0f + 1e-3f;
  }
  EXPECT_TRUE(aged);
}

// The lines a scene's set-up puts on the screen's message log.
class message_recording_ui : public test::null_ui_host {
 public:
  void add_message_line(std::string_view text, std::uint32_t colour) override {
    lines.emplace_back(std::string(text), colour);
  }
  std::vector<std::pair<std::string, std::uint32_t>> lines;
};

// A scene whose objects file cannot be read is built bare, and the player is
// told so on the screen: "Unable to load scene objects!" and the scene's id,
// both in red.
TEST(SampleBattle, AMissingSceneObjectsFileIsToldOnTheScreen) {
  the_sample();
  message_recording_ui ui;
  const script_host saved = current_script_host();
  script_host host = saved;
  host.ui = &ui;
  set_script_host(host);
  scene_file_contents contents;
  EXPECT_FALSE(read_scene_file("scn_nowhere", "Nowhere", contents));
  set_script_host(saved);
  ASSERT_EQ(ui.lines.size(), 2u);
  EXPECT_EQ(ui.lines[0].first, "Unable to load scene objects!");
  EXPECT_EQ(ui.lines[1].first, "scn_nowhere");
  EXPECT_EQ(ui.lines[0].second, 0xffff0000u);
  EXPECT_EQ(ui.lines[1].second, 0xffff0000u);
}

}  // namespace hm

namespace hm {
namespace {

class editing_services : public quiet_services {
 public:
  edit_mode_flags edit_mode() const override {
    edit_mode_flags f;
    f.edit_mode_enabled = true;
    return f;
  }
};

int index_of_flora_kind(const char* name) {
  for (std::size_t i = 0; i < g_flora_kinds.size(); ++i) {
    if (g_flora_kinds[i].name.equals_cstr(name)) return static_cast<int>(i);
  }
  return -1;
}

// How many of the generator's items of one list stand at a point.
int items_at(int list, const vec3& at, int kind) {
  int n = 0;
  for (const placed_item& item : g_terrain_generator.placed_items[static_cast<std::size_t>(list)].items) {
    if (item.flora_kind == kind && (item.placement.origin - at).length() < 1e-3f) ++n;
  }
  return n;
}

}  // namespace

// The field's hand-placed pines and bushes: outside the editor each is one
// item of the terrain's flora, a pine in the trees' list and a bush in the
// list of other plants, with no entity of its own; in the editor each is an
// entity that can be picked, and the terrain has none of them.
TEST(SampleBattle, HandPlacedPlantsAreTheTerrainsFloraOutsideTheEditor) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  const int battle = index_of_template("field_battle");
  const int field = index_of_scene(g, "scn_field_battle");
  const int pine = index_of_flora_kind("tree_pine");
  const int bush = index_of_flora_kind("bush");
  ASSERT_GE(battle, 0);
  ASSERT_GE(field, 0);
  ASSERT_GE(pine, 0);
  ASSERT_GE(bush, 0);
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing" : "playing");
    mission m;
    quiet_services playing;
    editing_services editor;
    m.set_services(editing ? static_cast<mission_services*>(&editor) : &playing);
    reset_clocks();
    mission_start start;
    ASSERT_TRUE(start_mission(m, g, sample.campaign->state, battle, field, start));
    int pines = 0, bushes = 0;
    for (const scene_prop_instance& p : m.scene_prop_instances) {
      if (p.kind != prop_kind_flora) continue;
      const vec3& at = p.placed_frame.origin;
      ASSERT_TRUE(p.id == pine || p.id == bush) << p.id;
      const int list = p.id == pine ? 1 : 0;
      pines += p.id == pine;
      bushes += p.id == bush;
      EXPECT_EQ(p.entity != nullptr, editing) << at.x << ", " << at.y;
      EXPECT_EQ(items_at(list, at, p.id), editing ? 0 : 1) << at.x << ", " << at.y;
      EXPECT_EQ(items_at(1 - list, at, p.id) + items_at(2, at, p.id), 0) << at.x << ", " << at.y;
    }
    // The scene's list holds four pines and five bushes.
    EXPECT_EQ(pines, 4);
    EXPECT_EQ(bushes, 5);
  }
}

}  // namespace hm

namespace hm {
namespace {

// A walk of the sample's town template on one of its scenes, set up as the
// game sets it up, its module code running against it.
struct town_walk {
  explicit town_walk(const char* scene_id) {
    sample_game& sample = the_sample();
    game& g = *g_game;
    const int scene = index_of_scene(g, scene_id);
    const int town = index_of_template("town_default");
    m.set_services(&services);
    reset_clocks();
    started = scene >= 0 && town >= 0 && start_mission(m, g, sample.campaign->state, town, scene, start);
  }
  ~town_walk() { m.clear(); }
  mission m;
  quiet_services services;
  mission_script_scope scope{m};
  mission_start start;
  bool started = false;
};

}  // namespace

// The village's brazier lights itself: its kind's creation trigger sets the
// light's colour (1.0, 0.55, 0.2) and its place 1.15 above the prop's foot,
// then adds it with a flicker of 0.1 every 0.3 s. Set-up runs the trigger with
// the prop as its reference, so the scene gains that light over the brazier.
TEST(SampleBattle, TheVillagesBrazierLightsTheSceneThroughItsTrigger) {
  town_walk walk("scn_village");
  ASSERT_TRUE(walk.started);
  mission& m = walk.m;
  const scene_prop_instance* brazier = nullptr;
  for (const scene_prop_instance& p : m.scene_prop_instances) {
    if (p.kind == prop_kind_object && p.name.equals_cstr("spr_brazier")) brazier = &p;
  }
  ASSERT_NE(brazier, nullptr);
  ASSERT_NE(brazier->entity, nullptr);
  ASSERT_NE(m.scene, nullptr);
  const vec3 over = brazier->current_frame.origin + vec3(0.0f, 0.0f, 1.15f);
  int found = 0;
  for (const auto& l : m.scene->lights) {
    if ((l->position - over).length() > 1e-3f) continue;
    ++found;
    EXPECT_NEAR(l->colour.r, 1.0f, 1e-5f);
    EXPECT_NEAR(l->colour.g, 0.55f, 1e-5f);
    EXPECT_NEAR(l->colour.b, 0.2f, 1e-5f);
    EXPECT_NEAR(l->flicker_amount, 0.1f, 1e-5f);
    EXPECT_NEAR(l->flicker_cell, 0.3f, 1e-5f);
  }
  EXPECT_EQ(found, 1);
  // The battle's view is given the light with its flicker and its phase, as
  // its drawing reads them.
  render_view view;
  std::vector<std::unique_ptr<mesh_light>> storage;
  put_scene_lights_in_view(*m.scene, view, storage, true);
  found = 0;
  for (const mesh_light* l : view.lights) {
    if (l->type != mesh_light::point || (l->world_position - over).length() > 1e-3f) continue;
    ++found;
    EXPECT_NEAR(l->flicker_amount, 0.1f, 1e-5f);
    EXPECT_NEAR(l->flicker_cell, 0.3f, 1e-5f);
    for (const auto& scene_light : m.scene->lights) {
      if ((scene_light->position - over).length() <= 1e-3f) {
        EXPECT_EQ(l->flicker_phase, scene_light->flicker_phase);
      }
    }
  }
  EXPECT_EQ(found, 1);
}

// The padded tunic's trigger, run as each wearer is dressed, hangs a lantern's
// light at his hips: on the first piece hung there then (a weapon carried at
// the hips; the light goes with it when it is drawn), with the trigger's
// colour (100, 80, 35) and place (0, 12, 0) in hundredths, flicker 15 and 20
// hundredths, and a reach of ten times its colour's sum. Nobody else
// carries one.
TEST(SampleBattle, ATunicsTriggerHangsItsLightOnTheFirstPieceAtTheHips) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  const int battle = index_of_template("field_battle");
  const int field = index_of_scene(g, "scn_field_battle");
  const int tunic = index_of_item("itm_padded_tunic");
  ASSERT_GE(tunic, 0);
  mission m;
  quiet_services services;
  m.set_services(&services);
  mission_script_scope scope(m);
  reset_clocks();
  mission_start start;
  ASSERT_TRUE(start_mission(m, g, sample.campaign->state, battle, field, start));
  int lit = 0, wearers = 0;
  std::set<std::int32_t> phases;
  for_each_live_agent(m.agents, [&](const agent& a) {
    if (a.kind != agent_kind_human) return;
    const skeleton_instance& skel = *a.agent_entity->animated_skeleton;
    const bool wears = a.equipment[static_cast<std::size_t>(equipment_slot::body)].kind == tunic;
    wearers += wears ? 1 : 0;
    std::vector<const mesh*> carrying;
    for (const bone_attachment& b : skel.attachments()) {
      for (const auto& piece : b.meshes) {
        if (piece->light) carrying.push_back(piece.get());
      }
    }
    if (!wears) {
      EXPECT_TRUE(carrying.empty()) << "agent " << a.index;
      return;
    }
    ASSERT_LE(carrying.size(), 1u) << "agent " << a.index;
    if (carrying.empty()) return;
    ++lit;
    // The piece is a weapon of his whose carry place is the hips.
    bool at_hips = false;
    for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
      const item& it = a.equipment[static_cast<std::size_t>(slot)];
      const item_kind* k = it.get_kind();
      if (k != nullptr && k->get_mesh_name(it.modifier()) == carrying[0]->name) at_hips = k->get_carry_frame().bone == 0;
    }
    EXPECT_TRUE(at_hips) << "agent " << a.index << " " << carrying[0]->name.c_str();
    const mesh_light& l = *carrying[0]->light;
    EXPECT_EQ(l.type, mesh_light::point);
    EXPECT_NEAR(l.diffuse.r, 1.0f, 1e-5f);
    EXPECT_NEAR(l.diffuse.g, 0.8f, 1e-5f);
    EXPECT_NEAR(l.diffuse.b, 0.35f, 1e-5f);
    EXPECT_NEAR(l.local_position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(l.local_position.y, 0.12f, 1e-5f);
    EXPECT_NEAR(l.local_position.z, 0.0f, 1e-5f);
    EXPECT_NEAR(l.flicker_amount, 0.15f, 1e-5f);
    EXPECT_NEAR(l.flicker_cell, 0.2f, 1e-5f);
    EXPECT_NEAR(l.radius, 21.5f, 1e-4f);
    EXPECT_GE(l.flicker_phase, 0);
    EXPECT_LE(l.flicker_phase, 1016);
    phases.insert(l.flicker_phase);
  });
  EXPECT_GT(lit, 0);
  // Each lantern flickers in its own time, not all of them as one.
  if (lit > 1) {
    EXPECT_GT(phases.size(), 1u);
  }
  EXPECT_GE(wearers, lit);
  m.clear();
}

}  // namespace hm

namespace hm {
namespace {

// Whether a mesh of the name hangs on the skeleton or is skinned on it.
bool wears_mesh(const skeleton_instance& skel, const ruv_string& name) {
  for (const auto& m : skel.skinned_meshes) {
    if (m->name == name) return true;
  }
  for (const lod_mesh_group* g : skel.skinned_lod_groups) {
    if (g->name == name) return true;
  }
  for (const bone_attachment& b : skel.attachments()) {
    for (const auto& m : b.meshes) {
      if (m->name == name) return true;
    }
    for (const auto& g : b.lod_groups) {
      if (g->name == name) return true;
    }
  }
  return false;
}

// What the player changed in the inventory reaches his agent when the
// screen is built again: his troop's new cap and tunic on his skeleton, the
// carried weight with them; and a maximum raised in the character window
// raises his hit points by as much, once.
TEST(SampleBattle, ComingBackToTheBattleDressesThePlayerAndRaisesHisHitPoints) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  campaign_state& state = sample.campaign->state;
  const int swordsman = index_of_troop(g, "trp_swordsman");
  const int tunic = index_of_item("itm_padded_tunic");
  const int cap = index_of_item("itm_leather_cap");
  ASSERT_GE(std::min({swordsman, tunic, cap}), 0);
  troop& player_troop = g.troops[static_cast<std::size_t>(state.player_troop)];
  const auto saved_equipment = player_troop.equipment;
  const auto saved_attributes = player_troop.attributes;
  player_troop.equipment[static_cast<std::size_t>(equipment_slot::head)] = item{};
  player_troop.equipment[static_cast<std::size_t>(equipment_slot::body)] = item{};

  mission m;
  quiet_services services;
  m.set_services(&services);
  set_sides(m, add_party(state, {{swordsman, 1}}), add_party(state, {{swordsman, 1}}));
  reset_clocks();
  mission_start start;
  ASSERT_TRUE(start_mission(m, g, state, index_of_template("field_battle"), index_of_scene(g, "scn_field_battle"),
                            start));
  agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->agent_entity, nullptr);
  ASSERT_NE(player->agent_entity->animated_skeleton, nullptr);
  const item_kind& tunic_kind = g_item_kinds[static_cast<std::size_t>(tunic)];
  const item_kind& cap_kind = g_item_kinds[static_cast<std::size_t>(cap)];
  const float weight_before = player->equipment_weight;
  EXPECT_FALSE(wears_mesh(*player->agent_entity->animated_skeleton, tunic_kind.get_mesh_name(0)));

  // In the inventory he puts on the cap and the tunic.
  player_troop.equipment[static_cast<std::size_t>(equipment_slot::head)].kind = cap;
  player_troop.equipment[static_cast<std::size_t>(equipment_slot::body)].kind = tunic;
  mission_screen_state st;
  mission_hud_widgets w;
  st.came_back_from_inventory = 1;
  build_mission_hud(m, st, w);
  EXPECT_EQ(st.came_back_from_inventory, 0);
  EXPECT_EQ(player->equipment[static_cast<std::size_t>(equipment_slot::head)].kind, cap);
  EXPECT_EQ(player->equipment[static_cast<std::size_t>(equipment_slot::body)].kind, tunic);
  const skeleton_instance& skel = *player->agent_entity->animated_skeleton;
  EXPECT_TRUE(wears_mesh(skel, tunic_kind.get_mesh_name(0)));
  EXPECT_TRUE(wears_mesh(skel, cap_kind.get_mesh_name(0)));
  EXPECT_FLOAT_EQ(player->equipment_weight, weight_before + tunic_kind.weight + cap_kind.weight);
  // The battle arms him from the start: a weapon is in his hand again.
  EXPECT_GE(player->wielded_slots[0], 0);

  // In the character window he gains 3 strength: his maximum, strength + 35
  // + twice his ironflesh, rises by 3, and so do the hit points he has.
  player->hit_points = 20.0f;
  st.came_back_from_character = 1;
  st.stored_max_hit_points = player_troop.get_max_hit_points();
  player_troop.attributes[0] += 3;
  build_mission_hud(m, st, w);
  EXPECT_FLOAT_EQ(player->hit_points, 23.0f);
  EXPECT_FLOAT_EQ(player->max_hit_points, static_cast<float>(st.stored_max_hit_points + 3));
  // Another visit (the options, say) raises nothing more.
  build_mission_hud(m, st, w);
  EXPECT_FLOAT_EQ(player->hit_points, 23.0f);

  player_troop.equipment = saved_equipment;
  player_troop.attributes = saved_attributes;
  m.clear();
}

}  // namespace
}  // namespace hm

namespace hm {

// A room has lamps of its own besides its props' fires: one 2.5 m over the
// floor in the middle of every stretch of up to 8 m, a dim warm light
// (0.6, 0.5, 0.35) reaching (0.6 + 0.5 + 0.35) x 10 = 14.5 m. A room 10 by 8
// from (12, 12) takes two, at x 14.5 and 19.5 on its middle line y 16; over
// no floor they hang 2.5 over 0. A scene that is not indoor takes none.
TEST(SampleBattle, ARoomIsLitByLampsUnderItsCeiling) {
  sample_game& sample = the_sample();
  game& g = *g_game;
  module_agent_hooks hooks(g, sample.campaign->state);
  module_setup_steps steps(g, sample.campaign->state, hooks);
  for (const bool indoor : {true, false}) {
    SCOPED_TRACE(indoor ? "indoor" : "built, not indoor");
    mission m;
    quiet_services services;
    m.set_services(&services);
    m.scene = std::make_unique<scene_world>();
    m.scene_min_x = 12.0f;
    m.scene_min_y = 12.0f;
    m.scene_max_x = 22.0f;
    m.scene_max_y = 20.0f;
    mission_scene_info info;
    info.flags = indoor ? scene_flag::indoor : 0u;
    steps.add_features(m, info);
    std::vector<vec3> lamps;
    for (const auto& l : m.scene->lights) {
      lamps.push_back(l->position);
      EXPECT_EQ(l->type, light_type_point);
      EXPECT_FLOAT_EQ(l->colour.r, 0.6f);
      EXPECT_FLOAT_EQ(l->colour.g, 0.5f);
      EXPECT_FLOAT_EQ(l->colour.b, 0.35f);
      EXPECT_NEAR(l->strength, 14.5f, 1e-4f);
    }
    if (!indoor) {
      EXPECT_TRUE(lamps.empty());
      continue;
    }
    ASSERT_EQ(lamps.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(lamps[i].x, i == 0 ? 14.5f : 19.5f, 1e-4f);
      EXPECT_NEAR(lamps[i].y, 16.0f, 1e-4f);
      EXPECT_NEAR(lamps[i].z, 2.5f, 1e-4f);
    }
  }
}

// The tavern, set up as the game sets it up: its lamps hang 2.5 m over its
// floor, beside the brazier's fire; the editor's cursor is made hidden, its
// ring and cross in the additive vertex-colour material.
TEST(SampleBattle, TheTavernHasItsLampsAndAHiddenEditCursor) {
  town_walk walk("scn_tavern");
  ASSERT_TRUE(walk.started);
  mission& m = walk.m;
  ASSERT_NE(m.scene, nullptr);
  int lamps = 0;
  for (const auto& l : m.scene->lights) {
    if (l->type != light_type_point || std::fabs(l->colour.b - 0.35f) > 1e-5f) continue;
    ++lamps;
    const face* ground = nullptr;
    const float floor = find_ground_face(*m.scene, l->position, &ground);
    ASSERT_NE(ground, nullptr);
    EXPECT_NEAR(l->position.z - floor, 2.5f, 1e-3f);
    EXPECT_GE(l->position.x, 12.0f);
    EXPECT_LE(l->position.x, 22.0f);
  }
  EXPECT_GE(lamps, 2);
  ASSERT_NE(m.cursor_entity, nullptr);
  EXPECT_EQ(m.cursor_entity->visible, 0);
  ASSERT_EQ(m.cursor_entity->meshes.size(), 2u);
  for (const auto& mm : m.cursor_entity->meshes) {
    ASSERT_NE(mm->mat, nullptr);
    EXPECT_TRUE(mm->mat->name.equals_cstr("vertex_color_add_mat"));
  }
}

}  // namespace hm
