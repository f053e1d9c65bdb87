// The video options' Corpses and Ragdolls lists in a battle
// (corpses_and_ragdolls_none.txt): "0" on both, chosen as the battle begins,
// and the battle fought to its end. The limits they set decide what becomes
// of the dead: a fallen man takes a ragdoll only while fewer than the ragdoll
// limit are in use, and a frozen body joins the corpse queue, whose oldest
// bodies fade out while it holds more than the corpse limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstddef>
#include <map>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/shader_record.h"
#include "engine/settings/game_options.h"
#include "mission/records/agent.h"
#include "mission/records/agent_pool.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// What the battle did with its dead, watched frame by frame.
struct bodies_seen {
  int most_ragdolls = 0;          // agents holding a ragdoll in one frame
  std::size_t most_corpses = 0;   // the corpse queue's length
  int frozen = 0;                 // bodies frozen by the battle's end
  int fading = 0;                 // of them, told to fade (or gone)
  int levels[2] = {-1, -1};       // the Corpses and Ragdolls choices in play
  int limits[2] = {-1, -1};

  void watch() {
    const mission* m = current_mission;
    if (m == nullptr || g_window_manager.top_id() != window_id::mission_screen) return;
    int ragdolls = 0, frozen_now = 0, fading_now = 0;
    for_each_live_agent(m->agents, [&](const agent& a) {
      if (a.ragdoll != nullptr) ++ragdolls;
      if (a.index == m->player_agent || a.body_frozen == 0) return;
      ++frozen_now;
      if (a.presence == agent_presence_fading || a.presence == agent_presence_removed) ++fading_now;
    });
    most_ragdolls = std::max(most_ragdolls, ragdolls);
    most_corpses = std::max(most_corpses, m->corpses.size());
    frozen = frozen_now;
    fading = fading_now;
    levels[0] = g_game_options.corpses_level;
    levels[1] = g_game_options.ragdolls_level;
    limits[0] = g_game_options.corpse_limit;
    limits[1] = g_game_options.ragdoll_limit;
  }
};

class CorpsesAndRagdolls : public test::recorded_outcome {
 protected:
  // The options at their defaults (3 and 3: at most 20 corpses and 5 ragdolls).
  static void start_at_defaults() {
    g_game_options.set_corpses_level(3);
    g_game_options.set_ragdolls_level(3);
  }
  // The recording's keys and clicks in the options dropped, the pointer's
  // moves kept for the debrief's Done.
  static void no_options(std::vector<recorded_input_event>& events) {
    std::erase_if(events, [](const recorded_input_event& e) {
      return e.what != recorded_input_event::kind::move && e.frame >= first_menu_frame + 100 &&
             e.frame < first_menu_frame + 1000;
    });
  }
};

TEST_F(CorpsesAndRagdolls, NoneOfEitherLeavesNoRagdollAndFadesEveryBody) {
  // The same battle with the options left alone first.
  bodies_seen kept;
  ASSERT_TRUE(replay("corpses_and_ragdolls_none.txt", [&kept] { kept.watch(); }, start_at_defaults, no_options));
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu) << "the debrief's Done";
  EXPECT_EQ(kept.levels[0], 3);
  EXPECT_EQ(kept.limits[0], 20);
  EXPECT_EQ(kept.limits[1], 5);
  ASSERT_GE(kept.frozen, 5) << "the five looters lie dead";
  EXPECT_GE(kept.most_ragdolls, 1);
  EXPECT_LE(kept.most_ragdolls, 5);
  EXPECT_EQ(kept.most_corpses, static_cast<std::size_t>(kept.frozen)) << "every body kept, fewer than 20";
  EXPECT_EQ(kept.fading, 0);

  bodies_seen none;
  ASSERT_TRUE(replay("corpses_and_ragdolls_none.txt", [&none] { none.watch(); }, start_at_defaults));
  // "0" is each list's sixth item: the choice 5 - 5 = 0, the limits 0.
  EXPECT_EQ(none.levels[0], 0);
  EXPECT_EQ(none.levels[1], 0);
  EXPECT_EQ(none.limits[0], 0);
  EXPECT_EQ(none.limits[1], 0);
  ASSERT_GE(none.frozen, 5);
  EXPECT_EQ(none.most_ragdolls, 0) << "no ragdoll is made under a limit of 0";
  EXPECT_EQ(none.most_corpses, 0u) << "a body joins the queue and leaves it at once";
  EXPECT_EQ(none.fading, none.frozen) << "every frozen body fades out";
}

// A dead man's skeleton as it was frozen: every bone's place in the body,
// and every skinned mesh's bone palette.
struct frozen_pose {
  std::vector<hm::frame> bones;
  std::vector<std::vector<float>> palettes;
};

void for_each_skinned_mesh(skeleton_instance& skel, const std::function<void(const mesh&)>& f) {
  for (const auto& m : skel.skinned_meshes)
    if (m) f(*m);
  for (lod_mesh_group* g : skel.skinned_lod_groups) {
    if (!g) continue;
    for (int level = 0; level < g->lod_count; ++level)
      for (const mesh* m : g->lods[static_cast<std::size_t>(level)])
        if (m) f(*m);
  }
}

frozen_pose pose_of(skeleton_instance& skel) {
  frozen_pose p;
  for (int b = 0; b < skel.bone_count; ++b) p.bones.push_back(skel.pose_frame(b));
  for_each_skinned_mesh(skel, [&p](const mesh& m) { p.palettes.push_back(m.bone_palette); });
  return p;
}

bool same_frame(const hm::frame& a, const hm::frame& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.origin.z == b.origin.z && a.rot.s.x == b.rot.s.x &&
         a.rot.s.y == b.rot.s.y && a.rot.s.z == b.rot.s.z && a.rot.f.x == b.rot.f.x && a.rot.f.y == b.rot.f.y &&
         a.rot.f.z == b.rot.f.z && a.rot.u.x == b.rot.u.x && a.rot.u.y == b.rot.u.y && a.rot.u.z == b.rot.u.z;
}

// The same battle at the default limits: each looter that falls has his
// skeleton frozen where he lies. From then on his bones stay where they
// were and no mesh of his is skinned again (its palette stays as it was);
// every mesh skinned on the processor (of his skinned groups, every level
// of detail they hold) had its geometry baked into the static pool when he
// was frozen.
TEST_F(CorpsesAndRagdolls, AFallenMansSkeletonIsFrozenWithItsPoseBakedIntoTheStaticPool) {
  std::map<int, frozen_pose> first_seen;
  std::map<int, int> frames_watched;
  int moved_after_freezing = 0;
  int processor_meshes = 0;
  int processor_meshes_not_baked = 0;
  const auto watch = [&] {
    const mission* m = current_mission;
    if (m == nullptr || g_window_manager.top_id() != window_id::mission_screen) return;
    for_each_live_agent(m->agents, [&](const agent& a) {
      if (a.index == m->player_agent || a.is_alive() || a.body_frozen == 0 || !a.agent_entity ||
          !a.agent_entity->animated_skeleton)
        return;
      skeleton_instance& skel = *a.agent_entity->animated_skeleton;
      EXPECT_EQ(skel.frozen, 1) << "agent " << a.index;
      auto [kept, first] = first_seen.try_emplace(a.index, pose_of(skel));
      ++frames_watched[a.index];
      if (first) {
        for_each_skinned_mesh(skel, [&](const mesh& mm) {
          const shader* sh = mm.mat ? mm.mat->shader_ptr : nullptr;
          if (sh && (sh->flags & shader::flag_skinned)) return;
          ++processor_meshes;
          if (mm.buffers[0].second_word != 0) ++processor_meshes_not_baked;
        });
        return;
      }
      const frozen_pose now = pose_of(skel);
      bool same = now.bones.size() == kept->second.bones.size() && now.palettes == kept->second.palettes;
      for (std::size_t b = 0; same && b < now.bones.size(); ++b) same = same_frame(now.bones[b], kept->second.bones[b]);
      if (!same) ++moved_after_freezing;
    });
  };
  ASSERT_TRUE(replay("corpses_and_ragdolls_none.txt", watch, start_at_defaults, no_options));
  ASSERT_GE(first_seen.size(), 5u) << "the five looters lie dead";
  int watched_long = 0;
  for (const auto& [index, frames] : frames_watched) watched_long += frames > 30 ? 1 : 0;
  EXPECT_GE(watched_long, 5) << "each body watched for more than half a second after it was frozen";
  EXPECT_EQ(moved_after_freezing, 0);
  EXPECT_GT(processor_meshes, 0);
  EXPECT_EQ(processor_meshes_not_baked, 0);
}

}  // namespace
