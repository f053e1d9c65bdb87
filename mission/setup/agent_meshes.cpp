#include "mission/setup/agent_meshes.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/face_generation.h"
#include "mission/records/agent.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

namespace {

// The head and everything on it are drawn a little smaller than the skull so
// that the helmet, hair and beard sit over it without flicker.
constexpr float head_scale = 0.95f;

frame head_frame() {
  frame f = frame::identity();
  f.rot.s = f.rot.s * head_scale;
  f.rot.f = f.rot.f * head_scale;
  f.rot.u = f.rot.u * head_scale;
  return f;
}

// A mesh made in the figure's space with weights follows the whole skeleton;
// a held one hangs from the bone (the root when the skeleton is shorter than
// the engine's numbering).
void put_on_bone(skeleton_instance& skel, std::unique_ptr<mesh> m, int bone, const frame& f = frame::identity()) {
  if (!m) return;
  if (!m->get_bone_weights().empty()) {
    skel.skinned_meshes.push_back(std::move(m));
    return;
  }
  const int b = bone >= 0 && bone < static_cast<int>(skel.bones.size()) ? bone : 0;
  skel.attach_mesh_to_bone(b, std::move(m), f);
}

void put_skinned(skeleton_instance& skel, std::unique_ptr<mesh> m) {
  if (m) skel.skinned_meshes.push_back(std::move(m));
}

std::unique_ptr<mesh> named_mesh(const ruv_string& name, const item_kind& kind) {
  if (name.length() == 0) return nullptr;
  const mesh* m = g_resource_manager.find_mesh(name);
  if (m == nullptr) {
    log_line(std::string("Item ") + kind.id.c_str() + ": no mesh " + name.c_str());
    return nullptr;
  }
  return m->create_copy();
}

// A glove or boot of a pair: the item's mesh name with its last character
// made `side`.
ruv_string side_name(const ruv_string& name, char side) {
  std::string n(name.c_str());
  if (!n.empty()) n.back() = side;
  return ruv_string(n.c_str());
}

// Every point of the mesh follows the one bone.
void rig_to_bone(mesh& m, int bone) {
  bone_weight_list list;
  list.bone = bone;
  const int points = static_cast<int>(m.get_points().size());
  for (int p = 0; p < points; ++p) list.weights.push_back(bone_weight{p, 1.0f});
  m.add_bone_weight_list(std::move(list));
}

std::unique_ptr<mesh> tinted_copy(const mesh* m, std::uint32_t argb) {
  if (m == nullptr) return nullptr;
  std::unique_ptr<mesh> out = m->create_copy();
  tint_mesh(*out, argb);
  return out;
}

// The head the skin's keys shape carries what is worn on it along: each
// point moves as the nearest point of the skin's head does.
void fit_to_head(mesh& m, const skin& s, const float (&weights)[face_morph_slots]) {
  if (s.head_mesh == nullptr || s.face_keys.empty() || m.get_points().empty()) return;
  apply_morph_keys_mapped(m, build_point_map(m, *s.head_mesh), s.face_keys, weights);
}

// A horse is struck on its hind leg, neck and head (bones 4 to 7) within
// these radii.
constexpr int horse_first_hit_bone = 4;
constexpr float horse_hit_radii[] = {0.2f, 0.25f, 0.25f, 0.3f};

// The sphere around an agent that culling tests, and its shadow's radius.
constexpr float agent_entity_radius = 3.1f;
constexpr float man_shadow_radius = 1.1f;
constexpr float horse_shadow_radius = 2.1f;
constexpr float man_centre_height = 1.1f;
constexpr float horse_centre_height = 1.3f;

}  // namespace

void build_horse_meshes(skeleton_instance& skel, const item& horse) {
  if (const item_kind* kind = horse.get_kind()) put_on_bone(skel, named_mesh(kind->get_mesh_name(horse.modifier()), *kind), 0);
  for (int i = 0; i < static_cast<int>(std::size(horse_hit_radii)); ++i) {
    skel.set_bone_hit_radius(horse_first_hit_bone + i, horse_hit_radii[i]);
  }
}

void set_agent_entity_bounds(entity& e, bool horse) {
  e.set_bounding_radius(agent_entity_radius);
  e.shadow_radius = horse ? horse_shadow_radius : man_shadow_radius;
  e.bounding_centre = vec3(0.0f, 0.0f, horse ? horse_centre_height : man_centre_height);
}

void tint_mesh(mesh& m, std::uint32_t argb) {
  if (argb == 0xFFFFFFFFu) return;
  const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
  m.make_geometry_own();
  m.multiply_vertex_colors(channel(16), channel(8), channel(0));
}

agent_armour_sums build_agent_meshes(skeleton_instance& skel, agent& a, const skin& s, skin_face face,
                                     std::uint32_t skin_color, bool skinning_on_device) {
  agent_armour_sums sums;
  const auto worn = [&](int slot) -> const item* {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    if (it.get_kind() == nullptr) return nullptr;
    sums.head += it.get_head_armor();
    sums.body += it.get_body_armor();
    sums.legs += it.get_leg_armor();
    return &it;
  };
  const auto mesh_of = [](const item& it) { return named_mesh(it.get_kind()->get_mesh_name(it.modifier()), *it.get_kind()); };

  // Head: a closed helmet hides the face, hair and beard.
  const frame on_head = head_frame();
  if (const item* helmet = worn(equipment_slot::head)) {
    const item_kind& kind = *helmet->get_kind();
    std::unique_ptr<mesh> m = mesh_of(*helmet);
    if (m && (kind.flags & item_flag::hero_forbidden) == 0) fit_to_head(*m, s, face.morph_weights);
    if (m && (kind.flags & item_flag::skinned_bits) == item_flag::skinned_bits) put_skinned(skel, std::move(m));
    else if (m) {
      put_on_bone(skel, std::move(m), agent_bone_head, on_head);
      a.item_bones[static_cast<std::size_t>(equipment_slot::head)] = agent_bone_head;
    }
    if ((kind.flags & item_flag::hero_forbidden) != 0) face = skin_face{};
  }
  put_on_bone(skel, std::move(face.head), agent_bone_head, on_head);
  put_on_bone(skel, std::move(face.beard), agent_bone_head, on_head);
  put_on_bone(skel, std::move(face.hair), agent_bone_head, on_head);

  // Body: the skin's own body counts as covering the legs.
  if (const item* body = worn(equipment_slot::body)) {
    sums.legs_covered = (body->get_kind()->flags & item_flag::covers_legs) != 0;
    std::unique_ptr<mesh> m = mesh_of(*body);
    const int k = static_cast<int>(s.flags & 7u);
    if (m && k != 0) m->set_vertex_anim_time(10.0f * static_cast<float>(k));
    put_skinned(skel, std::move(m));
    a.item_bones[static_cast<std::size_t>(equipment_slot::body)] = agent_bone_hips;
  } else {
    sums.legs_covered = true;
    put_skinned(skel, tinted_copy(s.body_mesh, skin_color));
  }

  // Hands: a glove of each side, and its cuff over the wrist where the
  // item's meshes have one.
  if (const item* gloves = worn(equipment_slot::hand)) {
    const item_kind& kind = *gloves->get_kind();
    const ruv_string name = kind.get_mesh_name(gloves->modifier());
    struct side {
      char letter;
      int hand_bone;
      int wrist_bone;
    };
    for (const side& at : {side{'L', agent_bone_left_hand, agent_bone_left_wrist},
                           side{'R', agent_bone_right_hand, agent_bone_right_wrist}}) {
      const ruv_string glove = side_name(name, at.letter);
      put_on_bone(skel, named_mesh(glove, kind), at.hand_bone);
      const mesh* cuff = g_resource_manager.find_mesh(ruv_string((std::string(glove.c_str()) + "x").c_str()));
      if (cuff == nullptr) continue;
      std::unique_ptr<mesh> m = cuff->create_copy();
      if (skinning_on_device) {
        // Rigged whole to the wrist, it bends with the body it joins.
        rig_to_bone(*m, at.wrist_bone);
        put_skinned(skel, std::move(m));
      } else {
        put_on_bone(skel, std::move(m), at.wrist_bone);
      }
    }
  } else {
    put_on_bone(skel, tinted_copy(s.hand_left, skin_color), agent_bone_left_hand);
    put_on_bone(skel, tinted_copy(s.hand_right, skin_color), agent_bone_right_hand);
  }

  // Legs: a short body item leaves them to the trousers.
  if (!sums.legs_covered) {
    const mesh* trousers = g_resource_manager.find_mesh(ruv_string("def_trousers"));
    if (trousers != nullptr) put_skinned(skel, trousers->create_copy());
    else log_line("Agent " + std::to_string(a.index) + ": no mesh def_trousers");
  }

  // Feet: a pair of boots named for the left foot, or one piece for both.
  if (const item* boots = worn(equipment_slot::foot)) {
    const ruv_string name = boots->get_kind()->get_mesh_name(boots->modifier());
    const std::string n(name.c_str());
    if (!n.empty() && n.back() == 'L') {
      put_on_bone(skel, named_mesh(name, *boots->get_kind()), agent_bone_left_calf);
      put_on_bone(skel, named_mesh(side_name(name, 'R'), *boots->get_kind()), agent_bone_right_calf);
    } else {
      put_skinned(skel, mesh_of(*boots));
    }
  } else {
    put_on_bone(skel, tinted_copy(s.calf_left, skin_color), agent_bone_left_calf);
    put_on_bone(skel, tinted_copy(s.calf_right, skin_color), agent_bone_right_calf);
  }
  return sums;
}

}  // namespace hm
