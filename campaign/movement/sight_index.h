#pragma once
// Where the campaign's active parties stand, filed by square cells, so that
// a party looking around reads only the cells its seeing range reaches
// instead of every party of the campaign. The movers file every party as a
// round of moves begins and refile each one as it moves; a look around then
// gets the same parties, in the same order, as a walk over the whole pool.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hm {

class party_pool;
struct party;

class sight_index {
 public:
  // Files every active party where it stands now, in cells of side `cell`.
  void build(const party_pool& pool, float cell);
  // Refiles a party after it moved (files it when it is new).
  void update(const party& p);
  // Forgets everything: looks then walk the whole pool.
  void clear();
  bool built() const { return built_; }

  // The ids, in the pool's slot order, of every party filed in a cell that the circle of
  // `radius` around (x, y) reaches, of every party standing at no finite
  // point, and of every party made since the build (ids from then on).
  void gather(const party_pool& pool, float x, float y, float radius, std::vector<std::int32_t>& out) const;

 private:
  using cell_key = std::uint64_t;
  cell_key key_of(float x, float y) const;
  static cell_key key_of_cell(std::int32_t cx, std::int32_t cy);
  std::int32_t cell_of(float v) const;
  void file(std::int32_t id, cell_key key);

  float cell_ = 1.0f;
  bool built_ = false;
  std::int32_t next_id_at_build_ = 0;
  std::unordered_map<cell_key, std::vector<std::int32_t>> cells_;
  std::unordered_map<std::int32_t, cell_key> filed_;
  mutable std::vector<std::pair<int, std::int32_t>> by_slot_;
};

}  // namespace hm
