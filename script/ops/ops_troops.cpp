// Troop and inventory operations: skin, hero and wounded tests, attributes,
// skills, proficiencies, experience, gold, hit points, faction and upgrades,
// and the items of inventories and equipment: adding, removing, ordering,
// stocking merchants and copying their goods. The troop records do the work
// (through the module host); these handlers check ids and ranges and tell the
// player what happened to the player's own money and items.
#include <algorithm>
#include <cstdint>

#include "engine/audio/sound_manager.h"
#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/item_flags.h"
#include "script/host/script_host.h"
#include "script/host/troop_flags.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"
#include "script/host/skill_ids.h"

namespace hm {
namespace {

// The attribute, skill and proficiency handlers reject an index at or beyond these counts before
// calling the module.
constexpr int attribute_count = 4;
constexpr int proficiency_count = 7;
// Weapon points are capped at this value, both per call and in total.
constexpr int max_weapon_points = 99;
// The used-shot count is held in one byte, so the ammunition capacity is clamped to this value.
constexpr int max_used_shots = 255;
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t got_item_colour = 0xFF80FF80u;
// Far beyond any inventory, and small enough for every sum below.
constexpr std::int64_t max_item_count = 1 << 20;

const script_host& host() { return current_script_host(); }
script_module_host& module() { return *host().module; }
// Plain truncation; used only on ids and slots that have already passed a check.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
// Saturates at the 32-bit limits, so a huge amount becomes INT32_MAX rather than wrapping.
std::int32_t clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
// Negative counts become 0 and large ones become max_item_count.
int clamp_count(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, max_item_count)); }
// Compares against the campaign's player troop, which decides whether the player is told about
// money and item changes.
bool is_player(std::int64_t troop) { return troop == host().campaign->player_troop(); }

// A slot number 0 .. capacity + 9 of a valid troop.
bool slot_in_range(std::int64_t troop, std::int64_t slot) {
  return slot >= 0 && slot < module().troop_inventory_slot_count(low32(troop));
}

// A bare range check that does not go through an item-kind validator.
bool item_kind_in_range(std::int64_t kind) { return kind >= 0 && kind < module().item_kind_count(); }

void post_item_message(const char* key, std::initializer_list<format_arg> args) {
  // Item messages are queued as pending messages in white.
  host().ui->post_pending_message(format_ui_text(key, args).view(), white);
}

// --- flags, skin, tests ---

void set_skin(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  const int troop = low32(c.value[0]);
  // Skins are clamped to 0 .. skin_count - 1, or to 0 when there are no skins. With three skins, a
  // request of 7 gives 2.
  const std::int64_t skin = std::clamp<std::int64_t>(c.value[1], 0, std::max(0, module().skin_count() - 1));
  // Only the skin bits are replaced; all other flags keep their values.
  module().set_troop_flags(troop, (module().troop_flags(troop) & ~troop_flag::skin_mask) |
                                      (static_cast<std::uint64_t>(skin) & troop_flag::skin_mask));
}

void store_skin(operation_call& c) {
  if (!validate_troop_id(c.value[1])) return;
  // Stores only the skin bits of the flags.
  c.store(static_cast<std::int64_t>(module().troop_flags(low32(c.value[1])) & troop_flag::skin_mask));
}

// An invalid troop is reported and, as for every operation whose id check
// fails, the test counts as true.
void troop_is_hero(operation_call& c) {
  // On a rejected id, c.result is left untouched.
  if (validate_troop_id(c.value[0])) c.result = (module().troop_flags(low32(c.value[0])) & troop_flag::hero) != 0;
}

void troop_is_wounded(operation_call& c) {
  if (validate_troop_id(c.value[0])) c.result = module().troop_is_wounded(low32(c.value[0]));
}

// A value other than 0 lets the troop's face be made anew; 0 keeps it.
void set_troop_keep_face(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  const int troop = low32(c.value[0]);
  const std::uint64_t flags = module().troop_flags(troop);
  module().set_troop_flags(troop, c.value[1] != 0 ? flags & ~troop_flag::keep_face : flags | troop_flag::keep_face);
}

// --- development ---

void store_experience(operation_call& c) {
  // The destination is operand 0, so the troop is operand 1.
  if (validate_troop_id(c.value[1])) c.store(module().troop_word(low32(c.value[1]), script_troop_word::experience));
}

void raise_attribute(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  // An amount of 0 is a no-op. A negative amount is passed on after saturation to 32 bits, as in
  // raise_skill and raise_proficiency.
  if (c.value[1] < 0 || c.value[1] >= attribute_count || c.value[2] == 0) return;
  module().raise_troop_attribute(low32(c.value[0]), low32(c.value[1]), clamp32(c.value[2]));
}

void raise_skill(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  if (c.value[1] < 0 || c.value[1] >= skill_count || c.value[2] == 0) return;
  module().raise_troop_skill(low32(c.value[0]), low32(c.value[1]), clamp32(c.value[2]));
}

void add_proficiency_points(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  // Unlike the raise operations, proficiency points must be positive; they reach the module as a
  // float.
  if (c.value[1] < 0 || c.value[1] >= proficiency_count || c.value[2] <= 0) return;
  module().add_troop_proficiency_points(low32(c.value[0]), low32(c.value[1]), static_cast<float>(c.value[2]));
}

void raise_proficiency(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  if (c.value[1] < 0 || c.value[1] >= proficiency_count || c.value[2] == 0) return;
  module().raise_troop_proficiency(low32(c.value[0]), low32(c.value[1]), clamp32(c.value[2]));
}

void add_weapon_points(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || c.value[1] <= 0) return;
  const int troop = low32(c.value[0]);
  // A single call adds at most 99 points, and the sum is clamped to 0 .. 99. For example, 90 plus
  // 20 gives 99.
  const std::int64_t points = module().troop_word(troop, script_troop_word::weapon_points) +
                              std::min<std::int64_t>(c.value[1], max_weapon_points);
  module().set_troop_word(troop, script_troop_word::weapon_points, std::clamp<std::int64_t>(points, 0, max_weapon_points));
}

void add_gold(operation_call& c) {
  // Zero is skipped. Any other amount, negative included, goes to the module, and the player troop
  // is then told the amount.
  if (!validate_troop_id(c.value[0]) || c.value[1] == 0) return;
  module().add_troop_gold(low32(c.value[0]), c.value[1]);
  if (is_player(c.value[0])) tell_player_money(true, c.value[1]);
}

void remove_gold(operation_call& c) {
  // The amount is tested before the id, so a non-positive amount returns before the troop is
  // validated.
  if (c.value[1] <= 0 || !validate_troop_id(c.value[0])) return;
  module().take_troop_gold(low32(c.value[0]), c.value[1]);
  if (is_player(c.value[0])) tell_player_money(false, c.value[1]);
}

void set_faction(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !validate_faction_id(c.value[1])) return;
  module().set_troop_word(low32(c.value[0]), script_troop_word::faction, c.value[1]);
}

void set_hit_points(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  const int troop = low32(c.value[0]);
  // A negative maximum is raised to 0 so the clamp below always has a valid range.
  const std::int64_t maximum = std::max<std::int64_t>(0, module().troop_max_hit_points(troop));
  // The result is held to 0 .. the maximum: a share beyond 0 .. 100 percent
  // gives the same as its nearer end, and within it the product stays inside
  // 64 bits however strong the troop.
  const std::int64_t hit_points =
      c.value[2] != 0 ? c.value[1] : maximum * std::clamp<std::int64_t>(c.value[1], 0, 100) / 100;
  module().set_troop_hit_points(troop, static_cast<float>(std::clamp<std::int64_t>(hit_points, 0, maximum)));
}

void store_upgrade_troop(operation_call& c) {
  // Operand 2 picks the first (0) or second (1) upgrade; any other value stores nothing.
  if (!validate_troop_id(c.value[1]) || c.value[2] < 0 || c.value[2] > 1) return;
  c.store(module().troop_word(low32(c.value[1]), c.value[2] == 0 ? script_troop_word::upgrade_troop_1
                                                                 : script_troop_word::upgrade_troop_2));
}

void store_item_type(operation_call& c) {
  // Only the type bits of the item kind's flags are stored.
  if (validate_item_kind_id(c.value[1])) c.store(module().item_kind_flags(low32(c.value[1])) & item_flag::type_mask);
}

// --- the inventory ---

void free_inventory_slots(operation_call& c) {
  // The count is clamped to 0 .. max_item_count before it reaches the module.
  if (validate_troop_id(c.value[0])) module().free_troop_inventory_slots(low32(c.value[0]), clamp_count(c.value[1]));
}

void sort_inventory(operation_call& c) {
  if (validate_troop_id(c.value[0])) module().sort_troop_inventory(low32(c.value[0]));
}

void add_merchandise(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  // The merchandise operand is saturated to 32 bits and the count is clamped.
  module().add_troop_merchandise(low32(c.value[0]), clamp32(c.value[1]), clamp_count(c.value[2]));
}

void add_item(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !item_kind_in_range(c.value[1])) return;
  const int troop = low32(c.value[0]);
  const int kind = low32(c.value[1]);
  const int modifier = clamp32(c.value[2]);
  // Other troops get the item through put_troop_item, with no message and no placement result.
  if (!is_player(troop)) {
    module().put_troop_item(troop, kind, modifier);
    return;
  }
  // For the player, the placement result decides what is reported: a message, a warning, or
  // nothing.
  switch (module().add_troop_item(troop, kind, modifier)) {
    case script_item_placement::placed:
      // The got-item message appears only when the module's money-and-item messages are on.
      if (module().money_and_item_messages()) {
        const ruv_string name = module().item_kind_name(kind);
        host().ui->post_pending_message(format_ui_text("ui_got_item_value", {name.view()}).view(), got_item_colour);
      }
      break;
    case script_item_placement::no_room:
      // Losing an item is better than ending the game over it.
      report_script_error_f("SCRIPT WARNING ON OPCODE %d: All items in inventory are unique! Item kind %d is dropped.",
                            reported_opcode(), kind);
      break;
    case script_item_placement::displaced:
    // These outcomes produce no message.
    case script_item_placement::dropped:
      break;
  }
}

void remove_item(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !validate_item_kind_id(c.value[1])) return;
  const int kind = low32(c.value[1]);
  // Removes one item; the player is told only when the module returns a positive value.
  const std::int32_t value = module().remove_troop_items(low32(c.value[0]), kind, 1);
  if (is_player(c.value[0]) && value > 0) post_item_message("ui_lost_item_value", {module().item_kind_name(kind).view()});
}

void clear_inventory(operation_call& c) {
  if (validate_troop_id(c.value[0])) module().clear_troop_inventory(low32(c.value[0]));
}

void equip_troop(operation_call& c) {
  if (validate_troop_id(c.value[0])) module().auto_equip_troop(low32(c.value[0]));
}

void set_ammunition(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !slot_in_range(c.value[0], c.value[1])) return;
  const int troop = low32(c.value[0]);
  const int slot = low32(c.value[1]);
  // A non-positive amount empties the slot entirely rather than leaving an item with no shots.
  if (c.value[2] <= 0) {
    module().set_troop_item(troop, slot, script_item{});
    return;
  }
  script_item it = module().troop_item(troop, slot);
  // An empty slot stays empty.
  if (it.kind < 0) return;
  // The used count is one byte: the amount is held to what the item holds.
  const std::int64_t maximum = std::clamp(module().item_max_ammo(it), 0, max_used_shots);
  // used = maximum - clamp(amount, min(1, maximum), maximum). With a maximum of 30, an amount of
  // 10 gives 20 used, and 45 gives 0. With a maximum of 0, the result is 0.
  const std::int64_t used = maximum - std::clamp<std::int64_t>(c.value[2], std::min<std::int64_t>(1, maximum), maximum);
  // The low byte of the item word holds the used count; the other bits are kept.
  it.word = (it.word & ~0xFFu) | static_cast<std::uint32_t>(used);
  module().set_troop_item(troop, slot, it);
}

void add_items(operation_call& c) {
  // A non-positive count returns before either id is validated.
  if (c.value[2] <= 0) return;
  if (!validate_troop_id(c.value[0]) || !validate_item_kind_id(c.value[1])) return;
  const int troop = low32(c.value[0]);
  const int kind = low32(c.value[1]);
  const int count = clamp_count(c.value[2]);
  // Adds one item per pass and stops at the first put that fails.
  for (int i = 0; i < count && module().put_troop_item(troop, kind, 0); ++i) {
  }
  if (is_player(troop)) post_item_message("ui_got_number_value", {count, module().item_kind_name(kind).view()});
}

void remove_items(operation_call& c) {
  if (c.value[2] <= 0) return;
  if (!validate_troop_id(c.value[0]) || !validate_item_kind_id(c.value[1])) return;
  const int troop = low32(c.value[0]);
  const int kind = low32(c.value[1]);
  const int count = clamp_count(c.value[2]);
  // Register 0 receives the module's result, so scripts can read what removal produced.
  g_script_state.registers[0] = module().remove_troop_items(troop, kind, count);
  if (is_player(troop)) post_item_message("ui_lost_number_value", {count, module().item_kind_name(kind).view()});
}

void store_remaining_ammunition(operation_call& c) {
  if (!validate_troop_id(c.value[1]) || !slot_in_range(c.value[1], c.value[2])) return;
  const script_item it = module().troop_item(low32(c.value[1]), low32(c.value[2]));
  // Remaining shots are the capped maximum minus the used byte, floored at 0. For example, 30
  // minus 20 used gives 10.
  const int maximum = std::min(module().item_max_ammo(it), max_used_shots);
  c.store(std::max(0, maximum - static_cast<int>(it.word & 0xFF)));
}

void store_max_ammunition(operation_call& c) {
  if (!validate_troop_id(c.value[1]) || !slot_in_range(c.value[1], c.value[2])) return;
  // Stores the module's maximum without the one-byte cap applied in store_remaining_ammunition.
  c.store(module().item_max_ammo(module().troop_item(low32(c.value[1]), low32(c.value[2]))));
}

void copy_merchandise(operation_call& c) {
  // A non-positive amount returns before either troop is validated; operand 0 and operand 1 are
  // passed to the module in that order.
  if (c.value[2] <= 0) return;
  if (!validate_troop_id(c.value[0]) || !validate_troop_id(c.value[1])) return;
  module().copy_troop_merchandise(low32(c.value[0]), low32(c.value[1]), clamp32(c.value[2]));
}

void store_slot_count(operation_call& c) {
  if (validate_troop_id(c.value[1])) c.store(module().troop_inventory_slot_count(low32(c.value[1])));
}

void store_slot_kind(operation_call& c) {
  if (!validate_troop_id(c.value[1]) || !slot_in_range(c.value[1], c.value[2])) {
    // A rejected troop or slot stores -1 so the destination is always written.
    c.store(-1);
    return;
  }
  c.store(module().troop_item(low32(c.value[1]), low32(c.value[2])).kind);
}

void store_slot_modifier(operation_call& c) {
  if (!validate_troop_id(c.value[1]) || !slot_in_range(c.value[1], c.value[2])) {
    c.store(-1);
    return;
  }
  // The modifier is the top byte of the word, read as signed, so a top byte above 127 comes out
  // negative.
  c.store(static_cast<std::int8_t>(module().troop_item(low32(c.value[1]), low32(c.value[2])).word >> 24));
}

void set_slot_kind(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !slot_in_range(c.value[0], c.value[1])) return;
  // A negative kind empties the slot; a kind beyond the table would leave a
  // slot that names no item.
  if (c.value[2] < 0) {
    module().set_troop_item(low32(c.value[0]), low32(c.value[1]), script_item{});
    return;
  }
  if (!validate_item_kind_id(c.value[2])) return;
  // The new item is made with modifier 0.
  module().set_troop_item(low32(c.value[0]), low32(c.value[1]), module().make_item(low32(c.value[2]), 0));
}

void set_slot_modifier(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !slot_in_range(c.value[0], c.value[1])) return;
  const script_item it = module().troop_item(low32(c.value[0]), low32(c.value[1]));
  // Only an occupied slot takes a modifier, and only one within 0 .. 42; the kind is kept and the
  // item is remade.
  if (it.kind < 0 || c.value[2] < 0 || c.value[2] > 42) return;
  module().set_troop_item(low32(c.value[0]), low32(c.value[1]), module().make_item(it.kind, low32(c.value[2])));
}

}  // namespace

// item_store_type is registered here alongside the troop operations.
void register_troop_operations() {
  register_operation(opcode::troop_set_skin, set_skin);
  register_operation(opcode::troop_store_skin, store_skin);
  register_operation(opcode::troop_is_hero, troop_is_hero);
  register_operation(opcode::troop_is_wounded, troop_is_wounded);
  register_operation(opcode::troop_set_keep_face, set_troop_keep_face);
  register_operation(opcode::troop_free_inventory_slots, free_inventory_slots);
  register_operation(opcode::troop_sort_inventory, sort_inventory);
  register_operation(opcode::troop_add_merchandise, add_merchandise);
  register_operation(opcode::troop_store_experience, store_experience);
  register_operation(opcode::troop_raise_attribute, raise_attribute);
  register_operation(opcode::troop_raise_skill, raise_skill);
  register_operation(opcode::troop_add_proficiency_points, add_proficiency_points);
  register_operation(opcode::troop_raise_proficiency, raise_proficiency);
  register_operation(opcode::troop_add_weapon_points, add_weapon_points);
  register_operation(opcode::troop_add_gold, add_gold);
  register_operation(opcode::troop_remove_gold, remove_gold);
  register_operation(opcode::troop_add_item, add_item);
  register_operation(opcode::troop_remove_item, remove_item);
  register_operation(opcode::troop_clear_inventory, clear_inventory);
  register_operation(opcode::troop_equip, equip_troop);
  register_operation(opcode::troop_set_ammunition, set_ammunition);
  register_operation(opcode::troop_add_items, add_items);
  register_operation(opcode::troop_remove_items, remove_items);
  register_operation(opcode::troop_store_remaining_ammunition, store_remaining_ammunition);
  register_operation(opcode::troop_store_max_ammunition, store_max_ammunition);
  register_operation(opcode::troop_copy_merchandise, copy_merchandise);
  register_operation(opcode::troop_store_slot_count, store_slot_count);
  register_operation(opcode::troop_store_slot_kind, store_slot_kind);
  register_operation(opcode::troop_store_slot_modifier, store_slot_modifier);
  register_operation(opcode::troop_set_slot_kind, set_slot_kind);
  register_operation(opcode::troop_set_slot_modifier, set_slot_modifier);
  register_operation(opcode::troop_set_faction, set_faction);
  register_operation(opcode::troop_set_hit_points, set_hit_points);
  register_operation(opcode::troop_store_upgrade_troop, store_upgrade_troop);
  register_operation(opcode::item_store_type, store_item_type);
}

}  // namespace hm
