// The sample played with the tableaus, map icons and item kinds of
// tests/modules/tableaus/: the character sheet's picture holds a banner, the
// banner a pennant, and the banner's block builds its scene with every
// operation the sample's own pictures leave out (the flag, the background
// colour, the camera's frame and projection, a point light, coloured, scaled
// and register-scaled meshes, a map icon, a horse alone, the value and the
// list). The player's map icon and the round shield put the banner on their
// own meshes. Everything is drawn by the game's own windows in the running
// game; what each picture holds is read as it is drawn, beneath the
// program's own figure builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "module/media/tableau_material.h"
#include "module/records/map_icon.h"
#include "module/records/item_kind.h"
#include "module/records/module_mesh.h"
#include "module/records/scene_prop.h"
#include "mission/records/agent.h"
#include "mission/records/agent_pool.h"
#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/light.h"
#include "screens/character/character_window.h"
#include "screens/inventory/inventory_window.h"
#include "script/host/script_host.h"
#include "shell/state/application_hosts.h"
#include "shell/support/started_game.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"
#include "screens/support/world_map_window_access.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

// The module's tableaus, by their place in its file.
constexpr int sheet_tableau = 0;
constexpr int banner_tableau = 3;
constexpr int pennant_tableau = 4;
// What the map icon and the shield show the banner for.
constexpr std::int64_t icon_object = 100;
constexpr std::int64_t shield_object = 200;
constexpr std::int64_t tunic_object = 300;
constexpr std::int64_t chest_object = 400;
constexpr int round_shield = 5;
constexpr int saddle_horse = 8;
constexpr int figure_shadow_mesh = 3;
constexpr int camp_icon = 2;

// One mesh of the scene on top of the stack as a figure was added to it.
struct seen_mesh {
  hm::frame placement;
  std::vector<vec3> points;
  std::uint32_t colour = 0;
  const material* mat = nullptr;
};

// What a tableau's scene held when its block asked for a figure, and the
// view of the scene below it (the picture that shows this one), which is
// being drawn at that moment.
struct seen_scene {
  tableau_figure_request request;
  std::size_t depth = 0;
  tableau_scene_values values;
  // The camera of the scene being filled, as the block found it.
  camera cam;
  std::vector<seen_mesh> meshes;
  std::vector<light> lights;
  bool below = false;
  camera below_camera;
  std::uint32_t below_clear = 0;
  view_rectangle below_viewport;
  std::size_t below_lights = 0;
  std::uint8_t below_lights_enabled = 0;
};

std::vector<vec3> points_of(const mesh& m) {
  std::vector<vec3> out;
  for (const mesh_point& p : m.get_points()) out.push_back(p.position);
  return out;
}

void expect_scaled(const std::vector<vec3>& shown, const std::vector<vec3>& source, const vec3& k, const char* what) {
  ASSERT_EQ(shown.size(), source.size()) << what;
  ASSERT_FALSE(source.empty()) << what;
  for (std::size_t i = 0; i < source.size(); ++i) {
    EXPECT_NEAR(shown[i].x, source[i].x * k.x, 1e-4f) << what << " point " << i;
    EXPECT_NEAR(shown[i].y, source[i].y * k.y, 1e-4f) << what << " point " << i;
    EXPECT_NEAR(shown[i].z, source[i].z * k.z, 1e-4f) << what << " point " << i;
  }
}

// A camera's projection: perspective or not, its view window and its depth
// range.
struct view_shape {
  std::uint8_t perspective;
  float left, right, bottom, top, near, far;
};

void expect_view(const camera& c, const view_shape& v) {
  EXPECT_EQ(c.perspective, v.perspective);
  EXPECT_FLOAT_EQ(c.view_left, v.left);
  EXPECT_FLOAT_EQ(c.view_right, v.right);
  EXPECT_FLOAT_EQ(c.view_bottom, v.bottom);
  EXPECT_FLOAT_EQ(c.view_top, v.top);
  EXPECT_FLOAT_EQ(c.near, v.near);
  EXPECT_FLOAT_EQ(c.far, v.far);
}

class TableauModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("tableaus"); }

  void SetUp() override {
    builder_ = g_tableau_manager.figure_builder;
    ASSERT_TRUE(builder_);
    g_tableau_manager.figure_builder = [this](const tableau_figure_request& r, entity& e) {
      builder_(r, e);
      seen.push_back(look(r, e));
    };
    g_tableau_manager.flag = 0;
  }
  void TearDown() override {
    g_tableau_manager.figure_builder = builder_;
    g_window_manager.set_window(window_id::game_menu);
  }

  static seen_scene look(const tableau_figure_request& r, const entity& figure) {
    seen_scene s;
    s.request = r;
    s.depth = g_tableau_manager.scenes.size();
    tableau_scene* top = g_tableau_manager.current_scene();
    if (!top) return s;
    s.values = top->values;
    s.cam = top->view.camera;
    for (auto* list : {&top->scene.active_entities, &top->scene.pending_entities})
      for (auto& e : *list)
        if (e.get() != &figure)
          for (auto& m : e->meshes)
            if (m)
              s.meshes.push_back({e->frame, points_of(*m), m->get_vertices().empty() ? 0u : m->get_vertices().front().color,
                                  m->mat});
    for (auto& l : top->scene.lights) s.lights.push_back(*l);
    if (s.depth >= 2) {
      const tableau_scene& under = *g_tableau_manager.scenes[s.depth - 2];
      s.below = true;
      s.below_camera = under.view.camera;
      s.below_clear = under.view.clear_colour;
      s.below_viewport = under.view.viewport;
      s.below_lights = under.view.lights.size();
      s.below_lights_enabled = under.view.lights_enabled;
    }
    return s;
  }

  // The player's sheet opened over the game menu, its pictures asked for
  // anew, and two frames drawn.
  static void open_the_sheet() {
    g_tableau_manager.invalidate_instances();
    ASSERT_NE(open_players_sheet(), nullptr);
    frame();
  }

  // The figure seen for this request with this many scenes on the stack
  // (the picture a window shows is the first), or null.
  const seen_scene* seen_for(std::int32_t troop, std::int32_t horse_item, std::size_t depth) const {
    for (const seen_scene& s : seen)
      if (s.request.troop == troop && s.request.horse_item == horse_item && s.depth == depth) return &s;
    return nullptr;
  }

  std::function<void(const tableau_figure_request&, entity&)> builder_;
  std::vector<seen_scene> seen;
};

// The player's sheet draws its picture; the picture draws the banner inside
// it, the banner the pennant inside it.
TEST_F(TableauModule, TheSheetsPictureDrawsTheBannerWithEveryOperationOfItsBlock) {
  ASSERT_EQ(g_tableau_materials.count(), 5);
  ASSERT_EQ(g_tableau_materials.codes[0], sheet_tableau);
  const int player = current_script_host().campaign->player_troop();
  open_the_sheet();

  // The three pictures have rendered, each once, and none is left on the
  // stack.
  for (auto [tableau, object] : {std::pair{sheet_tableau, std::int64_t{player}},
                                 std::pair{banner_tableau, std::int64_t{player}},
                                 std::pair{pennant_tableau, std::int64_t{player}}}) {
    tableau_instance* inst = g_tableau_manager.get_or_create_instance(tableau, object);
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(inst->rendered) << tableau;
    EXPECT_EQ(inst->mat->textures[0], inst->target) << tableau;
  }
  EXPECT_TRUE(g_tableau_manager.scenes.empty());
  // 1984.
  EXPECT_EQ(g_tableau_manager.flag, 1);

  // The banner's scene as its horse (1996: item 8 at register 3, animation
  // 4, no troop) was added.
  const seen_scene* banner = seen_for(-1, saddle_horse, 2);
  ASSERT_NE(banner, nullptr) << "the banner's block never added its horse inside the sheet's picture";
  EXPECT_EQ(banner->request.animation, 4);
  EXPECT_EQ(banner->request.time, -1);
  // Register 3: unturned, its origin x 50 / 100.
  EXPECT_NEAR(banner->request.placement.origin.x, 0.5f, 1e-6f);
  const tableau_scene_values& v = banner->values;
  // 1985, 1987 (25, 50, 100 over 100), 1988 (register 2: z 500 / 100), 1989
  // (perspective, 150, 100, 10, 2000 over 100), 1997, and 1998 then 1999
  // eighty-one times: the eighty-first is dropped.
  EXPECT_EQ(static_cast<std::uint32_t>(v.background), 0x40000000u);
  EXPECT_TRUE(v.background_colour_set);
  EXPECT_FLOAT_EQ(v.background_colour.x, 0.25f);
  EXPECT_FLOAT_EQ(v.background_colour.y, 0.5f);
  EXPECT_FLOAT_EQ(v.background_colour.z, 1.0f);
  EXPECT_TRUE(v.camera_frame_set);
  EXPECT_FLOAT_EQ(v.camera_frame.origin.z, 5.0f);
  EXPECT_TRUE(v.projection_set);
  EXPECT_FALSE(v.orthographic);
  EXPECT_FLOAT_EQ(v.projection[0], 1.5f);
  EXPECT_FLOAT_EQ(v.projection[1], 1.0f);
  EXPECT_FLOAT_EQ(v.projection[2], 0.1f);
  EXPECT_FLOAT_EQ(v.projection[3], 20.0f);
  EXPECT_EQ(v.value, 42);
  EXPECT_EQ(v.list_count, 80);
  EXPECT_EQ(v.list[0], 0);
  EXPECT_EQ(v.list[79], 79);

  // 1991: red, at register 3's origin less 1000 times its direction (0, 1,
  // 0); 1990: green, at the origin along the direction, strength 10.
  ASSERT_EQ(banner->lights.size(), 2u);
  const light& point = banner->lights[0];
  EXPECT_EQ(point.type, light_type_point);
  EXPECT_FLOAT_EQ(point.colour.r, 1.0f);
  EXPECT_FLOAT_EQ(point.colour.g, 0.0f);
  EXPECT_NEAR(point.position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(point.position.y, -1000.0f, 1e-3f);
  const light& sun = banner->lights[1];
  EXPECT_EQ(sun.type, light_type_directional);
  EXPECT_FLOAT_EQ(sun.colour.g, 1.0f);
  EXPECT_FLOAT_EQ(sun.strength, 10.0f);
  EXPECT_FLOAT_EQ(sun.direction.y, 1.0f);

  // The meshes, in the block's order, each at register 3.
  ASSERT_EQ(banner->meshes.size(), 4u);
  for (const seen_mesh& m : banner->meshes) EXPECT_NEAR(m.placement.origin.x, 0.5f, 1e-6f);
  const std::unique_ptr<mesh> shadow = instantiate_module_mesh(g_module_meshes, figure_shadow_mesh);
  ASSERT_NE(shadow, nullptr);
  // 1993: scale 200 / 100 on all axes, the colour 0xFF0000FF with alpha 25 /
  // 100 (0.25 x 255 rounded into the top byte).
  expect_scaled(banner->meshes[0].points, points_of(*shadow), vec3(2.0f, 2.0f, 2.0f), "1993");
  EXPECT_EQ(banner->meshes[0].colour & 0x00FFFFFFu, 0x000000FFu);
  EXPECT_NEAR(static_cast<double>(banner->meshes[0].colour >> 24), 0.25 * 255.0, 1.0);
  // 2000: scaled by register 4's origin (200, 300, 400) over 100, the mesh's
  // own colour.
  expect_scaled(banner->meshes[1].points, points_of(*shadow), vec3(2.0f, 3.0f, 4.0f), "2000");
  EXPECT_EQ(banner->meshes[1].colour, shadow->get_vertices().front().color);
  // 1994: the camp's icon at 150 / 100.
  const mesh* camp = g_resource_manager.find_mesh(g_map_icons[camp_icon].mesh_name);
  ASSERT_NE(camp, nullptr);
  expect_scaled(banner->meshes[2].points, points_of(*camp), vec3(1.5f, 1.5f, 1.5f), "1994");
  // 1980: the pennant's quad (corner -0.1, -0.1, size 0.2) at 50 / 100,
  // showing the pennant drawn for the same object.
  const tableau_instance* pennant = g_tableau_manager.get_or_create_instance(pennant_tableau, player);
  EXPECT_EQ(banner->meshes[3].mat, pennant->mat.get());
  ASSERT_EQ(banner->meshes[3].points.size(), 4u);
  for (const vec3& p : banner->meshes[3].points) {
    EXPECT_NEAR(std::fabs(p.x), 0.05f, 1e-5f);
    EXPECT_NEAR(std::fabs(p.y), 0.05f, 1e-5f);
  }

  // The pennant's scene, as its troop was added: 1992 with no scale and no
  // alpha (the shadow at scale 1 and opaque), and the banner's picture being
  // drawn: its camera from 1988 and 1989, its clear colour from 1985 and
  // 1987, its size, its two lights.
  const seen_scene* inner = seen_for(0, -1, 3);
  ASSERT_NE(inner, nullptr) << "the pennant's block never added its troop inside the banner";
  ASSERT_EQ(inner->meshes.size(), 1u);
  expect_scaled(inner->meshes[0].points, points_of(*shadow), vec3(1.0f, 1.0f, 1.0f), "1992");
  EXPECT_EQ(inner->meshes[0].colour, shadow->get_vertices().front().color);
  ASSERT_TRUE(inner->below);
  const camera& c = inner->below_camera;
  EXPECT_FLOAT_EQ(c.frame.origin.z, 5.0f);
  expect_view(c, {1, -0.75f, 0.75f, -0.5f, 0.5f, 0.1f, 20.0f});
  // Alpha from 1985's word, red, green and blue from 1987's colour.
  EXPECT_EQ(inner->below_clear, 0x404080FFu);
  // The banner's 128 x 64, halved at the game's texture detail (50, the
  // setting's default).
  ASSERT_EQ(g_ruv_config.texture_detail, 50);
  EXPECT_EQ(inner->below_viewport.width, 64u);
  EXPECT_EQ(inner->below_viewport.height, 32u);
  EXPECT_EQ(inner->below_lights, 2u);
  EXPECT_EQ(inner->below_lights_enabled, 1);
}

// The player's icon on the map runs its trigger as it is made: 1983 puts
// the banner, drawn for object 100, on the icon's own mesh, which the map
// then draws.
TEST_F(TableauModule, TheMapIconWearsTheBannerItsTriggerPutsOnIt) {
  world_map_window* map = to_the_map();
  ASSERT_NE(map, nullptr);
  frame();
  frame();
  const std::int32_t player_party = current_script_host().campaign->player_party();
  const mesh* figure = world_map_window_access::party_figure(*map, player_party, false);
  ASSERT_NE(figure, nullptr);
  tableau_instance* inst = g_tableau_manager.get_or_create_instance(banner_tableau, icon_object);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(figure->mat, inst->mat.get());
  EXPECT_TRUE(inst->rendered) << "the map never drew its icon's banner";
  // The map draws the banner as a picture of its own.
  EXPECT_NE(seen_for(-1, saddle_horse, 1), nullptr);
}

// A round shield's picture in the inventory runs the item's trigger: 1981
// puts the banner, drawn for object 200, on the picture's mesh.
TEST_F(TableauModule, TheShieldsPictureWearsTheBannerItsTriggerPutsOnIt) {
  troop* player = g_game->find_troop(current_script_host().campaign->player_troop());
  ASSERT_NE(player, nullptr);
  const int slot = player->find_free_inventory_slot();
  ASSERT_GE(slot, 0);
  player->inventory[static_cast<std::size_t>(slot)] = item{round_shield, 0};
  ASSERT_NO_FATAL_FAILURE(open_window(window_id::inventory, 0));
  frame();
  auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(inv, nullptr);
  tableau_instance* inst = g_tableau_manager.get_or_create_instance(banner_tableau, shield_object);
  ASSERT_NE(inst, nullptr);
  int wearing = 0;
  for (auto* w : inv->inventory_slot_widgets[0])
    if (w && w->get_mesh(slot_up) && w->get_mesh(slot_up)->mat == inst->mat.get()) ++wearing;
  EXPECT_EQ(wearing, 1);
  EXPECT_TRUE(inst->rendered) << "the inventory never drew the shield's banner";
  player->inventory[static_cast<std::size_t>(slot)] = item{};
}

// In the first battle: the padded tunic's trigger, run as each wearer is
// dressed, puts the banner drawn for object 300 on every mesh of the tunic he
// wears (1981 on an agent), and the chest's creation trigger puts the banner
// drawn for object 400 on the chest's first mesh (1982); the battle's
// drawing renders both.
TEST_F(TableauModule, InBattleTheTunicsAndTheChestsTriggersPutTheBannerOnThem) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_NE(current_mission, nullptr);
  frame();
  frame();
  mission& m = *current_mission;
  const tableau_instance* tunic_banner = g_tableau_manager.get_or_create_instance(banner_tableau, tunic_object);
  const tableau_instance* chest_banner = g_tableau_manager.get_or_create_instance(banner_tableau, chest_object);
  ASSERT_NE(tunic_banner, nullptr);
  ASSERT_NE(chest_banner, nullptr);

  int wearers = 0;
  for_each_live_agent(m.agents, [&](const agent& a) {
    if (a.is_horse() || !a.agent_entity || !a.agent_entity->animated_skeleton) return;
    const item& body = a.equipment[static_cast<std::size_t>(equipment_slot::body)];
    const item_kind* kind = body.get_kind();
    if (!kind || !kind->id.equals_cstr("itm_padded_tunic")) return;
    ++wearers;
    const ruv_string name = kind->get_mesh_name(body.modifier());
    int pieces = 0;
    for (const auto& g : a.agent_entity->animated_skeleton->owner_lod_groups)
      if (g && g->name == name)
        for (int level = 0; level < g->lod_count; ++level)
          for (const mesh* piece : g->lods[static_cast<std::size_t>(level)]) {
            ++pieces;
            EXPECT_EQ(piece->mat, tunic_banner->mat.get()) << "agent " << a.index;
          }
    EXPECT_GT(pieces, 0) << "agent " << a.index;
  });
  EXPECT_GT(wearers, 0) << "nobody in the battle wears the tunic";

  int chests = 0;
  for (const scene_prop_instance& p : m.scene_prop_instances) {
    if (p.removed || !p.name.equals_cstr("spr_chest") || !p.entity || p.entity->meshes.empty()) continue;
    ++chests;
    EXPECT_EQ(p.entity->meshes[0]->mat, chest_banner->mat.get());
  }
  EXPECT_EQ(chests, 2);
  EXPECT_TRUE(tunic_banner->rendered) << "the battle never drew a tunic's banner";
  EXPECT_TRUE(chest_banner->rendered) << "the battle never drew a chest's banner";
}

// The built game plays the same module headless over character_and_talk.txt.
// The banner's block ends on a mesh the module does not have, so each time
// the banner is drawn to its end the log names it: for the player's icon as
// the map first shows, for the player as his sheet opens after it, and once
// in the scene the recording visits, where a trigger puts it on what it runs
// for. The scene is drawn from its set-up on: the shadow pass over the
// scene's bodies (the chests' among them) draws the chests before the talk
// shows, so the scene's draw falls between its set-up's lines.
// The camera stands before the block runs: a block without camera operations
// (the pennant's) finds the default one, a window the shape of the interface
// seen from 400 away; one whose 1989 ran before its figure (the sheet's: an
// orthographic window 240 x 240 over 100, near 100 and far 50100 over 100)
// finds that one already in force.
TEST_F(TableauModule, TheBlockFindsTheCameraSetAndItsOwnOperationsChangeIt) {
  open_the_sheet();
  const int player = current_script_host().campaign->player_troop();
  const seen_scene* pennant = seen_for(0, -1, 3);
  ASSERT_NE(pennant, nullptr) << "the pennant's block never added its troop";
  const camera& d = pennant->cam;
  EXPECT_FLOAT_EQ(d.frame.origin.x, 0.0f);
  EXPECT_FLOAT_EQ(d.frame.origin.y, 0.0f);
  EXPECT_FLOAT_EQ(d.frame.origin.z, 400.0f);
  EXPECT_FLOAT_EQ(d.frame.rot.s.x, 1.0f);
  EXPECT_FLOAT_EQ(d.frame.rot.f.y, 1.0f);
  EXPECT_FLOAT_EQ(d.frame.rot.u.z, 1.0f);
  EXPECT_EQ(d.perspective, 0);
  EXPECT_FLOAT_EQ(d.view_left, -0.5f);
  EXPECT_FLOAT_EQ(d.view_right, 0.5f);
  EXPECT_FLOAT_EQ(d.view_bottom, -0.375f);
  EXPECT_FLOAT_EQ(d.view_top, 0.375f);
  EXPECT_FLOAT_EQ(d.far, 501.0f);

  const seen_scene* sheet = seen_for(player, -1, 1);
  ASSERT_NE(sheet, nullptr) << "the sheet's block never added the player's figure";
  const camera& c = sheet->cam;
  expect_view(c, {0, -1.2f, 1.2f, -1.2f, 1.2f, 1.0f, 501.0f});
  // 1989 leaves the frame where it stood.
  EXPECT_FLOAT_EQ(c.frame.origin.z, 400.0f);
}

// A device that will not begin the picture's scene (lost just then) has the
// render tried again: the picture is drawn on the next try, its block run
// once, the banner inside it drawn with it. A device that stays lost leaves
// the picture to be asked for again, not marked drawn with nothing in it;
// found again, the sheet's window gets its picture.
TEST_F(TableauModule, ARefusedRenderIsTriedAgainAndAPictureNeverDrawnIsNotTakenForDrawn) {
  auto* gpu = dynamic_cast<platform::gpu::null_system*>(app->graphics.get());
  ASSERT_NE(gpu, nullptr);
  platform::gpu::null_gpu_control& control = *gpu->control();
  const int player = current_script_host().campaign->player_troop();
  g_tableau_manager.invalidate_instances();
  tableau_instance* sheet = g_tableau_manager.get_or_create_instance(sheet_tableau, player);
  ASSERT_NE(sheet, nullptr);
  // Drawn alone, outside any frame: its own scene is the only one begun, so
  // the one refusal falls on it.
  control.fail_begin_scenes = 1;
  g_tableau_manager.render_instance(*sheet);
  EXPECT_EQ(control.fail_begin_scenes, 0) << "the refusal was never met";
  EXPECT_TRUE(sheet->rendered);
  EXPECT_EQ(sheet->mat->textures[0], sheet->target);
  int own_figures = 0;
  for (const seen_scene& s : seen) own_figures += s.depth == 1 ? 1 : 0;
  EXPECT_EQ(own_figures, 1);
  EXPECT_TRUE(g_tableau_manager.get_or_create_instance(banner_tableau, player)->rendered);

  // Lost for good: every try refused.
  g_tableau_manager.invalidate_instances();
  control.fail_begin_scenes = 1000;
  g_tableau_manager.render_instance(*sheet);
  EXPECT_LT(control.fail_begin_scenes, 1000);
  EXPECT_FALSE(sheet->rendered);
  EXPECT_EQ(sheet->mat->textures[0], nullptr);
  EXPECT_TRUE(g_tableau_manager.scenes.empty());

  control.fail_begin_scenes = 0;
  open_the_sheet();
  EXPECT_TRUE(sheet->rendered);
  EXPECT_EQ(sheet->mat->textures[0], sheet->target);
  EXPECT_TRUE(g_tableau_manager.get_or_create_instance(pennant_tableau, player)->rendered);
}

TEST(TableauModuleRoad, TheGameDrawsTheBannerOnTheMapTheSheetAndInTheScene) {
  if (!fs::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  test::temp_home home;
  home.lay_module_files("tableaus");
  ASSERT_EQ(test::run_program(home.env(), "--data " + home.data().string() + " --headless --seed 3 --input " +
                                       HOOFMARCH_DATA_DIR "/inputs/character_and_talk.txt"),
            0);
  const std::string log = test::read_text(home.log_file());
  const std::string drawn =
      "SCRIPT ERROR ON OPCODE 1992: Invalid Mesh ID: 9999; LINE NO: 26:\nAt Tableau material tab_banner.\n";
  std::vector<std::size_t> at;
  for (std::size_t i = log.find(drawn); i != std::string::npos; i = log.find(drawn, i + 1)) at.push_back(i);
  // Once on the map, once on the sheet, and in the lord's talk's scene once
  // for each round shield there: the player's and Lord Aldric's, who stands
  // before the player (met from the first menu the town led back to).
  ASSERT_EQ(at.size(), 4u) << log;
  const std::size_t map = log.find("Window 7 on top.");
  const std::size_t sheet = log.find("Window 15 on top.", map);
  const std::size_t scene = log.find("begin_setup", sheet);
  const std::size_t talk = log.find("Window 16 on top.", scene);
  ASSERT_NE(talk, std::string::npos) << log;
  EXPECT_GT(at[0], map);
  EXPECT_LT(at[0], sheet);
  EXPECT_GT(at[1], sheet);
  EXPECT_LT(at[1], scene);
  EXPECT_GT(at[2], scene);
  EXPECT_LT(at[3], talk);
  // Nothing else of the module's pictures went wrong.
  EXPECT_EQ(log.find("SCRIPT ERROR ON OPCODE 19"), at[0]);
  EXPECT_EQ(log.find("SCRIPT WARNING ON OPCODE 19"), std::string::npos);
}

}  // namespace
