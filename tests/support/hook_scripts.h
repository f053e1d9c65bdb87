#pragma once
// The module's game hooks as a test maps them by hand: a hook to a script
// number (-1 unmaps it), and every hook unmapped. The program maps them when
// it reads the module's scripts.
#include <cstdint>

#include "script/hooks/game_hooks.h"

namespace hm::test {

inline void set_hook_script(game_hook_code hook, std::int32_t script) {
  const int i = static_cast<int>(hook);
  if (i >= 0 && i < game_hook_count) g_hook_script_map[i] = script < 0 ? -1 : script;
}

inline void clear_hook_script_map() {
  for (std::int32_t& s : g_hook_script_map) s = -1;
}

}  // namespace hm::test
