#include "campaign/map/path_open_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using hm::open_entry;
using hm::path_open_list;

// The standard library's heap, smallest key first, as the list's order is
// defined by it.
struct standard_heap {
  std::vector<open_entry> entries;
  static bool later(const open_entry& a, const open_entry& b) { return a.key > b.key; }
  void push(const open_entry& e) {
    entries.push_back(e);
    std::push_heap(entries.begin(), entries.end(), later);
  }
  open_entry pop() {
    const open_entry top = entries.front();
    std::pop_heap(entries.begin(), entries.end(), later);
    entries.pop_back();
    return top;
  }
};

// Pushes and pops mixed as a search mixes them (a pop, then a few pushes),
// with keys from a handful of values so that most keys are tied: each entry
// must leave in the order the standard heap gives, ties included.
TEST(path_open_list, equal_keys_leave_in_the_standard_heaps_order) {
  struct mix {
    int key_values;
    int pushes_a_pop;
    int rounds;
  };
  const mix mixes[] = {{1, 3, 400}, {2, 4, 300}, {3, 2, 500}, {5, 4, 300}, {1000, 3, 300}};
  for (const mix& m : mixes) {
    SCOPED_TRACE(m.key_values);
    std::mt19937 draws(static_cast<std::uint32_t>(m.key_values * 31 + m.pushes_a_pop));
    const auto below = [&draws](int n) { return static_cast<int>(draws() % static_cast<std::uint32_t>(n)); };
    path_open_list list;
    list.reset(static_cast<std::size_t>(m.rounds * m.pushes_a_pop + 1));
    standard_heap reference;
    int next_face = 0;
    std::vector<int> listed;
    std::vector<int> expected;
    for (int round = 0; round < m.rounds; ++round) {
      const int pushes = round == 0 ? 1 : below(m.pushes_a_pop + 1);
      for (int i = 0; i < pushes; ++i) {
        const open_entry e{static_cast<float>(below(m.key_values)), next_face++, 0.0f};
        list.push(e);
        reference.push(e);
      }
      if (reference.entries.empty()) continue;
      ASSERT_EQ(list.size(), reference.entries.size());
      listed.push_back(list.top().face);
      list.pop();
      expected.push_back(reference.pop().face);
    }
    while (!reference.entries.empty()) {
      listed.push_back(list.top().face);
      list.pop();
      expected.push_back(reference.pop().face);
    }
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(listed, expected);
  }
}

// A smaller key and four equal ones behind it, worked through the heap's
// holes by hand: on a tie the sift down takes the right child, so the tied
// entries do not leave in the order they came.
TEST(path_open_list, a_small_tie_leaves_as_worked_out) {
  path_open_list list;
  list.reset(8);
  // Pushed a(0) b(1) c(1) d(1) e(1): no sift moves anything: [a b c d e].
  const float keys[] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  for (int f = 0; f < 5; ++f) list.push({keys[f], f, 0.0f});
  std::vector<int> order;
  while (!list.empty()) {
    order.push_back(list.top().face);
    list.pop();
  }
  // a leaves: c (right, not greater than b) to the root, e into c's slot:
  // [c b e d]. c leaves: e up, d into e's slot: [e b d]. e leaves: the lone
  // child b up, d after it: [b d]. Then b, then d.
  EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 1, 3}));
}

}  // namespace
