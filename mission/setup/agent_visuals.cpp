#include "mission/setup/agent_visuals.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/resource/resource_manager.h"
#include "mission/agent/agent_item_triggers.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/item_visibility.h"
#include "mission/control/weapon_choice.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/setup/agent_meshes.h"
#include "mission/setup/troop_choice.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/view/scene_view.h"
#include "script/state/script_state.h"
#include "widgets/tableau/tableau_manager.h"

namespace hm {

namespace {

// The event a worn item's triggers run with once its wearer is dressed.
constexpr int agent_item_dressed_event = -50;

int bone_named(const skeleton& s, const char* name) {
  for (std::size_t i = 0; i < s.bones.size(); ++i) {
    if (s.bones[i].name.equals_cstr(name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// A mesh with bone weights deforms with the whole skeleton; any other hangs
// from one bone (the skeleton's root when the bone is missing).
// The bone it hangs from, -1 for a skinned mesh or none.
int put_on_skeleton(skeleton_instance& skel, std::unique_ptr<mesh> m, const char* bone) {
  if (!m) return -1;
  if (!m->get_bone_weights().empty()) {
    skel.skinned_meshes.push_back(std::move(m));
    return -1;
  }
  const int b = skel.skeleton != nullptr ? std::max(0, bone_named(*skel.skeleton, bone)) : 0;
  skel.attach_mesh_to_bone(b, std::move(m), frame::identity());
  return b;
}

// The item's mesh for its modifier; an item whose mesh no resource file has
// shows nothing (a log line says which).
std::unique_ptr<mesh> item_mesh(const item& it) {
  const item_kind* kind = it.get_kind();
  if (kind == nullptr) return nullptr;
  const ruv_string name = kind->get_mesh_name(it.modifier());
  if (name.length() == 0) return nullptr;
  const mesh* m = g_resource_manager.find_mesh(name);
  if (m == nullptr) {
    log_line(std::string("Item ") + kind->id.c_str() + ": no mesh " + name.c_str());
    return nullptr;
  }
  return m->create_copy();
}

face_state face_of_seed(const skin& s, int skin_index, std::int32_t seed, const face_code& low,
                        const face_code& high) {
  std::vector<std::vector<std::int32_t>> hair_lists;
  for (const skin_face_texture& t : s.face_textures) hair_lists.push_back(t.hair_textures);
  return randomize_face_keys(static_cast<std::uint32_t>(seed), decode_face_code(low, s, skin_index),
                             decode_face_code(high, s, skin_index), hair_lists, s.constraints);
}

// The colour the skin's own body parts are tinted with: the face texture's.
std::uint32_t skin_color_of(const skin& s, const face_state& face) {
  if (face.face_texture < 0 || face.face_texture >= static_cast<int>(s.face_textures.size())) return 0xFFFFFFFFu;
  return s.face_textures[static_cast<std::size_t>(face.face_texture)].color_word;
}

void equip_from_troop(agent& a, const troop& t) {
  std::vector<std::int32_t> listed = a.spawn_items;
  for (int slot = 0; slot < equipment_slot::count; ++slot) {
    item& chosen = a.equipment[static_cast<std::size_t>(slot)];
    chosen = item{};
    a.slot_from_troop[static_cast<std::size_t>(slot)] = 0;
    if ((a.item_override_flags & (1u << slot)) == 0) {
      chosen = t.equipment[static_cast<std::size_t>(slot)];
      a.slot_from_troop[static_cast<std::size_t>(slot)] = 1;
      continue;
    }
    // The first listed item the troop may use in the slot, taken off the
    // list: a new one, whole (a shield handed out this way is raised like
    // the troop's own).
    for (std::int32_t& kind : listed) {
      if (kind < 0) continue;
      const item candidate = fresh_item(kind);
      if (!t.can_equip_item(candidate, slot)) continue;
      chosen = candidate;
      kind = -1;
      break;
    }
  }
}

void dress_agent(skeleton_instance& skel, agent& a, const troop& t, const skin& s, int skin_index) {
  // A hero wears the face his code gives, unless a seed asks for another and
  // he does not keep his own; everyone else's is drawn from the seed, or from
  // his troop when he has none.
  const bool coded_face = t.is_hero() && ((t.flags & troop_flag::keep_face) != 0 || a.face_seed < 0);
  const face_state face = coded_face ? decode_face_code(t.face_code_1, s, skin_index)
                                     : face_of_seed(s, skin_index, a.face_seed < 0 ? a.troop : a.face_seed,
                                                    t.face_code_1, t.face_code_2);
  // The face takes the device's pixel-shader flag (the hair colour is made
  // for the path that draws it) and the face-variation setting.
  build_agent_meshes(skel, a, s,
                     build_skin_face(s, face, face_variation_setting(), g_resource_manager.pixel_shaders_in_use()),
                     skin_color_of(s, face), g_scene_view.pixel_shaders);
  // The weapons go where they are carried once the entity stands (the
  // wielding puts each in its hand or at its carry place).
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    if (it.get_kind() != nullptr) put_on_skeleton(skel, item_mesh(it), "abdomen");
  }
}

namespace {

// The meshes that show a worn item on the agent's skeleton: every level of
// the group made from the item's mesh name. Each agent's group holds copies
// of its own, so what goes on them (a tableau) shows on this agent alone.
std::vector<mesh*> worn_item_meshes(const agent& a, const item& it) {
  std::vector<mesh*> out;
  const item_kind* kind = it.get_kind();
  const skeleton_instance* skel = a.agent_entity != nullptr ? a.agent_entity->animated_skeleton.get() : nullptr;
  if (kind == nullptr || skel == nullptr) return out;
  const ruv_string name = kind->get_mesh_name(it.modifier());
  for (const auto& g : skel->owner_lod_groups) {
    if (!g || !(g->name == name)) continue;
    for (int level = 0; level < g->lod_count; ++level)
      for (mesh* piece : g->lods[static_cast<std::size_t>(level)])
        if (piece != nullptr) out.push_back(piece);
  }
  return out;
}

}  // namespace

void run_dressed_triggers(mission& m, agent& a) {
  const item& body_item = a.equipment[static_cast<std::size_t>(equipment_slot::body)];
  if (!a.is_horse() && body_item.get_kind() != nullptr) {
    g_script_state.trigger_param_1 = a.index;
    g_script_state.trigger_param_2 = a.troop;
    // Tableaus the triggers put on the object go on the worn item's meshes,
    // or without any on the agent's own first mesh.
    const tableau_trigger_object outer_object = g_tableau_trigger_object;
    g_tableau_trigger_object = {agent_item_dressed_event, worn_item_meshes(a, body_item)};
    if (g_tableau_trigger_object.meshes.empty() && a.agent_entity != nullptr && !a.agent_entity->meshes.empty())
      g_tableau_trigger_object.meshes = {a.agent_entity->meshes[0].get()};
    run_agent_item_triggers(m, a.index, equipment_slot::body, body_item.kind, agent_item_dressed_event);
    g_tableau_trigger_object = outer_object;
  }
}

void rebuild_agent_visuals(mission& m, agent& a) {
  if (a.is_horse()) return;
  const troop* t = g_game != nullptr ? g_game->find_troop(a.troop) : nullptr;
  skeleton_instance* skel = a.agent_entity != nullptr ? a.agent_entity->animated_skeleton.get() : nullptr;
  if (t != nullptr && skel != nullptr && t->get_skin() < g_skins.count()) {
    skel->clear_attachments();
    a.item_bones.fill(-1);
    dress_agent(*skel, a, *t, g_skins.skins[static_cast<std::size_t>(t->get_skin())], t->get_skin());
  }
  attach_item_entities(m, a);
  a.equipment_weight = get_equipment_weight(a);
  set_dressed_held_item_anim_times(a);
  run_dressed_triggers(m, a);
}

void prepare_agent_visuals(mission& m, agent& a) {
  // A horse shares its rider's troop but wears nothing of it.
  if (a.is_horse()) return;
  const troop* t = g_game != nullptr ? g_game->find_troop(a.troop) : nullptr;
  if (t != nullptr) equip_from_troop(a, *t);
  rebuild_agent_visuals(m, a);
  a.wielded_slots = {-1, -1};
  update_wielded_items(m, a);
  if (a.index == m.player_agent &&
      ((m.flags & mission_flag_player_draws_weapons) != 0 || m.template_has_flag_bit1())) {
    cycle_wielded_item(m, a, 0);
    cycle_wielded_item(m, a, 1);
    update_wielded_items(m, a);
  }
  set_dressed_held_item_anim_times(a);
}

}  // namespace hm
