/*
 * Tests the scene attachment helpers against a two-record fake particle table. They cover
 * particle-system instances and their re-initialisation, a horse's trail and water systems chosen
 * by terrain kind and a switch, interior-mesh entities, flora collision bodies, and deep copies of
 * LOD mesh groups. SetUp registers the entity test resources before each test, so names such as
 * "ent_box" and "ent_ball" resolve through g_resource_manager.
 */
#include "render/scene/scene_attachments.h"

#include <gtest/gtest.h>

#include "engine/collision/sphere.h"
#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/particle_system.h"
#include "engine/support/resource_test_helpers.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "render/support/scene_fixtures.h"
#include "support/resources.h"

namespace hm {
namespace {

// A table view backed by a plain vector, so each test controls the record count and contents.
// settings() indexes the vector directly, so it relies on an index already within 0..count()-1.
class fake_table : public particle_system_table_view {
 public:
  int count() const override { return static_cast<int>(records.size()); }
  const particle_system_settings& settings(int index) const override {
    return records[static_cast<std::size_t>(index)];
  }
  std::vector<particle_system_settings> records;
};

class scene_attachments_test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::register_entity_resources();
    // The two records differ only in flags, 0 and 2. Flags 0 gives an instance with nothing to
    // emit, and flags 2 gives an endless emitter.
    for (std::uint32_t flags : {0u, 2u}) {
      particle_system_settings s;
      s.flags = flags;
      s.mesh_name = "ent_box";
      s.emission_rate = 30.0f;
      s.life = 2.0f;
      s.red_keys[1] = 0.5f;
      s.emit_velocity = vec3(0, 0, 3);
      s.emit_spread = 0.2f;
      table_.records.push_back(s);
    }
  }
  fake_table table_;
};

// Both -1 and 2 (which equals count()) give nullptr, so only 0..count()-1 creates an instance. The
// origin lands in local_frame, the clock argument in clock, and the record's mesh name is looked
// up in the resource manager.
TEST_F(scene_attachments_test, instances_from_the_table) {
  EXPECT_EQ(create_particle_system_instance(table_, -1, vec3(), 0), nullptr);
  EXPECT_EQ(create_particle_system_instance(table_, 2, vec3(), 0), nullptr);
  auto once = create_particle_system_instance(table_, 0, vec3(1, 2, 3), 2);
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(once->psys_index, 0);
  EXPECT_EQ(once->clock, 2);
  EXPECT_EQ(once->to_emit, 0);  // waits for a restart
  EXPECT_EQ(once->flags & 1u, 0u);
  EXPECT_EQ(once->local_frame.origin.y, 2.0f);
  EXPECT_EQ(once->emit_velocity.z, 3.0f);
  EXPECT_EQ(once->psys_mesh, g_resource_manager.find_mesh(ruv_string("ent_box")));
  auto endless = create_particle_system_instance(table_, 1, vec3(), 0);
  EXPECT_EQ(endless->to_emit, particle_system_instance::endless_count);
  // At 30 particles a second, 0.1 s is enough for the endless emitter to spawn at least one
  // particle.
  endless->update(0.1f, frame::identity());
  EXPECT_FALSE(endless->particles.empty());

  // An index outside the table leaves an instance as it was; the clock
  // survives every reset and re-initialisation.
  once->particles.resize(3);
  // Index 5 is past the two records, so the three particles stay; index 1 is valid and clears
  // them.
  init_particle_system_instance(table_, *once, 5, vec3());
  EXPECT_EQ(once->particles.size(), 3u);
  init_particle_system_instance(table_, *once, 1, vec3());
  EXPECT_TRUE(once->particles.empty());
  EXPECT_EQ(once->clock, 2);
  once->reset();
  EXPECT_EQ(once->clock, 2);
  EXPECT_EQ(once->alpha_keys[3], 0.0f);
}

TEST_F(scene_attachments_test, horse_systems_by_terrain_kind) {
  // The setup carries over between the three blocks, so the last block runs with terrain_kind 2 as
  // well as with particles switched off.
  horse_particle_setup setup;
  setup.trail[0] = 0;
  setup.trail[1] = 1;
  setup.water[0] = setup.water[1] = setup.water[2] = 1;
  setup.sun_colour = vec3(1, 1, 1);
  setup.ambient_colour = color{0.1f, 0.2f, 0.3f, 1};
  setup.water_level = -0.3f;
  {
    skeleton_entity horse;
    horse_particle_systems made = add_horse_particle_systems(table_, setup, horse);
    ASSERT_NE(made.trail, nullptr);
    // One trail and three water systems. The trail's red key is the record's 0.5 halved, and the
    // water heights start at water_level: -0.3 for the first system and 0.06 higher, -0.24, for
    // the third.
    EXPECT_EQ(horse.particle_instances.size(), 4u);
    EXPECT_FLOAT_EQ(made.trail->red_keys[1], 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(made.trail->blue_keys[3], 0.7f);
    EXPECT_FLOAT_EQ(made.trail->local_frame.origin.z, 0.4f);
    EXPECT_FLOAT_EQ(made.water[0]->fixed_height, -0.3f);
    EXPECT_FLOAT_EQ(made.water[2]->fixed_height, -0.24f);
    EXPECT_FLOAT_EQ(made.water[0]->local_frame.origin.y, 0.15f);
  }
  {
    skeleton_entity horse;
    setup.terrain_kind = 2;
    horse_particle_systems made = add_horse_particle_systems(table_, setup, horse);
    // With terrain kind 2 the trail is skipped, but the three water systems are still added.
    EXPECT_EQ(made.trail, nullptr);
    EXPECT_EQ(horse.particle_instances.size(), 3u);
  }
  {
    skeleton_entity horse;
    setup.particles_enabled = false;
    add_horse_particle_systems(table_, setup, horse);
    EXPECT_TRUE(horse.particle_instances.empty());
  }
}

TEST_F(scene_attachments_test, interior_mesh_and_its_missing_group) {
  scene_world scene;
  // Success returns 1 and only queues the entity in pending_entities; its bounding radius is set
  // once update_entities has run.
  EXPECT_EQ(create_interior_mesh(scene, ruv_string("ent_box")), 1);
  ASSERT_EQ(scene.pending_entities.size(), 1u);
  entity& interior = *scene.pending_entities[0];
  EXPECT_EQ(interior.get_type_id(), strategic_entity_type);
  scene.update_entities(0.0f);
  EXPECT_EQ(interior.get_bounding_radius(), 100000.0f);
  EXPECT_EQ(test::fatal_message([&] { create_interior_mesh(scene, ruv_string("int_nowhere")); }),
            "Error unable to find interior mesh int_nowhere");
}

// A room's mesh stands where the room is, away from its origin: the tavern's
// floor from (12, 12, 0) to (22, 20, 3). A lamp in its middle, (17, 16, 2.5),
// with the range a script's light of colour (0.6, 0.5, 0.35) gets, 14.5,
// lies 23.48 from the origin: a mesh is given a light while the range
// exceeds that distance less the mesh's batch distance, so the copy reaches
// to its farthest point, |(22, 20, 3)| = 29.88, and the lamp lights it.
TEST_F(scene_attachments_test, an_interior_mesh_reaches_as_far_as_its_farthest_point) {
  // A function-local static adopts the room mesh once per process, so repeated runs of this test
  // do not register it twice.
  static const bool registered = [] {
    test::adopt_resource(g_resource_manager, 
        test::make_box_mesh("int_room", vec3(12, 12, 0), vec3(22, 20, 3), nullptr));
    return true;
  }();
  ASSERT_TRUE(registered);
  scene_world scene;
  ASSERT_EQ(create_interior_mesh(scene, ruv_string("int_room")), 1);
  ASSERT_EQ(scene.pending_entities.size(), 1u);
  const entity& interior = *scene.pending_entities[0];
  ASSERT_EQ(interior.meshes.size(), 1u);
  // The copy's batch distance is the length of its farthest corner: sqrt(22*22 + 20*20 + 3*3) =
  // sqrt(893) ≈ 29.883. The lamp lies sqrt(17*17 + 16*16 + 2.5*2.5) ≈ 23.48 from the origin, so
  // 23.48 - 29.88 is below 14.5.
  const float reach = interior.meshes[0]->batch_distance;
  EXPECT_NEAR(reach, 29.883f, 1e-3f);
  const vec3 lamp(17.0f, 16.0f, 2.5f);
  EXPECT_GT(14.5f, lamp.length() - reach);
  // The copy's source keeps its own.
  EXPECT_EQ(g_resource_manager.find_mesh(ruv_string("int_room"))->batch_distance, 0.0f);
}

TEST_F(scene_attachments_test, flora_bodies_skip_kinds_without_variants) {
  scene_world scene(vec3(0, 0, 0), vec3(40, 40, 0), 2, 2, 0);
  const body* ball = static_cast<const body*>(g_resource_manager.find(body_resource_type_id, ruv_string("ent_ball")));
  ASSERT_NE(ball, nullptr);
  // Kind 0 has two variants, the first without a body; kind 1 has none.
  std::vector<std::vector<const body*>> kinds = {{nullptr, ball}, {}};
  std::vector<placed_flora> flora(4);
  flora[0] = {0, 3, frame::identity()};  // variant 3 of 2: the second
  flora[0].placement.origin = vec3(30, 30, 0);
  flora[1] = {0, 0, frame::identity()};  // no body
  flora[2] = {1, 5, frame::identity()};  // no variants at all
  flora[3] = {7, 0, frame::identity()};  // no such kind
  add_flora_bodies(scene, flora, kinds);
  // Variant 3 wraps to 3 mod 2 = 1 and is written back into flora. Kind 1's variant 5 is left as
  // it is, since that kind has no variants to wrap against.
  EXPECT_EQ(flora[0].variant, 1);
  EXPECT_EQ(flora[2].variant, 5);
  // Only flora[0] yields a body: flora[1] picks the null variant, and flora[3] names a kind past
  // the list.
  ASSERT_EQ(scene.bodies.size(), 1u);
  EXPECT_EQ(scene.bodies[0]->flags & 0x200u, 0x200u);
  EXPECT_EQ(scene.bodies[0]->cell_min_x, 2);  // placed at x 30: the second inner cell
}

// Levels 0 and 2 are filled, so lod_count becomes 3 and level 1 stays empty in the copy. Each mesh
// is copied, so the copy holds a new mesh with the same name instead of b itself.
TEST_F(scene_attachments_test, duplicating_a_lod_group_copies_every_level) {
  lod_mesh_group g;
  g.name = "grp";
  auto a = test::make_box_mesh("a", vec3(), vec3(1, 1, 1), nullptr);
  auto b = test::make_box_mesh("b", vec3(), vec3(1, 1, 1), nullptr);
  g.add_mesh(0, a.get());
  g.add_mesh(2, b.get());
  std::unique_ptr<lod_mesh_group> copy = g.duplicate();
  EXPECT_EQ(copy->name, "grp");
  EXPECT_EQ(copy->lod_count, 3);
  ASSERT_EQ(copy->lods[2].size(), 1u);
  EXPECT_NE(copy->lods[2][0], b.get());
  EXPECT_EQ(copy->lods[2][0]->name, "b");
  EXPECT_TRUE(copy->lods[1].empty());
}

}  // namespace
}  // namespace hm
