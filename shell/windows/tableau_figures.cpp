/*
 * Builds the posed figures that a tableau's scene asks for. A request with a troop index takes the
 * troop's skin skeleton and dresses it from the troop. A request with no troop index needs a horse
 * item inside the item table and uses the "skel_horse" skeleton. Either way, a fresh skeleton
 * instance with one channel is placed at the tableau scale. It then gets its bounds, is held on
 * one key frame of the requested action, and is updated once, so the pose is ready before the
 * single draw.
 */
#include "shell/windows/tableau_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/skeleton.h"
#include "mission/records/agent.h"
#include "mission/setup/agent_meshes.h"
#include "mission/setup/agent_visuals.h"
#include "mission/setup/module_mission_setup.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/records/action_table.h"
#include "module/records/item_kind.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/strategic_entity.h"
#include "widgets/tableau/carried_items.h"

namespace hm {

namespace {

// The key frame the figure holds: the action's first sequence at `time`
// thousandths of a second from its start (wrapping over the sequence), its
// first frame for a time below 0.
bool hold_action_pose(skeleton_instance& skel, int action, std::int64_t time) {
  // Worked example: first frame 10, last frame 30, duration 2 s and time 2500 give fmod(2.5, 2) =
  // 0.5 s; 0.5 / 2 × 20 = 5, so key 15. The min keeps a rounded key from passing the last frame.
  // False means there is no pose to hold, and the caller then zeroes the channel's weight.
  if (action < 0 || action >= g_action_table.count()) return false;
  const action_record& a = g_action_table.actions[static_cast<std::size_t>(action)];
  if (a.sequences.empty() || a.sequences.front().animation == nullptr) return false;
  const action_sequence& seq = a.sequences.front();
  std::int32_t key = seq.first_frame;
  if (time > 0 && seq.duration > 0.0f && seq.last_frame > seq.first_frame) {
    const float seconds = std::fmod(static_cast<float>(time) / 1000.0f, seq.duration);
    key += static_cast<std::int32_t>(
        std::lround(seconds / seq.duration * static_cast<float>(seq.last_frame - seq.first_frame)));
    key = std::min(key, seq.last_frame);
  }
  // Channel 0 plays once over a range of one frame, so the skeleton stays on that key.
  anim_channel& hold = skel.channels[0];
  hold.animation = seq.animation;
  hold.frame_range[0] = hold.frame_range[1] = key;
  hold.play_mode = anim_play_once;
  hold.weight = hold.target_weight = 1.0f;
  hold.start_tick = clock_ticks(clock_real_time);
  return true;
}

// A troop dressed as its agents are: its own items slot by slot, the body,
// head and limbs built as for an agent, and the weapons it carries hung at
// their carry places.
void dress_troop(skeleton_instance& skel, const troop& t, int troop_index, const skin& s, int skin_index) {
  // A temporary agent carries the troop's equipment so that the agent mesh builders can be reused.
  // Its item bones start at -1, meaning nothing is attached yet.
  agent a;
  a.troop = troop_index;
  a.item_bones.fill(-1);
  equip_from_troop(a, t);
  // Heroes decode their stored face code. Other troops derive a face from the skin, the troop
  // index and both face-code words.
  const bool coded_face = t.is_hero();
  const face_state face =
      coded_face ? decode_face_code(t.face_code_1, s, skin_index)
                 : face_of_seed(s, skin_index, troop_index, t.face_code_1, t.face_code_2);
  build_agent_meshes(skel, a, s,
                     build_skin_face(s, face, face_variation_setting(), g_resource_manager.pixel_shaders_in_use()),
                     skin_color_of(s, face));
  // Only the weapon slots are offered to the carry chooser, and any armour slots are left out.
  std::array<item, equipment_slot::weapon_count> weapons{};
  std::copy_n(a.equipment.begin(), equipment_slot::weapon_count, weapons.begin());
  const std::array<carried_item_choice, equipment_slot::weapon_count> carried = choose_carried_items(weapons, g_item_kinds);
  const int bones = static_cast<int>(skel.bones.size());
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const carried_item_choice& c = carried[static_cast<std::size_t>(slot)];
    // Only items chosen to be shown, whose carry bone exists in this skeleton, get a mesh
    // attached.
    if (c.what != carried_item_choice::action::show || c.carry.bone < 0 || c.carry.bone >= bones) continue;
    std::unique_ptr<mesh> m = item_mesh(weapons[static_cast<std::size_t>(slot)]);
    if (m) skel.attach_mesh_to_bone(c.carry.bone, std::move(m), c.carry.placement);
  }
}

}  // namespace

void build_tableau_figure(const tableau_figure_request& request, entity& e) {
  auto* figure = dynamic_cast<strategic_entity*>(&e);
  // An entity that is not a strategic entity is left untouched.
  if (!figure) return;
  const skeleton* body = nullptr;
  const troop* t = nullptr;
  const skin* s = nullptr;
  int skin_index = 0;
  if (request.troop >= 0) {
    t = g_game ? g_game->find_troop(request.troop) : nullptr;
    if (!t) return;
    skin_index = t->get_skin();
    // A skin index past the skin table stops the build before any skeleton is made.
    if (skin_index >= g_skins.count()) return;
    s = &g_skins.skins[static_cast<std::size_t>(skin_index)];
    body = s->body_skeleton;
  } else {
    if (request.horse_item < 0 || request.horse_item >= static_cast<int>(g_item_kinds.size())) return;
    body = static_cast<const skeleton*>(g_resource_manager.find(skeleton_resource_type_id, ruv_string("skel_horse")));
  }
  if (!body) return;
  // The new instance replaces any skeleton the entity already had.
  figure->animated_skeleton = std::make_unique<skeleton_instance>(clock_real_time);
  skeleton_instance& skel = *figure->animated_skeleton;
  skel.set_skeleton(*body);
  skel.add_channels(1);
  if (t) {
    dress_troop(skel, *t, request.troop, *s, skin_index);
  } else {
    item horse;
    horse.kind = request.horse_item;
    build_horse_meshes(skel, horse);
  }
  figure->set_frame_and_scale(request.placement,
                              vec3(tableau_figure_scale, tableau_figure_scale, tableau_figure_scale));
  // The second argument is true only for the horse figure.
  set_agent_entity_bounds(*figure, t == nullptr);
  // The pose is taken now: the tableau's scene is drawn once, right after
  // its block has filled it.
  if (!hold_action_pose(skel, request.animation, request.time)) skel.channels[0].weight = 0.0f;
  // A zero-second update applies the held pose to the bones at the figure's frame at once.
  skel.update(0.0f, figure->frame);
}

}  // namespace hm
