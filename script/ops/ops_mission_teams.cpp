// Teams of the running mission and the battle orders of their classes, given
// and read exactly as the player's order keys do, and the entry points and
// scene rectangle of the mission. Team, class, entry point and order numbers
// out of range make an operation do nothing and succeed.
#include <cstdint>

#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

using order_field = script_mission_host::order_field;

script_mission_host& mission() { return *current_script_host().mission; }
frame& pos(std::int64_t index) { return g_script_state.position_registers[static_cast<std::size_t>(index)]; }
// Team numbers run 0..7. Any other value makes the operation return early, leaving its result flag
// and destination as they were.
bool is_team(std::int64_t t) { return t >= 0 && t <= 7; }
// Class numbers run 0..2. Callers that use class_word instead treat any other value as all classes
// rather than refusing it.
bool is_class(std::int64_t c) { return c >= 0 && c <= 2; }
// A class word for the selection: 0..2 one class, anything else all three.
int class_word(std::int64_t c) { return is_class(c) ? static_cast<int>(c) : script_all_classes; }

// c.result is written only when both operands are in range. Otherwise the condition keeps the
// value the interpreter set before the call.
void class_is_selected(operation_call& c) {
  if (!is_team(c.value[0]) || !is_class(c.value[1])) return;
  c.result = mission().class_selected(static_cast<int>(c.value[0]), static_cast<int>(c.value[1]));
}

// The entry point must be 0..63. The register is overwritten only when entry_point_frame reports
// success, so an entry point the mission lacks leaves the register's old frame in place.
void entry_point_position(operation_call& c) {
  if (!validate_register_id(c.value[0])) return;
  if (c.value[1] < 0 || c.value[1] > 63) return;
  frame f;
  if (mission().entry_point_frame(static_cast<int>(c.value[1]), f)) pos(c.value[0]) = f;
}

// One function serves each order field through the template argument. A class outside 0..2 reads
// the all-classes word: p2 = 5 reads the same field as script_all_classes.
template <order_field f>
void read_order(operation_call& c) {
  if (!is_team(c.value[1])) return;
  c.store(mission().class_order(static_cast<int>(c.value[1]), class_word(c.value[2]), f));
}

void teams_are_enemies(operation_call& c) {
  if (!is_team(c.value[0]) || !is_team(c.value[1])) return;
  // Only a negative relation counts as enemies. A relation of 0 and a positive one both give
  // false.
  c.result = mission().team_relation(static_cast<int>(c.value[0]), static_cast<int>(c.value[1])) < 0;
}

// Orders run 0..13. The group is -1 for a negative p1, and class_word for anything else: p1 = -1
// passes -1, p1 = 1 passes class 1, p1 = 7 passes script_all_classes.
void give_order(operation_call& c) {
  if (!is_team(c.value[0]) || c.value[2] < 0 || c.value[2] > 13) return;
  const int group = c.value[1] < 0 ? -1 : class_word(c.value[1]);
  mission().give_order(static_cast<int>(c.value[0]), group, static_cast<int>(c.value[2]));
}

void set_hold_position(operation_call& c) {
  if (!validate_register_id(c.value[2]) || !is_team(c.value[0])) return;
  // Only the register's origin is handed on; its rotation is not used.
  mission().set_hold_position(static_cast<int>(c.value[0]), class_word(c.value[1]), pos(c.value[2]).origin);
}

void get_hold_position(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !is_team(c.value[1])) return;
  // Only the origin is written, so the register keeps its rotation from earlier use.
  pos(c.value[0]).origin = mission().hold_position(static_cast<int>(c.value[1]), class_word(c.value[2]));
}

void get_leader(operation_call& c) {
  // The leader goes to p0's destination only for a valid team; otherwise nothing is stored.
  if (is_team(c.value[1])) c.store(mission().team_leader(static_cast<int>(c.value[1])));
}

void set_leader(operation_call& c) {
  if (!is_team(c.value[0]) || !validate_agent_id(c.value[1])) return;
  mission().set_team_leader(static_cast<int>(c.value[0]), static_cast<std::int32_t>(c.value[1]));
}

void select_classes(operation_call& c) {
  if (is_team(c.value[0])) mission().select_classes(static_cast<int>(c.value[0]), class_word(c.value[1]));
}

void set_relation(operation_call& c) {
  // Only -1, 0 and 1 are accepted as relations: p2 = 2 or p2 = -3 does nothing.
  if (!is_team(c.value[0]) || !is_team(c.value[1]) || c.value[2] < -1 || c.value[2] > 1) return;
  mission().set_team_relation(static_cast<int>(c.value[0]), static_cast<int>(c.value[1]),
                              static_cast<int>(c.value[2]));
}

// 1797 sets three values of the mission that nothing in the game reads: taken,
// with no effect (docs/module_files/scripts.md).
void set_battle_values(operation_call&) {}

void scene_boundaries(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_register_id(c.value[1])) return;
  vec3 low;
  vec3 high;
  mission().scene_rectangle(low, high);
  // Both registers are reset to identity first, so no rotation from earlier use survives. Then
  // only the origins get the rectangle's corners, with z set to 0: the low corner goes to p0, the
  // high corner to p1.
  pos(c.value[0]) = frame::identity();
  pos(c.value[1]) = frame::identity();
  pos(c.value[0]).origin = vec3(low.x, low.y, 0.0f);
  pos(c.value[1]).origin = vec3(high.x, high.y, 0.0f);
}

}  // namespace

void register_mission_team_operations() {
  register_operation(opcode::team_class_is_selected, class_is_selected);
  register_operation(opcode::entry_point_position, entry_point_position);
  // The four order reads share read_order and differ only in the field they ask the mission for.
  register_operation(opcode::team_get_firing_order, read_order<order_field::firing>);
  register_operation(opcode::team_get_movement_order, read_order<order_field::movement>);
  register_operation(opcode::team_get_riding_order, read_order<order_field::riding>);
  register_operation(opcode::team_get_weapons_order, read_order<order_field::weapons>);
  register_operation(opcode::teams_are_enemies, teams_are_enemies);
  register_operation(opcode::team_give_order, give_order);
  register_operation(opcode::team_set_hold_position, set_hold_position);
  register_operation(opcode::team_get_leader, get_leader);
  register_operation(opcode::team_set_leader, set_leader);
  register_operation(opcode::team_get_hold_position, get_hold_position);
  register_operation(opcode::team_select_classes, select_classes);
  register_operation(opcode::team_set_relation, set_relation);
  register_operation(opcode::set_battle_values, set_battle_values);
  register_operation(opcode::get_scene_boundaries, scene_boundaries);
}

}  // namespace hm
