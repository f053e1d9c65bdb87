#include "campaign/movement/sight_index.h"

#include <algorithm>
#include <cmath>

#include "campaign/party/party_pool.h"

namespace hm {

namespace {

// Cell numbers are held to this, so that a party standing absurdly far out
// still lands in a cell (the outermost one) rather than in an overflow.
constexpr float cell_limit = 1.0e6f;
// The one cell of every party whose position is not a finite point: its
// distance is no number, so no range test can rule it out.
constexpr std::uint64_t nowhere = ~std::uint64_t{0};

}  // namespace

std::int32_t sight_index::cell_of(float v) const {
  return static_cast<std::int32_t>(std::clamp(std::floor(v / cell_), -cell_limit, cell_limit));
}

sight_index::cell_key sight_index::key_of_cell(std::int32_t cx, std::int32_t cy) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cy);
}

sight_index::cell_key sight_index::key_of(float x, float y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return nowhere;
  return key_of_cell(cell_of(x), cell_of(y));
}

void sight_index::file(std::int32_t id, cell_key key) {
  cells_[key].push_back(id);
  filed_[id] = key;
}

void sight_index::build(const party_pool& pool, float cell) {
  clear();
  cell_ = std::isfinite(cell) && cell > 0.0f ? cell : 1.0f;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
    if (const party* p = pool.find_active(id)) file(id, key_of(p->position.x, p->position.y));
  next_id_at_build_ = pool.next_id();
  built_ = true;
}

void sight_index::update(const party& p) {
  if (!built_) return;
  const cell_key key = key_of(p.position.x, p.position.y);
  const auto at = filed_.find(p.id);
  if (at != filed_.end()) {
    if (at->second == key) return;
    std::vector<std::int32_t>& old = cells_[at->second];
    old.erase(std::find(old.begin(), old.end(), p.id));
  }
  file(p.id, key);
}

void sight_index::clear() {
  cells_.clear();
  filed_.clear();
  built_ = false;
}

void sight_index::gather(const party_pool& pool, float x, float y, float radius,
                         std::vector<std::int32_t>& out) const {
  out.clear();
  const auto take = [&](cell_key key) {
    if (const auto it = cells_.find(key); it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  };
  const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(radius);
  const std::int64_t x0 = finite ? cell_of(x - radius) : 0;
  const std::int64_t x1 = finite ? cell_of(x + radius) : 0;
  const std::int64_t y0 = finite ? cell_of(y - radius) : 0;
  const std::int64_t y1 = finite ? cell_of(y + radius) : 0;
  // A look wider than the filed cells (or from no point) reads them all.
  if (!finite || (x1 - x0 + 1) * (y1 - y0 + 1) >= static_cast<std::int64_t>(cells_.size())) {
    for (const auto& [key, ids] : cells_) out.insert(out.end(), ids.begin(), ids.end());
  } else {
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy)
        take(key_of_cell(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)));
    take(nowhere);
  }
  // Parties made since the build are not filed until they move.
  for (std::int32_t id = next_id_at_build_; id < pool.next_id(); ++id)
    if (!filed_.contains(id)) out.push_back(id);
  // In the pool's slot order, which its walk follows.
  std::vector<std::pair<int, std::int32_t>>& by_slot = by_slot_;
  by_slot.clear();
  for (std::int32_t id : out) by_slot.emplace_back(pool.find_slot_by_id(id), id);
  std::sort(by_slot.begin(), by_slot.end());
  for (std::size_t i = 0; i < by_slot.size(); ++i) out[i] = by_slot[i].second;
}

}  // namespace hm
