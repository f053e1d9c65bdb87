// The world map drawn offscreen on OpenGL through the window's 3D view with
// its bar and labels over it, and the picture held against what a player
// must see: the terrain's colours, the bar across the top, the player's
// party's icon where the party stands and a town's name over the town.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "../../module/support/module_test_support.h"
#include "../../render/support/gl_test_device.h"
#include "../../widgets/support/application_frame.h"
#include "../../widgets/support/drawn_area.h"
#include "../../widgets/support/log_contrast.h"
#include "../../screens/support/sample_picture_game.h"
#include "../../screens/support/still_world_map_host.h"
#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/map/map_lighting.h"
#include "campaign/movement/campaign_world_map.h"
#include "campaign/party/party.h"
#include "campaign/visibility/map_visibility.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "engine/core/random.h"
#include "engine/device/device_resources.h"
#include "engine/resource/resource_manager.h"
#include "engine/text/font_details.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "platform/png_file.h"
#include "render/entity/entity.h"
#include "render/entity/render_view.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/interface_view.h"
#include "render/view/message_log.h"
#include "render/view/scene_view.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"
#include "screens/window_table/window_table.h"
#include "screens/support/world_map_window_access.h"

namespace hm {
namespace {

namespace gpu = platform::gpu;

constexpr std::uint32_t width = 320;
constexpr std::uint32_t height = 240;

class WorldMapPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<test::sample_window_game>();
    test::open_sample_window_game(*state_, "world map picture", width, height, true);
  }

  static void TearDownTestSuite() {
    test::close_sample_window_game(*state_);
    state_.reset();
  }

  void SetUp() override {
    if (!state_->gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  }

  void TearDown() override {
    if (!map_) return;
    g_window_manager.set_window(window_id::main_menu);
    map_->set_host(nullptr);
    map_ = nullptr;
  }

  // The world map window open on the campaign, through a host in which no
  // time passes; the test's end closes it again. Null when it does not open.
  world_map_window* open_map() {
    auto* w = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map));
    if (!w) return nullptr;
    host_ = std::make_unique<test::still_world_map_host>(*state_->campaign);
    w->set_host(host_.get());
    map_ = w;
    return g_window_manager.set_window(window_id::world_map) ? w : nullptr;
  }

  // One frame as the application draws it.
  static std::vector<std::uint32_t> picture(world_map_window& w, bool display) {
    return test::draw_application_frame(*state_->device, width, height, display,
                                        [&](std::uint32_t wide, std::uint32_t high) { w.queue_scene(wide, high); });
  }

  static std::unique_ptr<test::sample_window_game> state_;
  world_map_window* map_ = nullptr;
  std::unique_ptr<test::still_world_map_host> host_;
};

std::unique_ptr<test::sample_window_game> WorldMapPicture::state_;

std::uint32_t channel_distance(std::uint32_t a, std::uint32_t b) {
  std::uint32_t most = 0;
  for (int shift : {0, 8, 16}) {
    const int x = static_cast<int>((a >> shift) & 0xFFu);
    const int y = static_cast<int>((b >> shift) & 0xFFu);
    most = std::max<std::uint32_t>(most, static_cast<std::uint32_t>(std::abs(x - y)));
  }
  return most;
}

// Pixels of a rectangle (x, y from the top left) that differ between two
// pictures.
int changed_in(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, const view_rectangle& r) {
  int n = 0;
  for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
    for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x)
      if (channel_distance(a[std::size_t{y} * width + x], b[std::size_t{y} * width + x]) > 16) ++n;
  return n;
}

// The pixel of a world point in the window's map view, from the top left.
bool pixel_of(const world_map_window& w, const vec3& p, std::uint32_t& px, std::uint32_t& py) {
  float sx = 0.0f;
  float sy = 0.0f;
  if (!w.camera.view.world_to_screen(p, sx, sy) || sx < 0.0f || sx > 1.0f || sy < 0.0f || sy > 1.0f) return false;
  const view_rectangle view = interface_area_pixels(w.map_view->absolute_position.x, w.map_view->absolute_position.y,
                                                    w.map_view->size.x, w.map_view->size.y, width, height);
  px = view.x + static_cast<std::uint32_t>(sx * static_cast<float>(view.width));
  py = view.y + static_cast<std::uint32_t>(sy * static_cast<float>(view.height));
  return true;
}

TEST_F(WorldMapPicture, TerrainBarPlayersIconAndATownsNameShowWhereTheyBelong) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  party* player = c.state.find_party(c.state.player_party);
  ASSERT_NE(player, nullptr);
  // The nearest town to the player's party, and the camera between the two.
  const party* town = nullptr;
  party_pool& pool = c.state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (!p || !(p->flags & party_flag_fixed_place) || (p->flags & party_flag_no_troop_count)) continue;
    const auto far = [&](const party* q) {
      return std::hypot(q->position.x - player->position.x, q->position.y - player->position.y);
    };
    if (!town || far(p) < far(town)) town = p;
  }
  ASSERT_NE(town, nullptr);
  // What the player's party sees once campaign time has run (the towns are
  // always in sight).
  update_map_visibility(c.state, c.map, 0.0f, false);
  // The camera close over the player's party.
  w->camera_follow = false;
  w->camera.distance = 10.0f;
  w->camera.target = player->position + vec3(0.0f, 0.0f, 1.0f);
  w->frame(0.0f);
  const std::vector<std::uint32_t> map = picture(*w, true);
  const std::vector<std::uint32_t> bare = picture(*w, false);
  ASSERT_EQ(map.size(), std::size_t{width} * height);
  ASSERT_EQ(bare.size(), map.size());
  // Kept beside the build for a person to look at.
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/world_map_picture.png", width, height, map);

  // The ground covers the map's view: most of it is not the cleared colour.
  const view_rectangle view = interface_area_pixels(w->map_view->absolute_position.x, w->map_view->absolute_position.y,
                                                    w->map_view->size.x, w->map_view->size.y, width, height);
  int ground = 0;
  for (std::uint32_t y = view.y; y < view.y + view.height; ++y)
    for (std::uint32_t x = view.x; x < view.x + view.width; ++x)
      if (channel_distance(bare[std::size_t{y} * width + x], map_sky_colour(c.scene.lighting)) > 8) ++ground;
  EXPECT_GT(ground, static_cast<int>(view.width * view.height) / 3) << ground;

  // The bar lies along the screen's lower edge, over the whole width, and
  // covers its rectangle.
  const view_rectangle bar = interface_area_pixels(w->bar->absolute_position.x, w->bar->absolute_position.y,
                                                   w->bar->size.x, w->bar->size.y, width, height);
  ASSERT_GT(bar.height, 0u);
  EXPECT_EQ(bar.y + bar.height, height);
  EXPECT_EQ(bar.width, width);
  EXPECT_GT(changed_in(map, bare, bar), static_cast<int>(bar.width * bar.height) * 3 / 5);

  // The player's icon where the party stands: with the party taken away
  // those pixels change, far from it nothing does.
  std::uint32_t px = 0;
  std::uint32_t py = 0;
  ASSERT_TRUE(pixel_of(*w, player->position, px, py));
  const vec3 home = player->position;
  player->position = player->position + vec3(0.0f, 0.0f, -500.0f);
  w->frame(0.0f);
  const std::vector<std::uint32_t> without_player = picture(*w, false);
  player->position = home;
  // The figure stands up from the party's feet.
  const view_rectangle around = {px >= 8 ? px - 8 : 0, py >= 24 ? py - 24 : 0, 17, 28};
  // The figure is a few pixels wide at this distance in a small picture.
  EXPECT_GT(changed_in(bare, without_player, around), 8);
  const view_rectangle corner = {0, 0, 20, 20};
  EXPECT_EQ(changed_in(bare, without_player, corner), 0);

  // The camera over the nearest town: its name stands over it.
  w->camera.target = town->position + vec3(0.0f, 0.0f, 1.0f);
  w->frame(0.0f);
  const std::vector<std::uint32_t> town_map = picture(*w, true);
  const std::vector<std::uint32_t> town_bare = picture(*w, false);
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/world_map_town_picture.png", width, height, town_map);
  ASSERT_TRUE(w->labels.count(town->id));
  const widget& label = *w->labels[town->id];
  ASSERT_FALSE(label.is_hidden());
  const view_rectangle label_pixels = interface_area_pixels(label.absolute_position.x, label.absolute_position.y,
                                                            label.size.x, label.size.y, width, height);
  std::uint32_t tx = 0;
  std::uint32_t ty = 0;
  ASSERT_TRUE(pixel_of(*w, town->position, tx, ty));
  EXPECT_NEAR(static_cast<float>(label_pixels.x + label_pixels.width / 2), static_cast<float>(tx), 4.0f);
  EXPECT_LT(label_pixels.y + label_pixels.height, ty + 2);
  EXPECT_GT(changed_in(town_map, town_bare, label_pixels), 20);
  w->camera_follow = true;

}

// The tracks the player spotted lie drawn on the ground where they were laid
// and go once their time is up; a party out of sight is not drawn, one
// fading in is drawn see-through.
TEST_F(WorldMapPicture, SpottedTracksAndPartiesInSightAreDrawnAsThePlayerSeesThem) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  party* player = c.state.find_party(c.state.player_party);
  ASSERT_NE(player, nullptr);
  w->camera_follow = false;
  w->camera.distance = 10.0f;
  w->camera.target = player->position + vec3(0.0f, 0.0f, 1.0f);
  const std::vector<map_track> kept = c.map.tracks;
  c.map.tracks.clear();
  c.rebuild_tracks();
  w->frame(0.0f);
  const std::vector<std::uint32_t> bare = picture(*w, false);

  // A big band's fresh track two paces east of the party, spotted: troop
  // byte 200 scales the print to 2.5, 2 long and 0.6 wide.
  map_track t;
  t.position = player->position + vec3(2.0f, 0.0f, 0.0f);
  t.heading = 0.0f;
  t.word = 200u | (255u << 8) | track_spotted;
  set_track_frame(c.map.map, t);
  c.map.tracks.push_back(t);
  c.rebuild_tracks();
  const std::vector<std::uint32_t> tracked = picture(*w, false);
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/world_map_track_picture.png", width, height, tracked);
  std::uint32_t px = 0;
  std::uint32_t py = 0;
  ASSERT_TRUE(pixel_of(*w, t.placement.origin, px, py));
  const view_rectangle at_track = {px >= 6 ? px - 6 : 0, py >= 3 ? py - 3 : 0, 13, 7};
  EXPECT_GT(changed_in(bare, tracked, at_track), 20);
  const view_rectangle corner = {0, 0, 20, 20};
  EXPECT_EQ(changed_in(bare, tracked, corner), 0);

  // Not spotted: not drawn.
  c.map.tracks.back().word &= ~track_spotted;
  c.rebuild_tracks();
  EXPECT_EQ(changed_in(bare, picture(*w, false), at_track), 0);

  // Spotted and past its lifetime (k = 0: half the lifetime base): gone from
  // the list and from the ground.
  c.map.tracks.back().word |= track_spotted;
  update_map_tracks(c.state, c.map, 0.5f * track_lifetime_base(c.state) + 0.1f, true);
  EXPECT_TRUE(c.map.tracks.empty());
  c.rebuild_tracks();
  EXPECT_EQ(changed_in(bare, picture(*w, false), at_track), 0);

  // The nearest moving party, brought beside the player's: out of sight it
  // is not drawn, nor labelled, nor can the mouse find it; in sight it is,
  // and half faded it is drawn between the two.
  party* other = nullptr;
  party_pool& pool = c.state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id() && !other; id = pool.next_active_party(id)) {
    party* p = pool.find_active(id);
    if (p && id != c.state.player_party && !(p->flags & (party_flag_fixed_place | party_flag_hidden)) &&
        p->attached_to < 0 && p->map_event < 0)
      other = p;
  }
  ASSERT_NE(other, nullptr);
  const vec3 was = other->position;
  const float visibility_was = other->visibility;
  other->position = player->position + vec3(-2.0f, 0.0f, 0.0f);
  ASSERT_TRUE(pixel_of(*w, other->position, px, py));
  const view_rectangle around = {px >= 8 ? px - 8 : 0, py >= 24 ? py - 24 : 0, 17, 28};
  struct sight {
    float visibility;
    bool drawn;
  };
  std::vector<std::uint32_t> seen;
  std::vector<std::uint32_t> faded;
  for (const sight& k : {sight{0.005f, false}, sight{1.0f, true}, sight{0.5f, true}}) {
    other->visibility = k.visibility;
    w->frame(0.0f);
    const std::vector<std::uint32_t> shot = picture(*w, false);
    EXPECT_EQ(changed_in(bare, shot, around) > 8, k.drawn) << k.visibility;
    EXPECT_EQ(w->labels.count(other->id) && !w->labels[other->id]->is_hidden(), k.drawn) << k.visibility;
    // Its map entity is shown whole or not at all: the detailed shadow's
    // weight alone while seen, neither shadow's while unseen.
    const strategic_entity* e = world_map_window_access::party_map_entity(*w, other->id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->visibility, k.drawn ? 1.0f : 0.0f) << k.visibility;
    EXPECT_EQ(e->layer_weights[0], k.drawn ? 1.0f : 0.0f) << k.visibility;
    EXPECT_EQ(e->layer_weights[1], 0.0f) << k.visibility;
    if (k.visibility == 1.0f) seen = shot;
    if (k.visibility == 0.5f) faded = shot;
  }
  // The sample's horseman (icon flags 0, scale 0.2) casts the detailed
  // character shadow, 3 x 0.2 wide, at half strength; a town's icon (flags
  // 1) casts none.
  const strategic_entity* own = world_map_window_access::party_map_entity(*w, c.state.player_party);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->render_flags & 3u, 2u);
  EXPECT_FLOAT_EQ(own->shadow_radius, 0.6f);
  EXPECT_EQ(own->fade, 0.5f);
  int towns = 0;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (!p || (p->flags & party_flag_icon_mask) != 1) continue;
    const strategic_entity* town = world_map_window_access::party_map_entity(*w, id);
    if (!town) continue;
    EXPECT_EQ(town->render_flags & 3u, 0u) << id;
    ++towns;
  }
  EXPECT_GT(towns, 0);
  // Half faded: each changed pixel lies between the bare ground and the
  // party seen whole, and some lie strictly between.
  int between = 0;
  for (std::uint32_t y = around.y; y < around.y + around.height; ++y)
    for (std::uint32_t x = around.x; x < around.x + around.width; ++x) {
      const std::size_t i = std::size_t{y} * width + x;
      if (channel_distance(bare[i], seen[i]) <= 40) continue;
      if (channel_distance(faded[i], bare[i]) > 8 && channel_distance(faded[i], seen[i]) > 8) ++between;
    }
  EXPECT_GT(between, 4);

  other->position = was;
  other->visibility = visibility_was;
  c.map.tracks = kept;
  c.rebuild_tracks();
  w->camera_follow = true;
}

bool empty(const test::drawn_area& a) { return !(a.x1 > a.x0 && a.y1 > a.y0); }
bool overlap(const test::drawn_area& a, const test::drawn_area& b) {
  return !empty(a) && !empty(b) && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The player's party standing in a town or a village, seen from near and
// from further out: its count is drawn clear of the place's name and its
// plate, not under them.
TEST_F(WorldMapPicture, APartyInAPlaceHasItsCountClearOfThePlacesName) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  party* player = c.state.find_party(c.state.player_party);
  ASSERT_NE(player, nullptr);
  const vec3 home = player->position;
  update_map_visibility(c.state, c.map, 0.0f, false);
  w->camera_follow = false;
  party_pool& pool = c.state.parties;
  int places = 0;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* place = pool.find_active(id);
    if (!place || !(place->flags & party_flag_fixed_place) || (place->flags & party_flag_no_troop_count)) continue;
    ++places;
    for (const float distance : {map_camera::min_distance, 5.0f, 9.0f}) {
      SCOPED_TRACE(std::string(place->name.view()) + " seen from " + std::to_string(distance));
      player->position = place->position + vec3(0.1f, 0.0f, 0.0f);
      w->camera.target = place->position + vec3(0.0f, 0.0f, 1.0f);
      w->camera.distance = distance;
      // The icons' scale follows the distance as a zoom sets it.
      w->icon_scale = map_icon_scale(distance);
      w->frame(0.0f);
      picture(*w, true);
      ASSERT_TRUE(w->labels.count(id) && w->labels.count(player->id));
      const widget& name = *w->labels[id];
      const widget& count = *w->labels[player->id];
      ASSERT_FALSE(name.is_hidden());
      ASSERT_FALSE(count.is_hidden());
      const test::drawn_area plate = test::drawn_mesh_area(name, slot_background);
      const test::drawn_area name_text = test::drawn_mesh_area(name, slot_text);
      const test::drawn_area count_text = test::drawn_mesh_area(count, slot_text);
      ASSERT_FALSE(empty(plate));
      ASSERT_FALSE(empty(count_text));
      EXPECT_FALSE(overlap(count_text, plate)) << "the count is drawn over the name's plate";
      EXPECT_FALSE(overlap(count_text, name_text)) << "the count is drawn over the name";
    }
  }
  EXPECT_GE(places, 4);
  player->position = home;
  w->camera_follow = true;
}

// The map's marker: nothing while the party has no ground to ride to; a
// click on the ground sends the party there and the marker stands on that
// point, drawn over the ground; it goes once the party is there.
TEST_F(WorldMapPicture, TheMarkerStandsWhereThePartyRidesAndNowhereElse) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  party* player = c.state.find_party(c.state.player_party);
  ASSERT_NE(player, nullptr);
  entity* marker = c.scene.marker_entity;
  ASSERT_NE(marker, nullptr);
  const std::int32_t behaviour_was = player->current_behaviour;
  w->camera_follow = false;
  w->camera.distance = 12.0f;
  w->camera.target = player->position + vec3(0.0f, 0.0f, 1.0f);
  // The picture as the window draws it, and the same with the marker left
  // out: what differs is the marker's.
  const auto marker_pixels = [&](const view_rectangle& r) {
    w->frame(0.0f);
    const std::vector<std::uint32_t> drawn = picture(*w, false);
    const std::uint8_t shown = marker->visible;
    marker->visible = 0;
    const std::vector<std::uint32_t> without = picture(*w, false);
    marker->visible = shown;
    return changed_in(drawn, without, r);
  };
  const view_rectangle whole{0, 0, width, height};

  // No order: the marker is nowhere (at the start it stood at the map's
  // middle, a yellow square no tooltip named).
  player->current_behaviour = behaviour::hold;
  EXPECT_EQ(marker_pixels(whole), 0);

  // A click on the ground up the view sends the party there.
  g_ui_manager.mouse_position = {0.5f, 0.5f};
  vec3 ground;
  int face = -1;
  w->entity_under_mouse(&ground, &face);
  ASSERT_GE(face, 0);
  w->map_view->pending_events |= ui_event::release;
  w->frame(0.0f);
  ASSERT_EQ(player->current_behaviour, behaviour::go_to_point);
  std::uint32_t px = 0;
  std::uint32_t py = 0;
  ASSERT_TRUE(pixel_of(*w, ground, px, py));
  // The marker points down at the ground there: drawn above the point, not
  // far from it, and nowhere else.
  const view_rectangle above = {px >= 12 ? px - 12 : 0, py >= 30 ? py - 30 : 0, 25, 32};
  const int at_point = marker_pixels(above);
  EXPECT_GT(at_point, 12);
  EXPECT_EQ(marker_pixels(whole), at_point);

  // There: the marker goes.
  player->position = vec3(ground.x, ground.y, player->position.z);
  EXPECT_EQ(marker_pixels(whole), 0);

  player->current_behaviour = behaviour_was;
  g_ui_manager.mouse_position = {0.0f, 0.0f};
  w->camera_follow = true;
}

// While the party waits, the notice that a click stops the wait is drawn
// whole: at its own size (the same text on a label wide enough for it is no
// wider) and clear of the screen's right edge.
TEST_F(WorldMapPicture, TheWaitNoticeIsDrawnWholeAndClearOfTheScreensEdge) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  c.state.rest_time = 8.0f;
  c.state.rest_flag = 1;
  w->frame(0.0f);
  picture(*w, true);
  c.state.rest_time = 0.0f;
  c.state.rest_flag = 0;
  ASSERT_NE(w->wait_notice, nullptr);
  ASSERT_FALSE(w->wait_notice->is_hidden());
  const test::drawn_area notice = test::drawn_mesh_area(*w->wait_notice, slot_text);
  ASSERT_FALSE(empty(notice));
  EXPECT_LE(notice.x1, 0.99f) << "the notice runs to the screen's edge";
  EXPECT_GE(notice.x0, 0.0f);
  // The same words on a label as wide as the screen, at the notice's size.
  container scratch;
  widget* whole = make_label(scratch, w->wait_notice->text, 0.0f, 0.0f, 1.0f, 0.03f);
  whole->set_text_size(w->wait_notice->text_size);
  whole->set_text(w->wait_notice->text);
  const test::drawn_area natural = test::drawn_mesh_area(*whole, slot_text);
  ASSERT_FALSE(empty(natural));
  EXPECT_NEAR(notice.x1 - notice.x0, natural.x1 - natural.x0, 0.002f) << "the notice is drawn smaller than its size";
  EXPECT_NEAR(w->wait_notice->text_size.y, 0.018f, 1e-6f);
}

// A point of the map with mountains all round it (2 units every way), the
// sample's palest ground; false when the map has none.
bool mountainside(const world_map& map, vec3& at) {
  constexpr int mountain = 1;
  for (const map_face& f : map.faces) {
    if (f.terrain != mountain) continue;
    const map_vertex& v = map.vertices[static_cast<std::size_t>(f.vertices[0])];
    bool all = true;
    for (float dx = -2.0f; dx <= 2.0f && all; dx += 1.0f)
      for (float dy = -2.0f; dy <= 2.0f && all; dy += 1.0f) {
        const int g = map.find_face_at(v.x + dx, v.y + dy);
        all = map.valid_face(g) && map.faces[static_cast<std::size_t>(g)].terrain == mountain;
      }
    if (all) {
      at = vec3(v.x, v.y, v.z);
      return true;
    }
  }
  return false;
}

// The message log over the map by day, at night and over pale mountains: every
// line stands out from the ground behind it (white, red, the default), as
// the game writes them after a save.
TEST_F(WorldMapPicture, TheLogIsReadOverTheMapByDayAtNightAndOverPaleGround) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  vec3 pale;
  ASSERT_TRUE(mountainside(c.map.map, pale));
  const party* player = c.state.find_party(c.state.player_party);
  ASSERT_NE(player, nullptr);
  // The log's lines are laid out in the game's font, as the game sets it.
  const font_details* log_font = g_ui_manager.messages.font;
  g_ui_manager.messages.font = &state_->font;
  w->camera_follow = false;
  struct scene_case {
    const char* what;
    bool day;
    vec3 target;
    float distance;
  };
  for (const scene_case& k : {scene_case{"by day", true, player->position, 8.0f},
                              scene_case{"at night", false, player->position, 8.0f},
                              scene_case{"over mountains", true, pale, map_camera::min_distance}}) {
    SCOPED_TRACE(k.what);
    const bool shaders = g_scene_view.pixel_shaders;
    update_map_lighting(c.scene, map_light_targets(k.day, 0.0f, 0.0f, shaders), 1.0f, shaders);
    w->camera.target = k.target + vec3(0.0f, 0.0f, 1.0f);
    w->camera.distance = k.distance;
    test::write_log_lines_of_a_save();
    w->frame(0.0f);
    const std::vector<std::uint32_t> shown = picture(*w, true);
    const std::vector<std::uint32_t> bare = picture(*w, false);
    platform::write_argb_png((std::string(HOOFMARCH_BINARY_DIR "/world_map_log_") + k.what + ".png").c_str(), width,
                             height, shown);
    const std::vector<float> lines = test::log_line_contrast(shown, bare, width, height);
    ASSERT_EQ(lines.size(), 3u);
    for (const float apart : lines)
      EXPECT_GT(apart, test::log_letters_apart) << "a line of the log is lost in the ground";
  }
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.font = log_font;
  c.light_map(1.0f);
  w->camera_follow = true;
}

// The map's two notices ("Paused" and the wait's) over the palest ground:
// their white words stand on a dark plate, so that a good part of each
// notice's box is dark and its letters light, whatever the ground.
TEST_F(WorldMapPicture, TheMapsNoticesStandOnADarkPlateOverPaleGround) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  vec3 pale;
  ASSERT_TRUE(mountainside(c.map.map, pale));
  w->camera_follow = false;
  w->camera.target = pale + vec3(0.0f, 0.0f, 1.0f);
  w->camera.distance = map_camera::min_distance;
  const float step = c.time.time_step;
  c.time.time_step = 0.0f;
  c.state.rest_time = 8.0f;
  c.state.rest_flag = 1;
  w->frame(0.0f);
  const std::vector<std::uint32_t> shown = picture(*w, true);
  c.state.rest_time = 0.0f;
  c.state.rest_flag = 0;
  c.time.time_step = step;
  w->camera_follow = true;
  for (widget* notice : {w->paused_notice, w->wait_notice}) {
    ASSERT_NE(notice, nullptr);
    SCOPED_TRACE(std::string(notice->text.view()));
    ASSERT_FALSE(notice->is_hidden());
    const view_rectangle box = interface_area_pixels(notice->absolute_position.x, notice->absolute_position.y,
                                                     notice->size.x, notice->size.y, width, height);
    int dark = 0;
    int light = 0;
    int all = 0;
    for (std::uint32_t y = box.y; y < std::min(box.y + box.height, height); ++y)
      for (std::uint32_t x = box.x; x < std::min(box.x + box.width, width); ++x) {
        const std::uint32_t p = shown[std::size_t{y} * width + x];
        const std::uint32_t r = (p >> 16) & 0xFFu;
        const std::uint32_t g = (p >> 8) & 0xFFu;
        const std::uint32_t b = p & 0xFFu;
        ++all;
        if (std::max({r, g, b}) < 80) ++dark;
        if (std::min({r, g, b}) > 200) ++light;
      }
    ASSERT_GT(all, 0);
    EXPECT_GT(dark, all / 3) << "the notice's words stand on the bare ground";
    EXPECT_GT(light, 0) << "the notice's words are not drawn";
  }
}

// The sea's foam along a coast, looked at from near: whole at the coast, it
// is white streaks the sea shows through, not a white band. Taken where the
// foam is thickest: the middle of the sea face with the most corners on the
// coast.
TEST_F(WorldMapPicture, TheSeaShowsThroughTheFoamAlongTheCoast) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  const world_map& map = c.map.map;
  const std::vector<float>& coast = c.scene.terrain.coast_distance;
  ASSERT_EQ(coast.size(), map.vertices.size());
  vec3 middle;
  bool found = false;
  int most_on_coast = 0;
  for (const map_face& f : map.faces) {
    if (f.terrain != 0 || f.vertex_count < 3) continue;
    vec3 sum(0.0f, 0.0f, 0.0f);
    int on_coast = 0;
    for (int i = 0; i < f.vertex_count; ++i) {
      const auto v = static_cast<std::size_t>(f.vertices[i]);
      if (coast[v] <= 0.01f) ++on_coast;
      sum = sum + vec3(map.vertices[v].x, map.vertices[v].y, map.vertices[v].z);
    }
    if (2 * on_coast >= f.vertex_count && on_coast > most_on_coast) {
      most_on_coast = on_coast;
      middle = sum * (1.0f / static_cast<float>(f.vertex_count));
      found = true;
    }
  }
  ASSERT_TRUE(found) << "the sample's map has no sea face on its coast";
  w->camera_follow = false;
  w->camera.target = middle + vec3(0.0f, 0.0f, 1.0f);
  w->camera.distance = map_camera::min_distance;
  w->frame(0.0f);
  const std::vector<std::uint32_t> bare = picture(*w, false);
  w->camera_follow = true;
  std::uint32_t px = 0;
  std::uint32_t py = 0;
  ASSERT_TRUE(pixel_of(*w, middle, px, py)) << "the coast is out of the view";
  // Over a patch round the face's middle: the foam's texels differ, the sea
  // shows under the thinner ones.
  int whitish = 0;
  int all = 0;
  for (std::uint32_t y = py - std::min(py, 6u); y <= std::min(py + 6, height - 1); ++y)
    for (std::uint32_t x = px - std::min(px, 6u); x <= std::min(px + 6, width - 1); ++x) {
      const std::uint32_t p = bare[std::size_t{y} * width + x];
      const std::uint32_t r = (p >> 16) & 0xFFu;
      const std::uint32_t g = (p >> 8) & 0xFFu;
      const std::uint32_t b = p & 0xFFu;
      ++all;
      if (std::min({r, g, b}) > 200) ++whitish;
    }
  EXPECT_LT(whitish, all / 2) << "the foam is drawn as a white band over the sea";
}

// The open sea under the map's light: the map's background shows there,
// the sky of the hour, so at night it is drawn at less than half its
// brightness at noon, as the land darkens.
TEST_F(WorldMapPicture, TheSeaDarkensWithTheLandAtNight) {
  campaign_game& c = *state_->campaign;
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  // Open sea: water (terrain 0) at the point and three paces round it.
  const campaign_map& world = c.map;
  const auto sea_at = [&](float x, float y) {
    const int face = world.find_map_face(x, y);
    return face >= 0 && world.map_face_terrain(face) == 0;
  };
  vec3 sea;
  bool found = false;
  for (float y = -60.0f; y <= 60.0f && !found; y += 1.0f)
    for (float x = -60.0f; x <= 60.0f && !found; x += 1.0f)
      if (sea_at(x, y) && sea_at(x + 3, y) && sea_at(x - 3, y) && sea_at(x, y + 3) && sea_at(x, y - 3)) {
        sea = vec3(x, y, 0.0f);
        found = true;
      }
  ASSERT_TRUE(found);
  w->camera_follow = false;
  w->camera.distance = 10.0f;
  w->camera.target = sea + vec3(0.0f, 0.0f, 1.0f);
  const map_light_colours kept = c.scene.lighting;
  const auto brightness_at = [&](bool day) {
    update_map_lighting(c.scene, map_light_targets(day, 0.0f, 0.0f, g_scene_view.pixel_shaders), 1.0f,
                        g_scene_view.pixel_shaders);
    w->frame(0.0f);
    const std::vector<std::uint32_t> shot = picture(*w, false);
    if (!day) platform::write_argb_png(HOOFMARCH_BINARY_DIR "/world_map_night_sea_picture.png", width, height, shot);
    std::uint32_t px = 0;
    std::uint32_t py = 0;
    EXPECT_TRUE(pixel_of(*w, sea, px, py));
    double sum = 0.0;
    for (std::uint32_t y = py - 4; y <= py + 4; ++y)
      for (std::uint32_t x = px - 4; x <= px + 4; ++x) {
        const std::uint32_t argb = shot[std::size_t{y} * width + x];
        sum += ((argb >> 16) & 0xFFu) + ((argb >> 8) & 0xFFu) + (argb & 0xFFu);
      }
    return sum;
  };
  const double noon = brightness_at(true);
  const double night = brightness_at(false);
  EXPECT_GT(noon, 0.0);
  EXPECT_LT(night, 0.5 * noon) << night << " against " << noon;
  update_map_lighting(c.scene, kept, 1.0f, g_scene_view.pixel_shaders);
  w->camera_follow = true;
}

// The map's shadow map is drawn anew each frame: a sun that has moved since
// the map opened has the next frame's shadow camera look along its light.
// With the sun shining along (0.6, 0, -0.8), the camera's third axis points
// back towards it, (-0.6, 0, 0.8), its first axis is up x that, (0, -1, 0)
// normalised from (0, -0.6, 0), and its second the third x the first,
// (0.8, 0, 0.6).
TEST_F(WorldMapPicture, TheShadowMapFollowsTheSunEveryFrame) {
  world_map_window* w = open_map();
  ASSERT_NE(w, nullptr);
  campaign_game& c = *state_->campaign;
  ASSERT_TRUE(c.scene.scene);
  scene_world& scene = *c.scene.scene;
  ASSERT_EQ(g_render_pass_state.scene, &scene);
  ASSERT_FALSE(scene.lights.empty());
  struct kept_light {
    std::int32_t type;
    std::int32_t flags;
    vec3 direction;
  };
  std::vector<kept_light> kept;
  for (auto& l : scene.lights) {
    kept.push_back({l->type, l->flags, l->direction});
    l->type = light_type_directional;
    l->flags &= ~light_flag_fill;
    l->direction = vec3(0.6f, 0.0f, -0.8f);
  }
  picture(*w, false);
  const hm::frame& eye = scene.shadow_camera.frame;
  EXPECT_NEAR(eye.rot.u.x, -0.6f, 1e-4f);
  EXPECT_NEAR(eye.rot.u.y, 0.0f, 1e-4f);
  EXPECT_NEAR(eye.rot.u.z, 0.8f, 1e-4f);
  EXPECT_NEAR(eye.rot.s.y, -1.0f, 1e-4f);
  EXPECT_NEAR(eye.rot.f.x, 0.8f, 1e-4f);
  EXPECT_NEAR(eye.rot.f.z, 0.6f, 1e-4f);
  EXPECT_FALSE(g_render_pass_state.passes_due());
  std::size_t i = 0;
  for (auto& l : scene.lights) {
    l->type = kept[i].type;
    l->flags = kept[i].flags;
    l->direction = kept[i].direction;
    ++i;
  }
  picture(*w, false);
}

}  // namespace
}  // namespace hm
