// The village's tavern as a player sees it: the game on an offscreen OpenGL
// window of 1280 x 800, the tavern reached through the town's and the
// village's menus, its frame drawn by the game and read back. The room has
// no sky light: its ambient is a few hundredths, and the light a player sees
// by comes from its fires and lamps, which the drawing adds to every surface
// and every man near them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resource/mesh.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "platform/gpu/device.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/view/interface_view.h"
#include "screens/conversation/conversation_window.h"
#include "screens/mission/battle_drawing.h"
#include "screens/mission/mission_screen_window.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr std::uint32_t screen_width = 1280;
constexpr std::uint32_t screen_height = 800;

class TavernDrawn : public test::village_visit {
 protected:
  static void SetUpTestSuite() {
    start_offscreen_game(screen_width, screen_height);
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
  }

  // The frame as the game draws it, read back before it is shown.
  static std::vector<std::uint32_t> drawn() {
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(app->render(), 0);
    EXPECT_EQ(app->device->read_back_buffer(0, 0, screen_width, screen_height, argb), platform::gpu::result::ok);
    return argb;
  }
  // The mean brightness (0 to 255, the mean of red, green and blue) of the
  // pixels from (x0, y0) to (x1, y1), rows from the top.
  static double brightness(const std::vector<std::uint32_t>& argb, std::uint32_t x0, std::uint32_t y0,
                           std::uint32_t x1, std::uint32_t y1) {
    double sum = 0.0;
    std::uint64_t n = 0;
    for (std::uint32_t y = y0; y < y1 && y < screen_height; ++y)
      for (std::uint32_t x = x0; x < x1 && x < screen_width; ++x) {
        const std::uint32_t c = argb[static_cast<std::size_t>(y) * screen_width + x];
        sum += static_cast<double>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0;
        ++n;
      }
    return n ? sum / static_cast<double>(n) : 0.0;
  }
};

// Where a ray from `from` straight up first meets one of the entity's
// faces: the height above `from`, or a negative number when it meets none.
float ceiling_over(const entity& e, const vec3& from) {
  float nearest = -1.0f;
  for (const auto& owned : e.meshes) {
    const mesh& m = *owned;
    const frame placed = e.frame.transform_frame_to_global(m.local_frame);
    const auto& points = m.get_points();
    const auto& vertices = m.get_vertices();
    for (const mesh_face& f : m.get_faces()) {
      vec3 p[3];
      for (int k = 0; k < 3; ++k) {
        const mesh_vertex& v = vertices[static_cast<std::size_t>(f.vertex[k])];
        p[k] = placed.transform_point_to_global(points[static_cast<std::size_t>(v.point)].position);
      }
      // The triangle seen from above holds (x, y): its barycentric weights
      // are all of one sign.
      const auto side = [&](const vec3& a, const vec3& b) {
        return (b.x - a.x) * (from.y - a.y) - (b.y - a.y) * (from.x - a.x);
      };
      const float s0 = side(p[0], p[1]), s1 = side(p[1], p[2]), s2 = side(p[2], p[0]);
      const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
      const float area = s0 + s1 + s2;
      if (!inside || std::abs(area) < 1e-6f) continue;
      const float height = (s1 * p[0].z + s2 * p[1].z + s0 * p[2].z) / area - from.z;
      if (height > 0.0f && (nearest < 0.0f || height < nearest)) nearest = height;
    }
  }
  return nearest;
}

// The share of the pixels from (x0, y0) to (x1, y1) that hold exactly the
// colour the view is cleared to, where nothing is drawn.
double share_of(const std::vector<std::uint32_t>& argb, std::uint32_t colour, std::uint32_t x0, std::uint32_t y0,
                std::uint32_t x1, std::uint32_t y1) {
  std::uint64_t found = 0, n = 0;
  for (std::uint32_t y = y0; y < y1 && y < screen_height; ++y)
    for (std::uint32_t x = x0; x < x1 && x < screen_width; ++x) {
      found += (argb[static_cast<std::size_t>(y) * screen_width + x] | 0xFF000000u) == (colour | 0xFF000000u);
      ++n;
    }
  return n ? static_cast<double>(found) / static_cast<double>(n) : 0.0;
}

// A second into the room: the room's own mesh closes over the camera (a
// ray straight up from the eye meets its ceiling, three metres over the
// floor, within two metres), and the top of the view shows it: none of the
// top eighth of the picture is left at the colour the view is cleared to,
// the sky the room once showed in place of its ceiling. The room is lit:
// the walls and the farmer in the middle of the view (from a fifth to four
// fifths across, from 40 % to 72 % down) stand at no less than a seventh of
// full brightness (36 of 255) by its braziers and lamps, where by its
// ambient alone (a few hundredths) they stood at a tenth (25).
TEST_F(TavernDrawn, TheRoomIsDrawnLitUnderItsCeiling) {
  mission* entered = enter_from_the_village("Step into the tavern");
  ASSERT_NE(entered, nullptr);
  mission& m = *entered;
  for (int i = 0; i < 50; ++i) frame();
  const entity* room = nullptr;
  for (const auto* list : {&m.scene->active_entities, &m.scene->pending_entities})
    for (const auto& e : *list)
      for (const auto& each : e->meshes)
        if (each && each->name.equals_cstr("tavern_room")) room = e.get();
  ASSERT_NE(room, nullptr);
  const vec3 eye = m.view_effects.camera_frame.origin;
  const float roof = ceiling_over(*room, eye);
  EXPECT_GT(roof, 0.0f) << "nothing closes over the camera at " << eye.x << ", " << eye.y << ", " << eye.z;
  EXPECT_LT(roof, 2.0f);

  const std::vector<std::uint32_t> argb = drawn();
  const std::uint32_t cleared =
      m.scene->environment.fog_enabled ? (m.scene->environment.fog_colour | 0xFF000000u) : default_sky_colour;
  EXPECT_LT(share_of(argb, cleared, 0, 0, screen_width, screen_height / 8), 0.01) << "the sky shows over the room";
  EXPECT_GE(brightness(argb, screen_width / 5, screen_height * 2 / 5, screen_width * 4 / 5, screen_height * 18 / 25),
            36.0)
      << "the room is dark";
}

// The farmer's talk in the tavern: his picture, the talk's view of the room
// with him in it, is lit as the room is, by its fires and lamps; it stands
// at no less than a seventh of full brightness (36 of 255), where his
// figure and the walls behind him, drawn by the ambient alone, stood at a
// twelfth (21).
TEST_F(TavernDrawn, TheFarmersTalkShowsHimLitByTheRoom) {
  new_game();
  mission* entered = enter_from_the_village("Step into the tavern");
  ASSERT_NE(entered, nullptr);
  auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
  ASSERT_NE(screen, nullptr);
  walk_until_in_reach(*screen);
  press_action_key();
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  for (int i = 0; i < 30; ++i) frame();
  auto* talk = dynamic_cast<conversation_window*>(g_window_manager.top());
  ASSERT_NE(talk, nullptr);
  ASSERT_NE(talk->partner_view, nullptr);
  const widget& picture = *talk->partner_view;
  const view_rectangle area = interface_area_pixels(picture.absolute_position.x, picture.absolute_position.y,
                                                    picture.size.x, picture.size.y, screen_width, screen_height);
  ASSERT_GT(area.width, 100u);
  ASSERT_GT(area.height, 100u);
  const std::vector<std::uint32_t> argb = drawn();
  EXPECT_GE(brightness(argb, area.x, area.y, area.x + area.width, area.y + area.height), 36.0)
      << "the talk's picture is dark";
}

}  // namespace
