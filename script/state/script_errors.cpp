/*
 * Reports script errors and warnings and checks the ids that scripts pass to opcodes. Every report
 * ends in write_line, which puts one line both on the UI message list and in the engine log.
 * report_script_error adds the current statement number, sets g_interpreter.error_flag and counts
 * the line unless it is a warning. Each validator keeps the low 32 bits of the id and compares
 * them with a count read from the current host at call time (module, mission, render or campaign).
 * On failure it reports through fail with the opcode word and the id, then returns false.
 */
#include "script/state/script_errors.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/host/script_host.h"

namespace hm {

// current_statement is read into report lines, while error_flag and errors_reported are written by
// the reports below.
interpreter_state g_interpreter;

namespace {

// This only writes the line: it neither sets the error flag nor counts the line, so callers decide
// both.
void write_line(std::string_view line) {
  const script_host& host = current_script_host();
  host.ui->add_message_line(line, script_error_colour);
  host.engine->log_line(line);
}

// Only the low 32 bits survive, so for example 4294967301 (2^32 + 5) is checked and reported as 5.
std::int32_t low32(std::int64_t value) { return static_cast<std::int32_t>(value); }

// Reports "<format with opcode word and id>" and returns false.
bool fail(const char* format, std::int32_t id) {
  // The format must take two %d values, the opcode word first and the id second.
  report_script_error_f(format, reported_opcode(), id);
  return false;
}

// The compare is signed, so negative ids fail, and a count of 0 or less makes every id invalid.
bool in_range(std::int32_t id, int count) { return id >= 0 && id < count; }

bool check(std::int64_t value, int count, const char* format) {
  const std::int32_t id = low32(value);
  // fail runs only when the range test fails, and its false becomes the result. For example, with
  // count 10, id 9 passes silently while id 10 is reported and gives false.
  return in_range(id, count) || fail(format, id);
}

// The host's module is dereferenced on each call, so counts reflect the module loaded at
// validation time.
const script_module_host& module() { return *current_script_host().module; }

}  // namespace

// For message "X" at statement 7 the line reads "X; LINE NO: 7:".
void report_script_error(std::string_view message) {
  std::string line(message);
  line += "; LINE NO: ";
  line += std::to_string(g_interpreter.current_statement);
  line += ':';
  write_line(line);
  g_interpreter.error_flag = 1;
  // Warnings still set the error flag above; only lines not starting with "SCRIPT WARNING" add to
  // the error count.
  if (!message.starts_with("SCRIPT WARNING")) ++g_interpreter.errors_reported;
}

void report_script_error_f(const char* format, ...) {
  char message[512];
  std::va_list args;
  va_start(args, format);
  // A longer result is cut to 511 characters plus the terminator.
  const int written = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // On an encoding failure the message is empty, and that empty message is still reported with its
  // line number.
  if (written < 0) message[0] = 0;
  report_script_error(message);
}

// This goes straight to write_line, so the line has no statement number, sets no flag and is not
// counted.
void report_block_context(const statement_block& block) {
  std::string line = "At ";
  line += block.name.text();
  line += '.';
  write_line(line);
}

void report_missing_script(statement_block& caller, std::int64_t script) {
  // missing_script_reported makes this fire once per block, however many calls fail later.
  if (caller.missing_script_reported) return;
  caller.missing_script_reported = true;
  std::string name = caller.name.text();
  if (name.empty()) name = "a block without a name";
  const int count = module().script_count();
  std::string line = "SCRIPT ERROR: " + name + " calls script " + std::to_string(script) +
                     ", which does not exist (the module has " + std::to_string(count) +
                     (count == 1 ? " script" : " scripts") + "); the rest of the block is skipped. LINE NO: " +
                     std::to_string(g_interpreter.current_statement);
  // The line is counted as an error but error_flag is left unchanged.
  write_line(line);
  ++g_interpreter.errors_reported;
}

// The parameter count comes from the caller, not from the module.
bool validate_script_param_id(std::int64_t id, std::int32_t param_count) {
  return check(id, param_count, "SCRIPT ERROR ON OPCODE %d: Invalid Script Parameter ID: %d");
}
bool validate_register_id(std::int64_t id) {
  return check(id, script_register_count, "SCRIPT ERROR ON OPCODE %d: Invalid Register ID: %d");
}
bool validate_presentation_id(std::int64_t id) {
  return check(id, module().presentation_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Presentation ID: %d");
}
bool validate_string_id(std::int64_t id, int tag) {
  // Only these three tags are checked. A constant tag is checked against the string register
  // count, and any other tag passes without a check or a report.
  switch (tag) {
    case operand_tag::module_string:
      return check(id, module().module_string_count(), "SCRIPT ERROR ON OPCODE %d: Invalid String ID: %d");
    case operand_tag::quick_string:
      return check(id, module().quick_string_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Quick String ID: %d");
    case operand_tag::constant:
      return check(id, script_register_count, "SCRIPT ERROR ON OPCODE %d: Invalid String Register ID: %d");
    default:
      return true;
  }
}
bool validate_mesh_id(std::int64_t id) {
  return check(id, module().mesh_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Mesh ID: %d");
}
bool validate_menu_id(std::int64_t id) {
  return check(id, module().menu_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Menu ID: %d");
}
bool validate_troop_id(std::int64_t id) {
  return check(id, module().troop_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Troop ID: %d");
}
bool validate_quest_id(std::int64_t id) {
  return check(id, module().quest_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Quest ID: %d");
}
bool validate_faction_id(std::int64_t id) {
  return check(id, module().faction_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Faction ID: %d");
}
bool validate_item_kind_id(std::int64_t id) {
  return check(id, module().item_kind_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Item Kind ID: %d");
}
bool validate_scene_id(std::int64_t id) {
  return check(id, module().scene_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Scene ID: %d");
}
bool validate_mission_template_id(std::int64_t id) {
  return check(id, module().mission_template_count(),
               "SCRIPT ERROR ON OPCODE %d: Invalid Mission Template ID: %d");
}
bool validate_party_template_id(std::int64_t id) {
  return check(id, module().party_template_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Party Template ID: %d");
}
bool validate_map_icon_id(std::int64_t id) {
  return check(id, module().map_icon_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Map Icon ID: %d");
}

bool validate_party_id(std::int64_t value) {
  const std::int32_t id = low32(value);
  const script_campaign_host& campaign = *current_script_host().campaign;
  const int end_id = campaign.party_end_id();
  // The unsigned compare rejects negative ids: -1 becomes 4294967295, which is never below end_id.
  // An end_id of 0 or less rejects every id.
  if (end_id > 0 && static_cast<std::uint32_t>(id) < static_cast<std::uint32_t>(end_id)) {
    const int slot = campaign.find_party_slot(id);
    // The id must map to a slot, and that slot's state must equal 1.
    if (slot >= 0 && campaign.party_slot_state(slot) == 1) return true;
  }
  return fail("SCRIPT ERROR ON OPCODE %d: Invalid Party ID: %d", id);
}

bool validate_particle_system_id(std::int64_t id) {
  // Messages starting "SCRIPT WARNING" set the error flag but are not added to errors_reported.
  return check(id, module().particle_system_count(),
               "SCRIPT WARNING ON OPCODE %d: Invalid particle_system ID: %d");
}
bool validate_scene_prop_id(std::int64_t id) {
  return check(id, module().scene_prop_kind_count(), "SCRIPT WARNING ON OPCODE %d: Invalid Scene_prop ID: %d");
}
bool validate_scene_prop_instance_id(std::int64_t id) {
  return check(id, current_script_host().mission->scene_prop_instance_count(),
               "SCRIPT WARNING ON OPCODE %d: Invalid Scene_prop Instance ID: %d");
}

bool validate_sound_id(std::int64_t value) {
  const std::int32_t id = low32(value);
  if (in_range(id, module().sound_count())) return true;
  // With sound disabled a bad id returns false with no message and no flag.
  if (current_script_host().engine->disable_sound()) return false;
  return fail("SCRIPT WARNING ON OPCODE %d: Invalid Sound ID: %d", id);
}

bool validate_tableau_id(std::int64_t id) {
  return check(id, current_script_host().render->tableau_count(),
               "SCRIPT WARNING ON OPCODE %d: Invalid Tableau ID: %d");
}

bool validate_track_id(std::int64_t value) {
  const std::int32_t id = low32(value);
  if (in_range(id, module().music_track_count())) return true;
  const script_engine_host& engine = *current_script_host().engine;
  // Either switch silences the report, but the result is still false.
  if (engine.disable_music() || engine.disable_sound()) return false;
  return fail("SCRIPT WARNING ON OPCODE %d: Invalid Track ID: %d", id);
}

bool validate_agent_id(std::int64_t value) {
  const std::int32_t id = low32(value);
  const script_mission_host& mission = *current_script_host().mission;
  // The range test runs first, so agent_slot_in_use only ever sees an in-range slot.
  if (in_range(id, mission.agent_slot_count()) && mission.agent_slot_in_use(id)) return true;
  return fail("SCRIPT WARNING ON OPCODE %d: Invalid Agent ID: %d", id);
}

bool validate_animation_id(std::int64_t id) {
  return check(id, module().animation_count(), "SCRIPT ERROR ON OPCODE %d: Invalid Animation ID: %d");
}

}  // namespace hm
