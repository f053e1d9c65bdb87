/*
 * Turns a blow's raw damage into absorbed and dealt damage against the struck agent's armour, and
 * wears down and breaks the shield that blocks a hit. agent_armor_for_blow gathers the armour of
 * the struck region, adding a shield carried on the back when a missile strikes its outer face.
 * apply_armor_to_blow then spends three random draws on soak, reduction and spread. damage_shield
 * takes hit points from the wielded shield and drops a broken one into the scene as a prop. For
 * the player's own troop gear it may step the shield's quality down and give a full copy to both
 * the agent and the troop record.
 */
#include "mission/combat/armor.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/capsule.h"
#include "engine/collision/sphere.h"
#include "mission/agent/agent_queries.h"
#include "mission/combat/combat_actors.h"
#include "mission/combat/combat_hooks.h"
#include "mission/combat/combat_messages.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/records/world_records.h"
#include "module/troops/troop.h"

namespace hm {

namespace {

// The bone a broken shield falls from.
constexpr int shield_drop_bone = 12;

// A module factor below 0 would turn armour into extra damage without bound.
float factor_or_zero(float f) { return f > 0.0f && std::isfinite(f) ? f : 0.0f; }

// Damage type 1 is pierce and 2 blunt; 0 and any unknown type fall to cut.
float soak_factor(const module_settings& s, int type) {
  switch (type) {
    case 1: return factor_or_zero(s.armor_soak_factor_against_pierce);
    case 2: return factor_or_zero(s.armor_soak_factor_against_blunt);
    default: return factor_or_zero(s.armor_soak_factor_against_cut);
  }
}

float reduction_factor(const module_settings& s, int type) {
  switch (type) {
    case 1: return factor_or_zero(s.armor_reduction_factor_against_pierce);
    case 2: return factor_or_zero(s.armor_reduction_factor_against_blunt);
    default: return factor_or_zero(s.armor_reduction_factor_against_cut);
  }
}

// next() % 15817 gives 0..15816, so scale 3.4772715e-05 with offset 0.45 spans 0.45 to about 1.0,
// and scale 2.5289246e-05 with offset 0.6 spans 0.6 to about 1.0.
float armor_draw(combat_random& random, float scale, float offset) {
  return static_cast<float>(random.next() % 15817) * scale + offset;
}

}  // namespace

void apply_armor_to_blow(blow& b, const armor_values& armour, const module_settings& settings,
                         combat_random& random) {
  // A horse's armour sits in the head field and counts for every bone; otherwise the head bone
  // takes head armour, bones 1 to 6 leg armour and all others body armour.
  int a = armour.body;
  if (armour.horse)
    a = armour.head;
  else if (b.bone == body_part_head)
    a = armour.head;
  else if (b.bone >= 1 && b.bone <= 6)
    a = armour.legs;
  // The back-shield bonus adds to whichever region was chosen, and a negative total counts as no
  // armour.
  a += armour.back_shield;
  const float armour_value = static_cast<float>(std::max(a, 0));

  const float soak = soak_factor(settings, b.damage_type) * armour_value;
  const float reduce = reduction_factor(settings, b.damage_type) * armour_value;
  const float raw = std::isfinite(b.raw_damage) ? b.raw_damage : 0.0f;

  // All three draws happen on every blow, even with zero armour, so the random stream moves on the
  // same way whatever the armour.
  const float r1 = armor_draw(random, 3.4772715e-05f, 0.45f);
  const float soak_amount = r1 * soak;
  const float rest = std::max(0.0f, raw - soak_amount);
  const float r2 = armor_draw(random, 3.4772715e-05f, 0.45f);
  // Reduction takes a share of what soak left, and that share grows towards all of it with armour.
  // Example: armour 20, soak factor 0.8, reduction factor 1, raw 30, r1 0.45 and r2 1 give a soak
  // of 7.2 and a rest of 22.8. 1 - exp(-0.28) is about 0.244, so reduction is about 5.6 and
  // absorbed is round(12.8) = 13.
  const float reduced = reduce < 0.0001f ? 0.0f : (1.0f - std::exp(-(reduce * 0.014f * r2))) * rest;
  b.absorbed = round_to_int(std::min(soak_amount + reduced, 1e9f));

  const float r3 = armor_draw(random, 2.5289246e-05f, 0.6f);
  // The spread scales the raw damage, not what is left, before the absorbed part comes off: r3
  // near 1 with raw 30 and 13 absorbed gives about 17.
  float damage = r3 * raw - static_cast<float>(b.absorbed);
  // Horses skip the body-part factors; for others the head takes 1.2 times and bones 1 and 4 take
  // 0.9 times.
  if (!armour.horse) {
    if (b.bone == body_part_head)
      damage *= 1.2f;
    else if (b.bone == 1 || b.bone == 4)
      damage *= 0.9f;
  }
  // A negative or NaN result ends at 0.
  b.damage = damage > 0.0f ? damage : 0.0f;
}

int shield_damage_points(int damage, int resistance, int shield_skill) {
  const float d = std::max(0.0f, static_cast<float>(damage - resistance));
  // Each skill level takes 8 % off: damage 40 against resistance 15 with skill 3 gives trunc(25 ×
  // 0.76) = 19, and from level 13 the factor is negative and the result 0.
  const float n = std::trunc(std::trunc(d) * (1.0f - 0.08f * static_cast<float>(shield_skill)));
  return n > 0.0f ? static_cast<int>(n) : 0;
}

int shield_quality_after_break(int modifier) {
  if (modifier == item_modifier_cracked) return -1;
  if (modifier == item_modifier_deformed) return item_modifier_cracked;
  return item_modifier_deformed;
}

shield_damage_outcome damage_shield(mission& m, agent& a, int damage, combat_random& random) {
  shield_damage_outcome out;
  const int slot = a.wielded_slots[1];
  // Nothing happens without a valid hand-1 slot, with hand 1 unusable, or when that slot holds no
  // shield.
  if (slot < 0 || slot >= equipment_slot::count || a.hand1_unavailable != 0) return out;
  item& shield = a.equipment[static_cast<std::size_t>(slot)];
  const item_kind* k = item_kind_of(shield);
  if (k == nullptr || k->type() != item_type::shield) return out;

  out.points_lost = shield_damage_points(damage, shield.get_body_armor(), agent_skill_or_zero(m, a, skill_shield));
  if (out.points_lost <= 0) return out;
  // Only the low 16 bits: the modifier byte above is never touched.
  shield.set_hit_points(std::max(0, shield.hit_points() - out.points_lost));
  if (shield.hit_points() > 0) return out;

  out.broken = true;
  // The copy taken before the slot is cleared keeps the kind, word and modifier that the dropped
  // prop and the quality step need.
  const item broken = shield;
  combat_hooks& hooks = g_combat_hooks();
  a.wielded_slots[1] = -1;
  // Off the arm at once: the broken shield lies in the scene from now on.
  hooks.update_wielded_items(m, a);
  const int reaction = hooks.hit_reaction_action(m, a, 0);
  // Flags 16 | 1 << 24 ask for priority 16 with the keep bit on channel 1.
  if (reaction >= 0) hooks.set_channel_action(a, 1, reaction, 16u | (1u << 24), 1.0f);
  hooks.play_sound(m, a, "snd_shield_broken", 0.0f);
  const frame drop = agent_bone_world_frame(a, shield_drop_bone);
  m.add_scene_prop_instance(prop_kind_shield, broken.kind, static_cast<int>(broken.word), drop, a.index);

  const bool players_own = m.template_has_flag_bit1() && a.index == m.player_agent && slot < equipment_slot::count &&
                           a.slot_from_troop[static_cast<std::size_t>(slot)] != 0;
  // The 20 % roll draws from the random stream only for the player's own troop shield, because ||
  // stops before random.unit() when players_own is false.
  if (!players_own || random.unit() >= 0.2f) return out;
  out.new_modifier = shield_quality_after_break(broken.modifier());
  troop* player = g_game ? g_game->find_troop(g_game->player_troop) : nullptr;
  item* troop_slot = player != nullptr && slot < static_cast<int>(player->equipment.size())
                         ? &player->equipment[static_cast<std::size_t>(slot)]
                         : nullptr;
  // The troop's copy keeps its own hit points, so only the kind tells it.
  const bool troop_holds = troop_slot != nullptr && troop_slot->kind == broken.kind;
  // A cracked shield that breaks again is lost: the troop record's matching slot is emptied.
  if (out.new_modifier < 0) {
    report_combat_line("ui_shield_broken", 0xDDBBBBu, {});
    if (troop_holds) troop_slot->kind = -1;
    return out;
  }
  report_combat_line(out.new_modifier == item_modifier_cracked ? "ui_shield_cracked" : "ui_shield_deformed", 0xDDBBBBu, {});
  item restored = broken;
  restored.set_modifier(out.new_modifier);
  restored.set_hit_points(restored.get_max_hit_points());
  if (troop_holds) *troop_slot = restored;
  // The troop record and the agent's equipment slot both receive the stepped-down shield at full
  // hit points.
  shield = restored;
  return out;
}

armor_values agent_armor_for_blow(const mission& m, const agent& a, const blow& b) {
  armor_values v;
  v.horse = a.is_horse();
  if (v.horse) {
    // A horse's armour is its horse item's body armour, kept in head to match apply_armor_to_blow,
    // and 0 without such an item.
    const item horse = a.own_horse_item();
    v.head = horse.kind >= 0 ? horse.get_body_armor() : 0;
    return v;
  }
  // Every slot from head through hand adds its head, body and leg armour.
  for (int slot = equipment_slot::head; slot <= equipment_slot::hand; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    if (it.kind < 0) continue;
    v.head += it.get_head_armor();
    v.body += it.get_body_armor();
    v.legs += it.get_leg_armor();
  }
  const missile* mi = b.striking_missile;
  // Only a missile blow looks for a shield on the back; melee blows leave back_shield at 0.
  const item shield = mi != nullptr ? find_shield_slot(a) : item{};
  const item_kind* k = item_kind_of(shield);
  if (k != nullptr) {
    const carry_frame carried = k->get_carry_frame();
    const frame bone = agent_bone_world_frame(a, carried.bone);
    const frame world = bone.transform_frame_to_global(carried.placement);
    // The shield's face is the side of its frame's third axis that turns
    // away from the bone it hangs on: the skeleton's back bone has that axis
    // pointing out of the chest, and the shield hangs behind it, so only a
    // missile coming at that outer face (from behind the man) strikes it.
    const vec3 face = dot_product(world.origin - bone.origin, world.rot.u) < 0.0f ? -world.rot.u : world.rot.u;
    // Below -0.5 the missile heads into the face within 60 degrees of straight on.
    if (dot_product(mi->direction, face) < -0.5f) {
      // The missile's path as a capsule and the shield's middle as a sphere,
      // both without thickness.
      const capsule path(mi->position - mi->direction * 4.0f, mi->position + mi->direction * 4.0f, 0.0f);
      const float d = path.distance_to_sphere(sphere(world.origin, 0.0f));
      // weapon_length 60 gives a reach of 0.6 from the shield's middle to the missile's 8-unit
      // path.
      if (d < static_cast<float>(k->weapon_length) * 0.01f) {
        v.back_shield = shield.get_body_armor() + 10;
        if (a.index == m.player_agent) report_combat_line("ui_hit_shield_on_back", 0xFFFFFFFFu, {});
      }
    }
  }
  return v;
}

}  // namespace hm
