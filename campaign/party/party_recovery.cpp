// The hourly recovery step of a party: healing, and for the player's party
// food, hunger, morale and lame horses.
#include <algorithm>

#include "campaign/party/campaign_state.h"
#include "engine/core/random.h"
#include "module/base/module_settings.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {


// Servings in a food item: the kind's amount, 13 % more (at least one) for
// the large-bag modifier.
int food_servings(const campaign_world& world, int kind, int modifier) {
  // Example of the rounding below: amount 20 gives extra 2.6, truncated to 2, and the 0.6 fraction
  // lifts it to 3, so 23 servings; amount 3 gives 0.39, which rounds to 0, and the floor of one
  // makes it 4.
  const int amount = world.item_kind_max_amount(kind);
  if (modifier != item_modifier_large_bag) return amount;
  // Rounded to nearest, halves down.
  const float extra = static_cast<float>(amount) * 0.13f;
  int more = static_cast<int>(extra);
  if (extra - static_cast<float>(more) > 0.5f) ++more;
  return amount + std::max(more, 1);
}

}  // namespace

bool campaign_state::is_in_map_event(const party& p) const {
  if (p.map_event >= 0) return true;
  const party* host = find_party(p.attached_to);
  return host != nullptr && host->map_event >= 0;
}

// Heals every stack, then, for the player's party only, eats food, moves hunger and morale and may
// cure lame horses. Each heal scales with f, which is 1 + 0.2 per wound treatment level (level 3
// gives 1.6). The player's resting party doubles it (3.2), and that test comes first, so rest wins
// over a map event. Any other party in a map event gets 0.
void campaign_state::recover(party& p) {
  const bool is_player = p.id == player_party;
  const bool resting = rest_time > 0.0f && rest_flag != 0;
  const int treatment = p.get_skill_level(*this, skill_wound_treatment);
  float f = 1.0f + 0.2f * static_cast<float>(treatment);
  if (is_player && resting) {
    f *= 2.0f;
  } else if (is_in_map_event(p)) {
    f = 0.0f;
  }

  for (int i = 0; i < p.stack_count; ++i) {
    troop_stack& s = p.stacks[i];
    if (!is_hero(s.troop)) {
      // Regular troops lose wounded through draws at 0.04 * f each, for example 0.064 at f = 1.6.
      s.wounded -= count_draws_below(s.wounded, 0.04f * f);
      continue;
    }
    const float most = hero_max_health(s.troop);
    float health = world.troop_health(s.troop);
    if (health >= most) continue;
    // With a draw u, a hero gains (u + 0.5) * 0.5 * f; u = 0.5 and f = 1.6 give 0.8, never past
    // the maximum.
    float gain = (random_unit_float() + 0.5f) * 0.5f * f;
    // For the player troop, healing_option 0 triples the gain, 1 doubles it and 2 keeps it.
    if (s.troop == player_troop) gain *= static_cast<float>(3 - healing_option);
    health = std::min(health + gain, most);
    world.set_troop_health(s.troop, health);
  }

  if (!is_player) return;
  if (g_module_settings.disable_food_slot == 0) {
    if (!resting) {
      campaign_item food = world.troop_food(player_troop);
      const bool has_food = food.kind >= 0 && food.kind < world.item_kind_count();
      if (!has_food) {
        p.hunger += 0.03f;
      } else {
        // Draws run against a falling budget: 60 members give 1.2, and hunger above 0.1 triples it
        // to 3.6. Each draw below the budget eats one serving and takes 1 off the budget, so draws
        // are tried at 3.6, 2.6, 1.6 and 0.6.
        float servings = static_cast<float>(p.count_members()) * 0.02f;
        if (p.hunger > 0.1f) servings *= 3.0f;
        const int most = food_servings(world, food.kind, static_cast<int>(food.word >> 24));
        while (food.kind >= 0 && random_unit_float() < servings) {
          // The word's low byte counts the servings eaten, capped at min(most, 255). An item that
          // reaches that cap is replaced by an empty one.
          const int used = std::min(static_cast<int>(food.word & 0xFF) + 1, std::min(most, 255));
          food.word = (food.word & ~0xFFu) | static_cast<std::uint32_t>(used);
          if (used >= most) food = campaign_item{};
          servings -= 1.0f;
        }
        world.set_troop_food(player_troop, food);
        p.hunger -= 0.03f;
        if (p.hunger > 0.1f) p.hunger -= 0.1f;
      }
      if (p.hunger > 0.1f) p.morale -= 0.002f;
      const campaign_item now = world.troop_food(player_troop);
      if (now.kind >= 0 && now.kind < world.item_kind_count()) {
        // Food quality raises morale by 8e-6 per point, for example 0.0008 at quality 100.
        p.morale += static_cast<float>(world.item_kind_food_quality(now.kind)) * 8e-6f;
      }
    } else {
      p.hunger -= 0.03f;
    }
    p.hunger = std::clamp(p.hunger, 0.0f, 1.0f);
    p.morale = std::clamp(p.morale, 0.0f, 1.0f);
  }

  // Per lame horse, the cure chance is 0.001 per treatment level: 0.004 at level 4, or 0.006 when
  // rest_time is not positive.
  float chance = static_cast<float>(treatment) * 0.001f;
  if (rest_time <= 0.0f) chance *= 1.5f;
  const int slots = world.troop_inventory_size(player_troop);
  for (int slot = 0; slot < slots; ++slot) {
    const campaign_item item = world.troop_inventory_item(player_troop, slot);
    if (item.kind < 0 || item.kind >= world.item_kind_count()) continue;
    if (world.item_kind_type(item.kind) != item_type::horse || (item.word >> 24) != item_modifier_lame) continue;
    if (random_unit_float() >= chance) continue;
    // A healed horse loses its modifier and is whole again: its hit points
    // (the word's low 16 bits) at the plain horse's maximum.
    campaign_item healed{item.kind, item.word & 0x00FF0000u};
    healed.word |= static_cast<std::uint32_t>(std::clamp(world.item_max_hit_points(healed), 0, 0xFFFF));
    world.set_troop_inventory_item(player_troop, slot, healed);
  }
}

}  // namespace hm
