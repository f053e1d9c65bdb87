// A troop's inventory as module code changes it: item values and random
// modifiers, clearing, packing and ordering, freeing entries, stocking a
// merchant, copying a merchant's goods, removing and adding items.
#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "module/data/data_files.h"
#include "module/troops/troop.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Draws of a random kind before add_merchandise gives up; draws of a random
// entry before free_inventory_slots gives up; random goods copy_merchandise
// tries.
constexpr int merchandise_kind_draws = 10000;
// Bounds the random draws so that both loops end even when no draw can succeed.
constexpr int free_slot_draws = 200;
constexpr int copied_goods_draws = 10;
// The most of one kind a merchant is stocked with in one pick.
constexpr float max_merchandise_per_kind = 20.0f;
// Modifiers drawn for goods copied from another merchant.
constexpr float copied_goods_quality = 0.1f;
constexpr float plain_modifier_chance = 0.1f;
// Slots as copy_merchandise numbers them: equipment first, then the full inventory array.
constexpr int script_slot_count = equipment_slot::count + troop_inventory_size;

// Modifiers outside the table price at 1, so they leave an item's value unchanged.
float modifier_price_factor(int modifier) {
  if (modifier < 0 || modifier >= item_modifier_count) return 1.0f;
  return g_item_modifiers[static_cast<std::size_t>(modifier)].price_factor;
}

// 0 for a kind with no record, which counts as neither unique nor always copied.
std::uint32_t kind_flags(int kind) {
  const item probe{kind, 0};
  const item_kind* k = probe.get_kind();
  return k ? k->flags : 0;
}

bool is_unique_kind(int kind) { return (kind_flags(kind) & item_flag::unique) != 0; }

// Kind first (highest first), then the modifier's price factor (highest
// first); an entry that ties with the best so far does not replace it.
void sort_by_kind(item* items, int n) {
  // A selection sort: each pass swaps the best remaining entry into place, so equal entries may
  // end up out of their original order.
  for (int i = 0; i + 1 < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j) {
      if (items[j].kind > items[best].kind ||
          (items[j].kind == items[best].kind &&
           modifier_price_factor(items[j].modifier()) > modifier_price_factor(items[best].modifier())))
        best = j;
    }
    if (best != i) std::swap(items[i], items[best]);
  }
}

}  // namespace

// --- items -------------------------------------------------------------------------------

item fresh_item(int kind) {
  // Modifier 0, refilled through replenish_item so that shots are unused and hit points full.
  item it{kind, 0};
  replenish_item(it, 0);
  return it;
}

std::int32_t item::get_value() const {
  const item_kind* k = get_kind();
  if (!k) return 0;
  // Example: value 100 and price factor 1.25 give 125. The product is rounded with round_half_down
  // and saturated to 32 bits.
  const float v = static_cast<float>(k->value) * modifier_price_factor(modifier());
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(round_half_down(v), INT32_MIN, INT32_MAX));
}

void item::change_modifier(int m) {
  // Out-of-range modifiers are ignored. A valid one is applied and then the item is refilled,
  // which clears used shots or restores hit points.
  if (m < 0 || m >= item_modifier_limit) return;
  set_modifier(m);
  replenish_item(*this, 0);
}

float get_modifier_weight(float rarity, float price_factor, float quality) {
  // A modifier on the other side of 1 from the quality is pushed far down. Quality 1.0 with factor
  // 1.5 weighs rarity / 1.5, but quality 1.2 with factor 0.8 gives d = 0.4 * 5 + 3 = 5 and weighs
  // rarity / 6.
  float d = std::fabs(quality - price_factor);
  if ((quality > 1.001f && price_factor < 1.001f) || (quality < 0.999f && price_factor > 0.999f)) d = d * 5.0f + 3.0f;
  return rarity / (d + 1.0f);
}

// With a 10% chance nothing changes. Otherwise the method draws once over the summed weights of
// "no change" and every modifier whose bit is set in allowed_modifiers.
void item::randomise_modifier(float quality) {
  const item_kind* k = get_kind();
  if (!k) return;
  if (random_unit_float() < plain_modifier_chance) return;
  const float plain = get_modifier_weight(1.0f, 1.0f, quality);
  float total = plain;
  for (int m = 0; m < item_modifier_count; ++m) {
    if ((k->allowed_modifiers >> m) & 1u) {
      const item_modifier& mod = g_item_modifiers[static_cast<std::size_t>(m)];
      total += get_modifier_weight(mod.rarity, mod.price_factor, quality);
    }
  }
  const float r = random_unit_float() * total;
  if (r <= plain) return;
  float sum = plain;
  // The weights are summed again in the same order, so the running total crosses r at the modifier
  // the draw landed on.
  for (int m = 0; m < item_modifier_count; ++m) {
    if (!((k->allowed_modifiers >> m) & 1u)) continue;
    const item_modifier& mod = g_item_modifiers[static_cast<std::size_t>(m)];
    sum += get_modifier_weight(mod.rarity, mod.price_factor, quality);
    if (sum > r) {
      change_modifier(m);
      return;
    }
  }
}

// --- the inventory ---------------------------------------------------------------------

int troop::clear_inventory() {
  // Empties the whole array, not only the entries within capacity, and reports the full size.
  for (item& it : inventory) it.kind = -1;
  return troop_inventory_size;
}

int troop::count_used_inventory() const {
  int n = 0;
  while (n < troop_inventory_size && inventory[static_cast<std::size_t>(n)].kind >= 0) ++n;
  return n;
}

// Moves every item to the front of the array while keeping their order, empties the rest, then
// orders the packed items by kind.
void troop::pack_inventory() {
  int used = 0;
  for (int i = 0; i < troop_inventory_size; ++i) {
    const item it = inventory[static_cast<std::size_t>(i)];
    if (it.kind < 0) continue;
    inventory[static_cast<std::size_t>(used++)] = it;
  }
  for (int i = used; i < troop_inventory_size; ++i) inventory[static_cast<std::size_t>(i)] = item{};
  sort_by_kind(inventory.data(), used);
}

void troop::sort_inventory() {
  pack_inventory();
  // Only entries within capacity are reordered; packing first puts the items there.
  const int capacity = get_inventory_capacity();
  // Stable, so equal values with equal kinds keep their order, as a bubble
  // sort leaves them.
  std::stable_sort(inventory.begin(), inventory.begin() + capacity, [](const item& a, const item& b) {
    // Highest value first, then the lower kind. Ties on both keep the modifier order that
    // pack_inventory produced.
    const std::int32_t va = a.get_value(), vb = b.get_value();
    if (va != vb) return va > vb;
    return a.kind < b.kind;
  });
}

// Counts empty entries within capacity, then clears random non-unique items until n are empty or
// 200 draws are spent, so fewer may end up free.
void troop::free_inventory_slots(int n) {
  const int capacity = get_inventory_capacity();
  int empty = 0;
  for (int i = 0; i < capacity; ++i) empty += inventory[static_cast<std::size_t>(i)].kind < 0 ? 1 : 0;
  for (int draw = 0; draw < free_slot_draws && empty < n; ++draw) {
    item& it = inventory[static_cast<std::size_t>(random_below(capacity))];
    if (it.kind >= 0 && !is_unique_kind(it.kind)) {
      it = item{};
      ++empty;
    }
  }
  pack_inventory();
}

void troop::add_merchandise(int type, int n, float quality) {
  const int kind_count = static_cast<int>(g_item_kinds.size());
  const int capacity = get_inventory_capacity();
  int added = 0;
  // Up to 10000 random kinds are drawn. Only merchandise kinds of the requested type that are not
  // unique are stocked.
  for (int tries = 0; added < n && tries < merchandise_kind_draws; ++tries) {
    const int kind = random_below(kind_count);
    if (kind >= kind_count) continue;
    const item_kind& k = g_item_kinds[static_cast<std::size_t>(kind)];
    if (k.type() != type || (k.flags & item_flag::unique) || !(k.flags & item_flag::merchandise)) continue;
    // m is a stock level capped at 20. With m = 2.5 and a draw of 0.7, two items are added before
    // m falls to 0.5.
    float m = static_cast<float>(k.abundance) * k.stock_multiplier * 0.01f;
    // Also turns a NaN product into 0.
    if (!(m > 0.0f)) m = 0.0f;
    m = std::min(m, max_merchandise_per_kind);
    const float r = random_unit_float();
    while (m > r && added < n) {
      m -= 1.0f;
      item& slot = inventory[static_cast<std::size_t>(random_below(capacity))];
      // A unique item in the drawn entry is kept, yet the pick still counts toward n.
      if (slot.kind < 0 || !is_unique_kind(slot.kind)) {
        slot = fresh_item(kind);
        slot.randomise_modifier(quality);
      }
      ++added;
    }
  }
  // Random entries leave gaps, so the inventory is packed and ordered by kind.
  pack_inventory();
}

void troop::copy_merchandise(const troop& source, int percent) {
  const int capacity = get_inventory_capacity();
  // Copying starts at the first gap. Later entries are only written where empty, via next_empty.
  int e = count_used_inventory();
  // The next empty entry from e on; capacity when there is none, so that goods
  // behind a gap are never overwritten.
  const auto next_empty = [&](int from) {
    while (from < capacity && inventory[static_cast<std::size_t>(from)].kind >= 0) ++from;
    return from;
  };
  const auto source_slot = [&](int slot) -> const item& {
    return slot < equipment_slot::count ? source.equipment[static_cast<std::size_t>(slot)]
                                        : source.inventory[static_cast<std::size_t>(slot - equipment_slot::count)];
  };
  e = next_empty(e);
  // First pass: every always_copied item of the source, equipment first, goes into the free
  // entries, unchanged.
  for (int slot = 0; slot < script_slot_count && e < capacity; ++slot) {
    const item& it = source_slot(slot);
    if (it.kind >= 0 && (kind_flags(it.kind) & item_flag::always_copied)) {
      inventory[static_cast<std::size_t>(e)] = it;
      e = next_empty(e + 1);
    }
  }
  // Second pass: ten random source slots. A draw that finds an empty slot or no room still uses up
  // one of the ten.
  for (int draw = 0; draw < copied_goods_draws; ++draw) {
    const item& it = source_slot(random_below(script_slot_count));
    if (e >= capacity || !it.get_kind()) continue;
    const int price = it.get_kind()->value;
    // A kind without a price is always worth taking.
    const float by_price = price > 0 ? std::min(static_cast<float>(source.level + 10) * 10.0f / static_cast<float>(price), 1.0f) : 1.0f;
    // Example: source level 5 and price 300 give 15 * 10 / 300 = 0.5, and with percent 40 the
    // chance is 0.2. A price of 100 or less caps the price factor at 1.
    const float chance = by_price * static_cast<float>(percent) / 100.0f;
    // Always-copied kinds are skipped here because the first pass already took them; unique kinds
    // are never copied.
    if (random_unit_float() < chance && !(kind_flags(it.kind) & (item_flag::unique | item_flag::always_copied))) {
      item& copy = inventory[static_cast<std::size_t>(e)];
      copy = it;
      copy.randomise_modifier(copied_goods_quality);
      e = next_empty(e + 1);
    }
  }
}

// Clears up to count matching entries, the whole inventory array first and then the equipment, and
// returns their total value saturated to 32 bits. A count below 1 removes nothing.
std::int32_t troop::remove_items(int kind, int count, bool include_equipment) {
  std::int64_t total = 0;
  const auto take = [&](item& it) {
    if (count < 1 || it.kind != kind) return;
    total += it.get_value();
    it = item{};
    --count;
  };
  for (item& it : inventory) take(it);
  if (include_equipment)
    for (item& it : equipment) take(it);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

bool troop::put_item(int kind, int modifier) {
  const int slot = find_free_inventory_slot();
  if (slot < 0) return false;
  item& it = inventory[static_cast<std::size_t>(slot)];
  it = fresh_item(kind);
  // An out-of-range modifier is ignored, so the item keeps modifier 0.
  it.change_modifier(modifier);
  return true;
}

// Slots 0 up to equipment_slot::count are equipment, followed by inventory entries up to capacity;
// anything else is null.
item* troop::find_item_slot(int slot) {
  if (slot < 0 || slot >= equipment_slot::count + get_inventory_capacity()) return nullptr;
  if (slot < equipment_slot::count) return &equipment[static_cast<std::size_t>(slot)];
  return &inventory[static_cast<std::size_t>(slot - equipment_slot::count)];
}

const item* troop::find_item_slot(int slot) const { return const_cast<troop*>(this)->find_item_slot(slot); }

// A free entry gives placed. A full inventory drops a non-unique kind. A unique kind overwrites
// the first non-unique item within capacity with a fresh item of modifier 0, since the modifier
// argument is only used by put_item.
item_placement add_item_displacing(troop& t, int kind, int modifier) {
  if (t.put_item(kind, modifier)) return item_placement::placed;
  if (!is_unique_kind(kind)) return item_placement::dropped;
  const int capacity = t.get_inventory_capacity();
  for (int i = 0; i < capacity; ++i) {
    item& it = t.inventory[static_cast<std::size_t>(i)];
    if (it.kind >= 0 && !is_unique_kind(it.kind)) {
      // The item that was here would be offered again, but the inventory is
      // full and it is not unique, so it is dropped.
      it = fresh_item(kind);
      return item_placement::displaced;
    }
  }
  // Reached only when every entry within capacity holds a unique item.
  return item_placement::no_room;
}

}  // namespace hm
