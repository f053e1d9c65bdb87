/*
 * Sets how a wielded launcher and its ammunition look. The two setters write a vertex-animation
 * time or a show word into every mesh `for_each_slot_item_mesh` yields for a slot. The two timing
 * functions turn an action's progress into the time those setters take.
 */
#include "mission/weapons/held_item_look.h"

#include <algorithm>

#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/item_visibility.h"
#include "mission/control/weapon_choice.h"
#include "mission/records/agent.h"
#include "module/records/item_kind.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

void set_slot_item_anim_time(const agent& a, int slot, float time) {
  for_each_slot_item_mesh(a, slot, [time](mesh& m) { m.set_vertex_anim_time(time); });
}

void set_slot_item_show_word(const agent& a, int slot, std::uint32_t mask) {
  for_each_slot_item_mesh(a, slot, [mask](mesh& m) { m.visibility_mask = mask; });
}

// For example, progress 0.66 gives 0.2·2.5 = 0.5, a time of 50; progress 0.86 and above gives 100.
float bow_draw_time(float progress) {
  if (!(progress > 0.46f)) return launcher_slack;
  return std::min(std::max((progress - 0.46f) * 2.5f, 0.0f), 1.0f) * launcher_drawn;
}

// Mounted, progress 0.33 is halfway through 0.16 to 0.5 and gives 50; below `from` gives 0.
float crossbow_span_time(float progress, bool mounted) {
  const float from = mounted ? 0.16f : 0.4f;
  const float to = mounted ? 0.5f : 0.66f;
  return std::clamp((progress - from) / (to - from), 0.0f, 1.0f) * launcher_drawn;
}

entity* held_ammunition_entity(const agent& a) {
  const int weapon_slot = a.wielded_slots[0];
  if (weapon_slot < 0 || weapon_slot >= equipment_slot::weapon_count) return nullptr;
  const item& weapon = a.equipment[static_cast<std::size_t>(weapon_slot)];
  const item_kind* kind = weapon.get_kind();
  if (kind == nullptr) return nullptr;
  // Skips the launcher's own slot and returns the first existing extra entity among the feeding
  // slots; a feeding slot without an entity is passed over.
  for (int s = 0; s < equipment_slot::weapon_count; ++s) {
    if (s == weapon_slot || !ammunition_feeds(kind->type(), weapon.kind, a.equipment[static_cast<std::size_t>(s)]))
      continue;
    if (entity* e = a.slot_extra_entities[static_cast<std::size_t>(s)][0]) return e;
  }
  return nullptr;
}

}  // namespace hm
