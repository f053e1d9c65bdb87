/*
 * Keeps the campaign's parties by id: their strength, the upkeep of their stacks, making them from
 * templates near a point, hanging them under one another and removing them. Attached parties form
 * trees through attached_to and attached_parties. Every recursive walk over them stops at
 * attached_party_limit levels, and attaching refuses a host that stands under the party. Making a
 * party takes a free id from the pool, resets its record, fills it from the template and adds the
 * template's troops, then makes its map entity and counts it on the template. Removing one unlinks
 * it from its host and its children, hides it, marks it removed and clears the behaviours of other
 * active parties that aim at it.
 */
#include "campaign/party/campaign_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "module/base/module_settings.h"
#include "module/records/party_template.h"
#include "script/hooks/shared_routines.h"

namespace hm {

campaign_state::campaign_state(campaign_world& world_tables, campaign_map& world_map)
    : campaign_troops(world_tables), map(world_map) {}

std::int32_t get_party_stack_seed_hash(std::int32_t party_id, int stack, int slot) {
  // Each input mixed in turn with a 32-bit finaliser, so that neighbouring
  // parties, stacks and slots give unrelated values.
  std::uint32_t h = 0x9E3779B9u;
  for (const std::uint32_t word :
       {static_cast<std::uint32_t>(party_id), static_cast<std::uint32_t>(stack), static_cast<std::uint32_t>(slot)}) {
    // Each word is folded into h, and the shifts and multiplies after it spread every input bit
    // over the whole value before the next word comes in.
    h ^= word + 0x7F4A7C15u + (h << 6) + (h >> 2);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
  }
  // Only the low 15 bits are kept, so the seed lies in 0..32767 and is never negative.
  return static_cast<std::int32_t>(h & 0x7FFFu);
}

std::int32_t campaign_state::get_party_stack_seed(std::int32_t id, int stack, int slot) const {
  // Stored seeds exist only for the player's party, for stacks and slots 0..31. Any other party,
  // or an index out of that range, gets the hash, so the same id, stack and slot always give the
  // same seed.
  const bool stored = id == player_party && id >= 0 && stack >= 0 && stack < 32 && slot >= 0 && slot < 32;
  return stored ? member_seeds[stack][slot] : get_party_stack_seed_hash(id, stack, slot);
}

// --- parties by id ---------------------------------------------------------------------

float campaign_state::strength_of(const party& p, int depth) const {
  float strength = 0.0f;
  for (int i = 0; i < p.stack_count; ++i) {
    const troop_stack& s = p.stacks[i];
    if (s.is_prisoners()) continue;
    // Weight is (level + 12)^2 / 100. For a level 8 troop that is 20 * 20 * 0.01 = 4, so a stack
    // of 10 with 3 wounded adds 7 * 4 = 28. A hero adds one weight unless wounded, whatever its
    // count.
    const float level = static_cast<float>(world.troop_level(s.troop) + 12);
    const float weight = level * level * 0.01f;
    // A hero's flag is asked about first: most stacks are of common troops,
    // and for them the troop table's size is not read.
    if ((world.troop_flags(s.troop) & troop_flag::hero) != 0 && is_valid_troop(s.troop)) {
      if (!is_hero_wounded(s.troop)) strength += weight;
    } else {
      strength += static_cast<float>(s.count - s.wounded) * weight;
    }
  }
  // The depth cap ends the recursion even when the attachment links are malformed.
  if (depth >= attached_party_limit) return strength;
  for (std::int32_t child : p.attached_parties) {
    if (const party* c = find_party(child)) strength += strength_of(*c, depth + 1);
  }
  return strength;
}

float campaign_state::get_party_strength(std::int32_t id) const {
  const party* p = find_party(id);
  return p == nullptr ? 0.0f : strength_of(*p, 0);
}

void campaign_state::remove_empty_party_stacks(std::int32_t id) {
  party* p = find_party(id);
  if (p == nullptr) return;
  for (int i = 0; i < p->stack_count; ++i) {
    troop_stack& s = p->stacks[i];
    // Upgrade readiness is capped at the count before empty stacks are dropped and the counts
    // clamped.
    s.ready_to_upgrade = std::min(s.ready_to_upgrade, s.count);
  }
  // The walk goes from the last stack down, so a removal never shifts a stack that has not yet
  // been checked.
  for (int i = p->stack_count - 1; i >= 0; --i) {
    if (p->stacks[i].count < 1) p->remove_stack(i, seeds_for(p->id));
  }
  p->clamp_stack_counts(*this);
}

void campaign_state::reset_stack_mission_counters(std::int32_t id) {
  if (party* p = find_party(id)) p->reset_stack_mission_counters();
}

// --- creation ------------------------------------------------------------------------------

std::int32_t campaign_state::create_party(float x, float y, int template_index) {
  // An out-of-range template or a full pool returns -1 before any record is touched.
  if (template_index < 0 || template_index >= static_cast<int>(g_party_templates.size())) return -1;
  const std::int32_t id = parties.take_free_party();
  if (id < 0) return -1;
  party& p = *parties.get_party_by_id(id);
  // The reused record is cleared first, so nothing is left over from the party that last held this
  // id.
  p.reset();
  const party_template& t = g_party_templates[template_index];
  p.template_index = template_index;
  p.position = vec3(x, y, 0.0f);
  // A random unit heading, (cos, sin) of one angle.
  const float angle = random_angle();
  p.move_direction[0] = std::cos(angle);
  p.move_direction[1] = std::sin(angle);
  p.name = translate_string_record(t.id.view(), t.name);
  p.custom_name = 1;
  p.identifier = t.id;
  p.flags = static_cast<std::uint32_t>(t.flags);
  p.flags2 = static_cast<std::uint32_t>(t.flags >> 32);
  p.template_word = t.party_word;
  p.faction = t.faction;
  p.personality = static_cast<std::uint32_t>(t.personality);
  p.scripted_behaviour = 2;
  p.scripted_position[0] = x;
  p.scripted_position[1] = y;
  add_template_members_to_party(id, template_index, false);
  // The map entity is made only once the record and its troops are filled in.
  map.create_map_entity(p);
  ++g_party_templates[template_index].created_count;
  return id;
}

std::int32_t campaign_state::create_party_for_troop(int troop, float x, float y) {
  if (!is_valid_troop(troop)) return -1;
  const std::int32_t id = create_party(x, y, template_single_troop);
  if (id < 0) return -1;
  party& p = *find_party(id);
  // The template's name and faction are replaced by the troop's, and the single stack holds that
  // one troop.
  p.name = world.troop_name(troop);
  p.custom_name = 1;
  p.faction = world.troop_faction(troop);
  p.add_troop_stack(*this, troop, 1, 0, 0, false);
  return id;
}

std::int32_t campaign_state::spawn_party_near(float x, float y, int template_index, float radius) {
  const vec3 at = random_position_near(x, y, radius);
  return create_party(at.x, at.y, template_index);
}

vec3 campaign_state::random_position_near(float x, float y, float radius) const {
  vec3 out(x, y, 0.0f);
  const int centre = map.find_map_face(x, y);
  if (centre < 0) return out;
  for (int attempt = 0; attempt < 5000; ++attempt) {
    // random % 15817 * 0.00012644623 spans about 0 to 1.99995, so after the -1 each offset lies in
    // roughly [-radius, radius). Points outside the circle are rejected on the next line.
    const float dx = (static_cast<float>(random_next() % 15817) * 0.00012644623f - 1.0f) * radius;
    const float dy = (static_cast<float>(random_next() % 15817) * 0.00012644623f - 1.0f) * radius;
    if (std::sqrt(dx * dx + dy * dy) >= radius) continue;
    // A candidate counts only when a party could walk there from the start.
    // When none can, the start itself is the point, not the last candidate:
    // that one may lie off the map, where placing the party is fatal, or on
    // ground (the sea, an island) from which it could never walk back.
    if (map.map_faces_are_linked(map.find_map_face(x + dx, y + dy), centre)) return vec3(x + dx, y + dy, 0.0f);
  }
  return out;
}

void campaign_state::add_template_members_to_party(std::int32_t id, int template_index, bool as_prisoners) {
  party* p = find_party(id);
  if (p == nullptr || template_index < 0 || template_index >= static_cast<int>(g_party_templates.size())) return;
  const party_template& t = g_party_templates[template_index];
  for (int k = 0; k < party_template_stack_count; ++k) {
    const party_template_stack& entry = t.stacks[k];
    // A negative troop is an empty entry: the file holds that one word.
    if (entry.troop < 0) continue;
    if (!is_valid_troop(entry.troop)) {
      // The set's insert reports a new pair only once, so each bad template stack is warned about
      // a single time per campaign.
      if (told_template_stacks.insert({template_index, k}).second)
        log_line("WARNING: party template " + std::string(t.id.view()) + " names troop " + std::to_string(entry.troop) +
                 " in its stack " + std::to_string(k) + ", past the troop table of " +
                 std::to_string(world.troop_count()) + " troops: its parties are made without those men\n");
      continue;
    }
    const int n = draw_member_count(strength_percent_lo, strength_percent_hi, entry.min_count, entry.max_count);
    // A drawn count of zero or less adds no stack.
    if (n <= 0) continue;
    // Bit 0 of the entry's flags is flipped when members are added as prisoners. An entry with bit
    // 0 set, added with as_prisoners, gets flags 0.
    const std::uint32_t flags = static_cast<std::uint32_t>(entry.member_flags & 1) ^ (as_prisoners ? 1u : 0u);
    p->add_troop_stack(*this, entry.troop, n, flags, 0, false);
  }
}

// --- attachment ----------------------------------------------------------------------------

bool campaign_state::attach_party_to_party(std::int32_t p, std::int32_t h) {
  party* pp = find_party(p);
  party* hp = find_party(h);
  if (pp == nullptr || hp == nullptr || p == h) return false;
  // Refuse a host that stands under p: the attachment would close a cycle.
  std::int32_t up = hp->attached_to;
  // The climb from the host follows attached_to. It stops at the top, at a missing party, or after
  // attached_party_limit steps, which counts as a refusal.
  for (int depth = 0; up >= 0; ++depth) {
    if (up == p || depth >= attached_party_limit) return false;
    const party* next = find_party(up);
    if (next == nullptr) break;
    up = next->attached_to;
  }
  // A party already under another host leaves it first, so it is never listed by two hosts.
  if (pp->attached_to >= 0) detach_party(p);
  pp->attached_to = h;
  hp->attached_parties.push_back(p);
  hp->mark_changed();
  return true;
}

void campaign_state::detach_party(std::int32_t p) {
  party* pp = find_party(p);
  if (pp == nullptr) return;
  if (party* host = find_party(pp->attached_to)) {
    auto& list = host->attached_parties;
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end()) list.erase(it);
    host->mark_changed();
    pp->mark_changed();
    // Joined is cleared only when a host was found. attached_to is reset in either case.
    pp->joined = 0;
  }
  pp->attached_to = -1;
}

void campaign_state::collect_attached(std::int32_t p, std::int32_t* ids, int& count, int depth) const {
  const party* pp = find_party(p);
  // The count check keeps writes within ids: the caller's array must hold attached_party_limit
  // ids.
  if (pp == nullptr || count >= attached_party_limit || depth >= attached_party_limit) return;
  ids[count++] = p;
  for (std::int32_t child : pp->attached_parties) collect_attached(child, ids, count, depth + 1);
}

void campaign_state::collect_attached_party_ids(std::int32_t p, std::int32_t* ids, int& count) const {
  collect_attached(p, ids, count, 0);
}

void campaign_state::count_with_attached(std::int32_t p, party_troop_totals& totals, int depth) const {
  const party* pp = find_party(p);
  if (pp == nullptr || depth >= attached_party_limit) return;
  for (int i = 0; i < pp->stack_count; ++i) {
    const troop_stack& s = pp->stacks[i];
    if (s.is_prisoners()) {
      // Sums are taken in 64 bits and then saturated, so huge stacks cannot wrap the totals.
      totals.prisoners = saturate_count(std::int64_t{totals.prisoners} + s.count);
      continue;
    }
    totals.members = saturate_count(std::int64_t{totals.members} + s.count);
    // Each hero stack counts one hero, and counts as wounded by the hero's own state rather than
    // the stack's wounded field.
    if (is_hero(s.troop)) {
      ++totals.heroes;
      if (is_hero_wounded(s.troop)) ++totals.wounded;
    } else {
      totals.wounded = saturate_count(std::int64_t{totals.wounded} + s.wounded);
    }
  }
  for (std::int32_t child : pp->attached_parties) count_with_attached(child, totals, depth + 1);
}

void campaign_state::count_party_troops_with_attached(std::int32_t p, party_troop_totals& totals) const {
  count_with_attached(p, totals, 0);
}

void campaign_state::add_members(const party& s, party& d, int depth) {
  // A party never takes its own troops again (d may hang under s).
  if (&s == &d || depth >= attached_party_limit) return;
  for (int i = 0; i < s.stack_count; ++i) {
    const troop_stack& stack = s.stacks[i];
    // Stacks are copied with their flags and wounded, so prisoners stay prisoners in d.
    d.add_troop_stack(*this, stack.troop, stack.count, stack.flags, stack.wounded, false);
  }
  for (std::int32_t child : s.attached_parties) {
    if (const party* c = find_party(child)) add_members(*c, d, depth + 1);
  }
}

void campaign_state::add_party_members_to_party(std::int32_t s, std::int32_t d) {
  const party* sp = find_party(s);
  party* dp = find_party(d);
  if (sp == nullptr || dp == nullptr) return;
  add_members(*sp, *dp, 0);
}

// --- removal -------------------------------------------------------------------------------

void campaign_state::remove_map_entity(party& p) {
  // A fixed-place party with a template index below 1 keeps its map entity. Any other party is
  // only flagged hidden, not destroyed.
  if ((p.flags & party_flag_fixed_place) && p.template_index < 1) return;
  p.flags |= party_flag_hidden;
}

void campaign_state::remove_party(std::int32_t p) {
  party* pp = find_party(p);
  if (pp == nullptr) return;
  if (pp->attached_to >= 0) {
    // A host that no longer exists is not touched, but the link is still cleared.
    if (find_party(pp->attached_to) != nullptr) detach_party(p);
    pp->attached_to = -1;
  }
  for (std::int32_t child : pp->attached_parties) {
    if (party* c = find_party(child)) {
      c->attached_to = -1;
      c->joined = 0;
      c->mark_changed();
    }
  }
  // Swapping with an empty vector frees the list's storage, not just its contents.
  std::vector<std::int32_t>().swap(pp->attached_parties);
  if (pp->template_index >= 0 && pp->template_index < static_cast<int>(g_party_templates.size())) {
    ++g_party_templates[pp->template_index].removed_count;
  }
  remove_map_entity(*pp);
  // The removed state is set before the walk below, which skips non-active parties, so the party
  // itself is never scanned.
  pp->state = party_state_removed;
  // Only behaviours aimed at a party name it; the others hold a map-event
  // slot or nothing, which may share the number. The active parties are
  // walked by slot: nothing here adds or removes one, and a removal on a
  // crowded map should not look every party up by its id.
  for (int slot = 0; slot < parties.slot_count(); ++slot) {
    party& q = *parties.party_at_slot(slot);
    if (q.state != party_state_active) continue;
    // Both the current and the scripted behaviour are cleared when they aim at the removed party,
    // and each is reset to 0 with target -1.
    if (behaviour_targets_party(q.current_behaviour) && q.current_target == p) {
      q.current_behaviour = 0;
      q.current_target = -1;
    }
    if (behaviour_targets_party(q.scripted_behaviour) && q.scripted_target == p) {
      q.scripted_behaviour = 0;
      q.scripted_target = -1;
    }
  }
}

}  // namespace hm
