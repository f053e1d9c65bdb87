#pragma once
// The cells the AI's steering and target searches look through.
#include "mission/scene/agent_cells.h"

namespace hm {

class mission;

// The buckets the AI's steering shares (one thread runs it).
agent_buckets& ai_agent_buckets(const mission& m);
// The buckets the target searches share, sorted on their first search of a
// tick and again when an agent is made; kept apart from the steering's so
// that a search never moves the moment the steering's sort is taken.
agent_buckets& ai_target_buckets(const mission& m);

}  // namespace hm
