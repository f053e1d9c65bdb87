#pragma once
// Where the campaign's active parties stand, filed by the square cells of a
// grid over the ground they stood on when a round of moves began, so that a
// party looking around reads only the cells its seeing range reaches instead
// of every party of the campaign. The movers file every party as a round of
// moves begins and refile each one as it moves; a look around then gets the
// same parties, in the same order, as a walk over the whole pool.
//
// The grid and its filing are kept from one round to the next: a round whose
// cells are as wide as the last one's, with every party standing within the
// grid, refiles only the parties that left their cell since (or came or
// went), so a round begins with one read of each party's place and no write
// to the cells of those that stayed. A refiling touches only the two cells
// concerned, whatever the number of parties.
#include <cstdint>
#include <vector>

#include "campaign/party/party.h"

namespace hm {

class party_pool;

class sight_index {
 public:
  // A party as filed: its slot in the pool, its id, and where it stood when
  // it was last filed (a look reads no party's record to find those out of
  // its reach: with thousands of parties the records far outgrow the
  // processor's caches, and the ones a look reads would each wait on memory).
  struct entry {
    int slot;
    std::int32_t id;
    float x = 0.0f;
    float y = 0.0f;
  };
  // The party filed as `e` while it is still active there; null once it is
  // gone, or its slot holds another.
  static const party* resolve(const party_pool& pool, const entry& e);

  // Files every active party where it stands now, in cells of side `cell`
  // (wider where the parties stand so far apart that the grid would hold
  // too many cells), over the ground they stand on and a margin of two cells
  // around it.
  void build(const party_pool& pool, float cell);
  // Refiles the party of a slot after it moved (files it when it is new).
  // Every step of every party comes here, and most leave the party where it
  // was filed (in battle, waiting, blocked): that is found out here, without
  // a call.
  void update(int slot, const party& p) {
    if (!built_ || slot < 0) return;
    if (static_cast<std::size_t>(slot) < filed_.size() && refile_within_cell(filed_[static_cast<std::size_t>(slot)], p))
      return;
    refile_elsewhere(slot, p);
  }
  // Until the next build, looks walk the whole pool (the filing is kept for
  // the next build to bring up to date).
  void clear() { built_ = false; }
  bool built() const { return built_; }

  // The parties, in the pool's slot order, that stood within `radius` of
  // (x, y) when they were last filed (on the ground: nearer than the
  // distance a look measures, which counts heights too), every party standing
  // at no finite point, and every party made since the build that was not
  // filed since. Each is to be resolved as it is looked at: module code
  // asked about one party may remove another. Without `in_slot_order` the
  // same parties come in no order (for a caller that orders only the few it
  // reads).
  void gather(const party_pool& pool, float x, float y, float radius, std::vector<entry>& out,
              bool in_slot_order = true) const;

 private:
  struct filing {
    std::int32_t id = -1;
    int cell = -1;
    // The party's place among its cell's entries.
    int at = -1;
    // Where it stood when filed: a party found standing there again keeps
    // its filing without a look at the grid.
    float x = 0.0f;
    float y = 0.0f;
    // The cell's column and row in the grid; -1 for the cell of the parties
    // at no finite point.
    std::int16_t column = -1;
    std::int16_t row = -1;
  };
  // Keeps a party's filing when it stands where it was filed, or within the
  // bounds of its cell as a look measures them (the quotient that numbers
  // the cells may round the other way on a bound): its place is brought up
  // to date. False, doing nothing, when it stands elsewhere or is not the
  // party filed. Nearly every step and every party at a round's start comes
  // here, and most are kept.
  bool refile_within_cell(filing& f, const party& p) {
    if (f.id != p.id || f.column < 0) return false;
    const float x = p.position.x;
    const float y = p.position.y;
    if (f.x == x && f.y == y) return true;
    const float left = min_[0] + static_cast<float>(f.column) * cell_[0];
    const float bottom = min_[1] + static_cast<float>(f.row) * cell_[1];
    if (!(x >= left && x <= left + cell_[0] && y >= bottom && y <= bottom + cell_[1])) return false;
    entry& e = cells_[static_cast<std::size_t>(f.cell)][static_cast<std::size_t>(f.at)];
    e.x = f.x = x;
    e.y = f.y = y;
    return true;
  }
  static int cell_along(float at, float low, float side, int cells);
  int column(float x) const;
  int row(float y) const;
  int cell_of(float x, float y) const;
  // Files a party in a cell; marks the grid outgrown when it stands
  // beyond it.
  void file(int slot, const party& p, int cell);
  void unfile(int slot);
  // Files the party of a slot where it stands now, found beyond its cell's
  // bounds (or filed nowhere, or in the place of another party): its cell
  // worked out anew. Kept out of the short way above.
  [[gnu::noinline]] void refile_elsewhere(int slot, const party& p);
  // Brings the kept filing up to where the parties stand; false when a party
  // stands beyond the grid.
  bool refile(const party_pool& pool);
  // Whether (x, y), a finite point, lies beyond the grid.
  bool beyond(float x, float y) const;

  bool built_ = false;
  // The side asked for at the last full build (0: none yet).
  float side_ = 0.0f;
  float min_[2] = {0.0f, 0.0f};
  float cell_[2] = {1.0f, 1.0f};
  // The far corner of the grid.
  float max_[2] = {1.0f, 1.0f};
  // Some party was filed standing beyond the grid since it was laid: the
  // next round lays it anew, over the ground the parties stand on then.
  bool outgrown_ = false;
  int columns_ = 1;
  int rows_ = 1;
  std::int32_t next_id_at_build_ = 0;
  // columns x rows cells, then the cell of the parties at no finite point.
  std::vector<std::vector<entry>> cells_;
  // By slot: the party filed there and its cell.
  std::vector<filing> filed_;
};

}  // namespace hm
