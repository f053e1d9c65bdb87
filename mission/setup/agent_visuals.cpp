#include "mission/setup/agent_visuals.h"

#include "mission/agent/agent_item_triggers.h"
#include "mission/agent/agent_queries.h"
#include "mission/control/weapon_choice.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/setup/agent_meshes.h"
#include "mission/setup/module_mission_setup.h"
#include "mission/setup/troop_choice.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/view/scene_view.h"
#include "script/state/script_state.h"

namespace hm {

namespace {

// The event a worn item's triggers run with once its wearer is dressed.
constexpr int agent_item_dressed_event = -50;

}  // namespace

void dress_agent(skeleton_instance& skel, agent& a, const troop& t, const skin& s, int skin_index) {
  // A hero wears the face his code gives, unless a seed asks for another and
  // he does not keep his own; everyone else's is drawn from the seed, or from
  // his troop when he has none.
  const bool coded_face = t.is_hero() && ((t.flags & troop_flag::keep_face) != 0 || a.face_seed < 0);
  const face_state face = coded_face ? decode_face_code(t.face_code_1, s, skin_index)
                                     : face_of_seed(s, skin_index, a.face_seed < 0 ? a.troop : a.face_seed);
  build_agent_meshes(skel, a, s, build_skin_face(s, face, true, true), skin_color_of(s, face),
                     g_scene_view.pixel_shaders);
  // The weapons go where they are carried once the entity stands (the
  // wielding puts each in its hand or at its carry place).
  for (int slot = 0; slot < agent_weapon_slot_count; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    if (it.get_kind() != nullptr) put_on_skeleton(skel, item_mesh(it), "abdomen");
  }
}

void run_dressed_triggers(mission& m, agent& a) {
  const item& body_item = a.equipment[static_cast<std::size_t>(equipment_slot::body)];
  if (!a.is_horse() && body_item.get_kind() != nullptr) {
    g_script_state.trigger_param_1 = a.index;
    g_script_state.trigger_param_2 = a.troop;
    run_agent_item_triggers(m, a.index, equipment_slot::body, body_item.kind, agent_item_dressed_event);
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
}

}  // namespace hm
