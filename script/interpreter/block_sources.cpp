#include "script/interpreter/block_sources.h"

#include <unordered_map>

#include "script/program/operation.h"

namespace hm {

namespace {

// A block's operations stay where the loader put them while the block moves
// from vector to vector: they key the block.
struct kept_sources {
  bool on = false;
  std::unordered_map<const operation*, block_source> places;
};

kept_sources& kept() {
  static kept_sources k;
  return k;
}

}  // namespace

void keep_block_sources(bool on) {
  kept().on = on;
  kept().places.clear();
}

bool keeping_block_sources() { return kept().on; }

void note_block_source(const operation* first, const std::string& file, int offset) {
  if (!kept().on || first == nullptr) return;
  kept().places[first] = {file, offset};
}

const block_source* find_block_source(const statement_block& block) {
  if (block.operations.empty()) return nullptr;
  const auto found = kept().places.find(block.operations.data());
  return found == kept().places.end() ? nullptr : &found->second;
}

}  // namespace hm
