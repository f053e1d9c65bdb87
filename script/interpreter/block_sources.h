#pragma once
// Where each statement block a loader read lies in its module file, kept only
// while a tool asks for it (the module checker names the file's line of what
// it finds); the game keeps none.
#include <string>

namespace hm {

struct statement_block;
struct operation;

struct block_source {
  std::string file;  // the path the loader read, as it named it
  int offset = -1;   // where the block's operation count begins in the file's text
};

// Starts (and clears) or stops keeping the places of blocks loaded from now on.
void keep_block_sources(bool on);
bool keeping_block_sources();
// Called by the block loader for a block whose operations start at `first`.
void note_block_source(const operation* first, const std::string& file, int offset);
// The place of a block read while keeping was on; null for one without
// operations, one made in code, or a copy.
const block_source* find_block_source(const statement_block& block);

}  // namespace hm
