/*
 * Turns agent records into compact scan rows and keeps them matching the pool. scan_row_of copies
 * one record's position, liveness, kind and team into a row. rows_for_scan gives null while
 * closed, and otherwise refills every row through fill when the rows are stale or the pool's
 * allocation stamp, slot count or free-list length differs from the last fill. refresh rewrites a
 * single row, and only while the rows hold.
 */
#include "mission/records/agent_scan_rows.h"

#include "mission/records/agent_pool.h"
#include "mission/records/team.h"

namespace hm {

agent_scan_row scan_row_of(const agent& a) {
  agent_scan_row r;
  r.x = a.position().x;
  r.y = a.position().y;
  r.z = a.position().z;
  r.live = a.in_use != 0 && a.is_alive() ? 1 : 0;
  r.kind = a.kind == agent_kind_human   ? agent_scan_row::human
           : a.kind == agent_kind_horse ? agent_scan_row::horse
                                        : agent_scan_row::other;
  // A team outside 0 to team_count - 1 (for example -1) is stored as team_count.
  r.team = static_cast<std::uint8_t>(a.team >= 0 && a.team < team_count ? a.team : team_count);
  return r;
}

void agent_scan_rows::refresh(const agent& a) {
  if (state_ != state::held || a.index < 0 || a.index >= count_) return;
  rows_[static_cast<std::size_t>(a.index)] = scan_row_of(a);
}

const agent_scan_row* agent_scan_rows::rows_for_scan(const agent_pool& pool) {
  if (state_ == state::closed) return nullptr;
  // The free-list length catches free_all, which changes neither the stamp nor the slot count.
  if (state_ == state::stale || allocations_ != pool.allocations() || count_ != pool.count() ||
      free_slots_ != pool.free_slots().size())
    fill(pool);
  return rows_.data();
}

void agent_scan_rows::fill(const agent_pool& pool) {
  state_ = state::held;
  allocations_ = pool.allocations();
  count_ = pool.count();
  free_slots_ = pool.free_slots().size();
  rows_.resize(static_cast<std::size_t>(count_));
  // Free slots get rows too, with live 0.
  pool.for_each_slot([this](int i, const agent& a) { rows_[static_cast<std::size_t>(i)] = scan_row_of(a); });
}

}  // namespace hm
