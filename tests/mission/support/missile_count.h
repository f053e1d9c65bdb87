#pragma once
// How many missiles of a pool are in flight, for a test to count.
#include "mission/records/missile.h"

namespace hm::test {

inline int live_missiles(const missile_pool& pool) {
  int n = 0;
  for (int i = pool.first_live(); i < pool.count(); i = pool.next_live(i)) ++n;
  return n;
}

}  // namespace hm::test
