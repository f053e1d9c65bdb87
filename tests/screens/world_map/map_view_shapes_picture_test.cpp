// The world map drawn offscreen on OpenGL at the shapes players' windows
// have (4:3, 16:10, 16:9), and the picture held against what the window
// does with its camera: the ground is drawn under all land in sight, a town's
// name stands over the town as drawn, the mouse on the town as drawn shows
// its tooltip, and the tooltip stays on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../render/support/gl_test_device.h"
#include "../../screens/support/drawn_map_check.h"
#include "../../screens/support/sample_picture_game.h"
#include "../../screens/support/still_world_map_host.h"
#include "../../widgets/support/application_frame.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "campaign/visibility/map_visibility.h"
#include "engine/text/font_details.h"
#include "platform/png_file.h"
#include "render/view/interface_view.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

namespace hm {
namespace {

struct shape {
  std::uint32_t width;
  std::uint32_t height;
};
// 4:3, 16:10 and 16:9, drawn into one window as large as the largest.
constexpr shape shapes[] = {{320, 240}, {384, 240}, {480, 270}};
constexpr shape window_size{480, 300};

class MapViewShapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<test::sample_window_game>();
    test::open_sample_window_game(*state_, "map view shapes", window_size.width, window_size.height, true);
  }

  static void TearDownTestSuite() {
    test::close_sample_window_game(*state_);
    state_.reset();
  }

  void SetUp() override {
    if (!state_->gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    campaign_game& c = *state_->campaign;
    w_ = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map));
    ASSERT_NE(w_, nullptr);
    host_ = std::make_unique<test::still_world_map_host>(c);
    w_->set_host(host_.get());
    ASSERT_TRUE(g_window_manager.set_window(window_id::world_map));
    update_map_visibility(c.state, c.map, 0.0f, false);
    w_->camera_follow = false;
  }

  void TearDown() override {
    if (!w_) return;
    w_->camera_follow = true;
    w_->camera.heading = 0.0f;
    g_window_manager.set_window(window_id::main_menu);
    w_->set_host(nullptr);
  }

  // The camera over a point at a distance and heading, a frame run as the
  // game runs it on a screen of that shape, and the frame drawn.
  std::vector<std::uint32_t> look(const vec3& target, float distance, float heading, const shape& s,
                                  bool display = true) {
    w_->camera.target = target + vec3(0.0f, 0.0f, 1.0f);
    w_->camera.distance = distance;
    w_->camera.heading = heading;
    g_ui_manager.screen_width = s.width;
    g_ui_manager.screen_height = s.height;
    w_->frame(0.0f);
    return draw(s, display);
  }

  std::vector<std::uint32_t> draw(const shape& s, bool display = true) {
    return test::draw_application_frame(*state_->device, s.width, s.height, display,
                                        [&](std::uint32_t wide, std::uint32_t high) { w_->queue_scene(wide, high); });
  }

  // A point `distance` ahead of `p` on the ground as the camera looks (at
  // heading 0): a camera over it sees `p` below the view's middle.
  vec3 ahead_of(const vec3& p, float distance, const shape& s) {
    look(p, 12.0f, 0.0f, s, false);
    vec3 ahead = -w_->camera.view.frame.rot.u;
    ahead.z = 0.0f;
    ahead.normalize();
    return p + ahead * distance;
  }

  const party* town(const char* identifier) const {
    const party_pool& pool = state_->campaign->state.parties;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
      if (const party* p = pool.find_active(id); p && p->identifier.equals_cstr(identifier)) return p;
    return nullptr;
  }

  static std::unique_ptr<test::sample_window_game> state_;
  world_map_window* w_ = nullptr;
  std::unique_ptr<test::still_world_map_host> host_;
};

std::unique_ptr<test::sample_window_game> MapViewShapes::state_;

std::string shape_name(const shape& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Where the camera stood when a player saw land without ground: the party
// seen from the distance a new game opens at, the same turned, zoomed in as
// close as the camera goes, and a town near the view's lower edge.
TEST_F(MapViewShapes, TheGroundIsDrawnUnderAllLandInSight) {
  campaign_game& c = *state_->campaign;
  const party* player = c.state.find_party(c.state.player_party);
  const party* eastford = town("p_town_eastford");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(eastford, nullptr);
  struct pose {
    const char* what;
    vec3 target;
    float distance;
    float heading;
  };
  const pose poses[] = {
      {"over the party", player->position, 20.0f, 0.0f},
      {"over the party, turned", player->position, 20.0f, 2.2f},
      {"close beside the party", player->position + vec3(1.5f, 0.0f, 0.0f), map_camera::min_distance, 0.0f},
      {"Eastford below the middle", eastford->position, 14.0f, 0.0f},
  };
  for (const shape& s : shapes)
    for (pose p : poses) {
      if (p.target.x == eastford->position.x && p.target.y == eastford->position.y)
        p.target = ahead_of(p.target, 6.0f, s);
      SCOPED_TRACE(std::string(p.what) + " at " + shape_name(s));
      const std::vector<std::uint32_t> shown = look(p.target, p.distance, p.heading, s);
      const test::map_ground_look found = test::look_at_map_ground(*w_, c, shown, s.width, s.height);
      // The look saw land, and none of it bare.
      EXPECT_GT(found.land, 40);
      std::string listed;
      for (const std::string& f : found.found) listed += "\n  " + f;
      EXPECT_TRUE(found.found.empty()) << listed;
      if (!found.found.empty())
        platform::write_argb_png(HOOFMARCH_BINARY_DIR "/map_view_bare_ground.png", static_cast<int>(s.width),
                                 static_cast<int>(s.height), shown);
    }
}

// The pixels of a rectangle (x, y from the top left) of a picture `width`
// wide that differ between two pictures, and their bounds.
struct changed_pixels {
  int count = 0;
  std::uint32_t x0 = ~0u, y0 = ~0u, x1 = 0, y1 = 0;
};
changed_pixels changed_between(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                               std::uint32_t width, const view_rectangle& r) {
  changed_pixels c;
  for (std::uint32_t y = r.y; y < r.y + r.height; ++y)
    for (std::uint32_t x = r.x; x < r.x + r.width; ++x) {
      const std::size_t i = std::size_t{y} * width + x;
      if (i >= a.size() || test::channel_distance(a[i], b[i]) <= 24) continue;
      ++c.count;
      c.x0 = std::min(c.x0, x);
      c.y0 = std::min(c.y0, y);
      c.x1 = std::max(c.x1, x);
      c.y1 = std::max(c.y1, y);
    }
  return c;
}

// Eastford low in the view, where the view's shape moves it furthest from
// where a camera of another shape would put it. Found in the picture by
// taking it away, at every shape: its name stands centred just over it, at
// the same height over it for its size (a camera of the wrong shape lifts
// it more the wider the window); the mouse on it shows its tooltip, placed at
// the town alike; and that tooltip's box lies on the screen.
TEST_F(MapViewShapes, ATownsNameAndTooltipGoWithTheTownAsDrawn) {
  campaign_game& c = *state_->campaign;
  party* eastford = c.state.find_party(town("p_town_eastford") ? town("p_town_eastford")->id : -1);
  ASSERT_NE(eastford, nullptr);
  const vec3 home = eastford->position;
  // Per shape: the name's lower edge and the tooltip's place over the
  // figure's feet, in figure heights.
  std::vector<float> name_heights;
  std::vector<float> tooltip_heights;
  for (const shape& s : shapes) {
    SCOPED_TRACE(shape_name(s));
    // The bare map (no interface), with and without the town.
    const vec3 target = ahead_of(home, 2.8f, s);
    const std::vector<std::uint32_t> with_town = look(target, 12.0f, 0.0f, s, false);
    eastford->position = home + vec3(0.0f, 0.0f, -500.0f);
    const std::vector<std::uint32_t> without_town = look(target, 12.0f, 0.0f, s, false);
    eastford->position = home;
    const view_rectangle view = interface_area_pixels(w_->map_view->absolute_position.x,
                                                      w_->map_view->absolute_position.y, w_->map_view->size.x,
                                                      w_->map_view->size.y, s.width, s.height);
    const changed_pixels figure = changed_between(with_town, without_town, s.width, view);
    ASSERT_GT(figure.count, 20);
    // Low in the view, and whole.
    ASSERT_GT(figure.y0, view.y + view.height * 3 / 5);
    ASSERT_LT(figure.y1 + 2, view.y + view.height);
    const float figure_height = static_cast<float>(figure.y1 - figure.y0 + 1);
    const float figure_middle = 0.5f * static_cast<float>(figure.x0 + figure.x1);

    look(target, 12.0f, 0.0f, s);
    ASSERT_TRUE(w_->labels.count(eastford->id));
    const widget& label = *w_->labels[eastford->id];
    ASSERT_FALSE(label.is_hidden());
    const view_rectangle name = interface_area_pixels(label.absolute_position.x, label.absolute_position.y,
                                                      label.size.x, label.size.y, s.width, s.height);
    EXPECT_NEAR(static_cast<float>(name.x) + 0.5f * static_cast<float>(name.width), figure_middle, 2.0f);
    EXPECT_LE(name.y + name.height, figure.y0);
    EXPECT_GE(static_cast<float>(name.y + name.height), static_cast<float>(figure.y0) - 0.5f * figure_height)
        << "the name floats high over the town";
    name_heights.push_back(static_cast<float>(figure.y1 - (name.y + name.height)) / figure_height);

    // The mouse on the figure's middle: the town's tooltip.
    g_ui_manager.mouse_position = {figure_middle / static_cast<float>(s.width),
                                   0.75f * (1.0f - (0.5f * static_cast<float>(figure.y0 + figure.y1) + 0.5f) /
                                                       static_cast<float>(s.height))};
    w_->frame(0.0f);
    draw(s);
    ASSERT_GT(g_ui_manager.overlay_count, 0) << "no tooltip under the mouse on the town";
    EXPECT_EQ(std::string(g_ui_manager.overlay_texts[0].view()), std::string(eastford->name.view()));
    const ui_vec2 at = g_ui_manager.overlay_position;
    tooltip_heights.push_back((static_cast<float>(figure.y1) - (1.0f - at.y / 0.75f) * static_cast<float>(s.height)) /
                              figure_height);
    // The tooltip's box as drawn, its ground and its corner pieces, on the
    // screen.
    const float scale = g_ui_manager.overlay_scale;
    float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
    std::vector<const mesh*> parts{g_ui_manager.overlay_box_mesh.get()};
    for (const auto& corner : g_ui_manager.overlay_corners) parts.push_back(corner.get());
    for (const mesh* m : parts) {
      if (!m) continue;
      for (const mesh_point& p : m->get_points()) {
        left = std::min(left, at.x + scale * p.position.x);
        right = std::max(right, at.x + scale * p.position.x);
        low = std::min(low, at.y + scale * p.position.y);
        high = std::max(high, at.y + scale * p.position.y);
      }
    }
    ASSERT_LT(left, right);
    EXPECT_GE(left, 0.0f);
    EXPECT_LE(right, 1.0f);
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 0.75f);
    g_ui_manager.mouse_position = {0.0f, 0.0f};
    w_->frame(0.0f);
  }
  // Alike at every shape, as at the first (4:3), where the view's own shape
  // is the one the window was laid out for.
  for (std::size_t i = 1; i < name_heights.size(); ++i) {
    EXPECT_NEAR(name_heights[i], name_heights[0], 0.15f) << shape_name(shapes[i]);
    EXPECT_NEAR(tooltip_heights[i], tooltip_heights[0], 0.15f) << shape_name(shapes[i]);
  }
}

}  // namespace
}  // namespace hm
