#pragma once
// Triggers that run on an item an agent holds: module code reaches the item
// through the mission's event agent and slot.
namespace hm {

class mission;
struct simple_trigger_list;

// Runs an item kind's triggers of an event (-50 its mesh made on an agent)
// with the agent and the equipment slot as the event's object: what the
// triggers add goes onto that item on the agent.
void run_agent_item_triggers(mission& m, int agent, int slot, int item_kind, int event_code);

// Runs a list of simple triggers of an event with the agent and the equipment
// slot as the event's object, as for an item's own triggers: the game's own
// simple triggers answer a ranged release (-51) this way, so that what they
// add hangs on the weapon just loosed.
void run_triggers_on_agent_item(mission& m, int agent, int slot, simple_trigger_list& triggers, int event_code);

}  // namespace hm
