#pragma once
// The meshes that show a weapon slot's item, gathered into a list for a
// test to look at.
#include <vector>

#include "mission/agent/item_visibility.h"

namespace hm::test {

inline std::vector<mesh*> agent_slot_item_meshes(const agent& a, int slot) {
  std::vector<mesh*> out;
  for_each_slot_item_mesh(a, slot, [&out](mesh& m) { out.push_back(&m); });
  return out;
}

}  // namespace hm::test
