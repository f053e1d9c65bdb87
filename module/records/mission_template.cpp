/*
 * Reads one mission template from module text. load_mission_templates reads the template's id,
 * name, flags, mission type and description. It then reads a counted list of spawn records,
 * passing each to read_spawn_record, and then the template's triggers. The triggers are moved onto
 * the mission clock. The description's underscores become blanks only after everything else is
 * read.
 */
#include "module/records/mission_template.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "module/base/module_text.h"
#include "module/records/trigger_loaders.h"

namespace hm {

std::vector<mission_template> g_mission_templates;

void read_spawn_record(spawn_record& record, text_reader& reader, std::string_view template_id, int index) {
  reader.read_int(record.entry_point);
  // The entry-point table has 64 entries: 64 itself would be one past its end.
  // The men then come in at the nearest entry point, and the log says so.
  if (record.entry_point < 0 || record.entry_point > max_entry_point) {
    // Clamping gives the nearest valid entry point. For example, 70 becomes 63 and -3 becomes 0.
    const std::int32_t nearest = std::clamp(record.entry_point, 0, max_entry_point);
    log_line("WARNING: mission template " + std::string(template_id) + ": spawn record " + std::to_string(index) +
             ": entry point " + std::to_string(record.entry_point) + " is past the " +
             std::to_string(max_entry_point + 1) + " entry points (0 to " + std::to_string(max_entry_point) +
             "): its men come in at entry point " + std::to_string(nearest) + read_place(reader) + "\n");
    record.entry_point = nearest;
  }
  // The remaining fields are read in file order with no range checks.
  reader.read_int(record.spawn_flags);
  reader.read_int(record.flags2);
  reader.read_int(record.ai_flags);
  reader.read_int(record.troop_count);
  reader.read_int(record.item_override_count);
  // Both count checks come before the loop below, which writes item_overrides[0 .. count-1]. The
  // loop therefore relies on the count lying in 0 .. 8.
  if (record.item_override_count > max_item_overrides) {
    ruv_error("Too many item overrides: %d (max: %d)%s", record.item_override_count, max_item_overrides,
              read_place(reader).c_str());
  }
  if (record.item_override_count < 0) {
    ruv_error("Bad count %d of item overrides in a spawn record of file %s", record.item_override_count,
              file_and_line(reader).c_str());
  }
  for (int i = 0; i < record.item_override_count; ++i) reader.read_int(record.item_overrides[i]);
}

void load_mission_templates(mission_template& record, text_reader& reader) {
  reader.read_string(record.id);
  reader.read_string(record.name);
  reader.read_int(record.flags);
  reader.read_int(record.mission_type);
  reader.read_string(record.description);
  // The template id goes with the count read, alongside the "spawn records" label.
  const std::int32_t count = read_record_count(reader, "spawn records", record.id.c_str());
  // This counter is captured by reference and bumped once per record. The first spawn record gets
  // index 0, and a clamping warning can name both the template and the record.
  int index = 0;
  read_records(reader, record.spawn_records, count, [&](spawn_record& spawn, text_reader& r) {
    read_spawn_record(spawn, r, record.id.view(), index++);
  });
  load_triggers(record.triggers, reader, format_name("Mission Template %s", record.id.c_str()));
  // load_triggers starts every timer on the list's own clock. This call moves the list and its
  // timers onto the mission clock, restarted at that clock's current tick.
  set_trigger_clock(record.triggers, clock_mission);
  record.description.underscores_to_spaces();
}

}  // namespace hm
