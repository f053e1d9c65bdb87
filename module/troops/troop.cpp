#include "module/troops/troop.h"


#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/read_place.h"
#include "engine/core/saturate.h"
#include "engine/core/stream.h"
#include "module/base/module_text.h"
#include "module/records/item_kind.h"
#include "module/records/world_records.h"

namespace hm {

troop::troop() = default;

const std::array<std::int32_t, max_troop_level + 1> g_level_table = {
    0,         0,         600,       1360,      2296,      3426,      4768,      6345,      8179,      10297,
    13010,     16161,     19806,     24007,     28832,     34362,     40682,     47892,     56103,     65441,
    77233,     90809,     106425,    124371,    144981,    168636,    195769,    226879,    262533,    303381,
    350164,    412091,    484440,    568947,    667638,    782877,    917424,    1074494,   1257843,   1471851,
    1721626,   2070551,   2489361,   2992033,   3595340,   4319408,   5188389,   6231267,   7482821,   8984785,
    11236531,  14051314,  17569892,  21968215,  27466219,  34338823,  42929679,  53668349,  67091786,  83871183,
    160204600, 320304600, 644046000, 2050460000};

void troop::read(text_reader& reader) {
  reader.read_string(id);
  read_spaced_string(reader, name);
  read_spaced_string(reader, plural_name);
  // The rest of the record is numbers, about a hundred and fifty of them.
  text_numbers numbers(reader);
  flags = numbers.read_u64();
  scene_placement = numbers.read_int();
  reserved = numbers.read_int();
  faction = numbers.read_int();
  upgrade_troop_1 = numbers.read_int();
  upgrade_troop_2 = numbers.read_int();
  // An item must name a kind of the item table, which loads first; a number
  // past it would be read as another record's memory later. (A module
  // without item kinds is not checked.)
  const int kinds = static_cast<int>(g_item_kinds.size());
  for (int i = 0; i < troop_file_inventory_size; ++i) {
    item& it = inventory[static_cast<std::size_t>(i)];
    it.kind = numbers.read_int();
    if (kinds > 0 && (it.kind >= kinds || it.kind < -1)) {
      numbers.commit();
      ruv_error("troop %s carries item %d, past the item table of %d kinds%s", id.c_str(), static_cast<int>(it.kind),
                kinds, read_place(reader).c_str());
    }
    it.word = static_cast<std::uint32_t>(numbers.read_int());
  }
  for (item& it : equipment) it = item{};
  // Attributes, level and proficiencies are quantities: a number past the
  // 32-bit range is refused where it stands, not wrapped round to a negative
  // strength (and hit points).
  for (std::int32_t& a : attributes) a = numbers.read_quantity();
  level = numbers.read_quantity();
  // The experience is drawn between the file level's entry and the next one's
  // (a level below 1 draws from the zero entries, then counts as 1); levels
  // past the table's last entry would read beyond it.
  const int draw_level = std::clamp(level, 0, max_troop_level);
  level = std::clamp(level, 1, max_troop_level);
  const float fraction = random_unit_float();
  const std::int32_t base = g_level_table[static_cast<std::size_t>(draw_level)];
  if (draw_level < max_troop_level) {
    const std::int32_t span = g_level_table[static_cast<std::size_t>(draw_level + 1)] - base;
    experience = base + static_cast<std::int32_t>(fraction * static_cast<float>(span));
  } else {
    experience = base;
  }
  for (float& p : proficiencies) p = static_cast<float>(numbers.read_quantity());
  for (std::uint32_t& w : skill_words) w = numbers.read_u32();
  max_hit_points = static_cast<float>(get_max_hit_points());
  for (std::uint64_t& w : face_code_1) w = numbers.read_u64();
  for (std::uint64_t& w : face_code_2) w = numbers.read_u64();
}

int troop::get_raw_skill_level(int skill) const {
  if (skill < 0 || skill >= troop_skill_words * 8) return 0;
  return static_cast<int>((skill_words[static_cast<std::size_t>(skill / 8)] >> (4 * (skill % 8))) & 0xF);
}

int troop::get_skill_level(int skill) const {
  const int raw = get_raw_skill_level(skill);
  if (skill >= skill_count) return raw;
  return std::min(raw, g_skills[static_cast<std::size_t>(skill)].max_level);
}

int troop::get_modified_skill_level(int skill, std::int64_t modifier) const {
  const std::int64_t level = std::max<std::int64_t>(get_raw_skill_level(skill) + modifier, 0);
  if (skill < 0 || skill >= skill_count) return static_cast<int>(std::min<std::int64_t>(level, 15));
  return static_cast<int>(std::min<std::int64_t>(level, g_skills[static_cast<std::size_t>(skill)].max_level));
}

void troop::set_skill_level(int skill, int new_level) {
  if (skill < 0 || skill >= troop_skill_words * 8) return;
  const int shift = 4 * (skill % 8);
  std::uint32_t& w = skill_words[static_cast<std::size_t>(skill / 8)];
  w = (w & ~(0xFu << shift)) | (static_cast<std::uint32_t>(std::clamp(new_level, 0, 15)) << shift);
}

int troop::get_proficiency(int n) const {
  if (n < 0 || n >= troop_proficiency_count) return 0;
  return truncate_to_int32(proficiencies[static_cast<std::size_t>(n)]);
}

int troop::level_xp_value(int level) {
  // A module's troop may carry any level: the square is taken in 64 bits
  // (it cannot overflow there) and a value past the largest whole number
  // stops at it.
  const std::int64_t shifted = std::int64_t{level} + 10;
  return truncate_to_int32(static_cast<float>(shifted * shifted) * 0.1f);
}

std::int64_t troop::get_max_hit_points() const {
  return std::int64_t{strength()} + 35 + 2 * get_skill_level(skill_ironflesh);
}

int troop::get_inventory_capacity() const {
  if (!is_hero()) return 90;
  const int l = get_skill_level(skill_inventory_management);
  return l <= 9 ? 30 + 6 * l : troop_inventory_size;
}

}  // namespace hm
