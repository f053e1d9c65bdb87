#include "mission/setup/agent_meshes.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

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

// The named piece at every level of detail the resources hold for it, as
// copies the skeleton's owner keeps; none (with a log line) when no mesh has
// the name.
std::unique_ptr<lod_mesh_group> named_group(const ruv_string& name, const char* owner) {
  if (name.length() == 0) return nullptr;
  std::unique_ptr<lod_mesh_group> g = g_resource_manager.create_lod_mesh_group(name, 0);
  if (g->lod_count == 0) {
    log_line(std::string(owner) + ": no mesh " + name.c_str());
    return nullptr;
  }
  g->name = name;
  return g;
}

// A piece skinned over the whole body is drawn at the level of detail its
// distance asks for; the skeleton keeps the group for us.
void put_skinned(skeleton_instance& skel, std::unique_ptr<lod_mesh_group> g) {
  if (!g) return;
  skel.skinned_lod_groups.push_back(g.get());
  skel.owner_lod_groups.push_back(std::move(g));
}

// A group made with weights follows the whole skeleton; any other hangs from
// the bone (the root when the skeleton is shorter), placed by `f`.
void put_group_on_bone(skeleton_instance& skel, std::unique_ptr<lod_mesh_group> g, int bone, const frame& f) {
  if (!g) return;
  const bool rigged = std::any_of(g->lods[0].begin(), g->lods[0].end(),
                                  [](const mesh* m) { return m && !m->get_bone_weights().empty(); });
  if (rigged) {
    put_skinned(skel, std::move(g));
    return;
  }
  g->transform_all(f);
  skel.attach_to_bone(bone >= 0 && bone < static_cast<int>(skel.bones.size()) ? bone : 0, std::move(g));
}

// The groups an earlier dressing of this skeleton made go with it.
void drop_own_skinned_groups(skeleton_instance& skel) {
  std::erase_if(skel.skinned_lod_groups, [&skel](const lod_mesh_group* g) {
    return std::any_of(skel.owner_lod_groups.begin(), skel.owner_lod_groups.end(),
                       [g](const std::unique_ptr<lod_mesh_group>& own) { return own.get() == g; });
  });
  skel.owner_lod_groups.clear();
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

// A horse is struck on its neck and head (bones 4 to 7) within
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
  drop_own_skinned_groups(skel);
  if (const item_kind* kind = horse.get_kind()) {
    const ruv_string name = kind->get_mesh_name(horse.modifier());
    put_group_on_bone(skel, named_group(name, (std::string("Item ") + kind->id.c_str()).c_str()), 0, frame::identity());
  }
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
    if (it.get_kind() == nullptr) {
      // An item no kind of the module stands for is left off the man, and
      // said, so a broken troop or script shows in the log.
      if (it.kind >= 0) log_line("Error: Invalid item\n");
      return nullptr;
    }
    sums.head += it.get_head_armor();
    sums.body += it.get_body_armor();
    sums.legs += it.get_leg_armor();
    return &it;
  };
  const auto group_of = [](const item& it) {
    return named_group(it.get_kind()->get_mesh_name(it.modifier()), (std::string("Item ") + it.get_kind()->id.c_str()).c_str());
  };
  drop_own_skinned_groups(skel);
  // What is merged into the body, each piece bound to its bone; skinned last,
  // when it holds anything.
  auto merged = std::make_unique<lod_mesh_group>();

  // Head: a closed helmet hides the face, hair and beard.
  const frame on_head = head_frame();
  if (const item* helmet = worn(equipment_slot::head)) {
    const item_kind& kind = *helmet->get_kind();
    const bool open_face = (kind.flags & item_flag::hero_forbidden) == 0;
    if ((kind.flags & item_flag::skinned_bits) == item_flag::skinned_bits) {
      std::unique_ptr<lod_mesh_group> g = group_of(*helmet);
      if (g && open_face) g->for_each_mesh([&](mesh& m) { fit_to_head(m, s, face.morph_weights); });
      put_skinned(skel, std::move(g));
    } else if (std::unique_ptr<lod_mesh_group> g = group_of(*helmet)) {
      if (open_face) g->for_each_mesh([&](mesh& m) { fit_to_head(m, s, face.morph_weights); });
      put_group_on_bone(skel, std::move(g), agent_bone_head, on_head);
      a.item_bones[static_cast<std::size_t>(equipment_slot::head)] = agent_bone_head;
    }
    if ((kind.flags & item_flag::hero_forbidden) != 0) face = skin_face{};
  }
  put_group_on_bone(skel, std::move(face.head), agent_bone_head, on_head);
  put_group_on_bone(skel, std::move(face.beard), agent_bone_head, on_head);
  put_group_on_bone(skel, std::move(face.hair), agent_bone_head, on_head);

  // Body: the skin's own body counts as covering the legs.
  if (const item* body = worn(equipment_slot::body)) {
    sums.legs_covered = (body->get_kind()->flags & item_flag::covers_legs) != 0;
    std::unique_ptr<lod_mesh_group> g = group_of(*body);
    const int k = static_cast<int>(s.flags & 7u);
    if (g && k != 0) g->for_each_mesh([k](mesh& m) { m.set_vertex_anim_time(10.0f * static_cast<float>(k)); });
    put_skinned(skel, std::move(g));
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
      const ruv_string cuff_name((std::string(glove.c_str()) + "x").c_str());
      const mesh* cuff = g_resource_manager.find_mesh(cuff_name);
      if (cuff == nullptr) continue;
      if (skinning_on_device) {
        // Bound whole to the wrist, it bends with the body it joins.
        merged->append_group(*g_resource_manager.create_lod_mesh_group(cuff_name, 0), frame::identity(), at.wrist_bone);
      } else {
        put_on_bone(skel, cuff->create_copy(), at.wrist_bone);
      }
    }
  } else {
    put_on_bone(skel, tinted_copy(s.hand_left, skin_color), agent_bone_left_hand);
    put_on_bone(skel, tinted_copy(s.hand_right, skin_color), agent_bone_right_hand);
  }

  // Legs: a short body item leaves them to the trousers.
  if (!sums.legs_covered) {
    put_skinned(skel, named_group(ruv_string("def_trousers"), ("Agent " + std::to_string(a.index)).c_str()));
  }

  // Feet: a pair of boots named for the left foot, or one piece for both.
  // A pair joins the body group, each boot bound whole to its calf; a boot
  // kind with any of the skinned bits keeps its meshes' own weights.
  if (const item* boots = worn(equipment_slot::foot)) {
    const item_kind& kind = *boots->get_kind();
    const ruv_string name = kind.get_mesh_name(boots->modifier());
    const std::string n(name.c_str());
    if (!n.empty() && n.back() == 'L') {
      const bool own_weights = (kind.flags & item_flag::skinned_bits) != 0;
      const std::string owner = std::string("Item ") + kind.id.c_str();
      for (const auto& [letter, bone] : {std::pair{'L', agent_bone_left_calf}, std::pair{'R', agent_bone_right_calf}}) {
        if (std::unique_ptr<lod_mesh_group> boot = named_group(side_name(name, letter), owner.c_str()))
          merged->append_group(*boot, frame::identity(), own_weights ? -1 : bone);
      }
    } else {
      put_skinned(skel, group_of(*boots));
    }
  } else {
    put_on_bone(skel, tinted_copy(s.calf_left, skin_color), agent_bone_left_calf);
    put_on_bone(skel, tinted_copy(s.calf_right, skin_color), agent_bone_right_calf);
  }
  if (merged->lod_count > 0) put_skinned(skel, std::move(merged));
  return sums;
}

}  // namespace hm
