/*
 * Prices an item for the inventory window. item_base_trade_value scales the kind's value by the
 * unused share of a consumable's amount and by its modifier's price factor.
 * compute_item_trade_price turns the trade skill into a trade factor, lets a defined price-factor
 * script set the result from the base value, and otherwise applies a factor built from the
 * relation. get_item_trade_price only gathers the skill and relation from the running game and
 * passes them on. A traded price is at least 1; a kind valued at zero or below gives 0.
 */
#include "screens/inventory/trade_prices.h"

#include <algorithm>
#include <cmath>

#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "script/hooks/game_hooks.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"

namespace hm {

namespace {

// The party skill that sets trade prices.
constexpr int trade_skill_index = 0;
// Floor, plus one only when the fraction is above one half.
std::int32_t round_price(double value) {
  // Halves round down: 2.5 gives 2, 2.51 gives 3, and -1.3 floors to -2 with fraction 0.7, giving
  // -1.
  const double whole = std::floor(value);
  return static_cast<std::int32_t>(whole) + (value - whole > 0.5 ? 1 : 0);
}

// The relation as the price rule counts it: below -1 as -3, above 1 as 0.5,
// negative ones three times, positive ones half.
float counted_relation(float r) {
  // Examples: -0.5 counts as -1.5 and 0.4 as 0.2.
  if (r < -1.0f) return -3.0f;
  if (r > 1.0f) return 0.5f;
  if (r < 0.0f) return 3.0f * r;
  return 0.5f * r;
}

}  // namespace

float item_base_trade_value(const item& it) {
  const item_kind* k = it.get_kind();
  if (!k) return 0.0f;
  float p = static_cast<float>(k->value);
  if ((k->flags & item_flag::consumable_amount) != 0) {
    const int maximum = it.get_max_ammo();
    // Value 100, ammo 20 with 5 used: 100 * 15 / 20 = 75. A maximum of 0 leaves the full value.
    if (maximum > 0) p = p * static_cast<float>(maximum - it.used_shots()) / static_cast<float>(maximum);
  }
  const int m = it.modifier();
  // Modifier 0 and indexes outside the table leave the price unscaled.
  if (m > 0 && m < item_modifier_count) p *= g_item_modifiers[static_cast<std::size_t>(m)].price_factor;
  return p;
}

std::int32_t compute_item_trade_price(const item& it, int trade_skill, float relation, bool selling, bool value_only,
                                      bool use_kind_factor) {
  const item_kind* k = it.get_kind();
  if (!k || k->value <= 0) return 0;
  const float s = static_cast<float>(trade_skill);
  // Skill 5: (1 - 0.3) * 1.25 = 0.875, or 1.6625 when selling. Goods replace this outright, so
  // selling does not raise their factor.
  float t = (1.0f - 0.06f * s) * 1.25f;
  if (selling) t *= 1.9f;
  if (k->type() == item_type::goods) t = 0.25f - 0.01f * s;
  float p = item_base_trade_value(it);
  // Returns before any script runs: the base value truncated, at least 1.
  if (value_only) return std::max<std::int32_t>(1, static_cast<std::int32_t>(p));

  const game_hook_code hook =
      selling ? game_hook_code::game_get_item_sell_price_factor : game_hook_code::game_get_item_buy_price_factor;
  if (g_hook_script_map[static_cast<int>(hook)] >= 0) {
    // Preset to 100 so a script that sets no result keeps the price at 100%; a result of 80 on a
    // base of 250 gives 200.
    g_script_state.trigger_result = 100;
    if (call_game_script(hook, it.kind, static_cast<std::int32_t>(p))) {
      const double scaled = static_cast<double>(g_script_state.trigger_result) * static_cast<double>(p) * 0.01;
      return std::max<std::int32_t>(1, static_cast<std::int32_t>(scaled));
    }
    // A script that failed gives no factor: the engine's rule stands.
  }
  if (use_kind_factor) p *= k->price_factor;
  // Relation 0.4 counts as 0.2; with skill 5 and a base of 100 buying gives 0.8 * 0.875 + 1 = 1.7,
  // so 170, and selling gives 100 / (0.8 * 1.6625 + 1) = 100 / 2.33, rounded to 43.
  float f = (1.0f - counted_relation(relation)) * t + 1.0f;
  if (selling) f = 1.0f / f;
  return std::max<std::int32_t>(1, round_price(static_cast<double>(p * f)));
}

std::int32_t get_item_trade_price(const item& it, int merchant_troop, bool selling, bool value_only,
                                  bool use_kind_factor) {
  // Skill stays 0 without a campaign host or a player party.
  int skill = 0;
  if (script_campaign_host* c = current_script_host().campaign) {
    const int party = c->player_party();
    if (party >= 0) skill = c->party_skill_level(party, trade_skill_index);
  }
  float relation = 0.0f;
  if (g_game) {
    if (const troop* t = g_game->find_troop(merchant_troop)) {
      if (t->faction >= 0 && t->faction < g_game->faction_count())
        relation = g_game->factions[static_cast<std::size_t>(t->faction)].relations[0];
    }
  }
  return compute_item_trade_price(it, skill, relation, selling, value_only, use_kind_factor);
}

}  // namespace hm
