/*
 * Sorts the mission's agents into a grid of scene cells by a counting sort, so that nearby agents
 * can be found by cell. refresh rebuilds the grid only when the mission, the mission clock's tick,
 * the agent count or (when watched) the pool's allocations have changed since the last build.
 * hit_candidate_buckets keeps one static grid of every agent, living or not, and refreshes it on
 * each call.
 */
#include "mission/scene/agent_cells.h"

#include <algorithm>
#include <cmath>

#include "engine/core/timer.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"

namespace hm {

namespace {

// Beyond this many cells a side the scene is cut into coarser cells; agents
// outside the scene rectangle land in the border cells.
constexpr int max_cells_per_side = 256;

}  // namespace

void agent_buckets::refresh(const mission& m) {
  const std::int64_t tick = clock_ticks(clock_mission);
  // Several calls within one tick reuse the same grid.
  if (mission_ == &m && tick_ == tick && agent_count_ == m.agents.count() &&
      (!watch_allocations_ || allocations_ == m.agents.allocations())) {
    return;
  }
  mission_ = &m;
  tick_ = tick;
  agent_count_ = m.agents.count();
  allocations_ = m.agents.allocations();
  // Non-finite bounds fall back to origin 0 and span 0, which gives a single cell.
  min_x_ = std::isfinite(m.scene_min_x) ? m.scene_min_x : 0.0f;
  min_y_ = std::isfinite(m.scene_min_y) ? m.scene_min_y : 0.0f;
  const float span_x = std::isfinite(m.scene_max_x) ? m.scene_max_x - min_x_ : 0.0f;
  const float span_y = std::isfinite(m.scene_max_y) ? m.scene_max_y - min_y_ : 0.0f;
  // A span below one cell_size still gives one column; wide scenes stop at 256.
  columns_ = std::clamp(static_cast<int>(span_x / cell_size) + 1, 1, max_cells_per_side);
  rows_ = std::clamp(static_cast<int>(span_y / cell_size) + 1, 1, max_cells_per_side);
  const std::size_t cells = static_cast<std::size_t>(columns_ * rows_);
  starts_.assign(cells + 1, 0);
  cells_.clear();
  entries_.clear();
  placed_.clear();
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a == nullptr || (held_ == holding::living && !a->is_alive())) continue;
    const int c = cell_y(a->position().y) * columns_ + cell_x(a->position().x);
    cells_.push_back(c);
    entries_.push_back(i);
    placed_.push_back(spot{a->position().x, a->position().y});
    // The count goes one place ahead, so the prefix sum below leaves starts_[c] at cell c's first
    // place.
    ++starts_[static_cast<std::size_t>(c) + 1];
  }
  // Counts 2, 0, 3 become starts 0, 2, 2, 5.
  for (std::size_t c = 0; c < cells; ++c) starts_[c + 1] += starts_[c];
  // Every place of sorted_ is written once below: the counts cover each entry.
  sorted_.resize(entries_.size());
  spots_.resize(entries_.size());
  // Each cell's write cursor, advanced per entry, keeps agents within a cell in index order.
  next_.assign(starts_.begin(), starts_.end() - 1);
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const std::size_t at = static_cast<std::size_t>(next_[static_cast<std::size_t>(cells_[k])]++);
    sorted_[at] = entries_[k];
    spots_[at] = placed_[k];
  }
  entries_.swap(sorted_);
}

agent_buckets& hit_candidate_buckets(const mission& m) {
  static agent_buckets buckets(true, agent_buckets::holding::every);
  buckets.refresh(m);
  return buckets;
}

}  // namespace hm
