/*
 * Backs the party screen. open picks the partner party and which of the four lists show, and fill
 * maps each visible list entry to a stack index of its party. The selection is a side, list and
 * entry triple that is resolved through those lists each time, so every action that changes stacks
 * calls fill and then reselects or clears. refresh builds the button state and also sets
 * move_disallowed_, which move_selected and upgrade_selected read after each step. Snapshots taken
 * at open let reset put both parties, both purses and the player's member seeds back.
 */
#include "screens/party/party_window_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hm {

namespace {

// Bit tested in a troop's flags from the rules to treat the troop as a hero: a hero gets no
// upgrades and leaves the player's side only in the leader exchange.
constexpr std::uint64_t hero_flag = 0x10;

// Members come before prisoners in a party's stacks, so the first prisoner stack is also the
// member count; a party without prisoners gives its stack count.
int first_prisoner_stack(const party& p) {
  for (int i = 0; i < p.stack_count; ++i)
    if (p.stacks[static_cast<std::size_t>(i)].is_prisoners()) return i;
  return p.stack_count;
}

}  // namespace

bool party_window_model::open(int mode, std::int32_t encounter_party, std::int32_t mercenary_source) {
  const auto temporary = [this] { return game_.temporary_party(); };
  std::int32_t partner = -1;
  switch (mode) {
    case party_mode::control:
    case party_mode::control_in_mission:
      partner = temporary();
      break;
    case party_mode::sell_prisoners:
      partner = temporary();
      game_.clear_party_stacks();
      break;
    case party_mode::hire:
      // The hiring mode fails before anything changes when its source party is not found.
      if (!game_.find_party(mercenary_source)) return false;
      partner = mercenary_source;
      break;
    default:
      // Any other mode uses the party met when it exists (index 1 or above), else falls back on
      // the temporary party.
      partner = encounter_party >= 1 && game_.find_party(encounter_party) ? encounter_party : temporary();
      break;
  }
  mode_ = mode;
  partner_ = partner;
  clear_selection();
  pending_amount = 0;
  const bool control = mode == party_mode::control || mode == party_mode::control_in_mission;
  panel_count_ = control ? 1 : 2;
  // The order is side 0 members, side 0 prisoners, side 1 members, side 1 prisoners (list + 2 x
  // side); the control modes hide both lists of side 1.
  shown_ = {true, true, !control, !control};
  // Selling shows none of the partner's lists, and hiring hides only the partner's prisoners.
  if (mode == party_mode::sell_prisoners) shown_[2] = shown_[3] = false;
  if (mode == party_mode::hire) shown_[3] = false;
  // Empty stacks are dropped before the lists and the snapshot are made, so a reset does not bring
  // them back.
  game_.remove_empty_party_stacks(game_.player_party);
  fill();
  take_snapshot(0);
  take_snapshot(1);
  return true;
}

void party_window_model::fill() {
  for (int side = 0; side < 2; ++side) {
    for (int list = 0; list < 2; ++list) entries_[static_cast<std::size_t>(list + 2 * side)].clear();
    // In the control modes side 1 stays empty, because its lists were cleared just above.
    if (side == 1 && panel_count_ == 1) continue;
    const party* p = side_party(side);
    if (!p) continue;
    for (int i = 0; i < p->stack_count; ++i) {
      const int list = p->stacks[static_cast<std::size_t>(i)].is_prisoners() ? 1 : 0;
      auto& entries = entries_[static_cast<std::size_t>(list + 2 * side)];
      // A list keeps at most party_window_entries entries; stacks past that are not listed and
      // cannot be selected.
      if (shows(side, list) && static_cast<int>(entries.size()) < party_window_entries) entries.push_back(i);
    }
  }
  // A selection whose entry is gone is dropped.
  if (side_ >= 0 && entry_ >= static_cast<int>(entries(side_, list_).size())) clear_selection();
}

void party_window_model::select(int side, int list, int entry) {
  // Any coordinate out of range, including an entry past the list's current end, clears the
  // selection instead of keeping a stale one.
  if (side < 0 || side > 1 || list < 0 || list > 1 || entry < 0 ||
      entry >= static_cast<int>(entries(side, list).size())) {
    clear_selection();
    return;
  }
  side_ = side;
  list_ = list;
  entry_ = entry;
}

int party_window_model::selected_stack() const {
  if (side_ < 0) return -1;
  const auto& e = entries(side_, list_);
  if (entry_ < 0 || entry_ >= static_cast<int>(e.size())) return -1;
  const int stack = e[static_cast<std::size_t>(entry_)];
  const party* p = game_.find_party(selected_party());
  // The index comes from the last fill, so it is checked against the party's current stack count;
  // a party that shrank since gives -1.
  return p && stack < p->stack_count ? stack : -1;
}

std::int32_t party_window_model::move_price(int troop) const {
  std::int32_t price = 0;
  if (mode_ == party_mode::hire) price = rules_.join_cost(troop);
  if (mode_ == party_mode::sell_prisoners && troop >= 0) price = rules_.prisoner_price(troop);
  // Example: hiring a troop with join cost 120 moves it into the player's party and gives -120,
  // while selling a prisoner priced 50 to the partner gives +50. Other modes cost 0.
  return destination_party() == game_.player_party ? -price : price;
}

bool party_window_model::exists_as_member(const party& p, int troop) const {
  // Only member stacks are searched, so the same troop held as prisoners does not count.
  const int members = first_prisoner_stack(p);
  for (int i = 0; i < members; ++i)
    if (p.stacks[static_cast<std::size_t>(i)].troop == troop) return true;
  return false;
}

party_window_buttons party_window_model::refresh() {
  party_window_buttons b;
  // This starts as disallowed, so every early return (no selection, no troop) also blocks
  // move_selected.
  move_disallowed_ = true;
  const int s = selected_stack();
  if (s < 0) return b;
  party* from = game_.find_party(selected_party());
  const troop_stack stack = from->stacks[static_cast<std::size_t>(s)];
  const int t = stack.troop;
  if (t < 0) return b;
  const std::uint64_t flags = rules_.troop_flags(t);
  const bool hero = (flags & hero_flag) != 0;
  const bool prisoner = stack.is_prisoners();

  // The first member of the player's party can be neither talked to nor moved.
  b.talk_enabled = mode_ == party_mode::control && !(side_ == 0 && list_ == 0 && entry_ == 0);

  bool allowed = false;
  switch (mode_) {
    case party_mode::control:
    case party_mode::control_in_mission:
      b.move_label = side_ == 0 ? "ui_disband" : (list_ == 0 ? "ui_take_back" : "ui_take_prisoner");
      allowed = !(side_ == 0 && list_ == 0 && entry_ == 0);
      break;
    case party_mode::exchange:
    case party_mode::exchange_leader:
    case party_mode::exchange_no_take:
      b.move_label = side_ == 0 ? "ui_give" : "ui_take";
      // The first member of either side moves only in the leader exchange, and the player's other
      // members may always be given. Everything else, meaning prisoners of both sides and the
      // partner's members, may be taken unless the mode forbids taking.
      if (list_ == 0 && entry_ == 0)
        allowed = mode_ == party_mode::exchange_leader;
      else if (side_ == 0 && list_ == 0)
        allowed = true;
      else
        allowed = mode_ != party_mode::exchange_no_take;
      break;
    case party_mode::sell_prisoners:
      b.move_label = "ui_sell";
      allowed = side_ == 0 && prisoner && rules_.prisoner_can_be_sold(t);
      break;
    case party_mode::hire:
      b.move_label = "ui_hire";
      if (side_ == 1) {
        // Example: a join cost of 300 with pending_amount 100 needs at least 200 gold in the
        // player's purse.
        allowed = rules_.join_cost(t) - pending_amount <= rules_.gold(game_.player_troop);
        if (!allowed) b.notification = "ui_notification_cant_hire";
      }
      break;
    default:
      b.move_label = side_ == 0 ? "ui_uncapture" : (list_ == 0 ? "ui_hire" : "ui_capture");
      allowed = true;
      break;
  }

  if (side_ == 0) {
    const int p = first_prisoner_stack(*from);
    // Stack 1 cannot go up past the first member, and the last member stack cannot go down into
    // the prisoners. With members 0..4, stack 1 can only go down and stack 4 can only go up.
    b.move_up_enabled = 1 < s && s < p;
    b.move_down_enabled = 0 < s && s < p - 1;
  }

  // A troop moves only into a party with room for it.
  if (allowed) {
    const party* to = game_.find_party(destination_party());
    // A move needs a stack in the destination for this troop and its prisoner state; a missing
    // destination party counts as full.
    if (!to || to->find_stack_for_troop(game_, t, stack.flags & stack_flag_prisoners, true) < 0) {
      allowed = false;
      b.notification = "ui_party_capcity_reached";
    }
  }
  // These bans come after the capacity test and override it, so a hero on the player's side
  // outside the leader exchange, or any fixed troop, never gets the move enabled.
  if ((hero && side_ == 0 && mode_ != party_mode::exchange_leader) || (flags & troop_flag::fixed_in_party))
    allowed = false;
  if (allowed) {
    b.move_enabled = true;
    move_disallowed_ = false;
  }

  // The player's own troop and prisoners show a cost only when they can be sold now, and then it
  // is the sale price.
  if (t == game_.player_troop || prisoner) {
    if (mode_ == party_mode::sell_prisoners && allowed) {
      b.cost_key = "ui_price";
      b.cost_values[0] = rules_.prisoner_price(t);
    }
  } else if (side_ == 1 && mode_ == party_mode::hire) {
    b.cost_key = "ui_joining_cost_weekly_wage";
    b.cost_values[0] = rules_.join_cost(t);
    b.cost_values[1] = rules_.wage(t);
  } else {
    b.cost_key = "ui_weekly_wage";
    b.cost_values[0] = rules_.wage(t);
  }

  if (side_ == 0 && !hero && !prisoner) {
    b.ready = stack.ready_to_upgrade;
    for (int k = 0; k < 2; ++k) {
      auto& u = b.upgrades[static_cast<std::size_t>(k)];
      u.troop = rules_.upgrade_troop(t, k);
      if (u.troop <= 0) {
        u.troop = 0;
        continue;
      }
      u.shown = true;
      // Room means the party can take the upgrade troop as a member. Without room, an upgrade is
      // still enabled when every troop of the stack is ready, since the whole stack can then
      // change in place.
      u.has_room = b.ready != 0 && from->find_stack_for_troop(game_, u.troop, 0, false) >= 0;
      u.enabled = u.has_room || (b.ready != 0 && b.ready >= stack.count);
    }
    b.upgrade_line_shown = b.ready != 0;
  }

  // Hiring never moves troops back out of the player's party, so hiding the button is matched by
  // blocking the move.
  if (mode_ == party_mode::hire && side_ == 0) {
    b.move_shown = false;
    move_disallowed_ = true;
  } else {
    b.move_shown = true;
  }
  return b;
}

int party_window_model::move_selected(bool whole_stack) {
  const int first = selected_stack();
  if (first < 0) return 0;
  // The count is read once, but each pass rechecks the rules, so a purse or party that runs out
  // stops the loop early.
  const int n = whole_stack ? game_.find_party(selected_party())->stacks[static_cast<std::size_t>(first)].count : 1;
  int moved = 0;
  for (int k = 0; k < n; ++k) {
    // refresh sets move_disallowed_ for the current state, such as the gold left after the
    // previous hire.
    refresh();
    if (move_disallowed_) break;
    const int s = selected_stack();
    if (s < 0) break;
    const int t = game_.find_party(selected_party())->stacks[static_cast<std::size_t>(s)].troop;
    if (mode_ == party_mode::sell_prisoners || mode_ == party_mode::hire) {
      const std::int32_t price = move_price(t);
      // The price is paid before the troop moves, by the player and the partner troop with
      // opposite signs.
      rules_.add_gold(game_.player_troop, price);
      rules_.add_gold(partner_troop, -price);
    }
    const troop_move_result r = game_.move_party_troop(selected_party(), s, destination_party());
    if (!r.moved) break;
    ++moved;
    // The coordinates are kept across fill, which may clear the selection, and are put back so the
    // next pass works on the same entry.
    const int side = side_, list = list_, entry = entry_;
    fill();
    // A stack that emptied is gone, and the entry would now point at another stack, so the
    // selection is dropped and the loop stops.
    if (r.source_removed) {
      clear_selection();
      break;
    }
    select(side, list, entry);
  }
  fill();
  return moved;
}

bool party_window_model::upgrade_selected(int which) {
  const int s = selected_stack();
  if (s < 0 || side_ != 0 || which < 0 || which > 1) return false;
  const party_window_buttons b = refresh();
  if (!b.upgrades[static_cast<std::size_t>(which)].enabled) return false;
  party& p = *game_.find_party(game_.player_party);
  troop_stack& stack = p.stacks[static_cast<std::size_t>(s)];
  const int u = b.upgrades[static_cast<std::size_t>(which)].troop;
  int n = 1;
  // Conversion in place is tried only for members whose upgrade troop is not already a member
  // stack of this party.
  if (!stack.is_prisoners() && !exists_as_member(p, u)) {
    // When the member stacks fill party_max_stacks and the whole stack is ready, all ready troops
    // upgrade at once; otherwise one troop does.
    if (stack.ready_to_upgrade >= stack.count && first_prisoner_stack(p) == party_max_stacks)
      n = std::min(stack.count, stack.ready_to_upgrade);
    // This is reached with n equal to the count: either a single troop, or a fully ready stack in
    // a full party (count 3, ready 3 gives n = 3).
    if (n >= stack.count) {
      // The whole stack becomes the upgrade troop where it stands.
      stack.troop = u;
      stack.ready_to_upgrade = 0;
      stack.experience_pool = 0.0f;
      p.mark_changed();
      fill();
      return true;
    }
  }
  // This is remembered before the loop, because the stack may be removed inside it.
  const bool clears = n >= stack.count;
  member_seed_table* seeds = game_.seeds_for(p.id);
  bool changed = false;
  // Each pass takes one troop out of the stack and adds it as the upgrade troop, so it can merge
  // into an existing stack or make a new one.
  for (int k = 0; k < n && !move_disallowed_; ++k) {
    troop_stack& from = p.stacks[static_cast<std::size_t>(s)];
    --from.ready_to_upgrade;
    const int wounded_before = from.wounded;
    // The upgraded troop keeps the word of the troop it was; only a troop
    // that has none gets a new one.
    const bool carried = seeds && s < 32 && from.count < 32 && from.count >= 1;
    // The seed table is indexed by stack and by place in the stack, with fewer than 32 of each;
    // the troop leaving is the last one, at place count - 1.
    const std::int32_t seed = carried ? (*seeds)[s][from.count - 1] : rules_.random_seed();
    --from.count;
    from.wounded = std::min(from.wounded, from.count);
    from.ready_to_upgrade = std::clamp(from.ready_to_upgrade, 0, std::max(from.count, 0));
    // Example: count 3 with 3 wounded drops to count 2 with wounded capped at 2, so the leaving
    // troop was wounded and its upgrade arrives wounded. With 1 wounded the cap changes nothing.
    const bool wounded_one = from.wounded < wounded_before;
    if (from.count < 1) p.remove_stack(s, seeds);
    p.mark_changed();
    const int to = p.add_troop_stack(game_, u, 1, 0, 0, true);
    changed = true;
    // A troop that finds no stack has already left the old stack, and the loop stops there.
    if (to < 0) break;
    troop_stack& added = p.stacks[static_cast<std::size_t>(to)];
    if (wounded_one) added.wounded = std::min(added.wounded + 1, added.count);
    if (seeds && to < 32 && added.count < 32 && added.count >= 1) (*seeds)[to][added.count - 1] = seed;
    // The loop stops once the selected entry no longer maps to a stack of the party.
    if (selected_stack() < 0) break;
    refresh();
  }
  fill();
  // An upgrade that used up the whole stack leaves nothing selected.
  if (clears) clear_selection();
  return changed;
}

bool party_window_model::swap_selected(int delta) {
  const int s = selected_stack();
  if (s < 0 || side_ != 0) return false;
  const party_window_buttons b = refresh();
  if ((delta < 0 && !b.move_up_enabled) || (delta > 0 && !b.move_down_enabled) || delta == 0) return false;
  party& p = *game_.find_party(game_.player_party);
  const int other = s + delta;
  std::swap(p.stacks[static_cast<std::size_t>(s)], p.stacks[static_cast<std::size_t>(other)]);
  // Seeds follow their stacks, so each member keeps its seed after reordering; stacks past the
  // table's 32 rows swap without them.
  if (s < 32 && other < 32) std::swap(game_.member_seeds[s], game_.member_seeds[other]);
  p.mark_changed();
  fill();
  // The selection follows the moved stack to its new entry.
  select(side_, list_, entry_ + delta);
  return true;
}

std::int32_t party_window_model::side_troop(int side) {
  if (side == 0) return game_.player_troop;
  if (mode_ == party_mode::sell_prisoners || mode_ == party_mode::hire) return partner_troop;
  const party* p = side_party(1);
  // The partner's leader is the troop of its first stack; an empty partner party has none.
  return p && p->stack_count > 0 ? p->stacks[0].troop : -1;
}

void party_window_model::take_snapshot(int side) {
  party_side_snapshot& snap = snapshots_[static_cast<std::size_t>(side)];
  snap = {};
  const party* p = side_party(side);
  if (!p) return;
  snap.taken = true;
  snap.troop = side_troop(side);
  if (snap.troop >= 0) snap.gold = rules_.gold(snap.troop);
  snap.morale = p->morale;
  snap.hunger = p->hunger;
  snap.stack_count = p->stack_count;
  // Only the used stacks are copied, not any spare capacity of the party.
  snap.stacks.assign(p->stacks.begin(), p->stacks.begin() + p->stack_count);
  // Each stack's count of troops already sent into the running mission is
  // kept, in the party and in the copy, and a reset puts it back with its
  // troops. Outside a mission it means nothing (every mission's set-up
  // clears it); inside one (the window opened from a talk in a battle) the
  // reinforcements read it, and a cleared count would send the men who
  // already fight into the field a second time.
  if (side == 0) std::memcpy(seeds_snapshot_, game_.member_seeds, sizeof seeds_snapshot_);
}

void party_window_model::restore_snapshot(int side) {
  const party_side_snapshot& snap = snapshots_[static_cast<std::size_t>(side)];
  party* p = side_party(side);
  if (!snap.taken || !p) return;
  // The purse is put back by adding the difference: 500 at open and 300 now adds 200.
  if (snap.troop >= 0) rules_.add_gold(snap.troop, snap.gold - rules_.gold(snap.troop));
  p->morale = snap.morale;
  p->hunger = snap.hunger;
  // Room is made before the count grows, so the copy writes only into reserved stacks.
  p->reserve_stacks(snap.stack_count);
  p->set_stack_count(snap.stack_count);
  std::copy(snap.stacks.begin(), snap.stacks.end(), p->stacks.begin());
  p->mark_changed();
  if (side == 0) std::memcpy(game_.member_seeds, seeds_snapshot_, sizeof seeds_snapshot_);
}

void party_window_model::reset() {
  // Both sides are put back before fill, because the lists index the stacks of both parties.
  restore_snapshot(0);
  restore_snapshot(1);
  clear_selection();
  fill();
}

bool party_window_model::talk_partner(int& troop, bool& prisoner) const {
  const int s = selected_stack();
  // This follows the same rules as talk_enabled in refresh: control mode only, and never the first
  // member of the player's party.
  if (s < 0 || mode_ != party_mode::control || (side_ == 0 && list_ == 0 && entry_ == 0)) return false;
  const troop_stack& stack = game_.find_party(selected_party())->stacks[static_cast<std::size_t>(s)];
  troop = stack.troop;
  prisoner = stack.is_prisoners();
  return troop >= 0;
}

}  // namespace hm
