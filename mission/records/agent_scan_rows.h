#pragma once
// What the scans over every agent (the melee pressure around a fighter, the
// shot test's allies, the nearby-enemy list) read of each one, sixteen bytes
// a slot in slot order: where it stands, whether it is in use and alive, its
// kind and its team. A large battle runs such scans many times a frame, and
// reading them here instead of one line of each record kilobytes apart
// keeps a scan in the cache.
//
// The rows are only read during the frame's walk over the humans, and only
// while they hold what the records hold. The walk opens them; they are
// filled from the records when first asked for; each human's step changes
// only its own place, life and team (a blow it gives waits in the victim's
// record for the victim's step), so the walk writes the stepped agent's row
// again after the step; and whatever else may change another agent's row
// (a script moving an agent, changing its team or striking it, an agent
// made or the pool emptied) marks the rows to be filled again before the
// next scan. Outside the walk the scans read the records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace hm {

struct agent;
class agent_pool;

struct agent_scan_row {
  static constexpr std::uint8_t human = 0;
  static constexpr std::uint8_t horse = 1;
  static constexpr std::uint8_t other = 2;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  // In use and alive.
  std::uint8_t live = 0;
  // human, horse or another kind.
  std::uint8_t kind = human;
  // The team, team_count for one outside the team table.
  std::uint8_t team = 0;
  std::uint8_t unused = 0;

  vec3 position() const { return vec3(x, y, z); }
};

static_assert(sizeof(agent_scan_row) == 16, "a row is sixteen bytes, four to a cache line");

// The row that holds what the agent's record holds.
agent_scan_row scan_row_of(const agent& a);

class agent_scan_rows {
 public:
  // The walk over the humans starts and ends.
  void open() { state_ = state::stale; }
  void close() { state_ = state::closed; }
  // An agent's row again after its step, while the rows hold.
  void refresh(const agent& a);
  // Something other than an agent's own step changed an agent's place, life
  // or team: the rows are filled again before the next scan.
  void note_change() {
    if (state_ == state::held) state_ = state::stale;
  }
  // The rows for a scan during the walk, filled first when they do not hold
  // (or agents were made or freed since they were filled); null outside the
  // walk.
  const agent_scan_row* rows_for_scan(const agent_pool& pool);

 private:
  enum class state { closed, stale, held };
  void fill(const agent_pool& pool);

  state state_ = state::closed;
  std::uint64_t allocations_ = 0;
  std::size_t free_slots_ = 0;
  int count_ = 0;
  std::vector<agent_scan_row> rows_;
};

}  // namespace hm
