#pragma once
// The campaign's troops as its parties read them: the module's troop tables,
// the player's troop and party, and the player's member seeds. A party's
// operations take this rather than the whole campaign_state (which is one),
// so a party stays below the state that holds the parties.
#include <cstdint>

#include "campaign/party/campaign_world.h"

namespace hm {

// The player's per-member seeds: one entry of 32 seeds for each of the first
// 32 stacks of the player's party.
using member_seed_table = std::int32_t[32][32];

struct campaign_troops {
  explicit campaign_troops(campaign_world& world_tables) : world(world_tables) {}

  campaign_world& world;
  std::int32_t player_party = -1;
  std::int32_t player_troop = 0;
  member_seed_table member_seeds = {};

  bool is_hero(int troop) const;
  // A hero below its wounded threshold (the player's own, or the heroes').
  bool is_hero_wounded(int troop) const;
  bool is_valid_troop(int troop) const { return troop >= 0 && troop < world.troop_count(); }
  // The troop's horse slot holds an item.
  bool owns_horse(int troop) const;
  // The seed table when the party is the player's, else null.
  member_seed_table* seeds_for(std::int32_t party_id) { return party_id == player_party ? &member_seeds : nullptr; }
};

}  // namespace hm
