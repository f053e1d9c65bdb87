#pragma once
// The mission's agents, sixteen records to a chunk. An agent's index names its
// chunk (index >> 4) and its slot in the chunk (index & 15); chunks are never
// moved or freed while the mission runs, so an index stays valid until the
// mission is cleared. Freed slots are handed out again lowest first.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mission/records/agent.h"

namespace hm {

inline constexpr int agent_chunk_size = 16;

class agent_pool {
 public:
  // The lowest free slot (a new chunk of sixteen when none is free), made a
  // fresh record, marked in use and numbered with its index.
  agent& allocate();
  // Marks every slot free and lists all of them as free again; the chunks
  // stay, so the next allocations reuse them from index 0.
  void free_all();

  // The record of an index below count(), in use or not; null otherwise.
  agent* get(int index) {
    return index >= 0 && index < count_ ? &(*chunks_[static_cast<std::size_t>(index >> 4)])[index & 15] : nullptr;
  }
  const agent* get(int index) const {
    return index >= 0 && index < count_ ? &(*chunks_[static_cast<std::size_t>(index >> 4)])[index & 15] : nullptr;
  }
  // The record when the index names a slot in use; null otherwise.
  agent* get_live(int index) {
    agent* a = get(index);
    return a != nullptr && a->in_use != 0 ? a : nullptr;
  }
  const agent* get_live(int index) const {
    const agent* a = get(index);
    return a != nullptr && a->in_use != 0 ? a : nullptr;
  }

  // Asks for the line of a record that a scan over every agent reads of
  // each (whether it is in use, its kind, state and team, and where it
  // stands: agent.h keeps them together), for a slot some steps ahead of the
  // one read now: the records lie kilobytes apart, so a scan waits on each
  // one unless it is asked for early. Nothing for an index outside the pool.
  // Always inlined: a call the compiler finds free of effects would be
  // dropped with the request.
  [[gnu::always_inline]] void prefetch_scan_line(int index) const {
    const agent* a = get(index);
    if (a == nullptr) return;
    __builtin_prefetch(&a->in_use);
  }
  // How many slots ahead such a scan asks: enough for the trips to overlap,
  // few enough that the lines are still there when the scan reaches them.
  static constexpr int scan_prefetch_distance = 8;

  // Calls f(index, record) for every slot, in use or not, in index order,
  // chunk by chunk, asking for each record's scan line (see
  // prefetch_scan_line) scan_prefetch_distance slots ahead: a scan over
  // every agent that reads only that line steps through the slots without
  // looking each one up. f must not add agents.
  template <class F>
  void for_each_slot(F&& f) const {
    const int chunks = static_cast<int>(chunks_.size());
    for (int c = 0; c < chunks; ++c) {
      const agent* records = chunks_[static_cast<std::size_t>(c)]->data();
      for (int s = 0; s < agent_chunk_size; ++s) {
        const int i = c * agent_chunk_size + s;
        if (i + scan_prefetch_distance < count_) prefetch_scan_line(i + scan_prefetch_distance);
        f(i, records[s]);
      }
    }
  }

  // Walks of the slots in use, in index order: the first live index, then the
  // one after a given index; count() when there is none.
  int first_live() const { return next_live(-1); }
  // Inline: the AI's scans over every agent take one step of it per slot.
  int next_live(int index) const {
    for (int i = index < 0 ? 0 : index + 1; i < count_; ++i) {
      if ((*chunks_[static_cast<std::size_t>(i >> 4)])[i & 15].in_use != 0) return i;
    }
    return count_;
  }

  // Slots in all chunks.
  int count() const { return count_; }
  // The stamp of the last record handed out, unique in the process (0 before
  // the first): a change says an agent came (perhaps into a freed slot)
  // since it was last read, and no other pool, even one made later where
  // this one was, shows the same stamp once it has an agent.
  std::uint64_t allocations() const { return allocations_; }
  int chunk_count() const { return static_cast<int>(chunks_.size()); }
  const std::vector<std::int32_t>& free_slots() const { return free_slots_; }

 private:
  void add_chunk();

  std::int32_t count_ = 0;
  std::uint64_t allocations_ = 0;
  // Kept in descending order, so the lowest free slot is the last.
  std::vector<std::int32_t> free_slots_;
  std::vector<std::unique_ptr<std::array<agent, agent_chunk_size>>> chunks_;
};

// Calls f(agent&) for every agent in use, in index order.
template <class F>
void for_each_live_agent(agent_pool& pool, F&& f) {
  for (int i = pool.first_live(); i < pool.count(); i = pool.next_live(i)) f(*pool.get(i));
}
template <class F>
void for_each_live_agent(const agent_pool& pool, F&& f) {
  for (int i = pool.first_live(); i < pool.count(); i = pool.next_live(i)) f(*pool.get(i));
}

}  // namespace hm
