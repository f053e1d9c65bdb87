#pragma once
// Resources a test makes by hand, handed to a resource manager: the manager
// owns them from then on, as it owns what it reads from a resource file.
#include <memory>
#include <utility>
#include <vector>

#include "engine/resource/resource_manager.h"

namespace hm::test {

inline resource* adopt_resource(resource_manager& m, std::unique_ptr<resource> r) {
  resource* raw = r.get();
  std::vector<std::unique_ptr<resource>> owned;
  owned.push_back(std::move(r));
  m.keep_owned_array(std::move(owned));
  m.register_resource(raw);
  return raw;
}

}  // namespace hm::test
