// A module of the tests' own (tests/modules/falling_remains/) played by the
// running game: the battered_shield module's battle (the player holds a
// 12-point shield up to ten archers until it breaks, battle_battered_shield.txt)
// with the shield's remains given a round body, "boshield" one sphere of
// radius 0.3 at the origin (sample_bodies.trf of the module, made into the
// module's own .brf before the game starts), and a sack of grain (a goods item
// of the module, whose lying body is a sphere of 0.3 x its scale) lying scaled
// by 2 in the hollow south-west of the player's entry, where the remains roll
// to a stop. battle_battered_shield_twice.txt breaks the shield twice.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/collision/face.h"
#include "engine/core/stream.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "platform/input/key_codes.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/scene/scene_queries.h"
#include "render/scene/dynamic_entity.h"
#include "render/scene/scene_objects.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"

using namespace hm;

namespace {

constexpr float remains_radius = 0.3f;
constexpr float sack_radius = 0.3f * 2.0f;
const vec3 sack_place(129.031f, 59.976f, 10.646f);

class FallingRemainsModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() {
    start_game("falling_remains", [](const test::temp_home& home) {
      const std::filesystem::path module = home.data() / "Modules" / "Sample";
      resource_manager converter;
      ASSERT_EQ(convert_resource_file(converter, (module / "sample_bodies.trf").string(),
                                      (module / "Resource" / "sample_bodies.brf").string()),
                0);
      // The field battle's objects as the build made them, and the sack.
      const std::filesystem::path built = std::filesystem::path(HOOFMARCH_BINARY_DIR) / "data" / "Modules" /
                                          "Sample" / "SceneObj" / "scn_field_battle.sco";
      const std::vector<scene_prop_kind_ref> kinds = {{ruv_string("spr_empty"), 0}, {ruv_string("spr_barrel"), 50},
                                                      {ruv_string("spr_chest"), 0}, {ruv_string("spr_brazier"), 0}};
      scene_objects scene;
      binary_reader reader;
      ASSERT_TRUE(reader.open(built.string()));
      read_scene_objects(reader, scene, 0, kinds);
      stored_scene_object sack;
      sack.object_class = prop_kind_item;
      sack.kind_id = 13;
      sack.name = ruv_string("itm_grain_sack");
      sack.placement.origin = sack.initial_frame.origin = sack_place;
      sack.scale = vec3(2.0f, 2.0f, 2.0f);
      scene.prop_instances.push_back(sack);
      std::filesystem::create_directories(module / "SceneObj");
      binary_writer writer;
      ASSERT_EQ(writer.open((module / "SceneObj" / "scn_field_battle.sco").string()), 0);
      write_scene_objects(writer, scene, 0);
      ASSERT_EQ(writer.close(), 0);
    });
  }
};

// One frame of the remains, as the running game left it.
struct remains_state {
  int frame = 0;
  vec3 origin;
  vec3 velocity;
  vec3 spin;
  bool at_rest = false;
  bool supported = false;
};

// The shield's remains on the battle's screen, once the shield has broken;
// null before that or off the screen. `prop` keeps their instance.
const dynamic_entity* remains_on_screen(int& prop) {
  if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return nullptr;
  mission& m = *current_mission;
  if (prop < 0) {
    for (int i = 0; i < m.prop_instance_count(); ++i)
      if (m.get_scene_prop_instance(i)->kind == prop_kind_shield) prop = i;
    if (prop < 0) return nullptr;
  }
  const entity* e = m.get_scene_prop_instance(prop)->second_entity;
  if (e == nullptr || e->get_type_id() != dynamic_entity_type) {
    ADD_FAILURE() << "the remains are no tumbling body";
    return nullptr;
  }
  return static_cast<const dynamic_entity*>(e);
}

// The remains are a dynamic entity (mass 2, inertia 0.4, as a shield's
// remains are made) stepped once a frame by the scene with the frame time
// dt = 1/60 s of a headless run. In the air each step damps the velocity by
// 1 - 0.1 dt and the spin by 1 - 0.8 dt, then gravity's force (0, 0, -9.8 m)
// adds (0, 0, -9.8 dt) to the velocity (no contact takes any of it), and the
// origin moves by the new velocity times dt.
//
// On the ground the terrain's faces meet the sphere (the face-sphere pair):
// each contact takes the approach, half the sliding, and half of any
// penetration above 0.01; the remains roll down to the hollow where the sack
// lies and stop there against it (the sphere-sphere pair between the
// remains' sphere and the sack's, a body of the scene): at rest, supported,
// their centre 0.3 from the ground's plane and 0.3 + 0.6 from the sack's
// centre, each less at most the 0.01 of penetration nothing corrects.
TEST_F(FallingRemainsModule, TheShieldsRoundRemainsFallRollAndRestOnTheGroundAgainstTheSack) {
  int prop = -1;
  int frames = 0;
  float closest_to_sack = 1e9f;
  std::vector<remains_state> path;
  const bool played = replay("battle_battered_shield.txt", [&] {
    ++frames;
    const dynamic_entity* e = remains_on_screen(prop);
    if (e == nullptr) return;
    const dynamic_entity& d = *e;
    path.push_back({frames, d.frame.origin, d.velocity, d.angular_velocity, d.at_rest != 0, d.supported != 0});
    closest_to_sack = std::min(closest_to_sack, (d.frame.origin - sack_place).length());
  });
  ASSERT_TRUE(played);
  ASSERT_GE(prop, 0) << "no arrow broke the shield";
  ASSERT_GE(path.size(), 6u);

  // Its first frames in the air, step by step.
  const float dt = game_application::headless_frame_time;
  for (std::size_t i = 1; i < 6; ++i) {
    SCOPED_TRACE(i);
    const remains_state& was = path[i - 1];
    const remains_state& now = path[i];
    ASSERT_EQ(now.frame, was.frame + 1);
    const vec3 v = was.velocity * (1.0f - 0.1f * dt) + vec3(0.0f, 0.0f, -9.8f * dt);
    EXPECT_NEAR(now.velocity.x, v.x, 1e-4f);
    EXPECT_NEAR(now.velocity.y, v.y, 1e-4f);
    EXPECT_NEAR(now.velocity.z, v.z, 1e-4f);
    const vec3 spin = was.spin * (1.0f - 0.8f * dt);
    EXPECT_NEAR((now.spin - spin).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((now.origin - (was.origin + v * dt)).length(), 0.0f, 1e-4f);
  }
  // Up first (it leaves the arm at 1 to 3 m/s upwards), then down.
  EXPECT_GT(path[0].velocity.z, 1.0f);

  // At rest before the play ends, and it stays where it stopped.
  std::size_t rested = path.size();
  for (std::size_t i = 0; i < path.size() && rested == path.size(); ++i)
    if (path[i].at_rest) rested = i;
  ASSERT_LT(rested, path.size()) << "the remains never came to rest";
  const remains_state& rest = path.back();
  EXPECT_TRUE(rest.at_rest);
  EXPECT_TRUE(rest.supported);
  EXPECT_LT(rest.velocity.length(), 0.2f);
  EXPECT_LT(rest.spin.length(), 0.2f);
  EXPECT_EQ(path[rested].origin.x, rest.origin.x);
  EXPECT_EQ(path[rested].origin.y, rest.origin.y);
  EXPECT_EQ(path[rested].origin.z, rest.origin.z);

  // On the ground: its centre one radius off the plane of the face under it.
  mission& m = *current_mission;
  const face* ground = nullptr;
  const float height = find_ground_face(*m.scene, rest.origin, &ground);
  ASSERT_NE(ground, nullptr);
  const float off_ground = (rest.origin.z - height) * ground->normal.z;
  EXPECT_LE(off_ground, remains_radius + 1e-3f);
  EXPECT_GE(off_ground, remains_radius - 0.012f);

  // Against the sack: the two spheres touch. Rolling in, the remains came
  // at most one frame's travel into the sack before their contact pushed
  // them out (a sphere passing through would come within a few centimetres
  // of its centre).
  const float apart = (rest.origin - sack_place).length();
  EXPECT_LE(apart, remains_radius + sack_radius + 1e-3f);
  EXPECT_GE(apart, remains_radius + sack_radius - 0.012f);
  float fastest = 0.0f;
  for (const remains_state& s : path) fastest = std::max(fastest, s.velocity.length());
  EXPECT_GE(closest_to_sack, remains_radius + sack_radius - fastest * dt - 0.01f);
}

// In a game that may edit its scenes, Alt + L throws what tumbles back to
// where it was placed, to watch it fall again: the remains, at rest on the
// ground by then, are put back at his arm where the shield broke, from rest
// (no velocity, no spin), and fall again (the first step from rest gives
// (0, 0, -9.8 dt) and moves them by that times dt; the man they broke on
// stands there, so his body may push them aside as they go).
TEST_F(FallingRemainsModule, AltLThrowsTheRestingRemainsBackToFallAgain) {
  // The recording's frame: the remains at rest since about 6370, and the man
  // they broke on still standing (an arrow knocks him down at about 6950,
  // and the battle's screen closes four seconds after).
  constexpr std::uint32_t thrown_back_at = 6560;
  const ruv_config kept = g_ruv_config;
  int prop = -1;
  std::vector<remains_state> path;
  int frames = 0;
  const bool played = replay(
      "battle_battered_shield.txt",
      [&] {
        ++frames;
        // The editing switch goes on just before the keys; the battle up to
        // there is played as the other test plays it.
        if (frames == static_cast<int>(thrown_back_at) - 50) g_ruv_config.enable_edit_mode = 1;
        const dynamic_entity* e = remains_on_screen(prop);
        if (e == nullptr) return;
        const dynamic_entity& d = *e;
        path.push_back({frames, d.frame.origin, d.velocity, d.angular_velocity, d.at_rest != 0, d.supported != 0});
      },
      {},
      [](std::vector<recorded_input_event>& events) {
        const auto key = [](std::uint32_t at, int code, bool down) {
          recorded_input_event e;
          e.frame = at;
          e.what = recorded_input_event::kind::key;
          e.code = code;
          e.down = down;
          return e;
        };
        std::vector<recorded_input_event> added = {key(thrown_back_at, platform::key::left_alt, true),
                                                   key(thrown_back_at + 1, platform::key::l, true),
                                                   key(thrown_back_at + 2, platform::key::l, false),
                                                   key(thrown_back_at + 3, platform::key::left_alt, false)};
        std::vector<recorded_input_event> merged;
        for (const recorded_input_event& e : events) {
          while (!added.empty() && added.front().frame <= e.frame) {
            merged.push_back(added.front());
            added.erase(added.begin());
          }
          merged.push_back(e);
        }
        merged.insert(merged.end(), added.begin(), added.end());
        events = merged;
      });
  g_ruv_config = kept;
  ASSERT_TRUE(played);
  ASSERT_GE(prop, 0) << "no arrow broke the shield";
  const vec3 placed = current_mission->get_scene_prop_instance(prop)->placed_frame.origin;

  // The frame it is back: by then at rest on the ground far below.
  std::size_t back = 0;
  for (std::size_t i = 1; i < path.size() && back == 0; ++i)
    if ((path[i].origin - path[i - 1].origin).length() > 1.0f) back = i;
  ASSERT_GT(back, 0u) << "the remains never went back to where they were placed";
  EXPECT_TRUE(path[back - 1].at_rest);
  const float dt = game_application::headless_frame_time;
  const remains_state& thrown = path[back];
  EXPECT_FALSE(thrown.at_rest);
  EXPECT_EQ(thrown.spin.length(), 0.0f);
  // Put there from rest; perhaps stepped once already.
  EXPECT_EQ(thrown.origin.x, placed.x);
  EXPECT_EQ(thrown.origin.y, placed.y);
  EXPECT_EQ(thrown.velocity.x, 0.0f);
  EXPECT_EQ(thrown.velocity.y, 0.0f);
  const bool stepped = thrown.velocity.z != 0.0f;
  EXPECT_NEAR(thrown.velocity.z, stepped ? -9.8f * dt : 0.0f, 1e-5f);
  EXPECT_NEAR(thrown.origin.z, stepped ? placed.z - 9.8f * dt * dt : placed.z, 1e-4f);
  // And down they go: awake, half a metre lower within a second (free fall
  // alone takes 0.32 s for that).
  ASSERT_LT(back + 60, path.size()) << "the battle's screen closed too soon after the keys";
  for (std::size_t i = back; i <= back + 60; ++i) EXPECT_FALSE(path[i].at_rest) << i - back;
  EXPECT_LT(path[back + 60].origin.z, placed.z - 0.5f);
}

// battle_battered_shield_twice.txt: the same battle, and when the shield
// breaks the player takes it up again (deformed by the break, at 1 point) and
// holds it up until the next arrow breaks it too: a second round body drops
// from the same arm and rolls down into the hollow after the first, which
// lies there at rest against the sack. It comes to rest against the first
// (and the sack) on the ground: each body's centre one radius off the plane
// of the face under it, the two centres 0.3 + 0.3 apart, each less at most
// the 0.01 of penetration nothing corrects. Rolling in, the second comes at
// most one frame's travel of the two into the first before their contact
// pushes them apart; it neither passes into nor through it.
TEST_F(FallingRemainsModule, TheSecondRemainsRollDownAndRestAgainstTheFirst) {
  struct both_state {
    remains_state first, second;
  };
  std::vector<int> props;
  std::vector<both_state> path;
  int frames = 0;
  const bool played = replay("battle_battered_shield_twice.txt", [&] {
    ++frames;
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    mission& m = *current_mission;
    props.clear();
    for (int i = 0; i < m.prop_instance_count(); ++i)
      if (m.get_scene_prop_instance(i)->kind == prop_kind_shield) props.push_back(i);
    if (props.size() != 2) return;
    const auto state = [&](int prop) {
      const entity* e = m.get_scene_prop_instance(prop)->second_entity;
      EXPECT_EQ(e->get_type_id(), dynamic_entity_type);
      const auto& d = static_cast<const dynamic_entity&>(*e);
      return remains_state{frames, d.frame.origin, d.velocity, d.angular_velocity, d.at_rest != 0, d.supported != 0};
    };
    path.push_back({state(props[0]), state(props[1])});
  });
  ASSERT_TRUE(played);
  ASSERT_EQ(props.size(), 2u) << "the shield did not break twice";
  ASSERT_FALSE(path.empty());

  // Both at rest on the ground by the end, and they stay where they stopped.
  mission& m = *current_mission;
  const both_state& end = path.back();
  for (const remains_state* r : {&end.first, &end.second}) {
    EXPECT_TRUE(r->at_rest);
    EXPECT_TRUE(r->supported);
    const face* ground = nullptr;
    const float height = find_ground_face(*m.scene, r->origin, &ground);
    ASSERT_NE(ground, nullptr);
    const float off_ground = (r->origin.z - height) * ground->normal.z;
    EXPECT_LE(off_ground, remains_radius + 1e-3f);
    EXPECT_GE(off_ground, remains_radius - 0.012f);
  }
  std::size_t rested = path.size();
  for (std::size_t i = path.size(); i-- > 0 && path[i].second.at_rest;) rested = i;
  ASSERT_LT(rested + 60, path.size()) << "the second came to rest too late to watch it lie";
  EXPECT_EQ(path[rested].second.origin.x, end.second.origin.x);
  EXPECT_EQ(path[rested].second.origin.y, end.second.origin.y);
  EXPECT_EQ(path[rested].second.origin.z, end.second.origin.z);

  // Against each other, and never into each other.
  const float apart = (end.first.origin - end.second.origin).length();
  EXPECT_LE(apart, 2 * remains_radius + 1e-3f);
  EXPECT_GE(apart, 2 * remains_radius - 0.012f);
  const float dt = game_application::headless_frame_time;
  float fastest = 0.0f, closest = 1e9f;
  for (const both_state& s : path) {
    fastest = std::max(fastest, s.first.velocity.length() + s.second.velocity.length());
    closest = std::min(closest, (s.first.origin - s.second.origin).length());
  }
  EXPECT_GE(closest, 2 * remains_radius - fastest * dt - 0.01f);
}

}  // namespace
