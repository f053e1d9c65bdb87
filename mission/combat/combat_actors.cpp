/*
 * Reads agent records for the combat rules: wielded items through each hand's slot index into the
 * equipment, troops and skills through the running game and script host, bone frames from the
 * posed skeleton, and velocities. Each lookup checks its indices and falls back to an empty item,
 * null, -1, 0 or a frame derived from the body.
 */
#include "mission/combat/combat_actors.h"

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "script/host/script_host.h"

namespace hm {

item agent_wielded_item(const agent& a, int hand) {
  if (hand < 0 || hand > 1) return item{};
  const int slot = a.wielded_slots[static_cast<std::size_t>(hand)];
  // A slot outside the equipment range, such as -1 for an empty hand, gives an empty item.
  if (slot < 0 || slot >= equipment_slot::count) return item{};
  return a.equipment[static_cast<std::size_t>(slot)];
}

void agent_set_wielded_item_mode(agent& a, int hand) {
  const item_kind* k = item_kind_of(agent_wielded_item(a, hand));
  if (k == nullptr) return;
  const int type = k->type();
  if (type == item_type::shield) {
    a.wield_mode = 3;
  } else if (item_type::is_ranged_weapon(type)) {
    const std::uint64_t style = (k->capabilities >> 12) & 0xFFu;
    a.wield_mode = style == 0x20u || style == 0x30u ? 1 : 0;
  } else {
    a.wield_mode = 1;
  }
}

const item_kind* item_kind_of(const item& it) { return it.kind < 0 ? nullptr : it.get_kind(); }

const troop* agent_troop_record(const agent& a) {
  if (a.troop < 0 || !g_game) return nullptr;
  return g_game->find_troop(a.troop);
}

int agent_troop_skill(const mission&, const agent& a, int skill) {
  const troop* t = agent_troop_record(a);
  if (t == nullptr) return -1;
  // In a battle the module's own modifier counts (its skill script).
  if (const script_module_host* module = current_script_host().module) {
    return module->troop_effective_skill_level(a.troop, skill);
  }
  return t->get_skill_level(skill);
}

int agent_skill_or_zero(const mission& m, const agent& a, int skill) {
  const int level = agent_troop_skill(m, a, skill);
  return level < 0 ? 0 : level;
}

frame agent_bone_world_frame(const agent& a, int bone) {
  if (a.agent_entity != nullptr) {
    const skeleton_instance* s = a.agent_entity->animated_skeleton.get();
    // The bone must lie within both the skeleton's count and its bone array.
    if (s != nullptr && bone >= 0 && bone < s->bone_count && bone < static_cast<int>(s->bones.size()))
      return a.agent_entity->frame.transform_frame_to_global(s->pose_frame(bone));
  }
  frame f = a.body_frame;
  f.origin.z += a.is_horse() ? 1.3f : 1.2f;
  return f;
}

vec3 agent_world_velocity(const mission& m, const agent& a) {
  // A rider whose horse is not found falls back to his own planar velocity.
  if (a.mount >= 0) {
    const agent* horse = m.get_agent(a.mount);
    if (horse != nullptr) return horse->forward() * horse->forward_speed;
  }
  return vec3(a.velocity.x, a.velocity.y, 0.0f);
}

}  // namespace hm
