// The battle drawn in the mission screen: the sample module's field battle
// set up from a new game, drawn offscreen on OpenGL through window 14's 3D
// view with its display over it, and the picture held against what a player
// must see: ground below the horizon, the soldiers, the status panel in the
// lower right corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "widgets/support/drawn_area.h"
#include "../../module/support/module_test_support.h"
#include "../../render/support/gl_test_device.h"
#include "../../widgets/support/application_frame.h"
#include "../../widgets/support/log_contrast.h"
#include "../../screens/support/sample_picture_game.h"
#include "../../mission/support/sample_battle.h"
#include "../../screens/support/quiet_screen_host.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/device/device_resources.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "engine/text/font_details.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/control/weapon_choice.h"
#include "mission/control/wielding.h"
#include "render/entity/skeleton_instance.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/battle_drawing.h"
#include "screens/mission/mission_camera.h"
#include "screens/mission/mission_hud.h"
#include "screens/mission/mission_screen_window.h"
#include "mission/setup/module_mission_setup.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"
#include "platform/png_file.h"
#include "render/entity/entity.h"
#include "render/entity/render_view.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/interface_view.h"
#include "render/view/message_log.h"
#include "render/view/scene_view.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"

namespace hm {
namespace {

namespace gpu = platform::gpu;

constexpr std::uint32_t width = 320;
constexpr std::uint32_t height = 240;

class quiet_services : public mission_services {
 public:
  void refresh_shadow_passes(mission&) override {}
};

// An OpenGL device with the engine's resources and the sample module's new
// game on it, and the field battle set up between two small armies.
class BattlePicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<suite_state>();
    test::open_sample_picture_game(*state_, "battle picture", width, height);
    if (state_->gl) test::attach_game_scene_view(*state_->device, 15);
  }

  static void TearDownTestSuite() {
    test::close_sample_picture_game(*state_);
    state_.reset();
  }

  void SetUp() override {
    if (!state_->gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  }

  // One frame as the application draws it.
  static std::vector<std::uint32_t> picture(mission_screen_window& screen, bool display) {
    return test::draw_application_frame(*state_->device, width, height, display,
                                        [&](std::uint32_t wide, std::uint32_t high) { screen.queue_scene(wide, high); });
  }

  struct suite_state : test::sample_picture_game {};
  static std::unique_ptr<suite_state> state_;

  // The field battle on the mission screen, taken down when the test ends.
  struct battle_on_screen {
    mission m;
    quiet_services services;
    mission_start start_values;
    mission_screen_window screen{[this] { return &m; }};

    bool start() {
      m.set_services(&services);
      if (!test::start_sample_field_battle(m, start_values, *g_game, state_->campaign->state)) return false;
      screen.build();
      return m.get_live_agent(m.player_agent) != nullptr;
    }
    // The player's agent (the start made sure of it).
    agent& player() { return *m.get_live_agent(m.player_agent); }
    ~battle_on_screen() {
      g_ui_manager.clear();
      screen.drawing.release();
      m.clear();
    }
  };
};

std::unique_ptr<BattlePicture::suite_state> BattlePicture::state_;

std::uint32_t channel_distance(std::uint32_t a, std::uint32_t b) {
  std::uint32_t most = 0;
  for (int shift : {0, 8, 16}) {
    const int x = static_cast<int>((a >> shift) & 0xFFu);
    const int y = static_cast<int>((b >> shift) & 0xFFu);
    most = std::max<std::uint32_t>(most, static_cast<std::uint32_t>(std::abs(x - y)));
  }
  return most;
}

bool inside(const view_rectangle& r, std::uint32_t x, std::uint32_t y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

TEST_F(BattlePicture, GroundSoldiersAndThePanelShowWhereTheyBelong) {
  mission m;
  quiet_services services;
  m.set_services(&services);
  mission_start start;
  ASSERT_TRUE(test::start_sample_field_battle(m, start, *g_game, state_->campaign->state));
  ASSERT_GE(m.player_agent, 0);

  mission_screen_window screen([&m] { return &m; });
  screen.build();
  ASSERT_NE(screen.hud.view, nullptr);
  ASSERT_NE(screen.hud.status_panel, nullptr);

  const std::vector<std::uint32_t> battle = picture(screen, true);
  const std::vector<std::uint32_t> without_display = picture(screen, false);
  for_each_live_agent(m.agents, [](agent& a) {
    if (a.agent_entity) a.agent_entity->visible = false;
  });
  const std::vector<std::uint32_t> empty_field = picture(screen, false);
  ASSERT_EQ(battle.size(), std::size_t{width} * height);
  ASSERT_EQ(without_display.size(), battle.size());
  ASSERT_EQ(empty_field.size(), battle.size());
  // Kept beside the build for a person to look at.
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/battle_picture.png", width, height, battle);

  // The panel's rectangle on the screen, from its place in the display.
  const widget& panel = *screen.hud.status_panel;
  const view_rectangle panel_pixels = interface_area_pixels(panel.absolute_position.x, panel.absolute_position.y,
                                                            panel.size.x, panel.size.y, width, height);
  ASSERT_GT(panel_pixels.width, 0u);
  ASSERT_GT(panel_pixels.height, 0u);
  EXPECT_GT(panel_pixels.x, width / 2);
  EXPECT_GT(panel_pixels.y, height / 2);

  std::set<std::uint32_t> colours;
  int lower_sky = 0, lower = 0;
  int soldiers = 0;
  int panel_changed = 0, panel_area = 0, elsewhere_changed = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t i = std::size_t{y} * width + x;
      colours.insert(battle[i] & 0xFFFFFFu);
      if (y >= height / 2 && !inside(panel_pixels, x, y)) {
        ++lower;
        if (channel_distance(without_display[i], default_sky_colour) <= 2) ++lower_sky;
      }
      if (channel_distance(without_display[i], empty_field[i]) > 8) ++soldiers;
      const bool changed = channel_distance(battle[i], without_display[i]) > 8;
      if (inside(panel_pixels, x, y)) {
        ++panel_area;
        panel_changed += changed ? 1 : 0;
      } else {
        elsewhere_changed += changed ? 1 : 0;
      }
    }
  }
  // Lit, textured ground, sky and figures, not a cleared buffer (one colour).
  EXPECT_GT(colours.size(), 100u);
  // Below the horizon the ground covers the view: no sky shows there.
  EXPECT_LT(lower_sky, lower / 50) << lower_sky << " of " << lower;
  // The soldiers in front of the player's camera: more than a few pixels.
  EXPECT_GT(soldiers, static_cast<int>(width * height / 200)) << soldiers;
  // The panel covers its rectangle, and the display adds little elsewhere
  // (the crosshair and the arrows stay hidden until the player aims).
  EXPECT_GT(panel_changed, panel_area * 3 / 5) << panel_changed << " of " << panel_area;
  EXPECT_LT(elsewhere_changed, static_cast<int>(width * height / 100)) << elsewhere_changed;

  g_ui_manager.clear();
  screen.drawing.release();
  m.clear();
}

using drawn_extent = test::drawn_area;

// Pixels of a UI-space rectangle that differ between two pictures.
int changed_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, const drawn_extent& e) {
  const view_rectangle r = interface_area_pixels(e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0, width, height);
  int n = 0;
  for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
    for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x)
      if (channel_distance(a[std::size_t{y} * width + x], b[std::size_t{y} * width + x]) > 8) ++n;
  return n;
}

TEST_F(BattlePicture, ThePanelStaysOnScreenAndShowsHealthAndShield) {
  battle_on_screen b;
  ASSERT_TRUE(b.start());
  mission& m = b.m;
  agent* player = &b.player();
  mission_screen_window& screen = b.screen;
  mission_hud_widgets& hud = b.screen.hud;
  ASSERT_NE(hud.status_panel, nullptr);

  // The panel's ground ends inside the screen's right edge.
  const drawn_extent ground = test::drawn_mesh_area(*hud.status_panel, slot_background);
  EXPECT_GT(ground.x1 - ground.x0, 0.1f);
  EXPECT_LE(ground.x1, 1.0f);
  // The sample's player bears a whole shield: its fullest picture shows.
  ASSERT_NE(hud.shield_picture, nullptr);
  EXPECT_FALSE(hud.shield_picture->is_hidden());

  // The health bar at full hit points, then at a quarter: a quarter as long,
  // from the same left end scaled with it.
  const drawn_extent full = test::drawn_mesh_area(*hud.health_bar, slot_background);
  EXPECT_LE(full.x1, 1.0f);
  const std::vector<std::uint32_t> full_picture = picture(screen, true);
  player->hit_points = player->max_hit_points * 0.25f;
  update_status_bars(m, screen.state, hud);
  const drawn_extent quarter = test::drawn_mesh_area(*hud.health_bar, slot_background);
  EXPECT_NEAR(quarter.x1 - hud.health_bar->absolute_position.x,
              0.25f * (full.x1 - hud.health_bar->absolute_position.x), 0.002f);
  const std::vector<std::uint32_t> quarter_picture = picture(screen, true);
  // On the screen the bar's right three quarters go, its left quarter stays.
  const view_rectangle bar = interface_area_pixels(full.x0, full.y0, full.x1 - full.x0, full.y1 - full.y0, width,
                                                   height);
  const int bar_pixels = static_cast<int>(bar.width * bar.height);
  ASSERT_GT(bar_pixels, 0);
  EXPECT_GT(changed_pixels(full_picture, quarter_picture, full), bar_pixels / 2);
  EXPECT_LT(changed_pixels(full_picture, quarter_picture, quarter), bar_pixels / 8);

}

// With a bow in hand the panel shows the arrows it shoots, drawn as their
// own picture, and how many are left; with the sword back, neither.
TEST_F(BattlePicture, ABowInHandShowsItsArrowsAndHowManyAreLeft) {
  battle_on_screen b;
  ASSERT_TRUE(b.start());
  mission& m = b.m;
  agent& player = b.player();
  mission_screen_window& screen = b.screen;
  mission_hud_widgets& hud = screen.hud;
  ASSERT_NE(hud.ammo_picture, nullptr);
  ASSERT_NE(hud.ammo_count, nullptr);
  EXPECT_TRUE(hud.ammo_picture->is_hidden());
  const int bow = test::index_of_item_kind("itm_hunting_bow");
  const int arrows = test::index_of_item_kind("itm_arrows");
  ASSERT_GE(bow, 0);
  ASSERT_GE(arrows, 0);

  // The bow and a full quiver in his two last weapon slots, the bow taken
  // in hand as the weapon keys would.
  item quiver;
  quiver.kind = arrows;
  const int full = quiver.get_max_ammo();
  ASSERT_GT(full, 1);
  item hunting_bow;
  hunting_bow.kind = bow;
  player.equipment[2] = hunting_bow;
  player.equipment[3] = quiver;
  const std::vector<std::uint32_t> with_sword = picture(screen, true);
  wield_weapon_class(m, player, weapon_class_ranged);
  ASSERT_EQ(player.wielded_slots[0], 2);
  update_status_bars(m, screen.state, hud);

  EXPECT_FALSE(hud.ammo_picture->is_hidden());
  ASSERT_NE(hud.ammo_picture->get_mesh(slot_background), nullptr);
  ruv_string count;
  hud.ammo_count->get_text(count);
  EXPECT_EQ(std::string(count.c_str()), std::to_string(full));
  // The arrows are drawn in the picture's own box.
  const drawn_extent shown = test::drawn_mesh_area(*hud.ammo_picture, slot_background);
  EXPECT_GT(shown.x1, shown.x0);
  const std::vector<std::uint32_t> with_bow = picture(screen, true);
  EXPECT_GT(changed_pixels(with_sword, with_bow, shown), 20);

  // Two arrows shot: the count follows.
  player.equipment[3].consume_ammo(2);
  update_status_bars(m, screen.state, hud);
  hud.ammo_count->get_text(count);
  EXPECT_EQ(std::string(count.c_str()), std::to_string(full - 2));

  wield_weapon_class(m, player, weapon_class_melee);
  update_status_bars(m, screen.state, hud);
  EXPECT_TRUE(hud.ammo_picture->is_hidden());
}

TEST_F(BattlePicture, TheAttackArrowIsAFadedMarkOfItsOwnShape) {
  battle_on_screen b;
  ASSERT_TRUE(b.start());
  mission& m = b.m;
  agent* player = &b.player();
  mission_screen_window& screen = b.screen;
  mission_hud_widgets& hud = screen.hud;
  const std::int32_t shown_before = g_game_options.show_attack_direction;
  g_game_options.show_attack_direction = 1;
  // A swing from above lights the up arrow; two seconds bring it to its
  // alpha of 0.7.
  player->attack_direction = 3;
  update_aim_indicators(m, screen.state, screen.input, hud, 2.0f);
  g_game_options.show_attack_direction = shown_before;
  widget& up = *hud.arrows[0];
  ASSERT_FALSE(up.is_hidden());
  // Its look is drawn with the arrow's alpha (178 of 255) and colour, not
  // opaque.
  ASSERT_NE(up.get_mesh(slot_background), nullptr);
  EXPECT_EQ(up.get_mesh(slot_background)->color, 0xB2FFBB11u);
  // The arrow keeps its own shape about its place: 0.024 wide, 0.012 high,
  // pointing up from (0.5, 0.45), not stretched over the 0.03 by 0.04 box.
  const drawn_extent arrow = test::drawn_mesh_area(up, slot_background);
  EXPECT_NEAR(arrow.x0, 0.488f, 1e-4f);
  EXPECT_NEAR(arrow.x1, 0.512f, 1e-4f);
  EXPECT_NEAR(arrow.y0, 0.45f, 1e-4f);
  EXPECT_NEAR(arrow.y1, 0.462f, 1e-4f);
  // On the screen: the arrow's middle shows the scene through it.
  const std::vector<std::uint32_t> shown = picture(screen, true);
  const std::vector<std::uint32_t> bare = picture(screen, false);
  const view_rectangle r = interface_area_pixels(0.5f, 0.452f, 0.0f, 0.0f, width, height);
  const std::size_t middle = std::size_t{r.y} * width + r.x;
  EXPECT_GT(channel_distance(shown[middle], bare[middle]), 8u);
  EXPECT_GT(channel_distance(shown[middle], 0xFFFFBB11u), 8u);
  // Only the arrow's pixels change: a triangle, under a sixth of the box.
  const drawn_extent box{0.485f, 0.45f, 0.515f, 0.49f};
  EXPECT_LT(changed_pixels(shown, bare, box), changed_pixels(shown, bare, arrow) + 2);

}

TEST_F(BattlePicture, TheFirstPersonViewLooksPastThePlayersOwnHead) {
  battle_on_screen b;
  ASSERT_TRUE(b.start());
  mission& m = b.m;
  agent* player = &b.player();
  ASSERT_NE(player->agent_entity, nullptr);
  mission_screen_window& screen = b.screen;
  const std::int32_t view_before = g_first_person_view;

  struct view_case {
    std::int32_t first_person;
    // At most this share of the picture's middle is the player himself.
    float most_of_middle;
  };
  // Third person: the camera behind and above him sees past his head;
  // first person: from inside it, only what his hands hold.
  for (const view_case c : {view_case{0, 0.1f}, view_case{1, 0.1f}}) {
    SCOPED_TRACE(c.first_person);
    g_first_person_view = c.first_person;
    update_player_body_visibility(m);
    screen.state.cam.smoothed_head = vec3(-1000000.0f, -1000000.0f, -1000000.0f);
    update_mission_camera(m, screen.state, screen.input, 0.02f, 0.75f, &screen.hud.view->view_camera);
    const std::vector<std::uint32_t> with_player = picture(screen, false);
    player->agent_entity->visible = 0;
    const std::vector<std::uint32_t> without_player = picture(screen, false);
    player->agent_entity->visible = 1;
    const drawn_extent middle{0.35f, 0.25f, 0.65f, 0.5f};
    const view_rectangle r = interface_area_pixels(middle.x0, middle.y0, middle.x1 - middle.x0,
                                                   middle.y1 - middle.y0, width, height);
    const int player_pixels = changed_pixels(with_player, without_player, middle);
    EXPECT_LT(player_pixels, static_cast<int>(c.most_of_middle * static_cast<float>(r.width * r.height)))
        << player_pixels << " of " << r.width * r.height;
    // What is skinned over his body goes from the main pass with the rest of
    // him, and stays in the reflection.
    const skeleton_instance& pose = *player->agent_entity->animated_skeleton;
    const std::uint32_t worn_mask = c.first_person ? 0x2000u : 0xFFFFu;  // the reflection pass only, or every pass
    for (const std::unique_ptr<mesh>& worn : pose.skinned_meshes) EXPECT_EQ(worn->visibility_mask, worn_mask);
    for (const lod_mesh_group* group : pose.skinned_lod_groups)
      for (const auto& level : group->lods)
        for (const mesh* worn : level) EXPECT_EQ(worn->visibility_mask, worn_mask);
  }
  EXPECT_FALSE(player->agent_entity->animated_skeleton->skinned_meshes.empty() &&
               player->agent_entity->animated_skeleton->skinned_lod_groups.empty())
      << "the player wears nothing skinned: the case is not tried";
  g_first_person_view = view_before;
  update_player_body_visibility(m);

}

// Looking at a man of his own side, the player's prompt names him: the box
// stands across the screen's middle, where the player looks, and just over
// the man's head as drawn, not high above it nor to one side.
TEST_F(BattlePicture, APromptNamingAManStandsOverHisHeadInTheScreensMiddle) {
  battle_on_screen b;
  ASSERT_TRUE(b.start());
  test::quiet_screen_host host;
  b.screen.set_host(&host);
  // The game's font: the prompt's lines are laid out in it.
  font_details font;
  read_font_details(font, "Data\\font_data.xml");
  const font_details* font_before = g_ui_manager.default_font;
  g_ui_manager.default_font = &font;
  mission& m = b.m;
  mission_screen_window& screen = b.screen;
  screen.frame(0.02f);
  agent& player = b.player();
  agent* ally = nullptr;
  const auto away = [&](const agent& a) {
    return std::hypot(a.position().x - player.position().x, a.position().y - player.position().y);
  };
  for_each_live_agent(m.agents, [&](agent& a) {
    if (a.index != m.player_agent && a.kind == agent_kind_human && a.team == player.team && away(a) > 3.0f &&
        (!ally || away(a) < away(*ally)))
      ally = &a;
  });
  ASSERT_NE(ally, nullptr);
  ASSERT_LT(away(*ally), 10.0f);
  // The player turns to look at his chest (once the screen's first frames
  // have set his look along his facing).
  for (int i = 0; i < 10; ++i) screen.frame(0.02f);
  const vec3 to = ally->position() + vec3(0.0f, 0.0f, 1.3f) - agent_eye_point(player);
  screen.state.cam.yaw = std::atan2(-to.x, to.y);
  screen.state.cam.pitch = std::atan2(to.z, std::hypot(to.x, to.y));
  screen.frame(0.02f);
  screen.state.prompt_timer.set_elapsed(1.0f);
  screen.frame(0.02f);
  // The man the look finds first (he, or one of his side standing before
  // him).
  ASSERT_EQ(screen.state.prompt, prompt_kind::talk);
  agent* named = m.get_agent(screen.state.prompt_target);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->team, player.team);
  ASSERT_GT(g_ui_manager.overlay_count, 0);

  // The man as drawn: his pixels, found by leaving him out.
  const std::vector<std::uint32_t> shown = picture(screen, true);
  const std::vector<std::uint32_t> bare = picture(screen, false);
  ASSERT_NE(named->agent_entity, nullptr);
  named->agent_entity->visible = 0;
  const std::vector<std::uint32_t> without = picture(screen, false);
  named->agent_entity->visible = 1;
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/battle_prompt_picture.png", width, height, shown);
  std::uint32_t head = height;
  for (std::uint32_t y = 0; y < height && head == height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      if (channel_distance(bare[std::size_t{y} * width + x], without[std::size_t{y} * width + x]) > 8) {
        head = y;
        break;
      }
  ASSERT_LT(head, height);

  // The prompt's box as drawn.
  const ui_vec2 at = g_ui_manager.overlay_position;
  ASSERT_NE(g_ui_manager.overlay_box_mesh, nullptr);
  float left = 1e9f, right = -1e9f, low = 1e9f;
  for (const mesh_point& p : g_ui_manager.overlay_box_mesh->get_points()) {
    left = std::min(left, at.x + p.position.x);
    right = std::max(right, at.x + p.position.x);
    low = std::min(low, at.y + p.position.y);
  }
  ASSERT_LT(left, right);
  EXPECT_NEAR(0.5f * (left + right), 0.5f, 0.005f) << "the prompt stands to one side";
  const float box_bottom = (1.0f - low / 0.75f) * static_cast<float>(height);
  EXPECT_LE(box_bottom, static_cast<float>(head)) << "the prompt covers his head";
  EXPECT_GE(box_bottom, static_cast<float>(head) - 0.06f * static_cast<float>(height))
      << "the prompt floats high over his head";
  g_ui_manager.default_font = font_before;
  b.screen.set_host(nullptr);
}

// The message log over the field, fought by night: every line (white, red,
// the default) stands out from the dark ground and sky behind it.
TEST_F(BattlePicture, TheLogIsReadOverTheFieldByNight) {
  battle_on_screen b;
  ASSERT_TRUE(b.start());
  font_details font;
  read_font_details(font, "Data\\font_data.xml");
  const font_details* log_font = g_ui_manager.messages.font;
  g_ui_manager.messages.font = &font;
  test::write_log_lines_of_a_save();
  const std::vector<std::uint32_t> shown = picture(b.screen, true);
  const std::vector<std::uint32_t> bare = picture(b.screen, false);
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/battle_log_picture.png", width, height, shown);
  const std::vector<float> lines = test::log_line_contrast(shown, bare, width, height);
  EXPECT_EQ(lines.size(), 3u);
  for (const float apart : lines)
    EXPECT_GT(apart, test::log_letters_apart) << "a line of the log is lost in the night";
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.font = log_font;
}

}  // namespace
}  // namespace hm
