/*
 * Tests how a mission builds render entities for its scene prop instances: which flora variant is
 * drawn, which mesh and body names each prop kind asks for, the empty entity an unknown prop gets,
 * level-of-detail meshes with winding that follows a mirrored scale, lighting taken from the
 * scene, and a broken shield thrown as a dynamic entity. The fixture fills the global resource
 * manager and the global flora, scene prop and item kind tables, then gives the mission a services
 * object and a fresh scene world. Each test adds props through add_scene_prop_instance and reads
 * them back by the returned index.
 */
#include "mission/props/prop_entity.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/records/item_kind.h"
#include "module/records/scene_prop.h"
#include "render/scene/dynamic_entity.h"
#include "render/entity/entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "support/resources.h"

namespace hm {
namespace {

// Builds a flora kind whose variant i names mesh prop_test_bush_i; variant 1 gets the body name
// "0", which the tests read as no body, and only prop_test_bush_1 is registered as a mesh.
flora_kind flora(const char* name, int variants) {
  flora_kind k;
  k.name = ruv_string(name);
  for (int i = 0; i < variants; ++i) {
    flora_variant v;
    v.mesh_name = ruv_string(("prop_test_bush_" + std::to_string(i)).c_str());
    v.body_name = ruv_string(i == 1 ? "0" : "bo_bush");
    k.variants.push_back(v);
  }
  return k;
}

class editing_services : public mission_services {
 public:
  // Both flags follow the one field, and it starts false, so props are built as outside the
  // editor.
  edit_mode_flags edit_mode() const override {
    edit_mode_flags f;
    f.edit_mode_enabled = f.editing = editing;
    return f;
  }
  bool editing = false;
};

class PropEntities : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resource manager is global and keeps what it adopts across tests, so a function-local
    // static makes this registration run only on the first SetUp.
    static const bool registered = [] {
      // The ".lod1" name gives the barrel its second level of detail, which is why the barrel
      // entity ends up with two meshes.
      for (const char* name : {"prop_test_bush_1", "prop_test_barrel", "prop_test_barrel.lod1"}) {
        auto m = std::make_unique<mesh>();
        m->name = ruv_string(name);
        test::adopt_resource(g_resource_manager, std::move(m));
      }
      return true;
    }();
    (void)registered;
    // Kind index 0 is "bush" with 3 variants and index 1 is "bare" with none; the tests pass these
    // indices to add_scene_prop_instance.
    g_flora_kinds = {flora("bush", 3), flora("bare", 0)};
    scene_prop barrel;
    barrel.id = ruv_string("barrel");
    barrel.mesh_name = ruv_string("prop_test_barrel");
    g_scene_prop_kinds = {barrel};
    item_kind shield;
    shield.id = ruv_string("round_shield");
    shield.flags = item_type::shield;
    g_item_kinds = {shield};
    m.set_services(&s);
    m.scene = std::make_unique<scene_world>();
  }
  void TearDown() override {
    // Clearing the scene and every kind table stops one test's props and kinds from reaching the
    // next.
    m.scene.reset();
    g_flora_kinds.clear();
    g_scene_prop_kinds.clear();
    g_item_kinds.clear();
  }

  // Declared before the mission, so the mission is destroyed first and never holds a dangling
  // services pointer.
  editing_services s;
  mission m;
};

// A variation past the kind's count (7 of 3) is drawn as 7 mod 3 = 1 and is
// stored as 1, so the editor and the scene file hold what shows.
TEST_F(PropEntities, FloraVariationChoosesTheMeshAndIsStoredAsDrawn) {
  // Each row is kind name, requested variation and expected variant: 2 of 3 stays 2, any negative
  // gives -1, a kind with no variants always gives -1, and "nothing" is read as "bush", so 1 gives
  // 1.
  const struct {
    const char* kind;
    int variation;
    int variant;
  } rows[] = {{"bush", 7, 1}, {"bush", 2, 2}, {"bush", -1, -1}, {"bush", -7, -1},
              {"bare", 0, -1}, {"bare", 5, -1}, {"nothing", 1, 1}};
  // An unknown name reads as the first kind.
  for (const auto& r : rows) EXPECT_EQ(flora_variant_index(ruv_string(r.kind), r.variation), r.variant) << r.kind;

  const int seven = m.add_scene_prop_instance(prop_kind_flora, 0, 7, frame::identity());
  const scene_prop_instance& p = *m.get_scene_prop_instance(seven);
  EXPECT_EQ(p.variation, 1);
  ASSERT_NE(p.entity, nullptr);
  ASSERT_EQ(p.entity->meshes.size(), 1u);  // variant 1's mesh, no body ("0")
  EXPECT_EQ(p.entity->meshes[0]->name, ruv_string("prop_test_bush_1"));
  EXPECT_EQ(p.entity->body, nullptr);

  // Unlike 7, a negative variation is kept as given, and since it selects variant -1 no mesh is
  // drawn.
  const int negative = m.add_scene_prop_instance(prop_kind_flora, 0, -4, frame::identity());
  EXPECT_EQ(m.get_scene_prop_instance(negative)->variation, -4);
  EXPECT_TRUE(m.get_scene_prop_instance(negative)->entity->meshes.empty());
  const int bare = m.add_scene_prop_instance(prop_kind_flora, 1, 3, frame::identity());
  EXPECT_TRUE(m.get_scene_prop_instance(bare)->entity->meshes.empty());
}

TEST_F(PropEntities, MeshesAndBodiesByKind) {
  scene_prop_instance entry;
  entry.kind = prop_kind_entry;
  // With the second argument false an entry shows nothing, and with it true it shows the arrow; a
  // passage keeps its body either way and only gets a mesh when it is true.
  EXPECT_TRUE(prop_entity_names_for(entry, false).mesh.empty());
  EXPECT_EQ(prop_entity_names_for(entry, true).mesh, ruv_string("entry_arrow"));
  scene_prop_instance passage;
  passage.kind = prop_kind_passage;
  EXPECT_TRUE(prop_entity_names_for(passage, false).mesh.empty());
  EXPECT_EQ(prop_entity_names_for(passage, false).body, ruv_string("bo_mesh_passage"));
  EXPECT_EQ(prop_entity_names_for(passage, true).mesh, ruv_string("_mesh_passage"));
  scene_prop_instance shield;
  shield.kind = prop_kind_shield;
  shield.name = ruv_string("round_shield");
  // A shield's mesh is the item kind's own id, and its body is the fixed name checked below.
  EXPECT_EQ(prop_entity_names_for(shield, false).mesh, ruv_string("round_shield"));
  EXPECT_EQ(prop_entity_names_for(shield, false).body, ruv_string("boshield"));
}

TEST_F(PropEntities, AnUnknownPropGetsAnEmptyEntity) {
  // Kind index -1 matches no scene prop kind, yet an entity is still created and added to
  // prop_entities.
  const int i = m.add_scene_prop_instance(prop_kind_object, -1, 0, frame::identity());
  const scene_prop_instance& p = *m.get_scene_prop_instance(i);
  ASSERT_NE(p.entity, nullptr);
  EXPECT_TRUE(p.entity->meshes.empty());
  EXPECT_EQ(p.entity->body, nullptr);
  EXPECT_EQ(p.entity->owner_word, 12);
  // The second owner word carries the instance index, tying the entity back to its prop.
  EXPECT_EQ(p.entity->owner_word_2, i);
  ASSERT_EQ(m.prop_entities.size(), 1u);
}

TEST_F(PropEntities, APropWithLevelsOfDetailAndAMirror) {
  frame placed = frame::identity();
  placed.origin = vec3(3.0f, 4.0f, 0.0f);
  const int i = m.add_scene_prop_instance(prop_kind_object, 0, 0, placed);
  scene_prop_instance& p = *m.get_scene_prop_instance(i);
  ASSERT_EQ(p.entity->meshes.size(), 2u);
  EXPECT_EQ(p.entity->meshes[0]->flip_winding, 0u);
  EXPECT_EQ(p.entity->meshes[0]->visibility_mask, 0x1ffffu);
  EXPECT_FLOAT_EQ(p.entity->frame.origin.x, 3.0f);
  // Built again with a mirrored scale.
  p.scale = vec3(-1.0f, 1.0f, 1.0f);
  // Rebuilding reads the current scale, so the mirror set just above reaches the new meshes.
  create_scene_prop_entity(m, i, -1);
  EXPECT_EQ(p.entity->meshes[0]->flip_winding, 1u);
  // Re-placed with another scale (the editor's "Invert" and scaling), the
  // winding follows the mirror: an odd number of negative components.
  struct row {
    vec3 scale;
    std::uint32_t flipped;
  };
  // Only the number of negative components counts, not their size: zero negatives give 0, one (y =
  // -2) gives 1, two give 0, and three give 1.
  for (const row r : {row{vec3(1.0f, 1.0f, 1.0f), 0u}, row{vec3(1.0f, -2.0f, 1.0f), 1u},
                      row{vec3(-1.0f, -1.0f, 1.0f), 0u}, row{vec3(-1.0f, -1.0f, -0.5f), 1u}}) {
    p.scale = r.scale;
    // place_entity updates every existing mesh without rebuilding the entity.
    p.place_entity();
    for (const auto& each : p.entity->meshes) EXPECT_EQ(each->flip_winding, r.flipped) << r.scale.y << r.scale.z;
  }
}

// A prop's meshes are lit by the scene's lights where it stands: a lamp 2 m
// above a black vertex turned up lights it (1 / 2^2 of white), and the
// mesh the resources hold keeps its own colour.
TEST_F(PropEntities, APropIsLitByTheScenesLightsWhereItStands) {
  // Registered once, like the fixture's meshes; the pointer is kept so the test can show the
  // resource itself stays black.
  static const mesh* source = [] {
    auto lit = std::make_unique<mesh>();
    lit->name = ruv_string("prop_test_lit");
    lit->points.push_back(mesh_point{vec3(0.0f, 0.0f, 0.0f)});
    mesh_vertex v;
    v.normal = vec3(0.0f, 0.0f, 1.0f);
    v.point = 0;
    v.color = 0xFF000000u;
    lit->vertices.push_back(v);
    const mesh* kept = lit.get();
    test::adopt_resource(g_resource_manager, std::move(lit));
    return kept;
  }();
  scene_prop post;
  post.id = ruv_string("post");
  post.mesh_name = ruv_string("prop_test_lit");
  // Appended after the barrel, so "post" is kind index 1.
  g_scene_prop_kinds.push_back(post);
  light& lamp = m.scene->create_light();
  lamp.type = light_type_point;
  // The lamp stands 2 m straight above the prop's origin, where the vertex's upward normal faces
  // it.
  lamp.position = vec3(5.0f, 5.0f, 2.0f);
  lamp.colour = color{1.0f, 1.0f, 1.0f, 1.0f};
  lamp.strength = 100.0f;  // its range
  frame placed = frame::identity();
  placed.origin = vec3(5.0f, 5.0f, 0.0f);
  const int i = m.add_scene_prop_instance(prop_kind_object, 1, 0, placed);
  const scene_prop_instance& p = *m.get_scene_prop_instance(i);
  ASSERT_EQ(p.entity->meshes.size(), 1u);
  // The entity's mesh is a separate copy, since the source vertex is still black afterwards.
  const std::uint32_t lit = p.entity->meshes[0]->vertices.at(0).color;
  EXPECT_EQ(lit & 0xFF000000u, 0xFF000000u);  // its alpha kept
  // Only checks that the low byte rose above zero, not the exact quarter of white.
  EXPECT_GT(lit & 0xFFu, 0u);
  EXPECT_EQ(source->vertices[0].color, 0xFF000000u);
}

TEST_F(PropEntities, ABrokenShieldTumbles) {
  // Kind index 0 is the only item kind, round_shield; a shield gets no static entity and nothing
  // in prop_entities, only a second entity.
  const int i = m.add_scene_prop_instance(prop_kind_shield, 0, 0, frame::identity());
  const scene_prop_instance& p = *m.get_scene_prop_instance(i);
  EXPECT_EQ(p.entity, nullptr);
  ASSERT_NE(p.second_entity, nullptr);
  // The cast depends on a shield's second entity being a dynamic_entity.
  const auto* e = static_cast<const dynamic_entity*>(p.second_entity);
  // Always upwards by at least 1.
  EXPECT_GE(e->velocity.z, 1.0f);
  // Lighter than a new dynamic entity (5 and 2), and falling from the start.
  EXPECT_EQ(e->mass, 2.0f);
  EXPECT_EQ(e->inertia, 0.4f);
  EXPECT_EQ(e->supported, 0u);
  EXPECT_TRUE(m.prop_entities.empty());
}

}  // namespace
}  // namespace hm
