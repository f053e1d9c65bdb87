#include "campaign/movement/sight_index.h"

#include <algorithm>
#include <cmath>

#include "campaign/party/party_pool.h"
#include "engine/core/memory/prefetch.h"

namespace hm {

namespace {

// Cells a side at most: parties standing absurdly far apart share wider
// cells rather than a grid too large to clear every round.
constexpr int side_limit = 256;

bool finite_point(const party& p) { return std::isfinite(p.position.x) && std::isfinite(p.position.y); }

}  // namespace

// A point beyond the grid falls in its edge cell: a look that reaches past
// the edge reads that cell, so nobody standing out there is missed.
// The cell number along an axis of `cells`: the floor of the quotient, held
// within the grid. A quotient below one (or none at all) is the first cell,
// and one from 1 up is cut to its whole part as its floor would be.
inline int sight_index::cell_along(float at, float low, float side, int cells) {
  const float q = (at - low) / side;
  if (!(q >= 1.0f)) return 0;
  if (q >= static_cast<float>(cells)) return cells - 1;
  return static_cast<int>(q);
}

inline int sight_index::column(float x) const { return cell_along(x, min_[0], cell_[0], columns_); }

inline int sight_index::row(float y) const { return cell_along(y, min_[1], cell_[1], rows_); }

inline int sight_index::cell_of(float x, float y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return columns_ * rows_;
  return column(x) * rows_ + row(y);
}

inline bool sight_index::beyond(float x, float y) const {
  return x < min_[0] || x >= max_[0] || y < min_[1] || y >= max_[1];
}

void sight_index::file(int slot, const party& p, int cell) {
  if (static_cast<std::size_t>(slot) >= filed_.size()) filed_.resize(static_cast<std::size_t>(slot) + 1);
  const bool on_grid = cell < columns_ * rows_;
  if (on_grid && beyond(p.position.x, p.position.y)) outgrown_ = true;
  std::vector<entry>& entries = cells_[static_cast<std::size_t>(cell)];
  entries.push_back({slot, p.id, p.position.x, p.position.y});
  filed_[static_cast<std::size_t>(slot)] = {p.id,
                                            cell,
                                            static_cast<int>(entries.size()) - 1,
                                            p.position.x,
                                            p.position.y,
                                            static_cast<std::int16_t>(on_grid ? cell / rows_ : -1),
                                            static_cast<std::int16_t>(on_grid ? cell % rows_ : -1)};
}

void sight_index::refile_elsewhere(int slot, const party& p) {
  if (static_cast<std::size_t>(slot) >= filed_.size()) filed_.resize(static_cast<std::size_t>(slot) + 1);
  filing& f = filed_[static_cast<std::size_t>(slot)];
  const int cell = cell_of(p.position.x, p.position.y);
  if (f.id == p.id && f.cell == cell) {
    if (cell < columns_ * rows_ && beyond(p.position.x, p.position.y)) outgrown_ = true;
    entry& e = cells_[static_cast<std::size_t>(cell)][static_cast<std::size_t>(f.at)];
    e.x = f.x = p.position.x;
    e.y = f.y = p.position.y;
    return;
  }
  if (f.cell >= 0) unfile(slot);
  file(slot, p, cell);
}

void sight_index::unfile(int slot) {
  filing& f = filed_[static_cast<std::size_t>(slot)];
  std::vector<entry>& old = cells_[static_cast<std::size_t>(f.cell)];
  const std::size_t at = static_cast<std::size_t>(f.at);
  if (at < old.size() && old[at].slot == slot) {
    // The cell's last entry takes the place of the one that leaves.
    old[at] = old.back();
    filed_[static_cast<std::size_t>(old[at].slot)].at = f.at;
    old.pop_back();
  }
  f = filing{};
}

bool sight_index::refile(const party_pool& pool) {
  // A party filed beyond the grid by a move since it was laid: the grid is
  // laid anew, as for one found standing beyond it now.
  if (outgrown_) return false;
  const int slots = pool.slot_count();
  // Slots the pool no longer has (a campaign read anew) are unfiled first.
  for (std::size_t slot = static_cast<std::size_t>(slots); slot < filed_.size(); ++slot)
    if (filed_[slot].cell >= 0) unfile(static_cast<int>(slot));
  filed_.resize(static_cast<std::size_t>(slots));
  const bool many = pool.outgrows_caches();
  for (int slot = 0; slot < slots; ++slot) {
    // The first line of the records ahead: the walk reads a line of each of
    // thousands of records, spread over their chunks.
    if (many)
      if (const party* ahead = pool.party_at_slot(slot + 8)) prefetch_bytes<64>(ahead);
    const party& p = *pool.party_at_slot(slot);
    filing& f = filed_[static_cast<std::size_t>(slot)];
    if (p.state != party_state_active) {
      if (f.cell >= 0) unfile(slot);
      continue;
    }
    // Nearly every party stands where its last move filed it (and the grid
    // was found outgrown then, were it beyond): its cell is not worked out
    // again, nor its entry read.
    if (!refile_within_cell(f, p)) refile_elsewhere(slot, p);
  }
  return !outgrown_;
}

void sight_index::build(const party_pool& pool, float cell) {
  const float side = std::isfinite(cell) && cell > 0.0f ? cell : 1.0f;
  if (side == side_ && refile(pool)) {
    next_id_at_build_ = pool.next_id();
    built_ = true;
    return;
  }
  side_ = side;
  float lo[2] = {0.0f, 0.0f};
  float hi[2] = {0.0f, 0.0f};
  bool any = false;
  for (int slot = 0; slot < pool.slot_count(); ++slot) {
    const party& p = *pool.party_at_slot(slot);
    if (p.state != party_state_active || !finite_point(p)) continue;
    const float at[2] = {p.position.x, p.position.y};
    for (int a = 0; a < 2; ++a) {
      lo[a] = any ? std::min(lo[a], at[a]) : at[a];
      hi[a] = any ? std::max(hi[a], at[a]) : at[a];
    }
    any = true;
  }
  int sides[2];
  for (int a = 0; a < 2; ++a) {
    // A margin of two cells each way, so that parties walking out from the
    // outermost ones stay within the grid for a while.
    lo[a] -= 2.0f * side;
    hi[a] += 2.0f * side;
    min_[a] = lo[a];
    const double span = static_cast<double>(hi[a]) - static_cast<double>(lo[a]);
    cell_[a] = side;
    if (span / side >= side_limit) cell_[a] = static_cast<float>(span / (side_limit - 1));
    sides[a] = static_cast<int>(std::clamp(span / cell_[a], 0.0, static_cast<double>(side_limit - 1))) + 1;
  }
  columns_ = sides[0];
  rows_ = sides[1];
  max_[0] = min_[0] + static_cast<float>(columns_) * cell_[0];
  max_[1] = min_[1] + static_cast<float>(rows_) * cell_[1];
  outgrown_ = false;
  const std::size_t cells = static_cast<std::size_t>(columns_ * rows_) + 1;
  if (cells_.size() < cells) cells_.resize(cells);
  for (std::size_t c = 0; c < cells; ++c) cells_[c].clear();
  filed_.assign(static_cast<std::size_t>(pool.slot_count()), filing{});
  for (int slot = 0; slot < pool.slot_count(); ++slot) {
    const party& p = *pool.party_at_slot(slot);
    if (p.state == party_state_active) file(slot, p, cell_of(p.position.x, p.position.y));
  }
  next_id_at_build_ = pool.next_id();
  built_ = true;
}

const party* sight_index::resolve(const party_pool& pool, const entry& e) {
  const party* p = pool.party_at_slot(e.slot);
  return p != nullptr && p->state == party_state_active && p->id == e.id ? p : nullptr;
}

void sight_index::gather(const party_pool& pool, float x, float y, float radius, std::vector<entry>& out,
                         bool in_slot_order) const {
  out.clear();
  const auto take = [&out](const std::vector<entry>& ids) { out.insert(out.end(), ids.begin(), ids.end()); };
  const int grid = columns_ * rows_;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(radius)) {
    // A party is kept while its distance on the ground is below the radius,
    // given a hair more so that no rounding of the look's own measure (in
    // three dimensions, never shorter) finds one nearer than this did.
    const float reach = radius * 1.0001f + 1e-4f;
    const float reach_squared = reach * reach;
    const int x0 = column(x - radius);
    const int x1 = column(x + radius);
    const int y0 = row(y - radius);
    const int y1 = row(y + radius);
    for (int cx = x0; cx <= x1; ++cx) {
      // The cell's nearest point to (x, y) across: a cell wholly beyond the
      // reach is passed over (not the edge cells, which hold what stands
      // beyond the grid).
      const float left = min_[0] + static_cast<float>(cx) * cell_[0];
      const float across = cx == 0 || cx == columns_ - 1 ? 0.0f : std::max({left - x, x - (left + cell_[0]), 0.0f});
      for (int cy = y0; cy <= y1; ++cy) {
        const float bottom = min_[1] + static_cast<float>(cy) * cell_[1];
        const float up = cy == 0 || cy == rows_ - 1 ? 0.0f : std::max({bottom - y, y - (bottom + cell_[1]), 0.0f});
        if (across * across + up * up > reach_squared) continue;
        for (const entry& e : cells_[static_cast<std::size_t>(cx * rows_ + cy)]) {
          const float dx = e.x - x;
          const float dy = e.y - y;
          if (dx * dx + dy * dy < reach_squared) out.push_back(e);
        }
      }
    }
  } else {
    // A look from no point, or without bounds, reads every cell.
    for (int c = 0; c < grid; ++c) take(cells_[static_cast<std::size_t>(c)]);
  }
  take(cells_[static_cast<std::size_t>(grid)]);
  // Parties made since the build are not filed until they move.
  for (std::int32_t id = next_id_at_build_; id < pool.next_id(); ++id) {
    const int slot = pool.find_slot_by_id(id);
    if (slot < 0) continue;
    if (static_cast<std::size_t>(slot) < filed_.size() && filed_[static_cast<std::size_t>(slot)].id == id) continue;
    out.push_back({slot, id});
  }
  // In the pool's slot order, which its walk follows.
  if (in_slot_order) std::sort(out.begin(), out.end(), [](const entry& a, const entry& b) { return a.slot < b.slot; });
}

}  // namespace hm
