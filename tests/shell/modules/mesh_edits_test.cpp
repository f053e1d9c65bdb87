// A module of the tests' own (tests/modules/mesh_edits/) played by the
// running game: the sample with its one face texture coloured 0xFF8040C0 in
// place of white, and one more module mesh, "mesh_turned" (the unit square
// "button1_up" scaled by (-0.5, 0.25, 1), turned 90 degrees about z and moved
// by (0.2, 0.1, 0)), which one more presentation, "prsnt_turned", shows as a
// mesh overlay. A man's bare hands take his face texture's colour into every
// vertex; the turned mesh lies where the record puts it, its faces wound
// the other way round so that they still face out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/records/item_kind.h"
#include "module/records/presentation_table.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/view/scene_view.h"
#include "script/host/script_host.h"
#include "shell/support/started_game.h"
#include "widgets/presentation/presentation.h"
#include "widgets/widget/widget_kinds.h"

using namespace hm;

namespace {

class MeshEditsModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("mesh_edits"); }
};

const mesh* skinned_named(const skeleton_instance& skel, const char* name) {
  for (const auto& m : skel.skinned_meshes)
    if (m && m->name.equals_cstr(name)) return m.get();
  return nullptr;
}

// The skin's hands (sample_skeletons.trf) are coloured 0xFFD8A880 at every
// vertex; with pixel shaders the loaded colours are made linear once (each
// channel / 255 raised to 2.2, packed again as x 256, truncated):
//   red   (216/255)^2.2 x 256 = 177.69 -> 177
//   green (168/255)^2.2 x 256 = 102.22 -> 102
//   blue  (128/255)^2.2 x 256 =  56.19 ->  56
// The face texture's 0xFF8040C0 multiplies red by 128/255, green by 64/255
// and blue by 192/255, each channel packed again the same way:
//   red   177/255 x 128/255 x 256 = 89.19 -> 89 (0x59)
//   green 102/255 x  64/255 x 256 = 25.70 -> 25 (0x19)
//   blue   56/255 x 192/255 x 256 = 42.33 -> 42 (0x2A)
// and the alpha stays 0xFF.
TEST_F(MeshEditsModule, AMansBareHandsTakeHisFaceTexturesColour) {
  new_game();
  const agent* man = nullptr;
  ASSERT_NO_FATAL_FAILURE(players_man_in_the_first_menus_battle(man));
  ASSERT_EQ(man->equipment[static_cast<std::size_t>(equipment_slot::hand)].get_kind(), nullptr)
      << "the player goes bare-handed";
  ASSERT_TRUE(man->agent_entity && man->agent_entity->animated_skeleton);
  ASSERT_TRUE(g_scene_view.pixel_shaders) << "the colours above are the linear ones";
  const skeleton_instance& skel = *man->agent_entity->animated_skeleton;
  for (const char* name : {"hand_l", "hand_r"}) {
    SCOPED_TRACE(name);
    const mesh* hand = skinned_named(skel, name);
    ASSERT_NE(hand, nullptr);
    ASSERT_EQ(hand->get_vertices().size(), 24u);
    for (const mesh_vertex& v : hand->get_vertices()) EXPECT_EQ(v.color, 0xFF59192Au);
  }
}

// button1_up (core_ui_meshes.trf): points (0,0), (1,0), (1,1), (0,1) at
// z 0, faces (0 1 2) and (0 2 3), each vertex on the point of its number.
// Scaled by (-0.5, 0.25): (x, y) -> (-0.5 x, 0.25 y); turned 90 degrees
// about z: (a, b) -> (-b, a); moved by (0.2, 0.1):
//   (x, y) -> (0.2 - 0.25 y, 0.1 - 0.5 x).
// One factor is negative: the faces are turned round, first and third
// corners swapped, to (2 1 0) and (3 2 0), which wind counter-clockwise
// seen from +z as the square's own did.
TEST_F(MeshEditsModule, TheTurnedMeshLiesWhereItsRecordPutsItFacingOut) {
  new_game();
  script_campaign_host* c = current_script_host().campaign;
  ASSERT_NE(c, nullptr);
  int turned = -1;
  for (int i = 0; i < g_presentation_table.count(); ++i)
    if (g_presentation_table.presentations[static_cast<std::size_t>(i)].name.view() == "prsnt_turned") turned = i;
  ASSERT_GE(turned, 0);
  c->game_words().requested_presentation = turned;
  g_window_manager.set_window(window_id::presentation);
  frame();
  presentation* p = g_current_presentation;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->widgets.size(), 1u);
  EXPECT_EQ(p->widgets[0]->get_type(), widget_type::text_widget);
  const mesh* shown = p->widgets[0]->get_mesh(slot_background);
  ASSERT_NE(shown, nullptr);

  const struct {
    float x, y;
  } want[4] = {{0.2f, 0.1f}, {0.2f, -0.4f}, {-0.05f, -0.4f}, {-0.05f, 0.1f}};
  const std::vector<mesh_point>& points = shown->get_points();
  ASSERT_EQ(points.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(points[i].position.x, want[i].x, 1e-6f);
    EXPECT_NEAR(points[i].position.y, want[i].y, 1e-6f);
    EXPECT_NEAR(points[i].position.z, 0.0f, 1e-6f);
  }
  const mesh_face_list& faces = shown->get_faces();
  ASSERT_EQ(faces.size(), 2u);
  const int corners[2][3] = {{2, 1, 0}, {3, 2, 0}};
  for (std::size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(faces[f].vertex[k], corners[f][k]);
    // Counter-clockwise from +z: the cross product of the two sides from
    // the first corner points up.
    const vec3 a = points[static_cast<std::size_t>(shown->get_vertices()[faces[f].vertex[0]].point)].position;
    const vec3 b = points[static_cast<std::size_t>(shown->get_vertices()[faces[f].vertex[1]].point)].position;
    const vec3 d = points[static_cast<std::size_t>(shown->get_vertices()[faces[f].vertex[2]].point)].position;
    EXPECT_GT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0.0f);
  }
  // The normals still face +z: (0, 0, 1) x (-0.5, 0.25, 1), made unit.
  for (const mesh_vertex& v : shown->get_vertices()) EXPECT_NEAR(v.normal.z, 1.0f, 1e-6f);
  // The source keeps its own faces: the turn went into the copy only.
  const mesh* source = g_resource_manager.find_mesh(ruv_string("button1_up"));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->get_faces()[0].vertex[0], 0);
  EXPECT_NEAR(source->get_points()[1].position.x, 1.0f, 1e-6f);
}

}  // namespace
