/*
 * Runs simple triggers with an agent's equipment slot as the event's object. The mission's event
 * agent and slot are set for the run and the outer values are put back afterwards, so a run
 * started inside another event leaves that event's object as it was.
 */
#include "mission/agent/agent_item_triggers.h"

#include <cstddef>
#include <cstdint>

#include "mission/records/mission.h"
#include "module/records/item_kind.h"
#include "script/hooks/triggers.h"

namespace hm {

void run_triggers_on_agent_item(mission& m, int agent, int slot, simple_trigger_list& triggers, int event_code) {
  const std::int32_t outer_agent = m.event_agent;
  const std::int32_t outer_slot = m.event_item_slot;
  m.event_agent = agent;
  m.event_item_slot = slot;
  run_simple_triggers(triggers, event_code);
  m.event_agent = outer_agent;
  m.event_item_slot = outer_slot;
}

void run_agent_item_triggers(mission& m, int agent, int slot, int item_kind, int event_code) {
  // An item kind outside the table, negative included, runs nothing.
  if (item_kind < 0 || item_kind >= static_cast<int>(g_item_kinds.size())) return;
  run_triggers_on_agent_item(m, agent, slot, g_item_kinds[static_cast<std::size_t>(item_kind)].triggers, event_code);
}

}  // namespace hm
