#pragma once
// The bytes a save of the game as it stands would hold (its header, then its
// state), made in memory from the pieces the save writes, for the tests and
// benchmarks that compare saves without a slot on disk.
#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/save/save_format.h"
#include "engine/core/stream.h"
#include "module/loading/game.h"

namespace hm::test {

inline std::string save_game_bytes(game& g, campaign_game& campaign, const ruv_string* name) {
  save_header header;
  fill_save_header(g, campaign, header);
  if (name) header.save_name = *name;
  binary_writer bytes;
  write_save_header(header, bytes);
  save_game_state(g, campaign, bytes);
  return std::string(bytes.contents());
}

}  // namespace hm::test
