#include "module/records/trigger_loaders.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "engine/core/timer.h"
#include "module/base/module_text.h"
#include "script/hooks/triggers.h"

namespace hm {

namespace {
constexpr block_name_form trigger_conditions_name{"", " trigger no: ", " conditions", true};
constexpr block_name_form trigger_consequences_name{"", " trigger no: ", " consequences", true};
constexpr block_name_form simple_trigger_name{"", " trigger no: ", "", true};

// The prefix of a list's block names, copied once for all of them. The copies
// of one list after another share their chunks: records with a few triggers
// each (map icons, items, scene props) would otherwise hold a chunk apiece.
record_text shared_prefix(const ruv_string& prefix) {
  thread_local record_text_writer prefixes;
  return prefixes.copy(prefix.view());
}
}  // namespace

void load_triggers(trigger_list& list, text_reader& reader, const ruv_string& prefix) {
  text_cursor in(reader);
  const std::int32_t count = read_record_count(in, "triggers", prefix.c_str());
  std::int32_t i = 0;
  const record_text name_prefix = shared_prefix(prefix);
  // The list's clock stands still while the file loads: every timer starts
  // at the one tick read here.
  const timer now(list.clock_id);
  read_records(in, list.triggers, count, [&](trigger& t, text_cursor& from) {
    t.check_timer = now;
    t.delay_timer = now;
    t.rearm_timer = now;
    t.check_interval = from.read_float();
    t.delay_interval = from.read_float();
    t.rearm_interval = from.read_float();
    load_statement_block(t.conditions, from);
    t.conditions.name = block_name(trigger_conditions_name, name_prefix, i);
    load_statement_block(t.consequences, from);
    t.consequences.name = block_name(trigger_consequences_name, name_prefix, i);
    ++i;
  });
}

std::int32_t load_simple_triggers(simple_trigger_list& list, text_reader& reader, const ruv_string& prefix,
                                  std::int32_t spare) {
  return load_simple_triggers_named(list, reader, shared_prefix(prefix), spare);
}

std::int32_t load_simple_triggers_named(simple_trigger_list& list, text_reader& reader, const record_text& name_prefix,
                                        std::int32_t spare) {
  text_cursor in(reader);
  const std::int32_t n = read_record_count(in, "simple triggers", name_prefix.c_str());
  std::int32_t i = 0;
  const timer now(list.clock_id);
  read_records(in, list.triggers, n, [&](simple_trigger& t, text_cursor& from) {
    t.run_timer = now;
    t.interval = from.read_float();
    load_statement_block(t.block, from);
    t.block.name = block_name(simple_trigger_name, name_prefix, i);
    ++i;
  });
  // The spare records stay empty for the caller.
  for (std::int32_t k = 0; k < spare; ++k) {
    list.triggers.emplace_back();
    list.triggers.back().run_timer = now;
  }
  return n;
}

void set_trigger_clock(trigger_list& list, std::int32_t clock_id) {
  list.clock_id = clock_id;
  for (trigger& t : list.triggers) {
    t.check_timer = timer(clock_id);
    t.delay_timer = timer(clock_id);
    t.rearm_timer = timer(clock_id);
  }
}

void set_simple_trigger_clock(simple_trigger_list& list, std::int32_t clock_id) {
  list.clock_id = clock_id;
  for (simple_trigger& t : list.triggers) t.run_timer = timer(clock_id);
}

}  // namespace hm
