/*
 * Hands out two buckets kept in function statics, one built with true, each refreshed against the
 * mission on every fetch.
 */
#include "mission/ai/ai_neighbours.h"

namespace hm {

agent_buckets& ai_agent_buckets(const mission& m) {
  static agent_buckets buckets;
  buckets.refresh(m);
  return buckets;
}

agent_buckets& ai_target_buckets(const mission& m) {
  static agent_buckets buckets(true);
  buckets.refresh(m);
  return buckets;
}

}  // namespace hm
