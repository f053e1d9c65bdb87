#pragma once
// A man's meshes on his skeleton from what he wears: helmet, face, hair and
// beard on the head; the body item or the skin's own body; gloves or the
// skin's hands on the hands; boots or the skin's feet on the calves; the
// default trousers when nothing covers the legs. The armour of every worn
// piece is summed on the way.
#include <cstdint>

#include "module/media/skin.h"

namespace hm {

class entity;
class skeleton_instance;
struct agent;
struct item;

// The bones the meshes hang on, in the engine's numbering of a man.
inline constexpr int agent_bone_hips = 0;
inline constexpr int agent_bone_left_calf = 2;
inline constexpr int agent_bone_right_calf = 5;
inline constexpr int agent_bone_head = 9;
inline constexpr int agent_bone_left_wrist = 12;
inline constexpr int agent_bone_left_hand = 13;
inline constexpr int agent_bone_right_wrist = 17;
inline constexpr int agent_bone_right_hand = 18;


struct agent_armour_sums {
  std::int32_t head = 0;
  std::int32_t body = 0;
  std::int32_t legs = 0;
  bool legs_covered = false;
};

// Puts the worn pieces of `a`'s equipment (slots 4..7) and the skin's parts
// on `skel`, with the face already built for him. `skin_color` tints the
// skin's own body, hands and feet. A piece whose mesh no resource has is left
// out with a log line naming the item. A helmet that leaves the face open
// is shaped to the head as the hair is (each of its points moved as the
// nearest point of the skin's head is by the face's keys), so that it sits
// on a broad or a narrow head alike. A helmet hung on the head bone is
// recorded in the agent's item bones; a body item, skinned over the whole
// body, gives its triggers the hips (what they add goes to the first piece
// hung there). A glove's cuff (its side's mesh name with "x" added) is
// merged into a body group of its own, bound whole to the wrist, where the
// device skins (`skinning_on_device`, the pixel shaders' path), else hangs
// from the wrist; that group is skinned last, when it holds anything.
// The helmet, the body item, one-piece boots and the default trousers go on
// as level-of-detail groups of copies of every level the resources have for
// their mesh names: a helmet without weights hangs on the head bone, the
// rest are skinned. The skeleton keeps the skinned groups in
// `owner_lod_groups`, and dressing it again drops the ones the last dressing
// made.
agent_armour_sums build_agent_meshes(skeleton_instance& skel, agent& a, const skin& s, skin_face face,
                                     std::uint32_t skin_color, bool skinning_on_device = true);

// A horse's meshes on its skeleton: its item's, skinned as a level-of-detail
// group (or hung from the root when the mesh has no weights); and the hit radii of bones 4 to 7,
// which a blow strikes thicker than the ragdoll's bodies are.
void build_horse_meshes(skeleton_instance& skel, const item& horse);

// An agent's entity as culling and its character shadow see it: a sphere of
// 3.1 around a point 1.1 up a man (1.3 up a horse), and a shadow 1.1 wide
// under a man and 2.1 under a horse. The meshes hang on the skeleton, not on
// the entity, so its own bounds would be a point at the feet: call this once
// the entity is placed and scaled.
void set_agent_entity_bounds(entity& e, bool horse);

// Every vertex colour multiplied channel by channel by `argb`.
void tint_mesh(mesh& m, std::uint32_t argb);

}  // namespace hm
