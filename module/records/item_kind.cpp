/*
 * Loads the item kinds of a module file and works out each owned item's statistics from its kind
 * and modifier. `item_mesh_variants` keeps a kind's mesh variants in one of two places. During a
 * load, `reset` places them in memory from a `chunk_writer` that the whole table shares. After a
 * copy, or after a write past the current size, `make_own` moves them into a `chunk_hold` of the
 * list's own. `item_kind::read` fills a record field by field, and `load_item_kinds` gives every
 * record the header's version and the same text and chunk writers. Each `item` accessor looks up
 * its kind in `g_item_kinds` and adds a fixed delta to the kind's base value, taken from a
 * per-statistic table by the modifier in the item word's top byte.
 */
#include "module/records/item_kind.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_text.h"
#include "module/records/trigger_loaders.h"
#include "script/hooks/shared_routines.h"

namespace hm {

// One shared default variant, so a const read past `size_` returns a valid empty variant without
// allocating.
const item_mesh_variant& item_mesh_variants::empty_variant() {
  static const item_mesh_variant empty;
  return empty;
}

item_mesh_variants::item_mesh_variants(const item_mesh_variants& other) {
  // The copy gets exactly the source's count in memory of its own, never the source's chunk; an
  // empty source leaves this list empty.
  if (other.size_ > 0) make_own(other.size_, other.items_, other.size_);
}

// The items, count and hold move across, and the source is left with null items and size 0, so its
// destructor ends nothing.
item_mesh_variants::item_mesh_variants(item_mesh_variants&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)),
      size_(std::exchange(other.size_, 0u)),
      hold_(std::move(other.hold_)) {}

item_mesh_variants& item_mesh_variants::operator=(const item_mesh_variants& other) {
  if (this == &other) return *this;
  if (other.size_ > 0) {
    make_own(other.size_, other.items_, other.size_);
  } else {
    destroy();
  }
  return *this;
}

item_mesh_variants& item_mesh_variants::operator=(item_mesh_variants&& other) noexcept {
  if (this == &other) return *this;
  // The current variants are ended and their hold released before the source's pointer and hold
  // are taken over.
  destroy();
  items_ = std::exchange(other.items_, nullptr);
  size_ = std::exchange(other.size_, 0u);
  hold_ = std::move(other.hold_);
  return *this;
}

void item_mesh_variants::reset(int count, chunk_writer& chunks) {
  destroy();
  // A zero or negative count leaves the list empty; every const read then returns the shared empty
  // variant.
  if (count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  chunk_hold hold;
  // The bytes come from the writer the table shares, so each variant must be built in place;
  // `hold` ties this list to that memory.
  char* const bytes = chunks.place(n * sizeof(item_mesh_variant), alignof(item_mesh_variant), hold);
  auto* const items = reinterpret_cast<item_mesh_variant*>(bytes);
  for (std::size_t i = 0; i < n; ++i) new (items + i) item_mesh_variant();
  items_ = items;
  size_ = static_cast<std::uint32_t>(n);
  hold_ = std::move(hold);
}

// Keeps the `size_` variants already present and adds empty ones up to 16, so a write to any slot
// below `max_item_mesh_variants` finds room.
void item_mesh_variants::grow_to_all() { make_own(max_item_mesh_variants, items_, size_); }

void item_mesh_variants::make_own(std::size_t count, const item_mesh_variant* from, std::size_t from_count) {
  char* bytes = nullptr;
  // This room belongs to this list alone, unlike the shared chunk used by `reset`.
  chunk_hold hold = chunk_hold::make(count * sizeof(item_mesh_variant), &bytes);
  auto* const items = reinterpret_cast<item_mesh_variant*>(bytes);
  // Made before the old ones end: `from` may be this list's own variants.
  for (std::size_t i = 0; i < count; ++i) {
    if (i < from_count) {
      new (items + i) item_mesh_variant(from[i]);
    } else {
      new (items + i) item_mesh_variant();
    }
  }
  destroy();
  items_ = items;
  size_ = static_cast<std::uint32_t>(count);
  hold_ = std::move(hold);
}

void item_mesh_variants::destroy() {
  // Each variant was built with placement new, so each is ended by hand; the memory itself goes
  // only when `hold_` is reset.
  for (std::uint32_t i = 0; i < size_; ++i) items_[i].~item_mesh_variant();
  items_ = nullptr;
  size_ = 0;
  hold_ = chunk_hold();
}

item_kind::item_kind() = default;

std::vector<item_kind> g_item_kinds;

namespace {

// One modifier's change to a statistic.
struct modifier_delta {
  int modifier;
  int delta;
};

// Each table maps a modifier number to an amount added to one statistic; a modifier not listed
// adds 0 through `delta_of`.
constexpr modifier_delta horse_difficulty_deltas[] = {{32, 1}, {33, -1}, {36, 2}};
constexpr modifier_delta difficulty_deltas[] = {{17, 4}, {18, 1}, {19, 2}};
constexpr modifier_delta damage_deltas[] = {{1, -5}, {2, -3},  {3, -3}, {4, -1}, {7, -2}, {10, 1},
                                            {13, 3}, {14, 4}, {17, 5}, {18, 2}, {19, 3}};
constexpr modifier_delta speed_deltas[] = {{3, -3}, {13, 3}, {17, 1}, {18, -2}, {19, -3}};
constexpr modifier_delta hit_point_deltas[] = {{1, -56}, {5, -26}, {18, 10}, {25, 47}, {27, 83}, {29, 155}, {32, 5}};
constexpr modifier_delta armor_deltas[] = {{1, -4}, {2, -3}, {5, -2},  {7, -1},  {18, 3}, {21, -3},
                                           {22, -2}, {24, 1}, {25, 2}, {26, 3}, {27, 4}, {29, 6}};
constexpr modifier_delta horse_move_deltas[] = {{30, -5}, {31, -2}, {35, 1}, {36, 2}};
constexpr modifier_delta horse_charge_deltas[] = {{18, 4}, {35, 1}, {36, 2}};

// Linear search that returns the first entry for the modifier, so each table holds each modifier
// at most once.
int delta_of(std::span<const modifier_delta> table, int modifier) {
  for (const modifier_delta& d : table)
    if (d.modifier == modifier) return d.delta;
  return 0;
}

// The mask bit of a modifier; none for a value outside the modifiers, so a
// broken item word never shifts by more than the mask holds.
std::uint64_t modifier_bit(int modifier) {
  // For example, a top byte of 0xFD, read as -3, or a value of 50 gives 0, and that matches no
  // variant's mask.
  if (modifier < 0 || modifier >= item_modifier_limit) return 0;
  return std::uint64_t{1} << modifier;
}

// The variant among those of a role for a modifier, or null.
const item_mesh_variant* choose_variant(const item_kind& kind, int role, int modifier) {
  const std::uint64_t bit = modifier_bit(modifier);
  // Clamped so a bad `mesh_count` never reads past the 16 slots; reads past the variants actually
  // held return the empty variant.
  const int count = std::clamp(kind.mesh_count, 0, max_item_mesh_variants);
  const item_mesh_variant* chosen = nullptr;
  for (int i = 0; i < count; ++i) {
    const item_mesh_variant& v = kind.mesh_variants[i];
    if (v.role() != role) continue;
    // Example: three role-0 variants with masks 0, bit 5 and bit 5. Modifier 5 picks the third,
    // while modifier 2 keeps the first.
    if (!chosen || (static_cast<std::uint64_t>(v.mask) & bit) != 0) chosen = &v;
  }
  // The first of the role is only the default: a later match replaced it, and
  // the first itself wins only when it matched or nothing did.
  return chosen;
}

// The used-shot count lives in one byte.
constexpr int max_used_shots = 255;

// One carry position: place, bone, origin, the turns in order, then the pull
// back along the turned forward axis (`pull_per_length` x length in cm x 0.01
// plus `pull`).
enum class turn_axis { x, y, z };
struct turn {
  turn_axis axis;
  float angle;
};
struct carry_position {
  int code;
  int place;
  int bone;
  vec3 origin;
  turn turns[4];
  int turn_count;
  float pull_per_length;  // 0 or 1
  float pull;
};

using enum turn_axis;
// Codes that are absent, such as 13 to 15 and 25 to 32, match no row, so `get_carry_frame` returns
// the default frame for them.
const carry_position carry_positions[] = {
    {1, 1, 0, {0.24f, 0.1f, 0.1f}, {{y, 1.53938f}, {z, -2.2f}, {x, 0.12f}, {y, -0.2f}}, 4, 0, 0},
    {2, 1, 0, {0.21f, 0.12f, 0.14f}, {{y, 1.445133f}, {z, 1.0f}, {y, 3.341593f}}, 3, 1, -0.3f},
    {3, 7, 0, {0.04f, 0.25f, 0.15f}, {{y, 0.1570796f}, {z, -2.5f}, {y, -0.05f}}, 3, 0, 0},
    {4, 8, 0, {-0.04f, 0.25f, 0.15f}, {{y, -3.298672f}, {z, -2.5f}, {y, 0.05f}}, 3, 0, 0},
    {5, 4, 0, {-0.21f, 0.15f, 0.0f}, {{y, 1.445133f}, {z, -2.5f}, {y, -0.2f}}, 3, 0, 0},
    {6, 4, 0, {-0.05f, 0.03f, -0.19f}, {{y, 0.1570796f}, {z, 1.1f}, {y, 3.141593f}}, 3, 0, 0},
    {7, 4, 0, {-0.23f, 0.05f, 0.0f}, {{y, 1.445133f}, {z, 0.5f}, {y, -0.05f}, {x, 0.2f}}, 4, 0, 0},
    {8, 5, 8, {-0.05f, 0.02f, -0.17f}, {{z, 0.3769911f}}, 1, 0, 0},
    {9, 9, 4, {-0.1f, 0.0f, 0.05f}, {{y, -1.570796f}, {z, 0.9424778f}, {y, -0.1f}}, 3, 0, 0},
    {10, 7, 0, {-0.07f, 0.25f, 0.15f}, {{y, 0.1570796f}, {z, -1.5f}, {y, -0.05f}}, 3, 0, 0},
    {11, 10, 0, {0.26f, 0.03f, -0.1f}, {{y, -4.39823f}, {x, -0.25f}, {z, -0.84823f}}, 3, 0, 0},
    {12, 1, 0, {0.21f, 0.12f, 0.14f}, {{y, 1.445133f}, {z, 1.0f}, {y, 3.341593f}}, 3, 1, -0.1f},
    {16, 5, 8, {-0.19f, 0.29f, -0.17f}, {{z, 0.5654867f}, {y, 3.141593f}}, 2, 1, -0.3f},
    {17, 5, 8, {-0.19f, 0.29f, -0.17f}, {{z, -2.576106f}}, 1, 0, 0},
    {18, 0, 8, {-0.19f, 0.04f, -0.18f}, {{y, 3.298672f}, {z, 1.099557f}}, 2, 0, 0},
    {19, 0, 8, {-0.22f, -0.06f, -0.2f}, {{y, 3.138451f}, {z, 1.099557f}}, 2, 0, 0},
    {20, 3, 0, {0.18f, -0.1f, -0.1f}, {{y, 2.199115f}}, 1, 0, 0},
    {21, 6, 8, {0.19f, 0.34f, -0.155f}, {{z, -0.5654867f}, {y, 1.413717f}, {z, 0.1f}}, 3, 1, 0.5f},
    {22, 6, 8, {-0.05f, 0.0f, -0.19f}, {{z, -0.5654867f}, {y, -1.570796f}}, 2, 0, 0},
    {23, 5, 8, {-0.19f, 0.29f, -0.17f}, {{z, 0.5654867f}}, 1, 0, 0.67f},
    {24, 0, 8, {-0.06f, 0.18f, -0.2f}, {{y, -3.298672f}, {z, 1.570796f}}, 2, 0, 0},
    {33, 1, 0, {0.23f, 0.15f, 0.23f}, {{y, -1.445133f}, {z, 1.5f}, {y, -0.2f}}, 3, 0, 0},
    {34, 2, 0, {0.05f, 0.19f, 0.24f}, {{y, -2.199115f}, {z, 1.8f}, {y, -0.2f}}, 3, 0, 0},
};

}  // namespace

void item_kind::read(text_reader& reader, std::int32_t version, record_text_writer& texts, chunk_writer& variants) {
  meshes.clear();
  // Files of version 1 carry no trigger block after the record's fields.
  bool read_triggers = version > 1;
  {
    // The cursor's reads stay inside this block; the trigger loader below reads from `reader` only
    // after the block ends.
    text_cursor in(reader);
    id = in.read_text(texts);
    name = in.read_spaced_text(texts);
    plural_name = in.read_spaced_text(texts);
    mesh_count = in.read_int();
    if (mesh_count > max_item_mesh_variants) {
      // The maker of a long item file is told where the record stands.
      in.commit();
      ruv_error("Error too many variation on mesh %s%s", name.c_str(), read_place(reader).c_str());
    }
    if (mesh_count < 0) {
      in.commit();
      ruv_error("Bad count %d of mesh variants in %s of file %s", mesh_count, id.c_str(),
                file_and_line(reader).c_str());
    }
    // Places exactly `mesh_count` empty variants in the shared chunks for the loop to fill,
    // replacing any variants held before.
    mesh_variants.reset(mesh_count, variants);
    for (int i = 0; i < mesh_count; ++i) {
      mesh_variants[i].mesh_name = in.read_text(texts);
      // The 64-bit mask holds the variant's role in bits 60..63 as well as the modifier bits.
      mesh_variants[i].mask = in.read_i64();
    }
    flags = in.read_u32();
    capabilities = in.read_u64();
    // The kind's numbers are quantities (a price, an armour, a length): a
    // number past the 32-bit range is refused where it stands.
    value = in.read_quantity();
    allowed_modifiers = in.read_u64();
    weight = in.read_float();
    abundance = in.read_quantity();
    head_armor = in.read_quantity();
    body_armor = in.read_quantity();
    leg_armor = in.read_quantity();
    difficulty = in.read_quantity();
    hit_points = in.read_quantity();
    speed_rating = in.read_quantity();
    missile_speed = in.read_quantity();
    weapon_length = in.read_quantity();
    max_ammo = in.read_quantity();
    // The used count of ammunition lives in the item word's low byte.
    if (max_ammo > max_used_shots) {
      in.commit();
      log_line(std::string("WARNING: item ") + id.c_str() + ": maximum ammunition " + std::to_string(max_ammo) +
               " held to 255" + read_place(reader) + "\n");
      max_ammo = max_used_shots;
    }
    // Read as plain ints, not quantities: the damage type sits above the amount's low byte.
    thrust_damage = in.read_int();
    swing_damage = in.read_int();
    // Most kinds have no triggers: their list is left empty without a name
    // made for blocks it does not have.
    if (read_triggers && in.take_zero_count()) {
      triggers.triggers.clear();
      triggers.triggers.shrink_to_fit();
      read_triggers = false;
    }
  }
  if (read_triggers) load_simple_triggers(triggers, reader, joined_name({"Item ", id.view()}));
  // Scripts may change `price_factor`, so each load sets it and `scale` back to 1.0.
  scale = 1.0f;
  price_factor = 1.0f;
}

ruv_string item_kind::get_mesh_name(int modifier) const { return ruv_string(mesh_name_ref(modifier)); }

std::string_view item_kind::mesh_name_ref(int modifier) const {
  const item_mesh_variant* v = choose_variant(*this, 0, modifier);
  // With no role-0 variant, the kind's id stands as the mesh name.
  return v ? v->mesh_name.view() : id.view();
}

ruv_string item_kind::get_mesh_for_role(int role, int modifier) const {
  // Role 0 is the ordinary mesh, which only `get_mesh_name` gives; here it always yields an empty
  // name.
  if (role == 0) return ruv_string();
  const item_mesh_variant* v = choose_variant(*this, role, modifier);
  return v ? ruv_string(v->mesh_name.view()) : ruv_string();
}

carry_frame item_kind::get_carry_frame() const {
  carry_frame result;
  // Seven bits (28..34) give codes 0..127; only the codes listed in `carry_positions` place a
  // weapon.
  const int code = static_cast<int>((capabilities >> 28) & 0x7F);
  for (const carry_position& p : carry_positions) {
    if (p.code != code) continue;
    result.place = p.place;
    result.bone = p.bone;
    result.placement.origin = p.origin;
    for (int i = 0; i < p.turn_count; ++i) {
      const turn& t = p.turns[i];
      if (t.axis == turn_axis::x) result.placement.rotate_x(t.angle);
      if (t.axis == turn_axis::y) result.placement.rotate_y(t.angle);
      if (t.axis == turn_axis::z) result.placement.rotate_z(t.angle);
    }
    // Example: code 2 with `weapon_length` 100 gives 1 × 100 × 0.01 − 0.3 = 0.7, so the origin
    // moves 0.7 back along the turned forward axis.
    const float back = p.pull_per_length * static_cast<float>(weapon_length) * 0.01f + p.pull;
    if (back != 0.0f) result.placement.origin = result.placement.origin - result.placement.rot.f * back;
    // Codes in the table are distinct, so the first match is the only one.
    break;
  }
  return result;
}

// --- items ---------------------------------------------------------------------------------------

const item_kind* item::get_kind() const {
  if (kind < 0 || kind >= static_cast<int>(g_item_kinds.size())) return nullptr;
  return &g_item_kinds[static_cast<std::size_t>(kind)];
}

int item::get_difficulty() const {
  const item_kind* k = get_kind();
  if (!k) return 0;
  // A zero base stays 0, so a modifier never gives a statistic to a kind without one.
  if (k->difficulty == 0) return 0;
  // Horses use their own table. Example: a non-horse difficulty of 3 with modifier 17 gives 7.
  const auto& table =
      k->type() == item_type::horse ? std::span<const modifier_delta>(horse_difficulty_deltas) : difficulty_deltas;
  return k->difficulty + delta_of(table, modifier());
}

int item::get_damage(int thrust) const {
  const item_kind* k = get_kind();
  if (!k) return 0;
  // Only the low byte counts; the damage type stored above it is dropped.
  const int base = (thrust == 1 ? k->thrust_damage : k->swing_damage) & 0xFF;
  if (base == 0) return 0;
  return base + delta_of(damage_deltas, modifier());
}

int item::get_speed_rating() const {
  const item_kind* k = get_kind();
  // No kind gives 100, while a kind with no speed rating gives 0.
  if (!k) return 100;
  if (k->speed_rating == 0) return 0;
  return k->speed_rating + delta_of(speed_deltas, modifier());
}

int item::get_max_hit_points() const {
  const item_kind* k = get_kind();
  if (!k) return 1;
  int base = k->hit_points;
  if (base == 0) {
    // A horse with no hit points in its record counts as 100. Example: modifier 1 gives 44, and
    // modifier 29 gives 255.
    if (k->type() != item_type::horse) return 0;
    base = 100;
  }
  // Never below 1, so a large negative delta still leaves a living item.
  return std::max(1, base + delta_of(hit_point_deltas, modifier()));
}

namespace {
int armor_with_modifier(int base, int modifier) {
  if (base == 0) return 0;
  // Armour floors at 0. Example: a head armour of 2 with modifier 1 gives max(0, −2) = 0.
  return std::max(0, base + delta_of(armor_deltas, modifier));
}
int horse_value(int base, std::span<const modifier_delta> table, int modifier) {
  if (base == 0) return 0;
  return std::max(1, base + delta_of(table, modifier));
}
}  // namespace

int item::get_head_armor() const {
  const item_kind* k = get_kind();
  return k ? armor_with_modifier(k->head_armor, modifier()) : 0;
}

int item::get_body_armor() const {
  const item_kind* k = get_kind();
  return k ? armor_with_modifier(k->body_armor, modifier()) : 0;
}

int item::get_leg_armor() const {
  const item_kind* k = get_kind();
  return k ? armor_with_modifier(k->leg_armor, modifier()) : 0;
}

int item::get_horse_speed() const {
  const item_kind* k = get_kind();
  // A horse's speed is kept in `missile_speed` and its maneuver in `speed_rating`; both use
  // `horse_move_deltas`.
  return k ? horse_value(k->missile_speed, horse_move_deltas, modifier()) : 0;
}

int item::get_horse_maneuver() const {
  const item_kind* k = get_kind();
  return k ? horse_value(k->speed_rating, horse_move_deltas, modifier()) : 0;
}

int item::get_horse_charge() const {
  const item_kind* k = get_kind();
  // A horse's charge is the thrust damage's low byte.
  return k ? horse_value(k->thrust_damage & 0xFF, horse_charge_deltas, modifier()) : 0;
}

int item::get_max_ammo() const {
  const item_kind* k = get_kind();
  if (!k) return 0;
  const int base = k->max_ammo;
  if (base == 0) return 0;
  if (modifier() != item_modifier_large_bag) return base;
  // Example: a base of 30 gives 0.13 × 30 = 3.9, rounded to 4, so 34; a base of 2 gives 0.26,
  // rounded to 0 and raised to 1, so 3.
  const std::int64_t bonus = round_half_down(0.13f * static_cast<float>(base));
  return base + static_cast<int>(std::clamp<std::int64_t>(bonus, 1, 1 << 24));
}

int item::get_remaining_ammo() const {
  // Capped at 255 because the used count lives in the item word's low byte.
  const int maximum = std::min(get_max_ammo(), max_used_shots);
  return std::max(0, maximum - used_shots());
}

void item::consume_ammo(int n) {
  const int maximum = std::clamp(get_max_ammo(), 0, max_used_shots);
  // Example: 250 used, a maximum of 255 and n = 10 give 255; a negative n returns shots but never
  // goes below 0.
  const int used = std::clamp(used_shots() + n, 0, maximum);
  // Only the low byte is replaced; the modifier in the top byte stays.
  word = (word & ~0xFFu) | static_cast<std::uint32_t>(used);
}

int item::get_accuracy() const {
  const item_kind* k = get_kind();
  if (!k) return 100;
  // Accuracy is stored in `leg_armor`, and a zero there reads as 99.
  return k->leg_armor == 0 ? 99 : k->leg_armor;
}

int item::get_weapon_class(int kind, int flag) {
  int type = 0;
  // A kind outside the table counts as type 0 and falls to the default case.
  if (kind >= 0 && kind < static_cast<int>(g_item_kinds.size())) type = g_item_kinds[static_cast<std::size_t>(kind)].type();
  switch (type) {
    case item_type::one_handed:
      return 0;
    case item_type::polearm:
      return 2;
    case item_type::bow:
      return 3;
    case item_type::crossbow:
      return 4;
    case item_type::thrown:
      return 5;
    case item_type::pistol:
    case item_type::musket:
      return 6;
    default:
      // Two-handed weapons and every non-weapon type land here.
      return flag == 0 ? 1 : 0;
  }
}

ruv_string item::get_mesh_name() const {
  const item_kind* k = get_kind();
  return k ? k->get_mesh_name(modifier()) : ruv_string("Error: Invalid item");
}

ruv_string item::get_mesh_for_role(int role) const {
  const item_kind* k = get_kind();
  return k ? k->get_mesh_for_role(role, modifier()) : ruv_string();
}

int find_item_kind(const ruv_string& id) {
  for (std::size_t i = 0; i < g_item_kinds.size(); ++i)
    if (g_item_kinds[i].id == id.view()) return static_cast<int>(i);
  // No match also returns 0, the same index as the first kind.
  return 0;
}

void load_item_kinds(std::vector<item_kind>& table, text_reader& reader) {
  // The header's version decides, for every record, whether a trigger block follows.
  const std::int32_t version = read_module_header(reader);
  // The kinds' texts, and their mesh variants, lie side by side in chunks the
  // table shares.
  record_text_writer texts;
  chunk_writer variants;
  load_record_table(reader, table, "item kinds",
                    [version, &texts, &variants](item_kind& kind, text_reader& r) {
                      kind.read(r, version, texts, variants);
                    });
}

}  // namespace hm
