/*
 * Works out an agent's order group from its troop number, its mount link and its troop's flags in
 * the loaded game's troop table.
 */
#include "mission/records/agent.h"

#include "module/loading/game.h"

namespace hm {

int agent_mounted_state(const agent& a) {
  if (a.troop < 0) return 0;
  // Riding outranks the troop flag: a mounted agent is group 2 whatever its troop holds.
  if (a.mount >= 0) return 2;
  const troop* t = g_game != nullptr ? g_game->find_troop(a.troop) : nullptr;
  if (t == nullptr) return 0;
  return (t->flags & troop_flag::cheapest_first_ranged) != 0 ? 1 : 0;
}

int agent::get_mounted_state() const { return agent_mounted_state(*this); }

}  // namespace hm
