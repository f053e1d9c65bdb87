/*
 * Shows, hides and moves the meshes that picture an agent's items, whether they sit on separate
 * item entities or hang directly on the agent's skeleton. Show words are rewritten on every mesh
 * and level-of-detail group of an entity. The skeleton helpers take meshes or missile groups off
 * one bone attachment and attach them again on the bone and frame named by the slot's item
 * display. for_each_slot_item_mesh is the shared way to reach a slot's meshes; the animation-time
 * setters and the ammo counter go through it, so they behave the same whether the item has an
 * entity or only bone copies.
 */
#include "mission/agent/item_visibility.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"
#include "mission/records/agent.h"
#include "module/records/item_kind.h"
#include "render/entity/skeleton_instance.h"
#include "render/entity/entity.h"

namespace hm {

namespace {

// Change maps an old mask to a new one. Only each group's own word changes, not the meshes inside
// its levels.
template <typename Change>
void change_show_words(entity& e, Change change) {
  for (auto& m : e.meshes) {
    if (m) m->visibility_mask = change(m->visibility_mask);
  }
  for (auto& g : e.lod_mesh_groups) {
    if (g) g->visibility_mask = change(g->visibility_mask);
  }
}

// Unlike change_show_words, this walks into every level of each LOD group, so a mesh listed in
// several levels is visited once per listing.
void visit_entity_meshes(const entity& e, const std::function<void(mesh&)>& visit) {
  for (const auto& m : e.meshes)
    if (m) visit(*m);
  for (const auto& g : e.lod_mesh_groups) {
    if (!g) continue;
    for (const auto& level : g->lods)
      for (mesh* m : level)
        if (m != nullptr) visit(*m);
  }
}

}  // namespace

void set_entity_show_word(entity& e, std::uint32_t mask) {
  change_show_words(e, [mask](std::uint32_t) { return mask; });
}

void cut_entity_show_word(entity& e, std::uint32_t mask) {
  change_show_words(e, [mask](std::uint32_t old) { return old & mask; });
}

// Also null when the slot number is out of range or the slot's item kind is negative, so a wielded
// slot that no longer holds an item yields nothing.
entity* wielded_item_entity(const agent& a, int hand) {
  if (hand < 0 || hand > 1) return nullptr;
  const int slot = a.wielded_slots[static_cast<std::size_t>(hand)];
  if (slot < 0 || slot >= equipment_slot::weapon_count) return nullptr;
  if (a.equipment[static_cast<std::size_t>(slot)].kind < 0) return nullptr;
  return a.item_entities[static_cast<std::size_t>(slot)];
}

// Each slot's missile group is found by pointer among all bone attachments. hung_on is the index
// of the first attachment that holds it and is taken as its bone. The skeleton is dereferenced
// further down only after a holder was found, and finding one requires a skeleton.
void hang_shield_missiles(agent& a) {
  skeleton_instance* skel = a.agent_entity != nullptr ? a.agent_entity->animated_skeleton.get() : nullptr;
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    lod_mesh_group*& group = a.shield_missiles[static_cast<std::size_t>(slot)];
    if (group == nullptr) continue;
    int hung_on = -1;
    if (skel != nullptr) {
      const std::vector<bone_attachment>& bones = std::as_const(*skel).attachments();
      for (std::size_t b = 0; b < bones.size() && hung_on < 0; ++b) {
        for (const auto& g : bones[b].lod_groups) {
          if (g.get() == group) hung_on = static_cast<int>(b);
        }
      }
    }
    // A skeleton that dropped its attachments took the group with it.
    if (hung_on < 0) {
      group = nullptr;
      continue;
    }
    const item_kind* kind = a.equipment[static_cast<std::size_t>(slot)].get_kind();
    const agent::item_display& d = a.item_displays[static_cast<std::size_t>(slot)];
    // When the slot holds no shield, or the display bone lies outside the skeleton, the group is
    // hidden with mask 0 but stays on its current bone. A shown group gets the display's placement
    // even when it already hangs on the right bone.
    const bool shown = kind != nullptr && kind->type() == item_type::shield && d.bone >= 0 && d.bone < skel->bone_count;
    group->visibility_mask = shown ? 0xFFFFu : 0u;
    if (!shown) continue;
    group->group_frame = d.placement;
    if (d.bone == hung_on) continue;
    // The group is moved, not copied: its unique_ptr leaves the old attachment, whose
    // lod_group_count is kept in step by hand, and attach_to_bone takes ownership. The search
    // cannot return end, because the loop above found this same pointer in this attachment.
    bone_attachment& from = skel->attachments_to_change()[static_cast<std::size_t>(hung_on)];
    const auto it = std::find_if(from.lod_groups.begin(), from.lod_groups.end(),
                                 [group](const std::unique_ptr<lod_mesh_group>& g) { return g.get() == group; });
    std::unique_ptr<lod_mesh_group> taken = std::move(*it);
    from.lod_groups.erase(it);
    --from.lod_group_count;
    skel->attach_to_bone(d.bone, std::move(taken));
  }
}

void hang_weapon_meshes_on_skeleton(agent& a) {
  if (a.agent_entity == nullptr || !a.agent_entity->animated_skeleton) return;
  skeleton_instance& skel = *a.agent_entity->animated_skeleton;
  if (skel.bones.empty()) return;
  // Every weapon's mesh off the skeleton first, so that moving one cannot
  // change which copy the next slot finds.
  std::array<std::unique_ptr<mesh>, equipment_slot::weapon_count> taken;
  // Each slot takes the first mesh, searching the bones in order, whose name matches the item's
  // mesh name for the item's modifier. A slot whose item has no kind, or whose mesh is not found,
  // stays empty and is skipped in the second loop.
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* kind = it.get_kind();
    if (kind == nullptr) continue;
    const ruv_string name = kind->get_mesh_name(it.modifier());
    for (bone_attachment& bone : skel.attachments_to_change()) {
      // The loop breaks right after the erase, so the invalidated iterator is never advanced.
      for (auto m = bone.meshes.begin(); m != bone.meshes.end(); ++m) {
        if (!*m || !((*m)->name == name)) continue;
        taken[static_cast<std::size_t>(slot)] = std::move(*m);
        bone.meshes.erase(m);
        break;
      }
      if (taken[static_cast<std::size_t>(slot)]) break;
    }
  }
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    std::unique_ptr<mesh>& m = taken[static_cast<std::size_t>(slot)];
    if (!m) continue;
    const agent::item_display& d = a.item_displays[static_cast<std::size_t>(slot)];
    const bool shown = d.bone >= 0;
    // A skeleton shorter than the engine's numbering holds it by its root.
    const int bone = shown && d.bone < static_cast<int>(skel.bones.size()) ? d.bone : 0;
    // For example, a display bone of 12 on a 10-bone skeleton hangs the mesh on bone 0 at the
    // identity frame, because the placement only fits the named bone, and item_bones records 0. A
    // display bone of -1 hides the mesh on bone 0 and records -1.
    m->visibility_mask = shown ? 0xFFFFu : 0u;
    a.item_bones[static_cast<std::size_t>(slot)] = shown ? bone : -1;
    skel.attach_mesh_to_bone(bone, std::move(m), bone == d.bone ? d.placement : frame::identity());
  }
}

// The function returns after visiting the entity's meshes, so bone copies are visited only when
// the slot has no item entity.
void for_each_slot_item_mesh(const agent& a, int slot, const std::function<void(mesh&)>& visit) {
  if (slot < 0 || slot >= equipment_slot::weapon_count) return;
  const item& it = a.equipment[static_cast<std::size_t>(slot)];
  const item_kind* kind = it.get_kind();
  if (kind == nullptr) return;
  // The item's own entity (not its second mesh nor its sheath).
  if (const entity* e = a.item_entities[static_cast<std::size_t>(slot)]) {
    visit_entity_meshes(*e, visit);
    return;
  }
  if (a.agent_entity == nullptr || !a.agent_entity->animated_skeleton) return;
  // No entities: the copies of the item's mesh hung on the bones (the
  // skeleton keeps the last search's answer: an archer's bow is looked for
  // every frame).
  for (mesh* m : a.agent_entity->animated_skeleton->attached_meshes_named(kind->mesh_name_ref(it.modifier())))
    visit(*m);
}

// The hand's slot index is passed on unchecked; for_each_slot_item_mesh rejects an index outside
// the weapon slots, such as -1 for an empty hand.
void set_held_item_anim_time(const agent& a, int hand, float time) {
  if (hand < 0 || hand > 1) return;
  for_each_slot_item_mesh(a, a.wielded_slots[static_cast<std::size_t>(hand)],
                          [time](mesh& m) { m.set_vertex_anim_time(time); });
}

void set_dressed_held_item_anim_times(const agent& a) {
  set_held_item_anim_time(a, 0, dressed_held_item_anim_time);
  set_held_item_anim_time(a, 1, dressed_held_item_anim_time);
}

// For example, a quiver with 12 arrows that is drawn in a hand counts 11 pieces, giving time
// (11*5+5)*2 = 120, and an empty quiver gives 10. The hand rule only lowers a positive count, so
// the count never goes below 0.
void update_ammo_meshes(agent& a) {
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* kind = it.get_kind();
    if (kind == nullptr) continue;
    const int type = kind->type();
    if (type != item_type::arrows && type != item_type::bolts && type != item_type::thrown) continue;
    int pieces = it.get_remaining_ammo();
    if (pieces > 0 && (slot == a.wielded_slots[0] || slot == a.wielded_slots[1])) --pieces;
    const float time = static_cast<float>(pieces * 5 + 5) * 2.0f;
    for_each_slot_item_mesh(a, slot, [time](mesh& m) { m.set_vertex_anim_time(time); });
  }
}

}  // namespace hm
