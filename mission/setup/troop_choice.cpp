/*
 * Picks the next troop a spawn record brings. Scene-troop and player or stationed records ask the
 * scene source; the other records take a party from the enemy or friendly side list, or the
 * player's party, and walk its stacks. A survey across the drawing side decides which troop
 * classes exist, so a class preference falls back to any class when the whole side lacks it. A
 * stack's mission_counter counts agents already taken from it, and the placed marks keep each hero
 * and the player to one appearance. The record's blocked byte is set whenever no stack of the
 * drawing side has troops left.
 */
#include "mission/setup/troop_choice.h"

#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "engine/core/random.h"
#include "mission/agent/agent_queries.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/setup/spawning.h"
#include "module/records/mission_template.h"

namespace hm {

namespace {

// Healthy regular members outside prisoner stacks.
constexpr int regular_member_kind_mask = 0x112;
// A regular stack is skipped only when the random draw exceeds its share of the party's members
// plus this bias.
constexpr float stack_draw_bias = 0.25f;

// Which classes any surveyed stack with troops left fights as; mixed means neither mounted nor
// foot.
struct class_availability {
  bool mounted = false;
  bool foot = false;
  bool mixed = false;
};

// An empty list gives -1; a count above the capacity is clamped so the index stays inside the
// array.
int random_party(mission& m, const mission_side_list& list) {
  if (list.count <= 0) return -1;
  const int count = std::min(list.count, side_list_capacity);
  const int i = random_int_below(m, count);
  return list.parties[static_cast<std::size_t>(i)];
}

// Example for a regular stack: count 10, wounded 3, taken 7 gives 10, which is not below 10, so
// none is left.
bool stack_has_troops_left(const campaign_state& game, const troop_stack& s) {
  if (game.is_hero(s.troop)) return s.mission_counter == 0 && !game.is_hero_wounded(s.troop);
  return s.wounded + s.mission_counter < s.count;
}

// The class a troop fights as, under the record's override flags. A hero
// rides when he owns a horse, whatever his flags.
void troop_class(const campaign_state& game, int troop, std::uint32_t overrides, bool& mounted, bool& foot) {
  const std::uint64_t f = game.world.troop_flags(troop);
  mounted = ((f & troop_flag::cheapest_horse) != 0 && (overrides & override_mounted_on_foot) == 0) ||
            (game.is_hero(troop) && game.owns_horse(troop));
  foot = (f & troop_flag::cheapest_first_ranged) != 0;
}

bool class_filter_accepts(const campaign_state& game, const troop_stack& s, int stack_index, std::uint32_t flags,
                          std::uint32_t overrides, const class_availability& available) {
  if ((s.flags & stack_flag_prisoners) != 0) return false;
  const bool hero = game.is_hero(s.troop);
  if ((flags & spawn_filter::heroes_only) != 0 && !hero) return false;
  if ((flags & spawn_filter::heroes_only_first_stack) != 0 && hero && stack_index > 0) return false;
  if ((flags & spawn_filter::no_hero_in_first_stack) != 0 && hero && stack_index == 0) return false;
  // Several preference bits act together: a match on any preferred class accepts the stack.
  const std::uint32_t prefs = flags & (spawn_filter::prefer_mixed | spawn_filter::prefer_foot | spawn_filter::prefer_mounted);
  if (prefs == 0) return true;
  bool mounted = false;
  bool foot = false;
  troop_class(game, s.troop, overrides, mounted, foot);
  const bool mixed = !mounted && !foot;
  // A preference whose class the side lacks accepts anything.
  if ((prefs & spawn_filter::prefer_mixed) != 0 && (mixed || !available.mixed)) return true;
  if ((prefs & spawn_filter::prefer_foot) != 0 && (foot || !available.foot)) return true;
  if ((prefs & spawn_filter::prefer_mounted) != 0 && (mounted || !available.mounted)) return true;
  return false;
}

}  // namespace

spawn_scene_source::~spawn_scene_source() = default;

spawn_choice choose_spawn_troop(mission& m, campaign_state& game, placed_troops& placed, int record,
                                const spawn_scene_source* scene) {
  spawn_choice c;
  mission_template* t = current_mission_template(m);
  if (t == nullptr || record < 0 || record >= t->spawn_record_count()) return c;
  const spawn_record& r = t->spawn_records[static_cast<std::size_t>(record)];
  const auto flags = static_cast<std::uint32_t>(r.spawn_flags);
  const auto overrides = static_cast<std::uint32_t>(r.flags2);
  // Records past max_spawn_records write their blocked state to this local byte, where it is
  // dropped.
  std::uint8_t dummy_blocked = 0;
  std::uint8_t& blocked =
      record < max_spawn_records ? m.blocked_spawn_records[static_cast<std::size_t>(record)] : dummy_blocked;
  // The record's own team bits, else the side it draws from decides.
  c.team = spawn_record_team(m, flags);

  // The scene's own troops: the slot of the record's number names the troop
  // and its face; a slot without a seed gets one made from the game, the
  // record, the slot and the scene, so each soldier of the slot differs.
  if ((flags & spawn_flag::scene_troops) != 0) {
    if (scene == nullptr) return c;
    const scene_spawn_slot slot = scene->scene_slot(m, record);
    c.troop = slot.troop;
    if (slot.value != scene_slot_no_value) {
      c.face_seed = slot.value;
    } else {
      // The arithmetic is unsigned, so overflow wraps. Example: word 1, spawned 0, record 2, scene
      // 3 give 147 + 0 + 74 + 237 = 458.
      c.face_seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(scene->face_seed_word()) * 147u +
                                              static_cast<std::uint32_t>(r.spawned) * 19u +
                                              static_cast<std::uint32_t>(record) * 37u +
                                              static_cast<std::uint32_t>(m.scene_index) * 79u);
    }
    if (c.troop < 0) return c;
    placed.place(c.troop);
    // A hero keeps his own face, so his seed is reset to -1.
    if (game.is_valid_troop(c.troop) && game.is_hero(c.troop)) c.face_seed = -1;
    return c;
  }

  if ((flags & spawn_flag::player_or_stationed) != 0) {
    // At the player's entry point the player's troop comes every time, before any placed check.
    if (r.entry_point == m.player_entry_point) {
      c.troop = game.player_troop;
    } else if (m.frame_counter == 0 && scene != nullptr) {
      // Away from the player's entry, only as the mission opens: the troop
      // stationed at this entry point of the scene.
      c.troop = scene->stationed_troop(m, r.entry_point, placed);
    }
    if (c.troop < 0) return c;
    placed.place(c.troop);
    c.face_seed = -1;
    return c;
  }

  // The low bit of side_value selects the enemy list and the other list is friendly: side_value 0
  // draws enemies from list 0 and friends from list 1.
  const mission_side_list& enemies = m.side_lists[static_cast<std::size_t>(m.side_value & 1)];
  const mission_side_list& friends = m.side_lists[static_cast<std::size_t>(1 - (m.side_value & 1))];
  const mission_side_list* source = nullptr;
  bool player_party_taken = false;
  // The player's own party comes first until the player's troop is placed; source stays null for
  // it, so only that party is surveyed.
  const auto take_friendly = [&]() {
    if (!placed.is_placed(game.player_troop)) {
      c.party = game.player_party;
      player_party_taken = true;
    } else {
      c.party = random_party(m, friends);
      source = &friends;
    }
  };
  // Attackers and defenders pick their side from the battle mode, as the counting in spawning
  // does.
  if ((flags & (spawn_flag::attackers | spawn_flag::defenders)) != 0) {
    if (spawn_record_is_enemy_side(m, flags)) {
      c.party = random_party(m, enemies);
      source = &enemies;
    } else {
      take_friendly();
    }
  } else if ((flags & spawn_flag::enemy_parties) != 0) {
    c.party = random_party(m, enemies);
    source = &enemies;
  } else if ((flags & spawn_flag::friendly_parties) != 0) {
    c.party = random_party(m, friends);
    source = &friends;
  } else {
    c.party = game.player_party;
    player_party_taken = true;
  }

  // No party to draw from: the record waits until it is asked for agents again.
  party* p = c.party >= 0 ? game.find_party(c.party) : nullptr;
  if (p == nullptr) {
    c.party = -1;
    // With no party the record is blocked until a new count clears its byte.
    blocked = 1;
    return c;
  }

  // Set here and cleared by the survey as soon as any stack with troops left is found, so an
  // exhausted side leaves the record blocked.
  blocked = 1;
  class_availability available;
  const auto survey = [&](const party& q) {
    for (int i = 0; i < q.stack_count && i < static_cast<int>(q.stacks.size()); ++i) {
      const troop_stack& s = q.stacks[static_cast<std::size_t>(i)];
      if ((s.flags & stack_flag_prisoners) != 0 || !game.is_valid_troop(s.troop)) continue;
      if (!stack_has_troops_left(game, s)) continue;
      blocked = 0;
      bool mounted = false;
      bool foot = false;
      troop_class(game, s.troop, overrides, mounted, foot);
      available.mounted |= mounted;
      available.foot |= foot;
      available.mixed |= !mounted && !foot;
    }
  };
  // A party drawn from a side list is judged against the whole list's classes, even though only
  // that party's stacks are walked below.
  if (player_party_taken || source == nullptr) {
    survey(*p);
  } else {
    for (int i = 0; i < std::min(source->count, side_list_capacity); ++i) {
      if (const party* q = game.find_party(source->parties[static_cast<std::size_t>(i)])) survey(*q);
    }
  }

  const int stack_count = std::min(p->stack_count, static_cast<int>(p->stacks.size()));
  // The player's party gives the player's troop once, marking its first stack as taken.
  if (player_party_taken && stack_count > 0 && p->stacks[0].mission_counter == 0) {
    c.troop = game.player_troop;
    c.stack = 0;
    p->stacks[0].mission_counter = 1;
  } else {
    const int members = p->count_members_of_kind(game, regular_member_kind_mask);
    const bool reverse = (flags & spawn_filter::reverse_stacks) != 0;
    for (int k = 0; k < stack_count; ++k) {
      const int i = reverse ? stack_count - 1 - k : k;
      troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
      if (!game.is_valid_troop(s.troop)) continue;
      const bool hero = game.is_hero(s.troop);
      const bool left = hero ? s.mission_counter == 0 && !placed.is_placed(s.troop) &&
                                   (s.troop == game.player_troop || !game.is_hero_wounded(s.troop))
                             : s.wounded + s.mission_counter < s.count;
      if (!left || !class_filter_accepts(game, s, i, flags, overrides, available)) continue;
      if (!hero) {
        // Example: count 12, wounded 2 and 40 members give a share of 0.25, so the stack is taken
        // when the draw is at most 0.5.
        const float draw = static_cast<float>(m.services().random_next() % 15817) * random_fraction_scale;
        const float share = members > 0 ? static_cast<float>(s.count - s.wounded) / static_cast<float>(members) : 1.0f;
        if (draw > share + stack_draw_bias) continue;
        const int slot = s.mission_counter;
        // In the player's party the seed comes from the game's member seeds for the stack and the
        // number already taken from it; otherwise it is random.
        c.face_seed = player_party_taken && i < 32 && slot < 32 ? game.member_seeds[i][slot]
                                                              : m.services().random_next();
      }
      c.troop = s.troop;
      c.stack = i;
      // The first accepted stack ends the walk; when none is accepted the troop stays -1 even
      // though the survey may have cleared the blocked byte.
      ++s.mission_counter;
      break;
    }
  }

  if (c.troop >= 0) {
    placed.place(c.troop);
    if (game.is_hero(c.troop)) c.face_seed = -1;
  }
  return c;
}

}  // namespace hm
