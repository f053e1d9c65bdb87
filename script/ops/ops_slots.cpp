// Object slots: module code's own integer data on troops, parties, factions,
// scenes, party templates, agents, quests and item kinds. Four families (set,
// get, equal, at least); the opcode is the family base plus the record kind.
#include <cstdint>

#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/host/record_data.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"

namespace hm {
namespace {

// Each case hands the id to that kind's own validator; a kind value outside the eight cases fails
// the check.
bool validate_object(script_record_kind kind, std::int64_t id) {
  switch (kind) {
    case script_record_kind::troop:
      return validate_troop_id(id);
    case script_record_kind::party:
      return validate_party_id(id);
    case script_record_kind::faction:
      return validate_faction_id(id);
    case script_record_kind::scene:
      return validate_scene_id(id);
    case script_record_kind::party_template:
      return validate_party_template_id(id);
    case script_record_kind::agent:
      return validate_agent_id(id);
    case script_record_kind::quest:
      return validate_quest_id(id);
    case script_record_kind::item_kind:
      return validate_item_kind_id(id);
  }
  return false;
}

// The slots of a valid object; null when the owner has none for it.
slot_vector* find_slots(script_record_kind kind, std::int32_t id) {
  // Agent slots are owned by the mission, party slots by the campaign's record data, and every
  // other kind by the module's record data for that kind.
  const script_host& host = current_script_host();
  if (kind == script_record_kind::agent) return host.mission->agent_slots(id);
  // A null record from either owner yields null slots, so the callers treat it like a failed id
  // check.
  script_record_data* data = kind == script_record_kind::party ? host.campaign->party_record_data(id)
                                                               : host.module->record_data(kind, id);
  return data ? &data->slots : nullptr;
}

// The slots of object `id` when it passes its validator and the slot number is
// in range; null otherwise.
template <script_record_kind kind>
slot_vector* checked_slots(std::int64_t id, std::int64_t slot) {
  // The 64-bit id is validated before the cast to 32 bits in the lookup, so only an accepted id is
  // narrowed.
  if (!validate_object(kind, id)) return nullptr;
  // Both ends are inclusive: slots 0 through max_slot_number are accepted, and anything else makes
  // every slot operation do nothing.
  if (slot < 0 || slot > max_slot_number) return nullptr;
  return find_slots(kind, static_cast<std::int32_t>(id));
}

// Operands are object, slot and value; when the object or slot is rejected, no slot is written.
template <script_record_kind kind>
void set_slot(operation_call& c) {
  if (slot_vector* slots = checked_slots<kind>(c.value[0], c.value[1])) slots->set(c.value[1], c.value[2]);
}

// The destination is operand 0, so the object and slot shift to operands 1 and 2. A rejected
// object or slot still writes 0 to the destination rather than leaving it unchanged.
template <script_record_kind kind>
void get_slot(operation_call& c) {
  const slot_vector* slots = checked_slots<kind>(c.value[1], c.value[2]);
  c.store(slots ? slots->get(c.value[2]) : 0);
}

// A rejected object or slot makes the test false rather than comparing anything.
template <script_record_kind kind>
void slot_eq(operation_call& c) {
  const slot_vector* slots = checked_slots<kind>(c.value[0], c.value[1]);
  c.result = slots && slots->get(c.value[1]) == c.value[2];
}

// Same operand layout and failure rule as slot_eq, with a greater-or-equal comparison.
template <script_record_kind kind>
void slot_ge(operation_call& c) {
  const slot_vector* slots = checked_slots<kind>(c.value[0], c.value[1]);
  c.result = slots && slots->get(c.value[1]) >= c.value[2];
}

// The kind is a template argument, so each call instantiates its own four handlers with the kind
// fixed at compile time.
template <script_record_kind kind>
void register_kind(std::uint32_t set, std::uint32_t get, std::uint32_t eq, std::uint32_t ge) {
  register_operation(set, set_slot<kind>);
  register_operation(get, get_slot<kind>);
  register_operation(eq, slot_eq<kind>);
  register_operation(ge, slot_ge<kind>);
}

}  // namespace

// Each of the eight record kinds gets its own opcode for each of the four families.
void register_slot_operations() {
  using k = script_record_kind;
  using namespace opcode;
  register_kind<k::troop>(troop_set_slot, troop_get_slot, troop_slot_eq, troop_slot_ge);
  register_kind<k::party>(party_set_slot, party_get_slot, party_slot_eq, party_slot_ge);
  register_kind<k::faction>(faction_set_slot, faction_get_slot, faction_slot_eq, faction_slot_ge);
  register_kind<k::scene>(scene_set_slot, scene_get_slot, scene_slot_eq, scene_slot_ge);
  register_kind<k::party_template>(party_template_set_slot, party_template_get_slot, party_template_slot_eq,
                                   party_template_slot_ge);
  register_kind<k::agent>(agent_set_slot, agent_get_slot, agent_slot_eq, agent_slot_ge);
  register_kind<k::quest>(quest_set_slot, quest_get_slot, quest_slot_eq, quest_slot_ge);
  register_kind<k::item_kind>(item_kind_set_slot, item_kind_get_slot, item_kind_slot_eq, item_kind_slot_ge);
}

}  // namespace hm
