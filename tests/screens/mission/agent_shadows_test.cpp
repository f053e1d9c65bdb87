// The men of the sample module's field battle throw character shadows: the
// battle's drawing queues a shadow over the ground under a man, detailed near
// the eye, a soft blob further off and nothing far away, with the strengths
// his distance from the eye gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../../mission/support/sample_battle.h"
#include "../../mission/support/sample_game.h"
#include "../../module/support/module_test_support.h"
#include "engine/resource/mesh.h"
#include "engine/settings/game_options.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/camera.h"
#include "render/entity/entity.h"
#include "render/entity/render_view.h"
#include "screens/mission/battle_drawing.h"
#include "screens/mission/view_effects.h"

namespace hm {
namespace {

constexpr float step = 1.0f / 60.0f;

bool queued(const render_view& v, const mesh* m) {
  if (m == nullptr) return false;
  return std::any_of(v.render_list.begin(), v.render_list.end(),
                     [m](const render_list_entry& e) { return e.m == m; });
}

// The strongest alpha of a shadow mesh's vertices.
std::uint32_t strongest_alpha(const mesh& m) {
  std::uint32_t most = 0;
  for (const auto& v : m.vertices) most = std::max(most, v.color >> 24);
  return most;
}

class AgentShadows : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_options_ = g_game_options;
    g_game_options.character_shadows = 1;
    test::sample_game& sample = test::the_sample();
    m.set_services(&services);
    // At noon: the day's sky, whose sun casts shadows (the night's is weak).
    ASSERT_TRUE(test::start_sample_field_battle(m, start, *g_game, sample.campaign->state, 12.0f));
    m.frame(step, false);
    // A man who is not the player (whose weight is always 1).
    for_each_live_agent(m.agents, [&](agent& a) {
      if (man == nullptr && a.index != m.player_agent && !a.is_horse() && a.mount < 0 && a.agent_entity != nullptr)
        man = &a;
    });
    ASSERT_NE(man, nullptr);
  }
  void TearDown() override {
    drawing.release();
    m.clear();
    g_game_options = saved_options_;
  }

  // A frame of the battle as the screen makes it, with the eye `d` behind the
  // man, looking at him: the view's step, then the battle's drawing.
  void draw_from(float d) {
    const vec3 at = man->agent_entity->frame.origin;
    frame eye = frame::identity();
    // At the height of his middle, so that he stands d from the eye.
    eye.origin = at + vec3(0.0f, -std::sqrt(d * d - 1.0f), 1.0f);
    eye.rot.u = get_normalized(eye.origin - (at + vec3(0.0f, 0.0f, 0.5f)));
    eye.rot.s = get_normalized(cross_product(vec3(0.0f, 0.0f, 1.0f), eye.rot.u));
    eye.rot.f = cross_product(eye.rot.u, eye.rot.s);
    update_lens_flare(m, eye, 1.0f, inputs);
    // The renderer empties the list as it draws; there is none here.
    drawing.view.render_list.clear();
    camera c;
    c.frame = eye;
    c.set_perspective(1.2f, 0.75f, 0.1f, 1000.0f);
    c.update_frustum_planes();
    const view_rectangle area{0, 0, 640, 480, 0.0f, 1.0f};
    ASSERT_TRUE(drawing.queue(m, c, area));
  }

  // A screen whose width and height both come to 1150 at the middle detail:
  // a frame's detail base of 1.
  view_effects_inputs inputs = [] {
    view_effects_inputs in;
    in.screen_width = 1150.0f;
    in.screen_height = 1150.0f;
    in.detail_option = 0.5f;
    return in;
  }();
  game_options saved_options_;
  mission m;
  test::posing_services services;
  mission_start start;
  mission_scene_drawing drawing;
  agent* man = nullptr;
};

// The weight is 1 / d x 3.5 / max(d, 3.5) with a base of 1; the detailed
// shadow's strength is (w - 0.15) x 2.857143 between 0.15 and 0.5, the
// simple one's the rest; from 0.03 down the blob fades out and below 0.015
// (20 m) nothing is drawn.
TEST_F(AgentShadows, TheShadowUnderAManFollowsHisDistanceFromTheEye) {
  struct row {
    float distance;
    float visibility;
    float detailed;
    float simple;
  };
  const std::vector<row> rows = {
      {2.5f, 0.4f, 0.714286f, 0.285714f},
      {3.0f, 1.0f / 3.0f, 0.523810f, 0.476190f},
      {10.0f, 0.035f, 0.0f, 1.0f},
      {20.0f, 0.00875f, 0.0f, 0.0f},
  };
  skeleton_entity& e = *man->agent_entity;
  std::vector<std::uint32_t> detailed_alpha;
  for (const row& r : rows) {
    SCOPED_TRACE(r.distance);
    draw_from(r.distance);
    EXPECT_NEAR(e.visibility, r.visibility, 1e-4f);
    EXPECT_NEAR(e.layer_weights[0], r.detailed, 1e-4f);
    EXPECT_NEAR(e.layer_weights[1], r.simple, 1e-4f);
    const bool detailed = r.detailed > 0.05f;
    const bool simple = r.simple > 0.05f;
    EXPECT_EQ(queued(drawing.view, e.shadow_meshes[0].get()), detailed);
    EXPECT_EQ(queued(drawing.view, e.shadow_meshes[1].get()), simple);
    // The shadow lies on the ground at his feet and on the light's side
    // away from him, no further than the light carries it (3 shadow radii
    // and the width of the faces it falls on).
    for (int kind = 0; kind < 2; ++kind) {
      if (!(kind == 0 ? detailed : simple)) continue;
      const mesh& s = *e.shadow_meshes[kind];
      EXPECT_GT(s.faces.size(), 0u);
      EXPECT_GT(strongest_alpha(s), 0u);
      for (const mesh_point& p : s.points) {
        const vec3 off = p.position - e.frame.origin;
        EXPECT_LT(off.length(), 4.1f * e.shadow_radius + 4.5f);
      }
    }
    if (detailed) detailed_alpha.push_back(strongest_alpha(*e.shadow_meshes[0]));
  }
  // One layer at both near distances: the detailed shadow's strongest alpha
  // goes with its weight (within the truncation to whole steps).
  ASSERT_EQ(detailed_alpha.size(), 2u);
  EXPECT_NEAR(static_cast<float>(detailed_alpha[1]) / static_cast<float>(detailed_alpha[0]),
              0.523810f / 0.714286f, 0.03f);
}

// The player's own man, and the horse he rides, are always drawn at full
// weight: the shadow that carries him is the detailed one, in three layers,
// wherever the eye stands.
TEST_F(AgentShadows, ThePlayersOwnShadowIsAlwaysDetailed) {
  agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  agent* caster = player->mount >= 0 ? m.get_live_agent(player->mount) : player;
  ASSERT_NE(caster, nullptr);
  man = caster;
  draw_from(15.0f);
  skeleton_entity& e = *caster->agent_entity;
  EXPECT_FLOAT_EQ(e.visibility, 1.0f);
  EXPECT_FLOAT_EQ(e.layer_weights[0], 1.0f);
  EXPECT_FLOAT_EQ(e.layer_weights[1], 0.0f);
  ASSERT_TRUE(queued(drawing.view, e.shadow_meshes[0].get()));
  EXPECT_FALSE(queued(drawing.view, e.shadow_meshes[1].get()));
  // Three layers: three vertices on every ground point.
  EXPECT_EQ(e.shadow_meshes[0]->vertices.size(), 3 * e.shadow_meshes[0]->points.size());
  EXPECT_GT(strongest_alpha(*e.shadow_meshes[0]), 0u);
  // A rider throws none of his own: his horse's silhouette carries him.
  if (caster != player) {
    EXPECT_EQ(player->agent_entity->render_flags & 3u, 0u);
    EXPECT_EQ(e.linked_entity_id, player->agent_entity->id);
    EXPECT_FALSE(queued(drawing.view, player->agent_entity->shadow_meshes[0].get()));
  }
}

}  // namespace
}  // namespace hm
