#include "mission/agent/agent_label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/resource/mesh.h"
#include "engine/settings/game_options.h"
#include "engine/text/font_details.h"
#include "mission/combat/combat_hooks.h"
#include "mission/frame/agent_placement.h"
#include "mission/frame/bodies.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "widgets/widget/ui_manager.h"

namespace hm {
namespace {

void expect_vec(const vec3& got, const vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(agent_label_frame, the_label_stands_over_the_agent_with_its_text_upright_and_facing_the_camera) {
  struct row {
    const char* what;
    vec3 camera;
    vec3 face;  // the text's face, across the ground towards the camera
    vec3 side;  // the direction the text runs in
  };
  const row rows[] = {
      {"camera to the east", vec3(10, 2, 5), vec3(1, 0, 0), vec3(0, 1, 0)},
      {"camera to the south, high up", vec3(0, -10, 40), vec3(0, -1, 0), vec3(1, 0, 0)},
      // Straight overhead there is no direction across the ground: the text
      // faces south.
      {"camera overhead", vec3(0, 2, 30), vec3(0, -1, 0), vec3(1, 0, 0)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const frame f = agent_label_frame(vec3(0, 2, 1), 1.88f, r.camera);
    expect_vec(f.origin, vec3(0, 2, 2.88f));
    expect_vec(f.rot.f, vec3(0, 0, 1));
    expect_vec(f.rot.u, r.face);
    expect_vec(f.rot.s, r.side);
  }
}

// The game's own font, read from the sample's data as the application does.
struct labelled : ::testing::Test {
  void SetUp() override {
    kept_folder = std::filesystem::current_path();
    std::filesystem::current_path(HOOFMARCH_DATA_DIR);
    read_font_details(font, "Data\\font_data.xml");
    std::filesystem::current_path(kept_folder);
    kept_font = g_ui_manager.default_font;
    g_ui_manager.default_font = &font;
    kept_option = g_game_options.show_names_of_friendly_troops;
    m.scene = std::make_unique<scene_world>();
    man.index = 3;
    man.agent_entity = &body;
    man.body_frame.origin = vec3(4, 5, 0);
    m.view_camera_position = vec3(4, -20, 3);
  }
  void TearDown() override {
    g_ui_manager.default_font = kept_font;
    g_game_options.show_names_of_friendly_troops = kept_option;
  }

  std::filesystem::path kept_folder;
  font_details font;
  const font_details* kept_font = nullptr;
  std::int32_t kept_option = 1;
  mission m;
  skeleton_entity body;
  agent man;
};

TEST_F(labelled, the_game_writes_the_name_over_the_agent_and_shows_it_only_while_names_are_shown) {
  create_agent_label(m, man);
  ASSERT_NE(man.label_entity, nullptr);
  EXPECT_EQ(m.scene->find_entity(man.label_entity->id), man.label_entity);
  EXPECT_EQ(man.label_refresh, 1);  // its text comes with the agent's next frame
  EXPECT_EQ(man.label_entity->visible, 0);
  ASSERT_EQ(man.label_entity->meshes.size(), 1u);
  const mesh& text = *man.label_entity->meshes[0];

  // The program's own label hook, as the agent frame calls it.
  agent_label label;
  label.colour = 0xFF44FF44u;
  label.height = 1.88f;
  label.text = "Farmer";
  man.label_height = label.height;
  struct row {
    const char* what;
    std::int32_t option;
    const char* text;
    bool shown;
  };
  const row rows[] = {
      {"a name with names shown", 1, "Farmer", true},
      {"names hidden by the option", 0, "Farmer", false},
      {"no name", 1, "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g_game_options.show_names_of_friendly_troops = r.option;
    label.text = r.text;
    g_combat_hooks().update_label(m, man, label);
    EXPECT_EQ(man.label_entity->visible, r.shown ? 1 : 0);
    if (label.text.empty()) {
      EXPECT_TRUE(text.get_points().empty());
    } else {
      // One quad a letter, in the label's colour, centred on the label.
      ASSERT_EQ(text.get_points().size(), 6u * 4u);
      float left = 1e9f, right = -1e9f;
      for (const mesh_point& p : text.get_points()) {
        left = std::min(left, p.position.x);
        right = std::max(right, p.position.x);
      }
      EXPECT_NEAR(left + right, 0.0f, 0.02f);
      EXPECT_GT(right - left, 0.14f * 2.0f);
    }
  }

  // The agent's visual update keeps a shown label over his head, facing the
  // camera; a hidden one is left where it was until the agent's frame shows
  // it again, and is then placed in the same frame, before it is drawn.
  const frame hidden_at = man.label_entity->frame;
  ASSERT_EQ(man.label_entity->visible, 0);
  EXPECT_EQ(man.label_shown, 0);
  man.body_frame.origin = vec3(6, 5, 1);
  m.view_camera_position = vec3(6, -20, 3);
  g_combat_hooks().visual_update(m, man);
  expect_vec(man.label_entity->frame.origin, hidden_at.origin);

  label.text = "Farmer";
  g_game_options.show_names_of_friendly_troops = 1;
  g_combat_hooks().update_label(m, man, label);
  g_combat_hooks().visual_update(m, man);
  ASSERT_EQ(man.label_entity->visible, 1);
  EXPECT_EQ(man.label_shown, 1);
  expect_vec(man.label_entity->frame.origin, vec3(6, 5, 2.88f));
  expect_vec(man.label_entity->frame.rot.u, vec3(0, -1, 0));

  man.body_frame.origin = vec3(7, 5, 0);
  g_combat_hooks().visual_update(m, man);
  expect_vec(man.label_entity->frame.origin, vec3(7, 5, 1.88f));
}

TEST_F(labelled, the_label_leaves_the_scene_with_the_faded_body) {
  create_agent_label(m, man);
  const int label_id = man.label_entity->id;
  man.state = agent_state_dead;
  man.presence = agent_presence_fading;
  man.body_frozen = 1;
  man.presence_timer.start_ticks -= 4 * 100000;  // faded for four seconds
  scripted_combat_random random{{15816}};
  agent_die(m, man, body_limits{}, random);
  EXPECT_EQ(man.presence, agent_presence_removed);
  EXPECT_EQ(man.label_entity, nullptr);
  EXPECT_NE(std::find(m.scene->removed_entities.begin(), m.scene->removed_entities.end(), label_id),
            m.scene->removed_entities.end());
}

}  // namespace
}  // namespace hm
