/*
 * Answers the troop questions a party asks of the campaign: whether a troop is a hero, a wounded
 * hero or owns a horse. Each first checks the index against the troop table, so an index outside
 * it reads as false.
 */
#include "campaign/party/campaign_troops.h"

#include "module/base/module_settings.h"
#include "script/host/equipment_slots.h"

namespace hm {

bool campaign_troops::is_hero(int troop) const {
  return is_valid_troop(troop) && (world.troop_flags(troop) & troop_flag::hero) != 0;
}

bool campaign_troops::owns_horse(int troop) const {
  return is_valid_troop(troop) && world.troop_inventory_size(troop) > equipment_slot::horse &&
         world.troop_inventory_item(troop, equipment_slot::horse).kind >= 0;
}

bool campaign_troops::is_hero_wounded(int troop) const {
  if (!is_hero(troop)) return false;
  // The player's troop is held to its own threshold in the module settings; every other hero uses
  // the shared one.
  const float threshold = troop == player_troop ? g_module_settings.player_wounded_threshold
                                                : g_module_settings.hero_wounded_threshold;
  return world.troop_health(troop) < threshold;
}

}  // namespace hm
