#pragma once
// The three passes of a computer-driven agent's think loop as the loop calls
// them, and the words they share during one agent's turn: apart from the
// loop (ai_think.h) so that the passes themselves reach them from below it.
// Their default bodies, the engine's passes, stand in ai_think.cpp.
#include <cstdint>

namespace hm {

class mission;
struct agent;

// Words the combat pass shares with the think loop during one agent's turn.
struct ai_combat_words {
  // Presses that take effect at once, without the reaction delay.
  std::uint32_t extra_flags = 0;
  // The agent's previous presses, as they stood before this pass.
  std::uint32_t previous_action_flags = 0;
};

// The passes the think loop drives.
class ai_passes {
 public:
  virtual ~ai_passes();
  // The engine's passes by default; tests override them to record or fix
  // what a pass does.
  // The behaviour choice (flags 0 from the think loop; not read).
  virtual void select_target(mission& m, agent& a, int flags);
  // Sets the behaviour mode, wields its weapon class and sets the time to
  // the next choice.
  virtual void set_weapon_mode(mission& m, agent& a, int mode);
  virtual void decide_movement(mission& m, agent& a);
  // Sets delayed presses in the agent's action_flags and immediate ones in
  // words.extra_flags.
  virtual void decide_combat(mission& m, agent& a, ai_combat_words& words);
  // Raises the agent's alarm when it has cause (before each combat pass).
  virtual void check_alarm(mission& m, agent& a);
};

// The passes of the engine: the behaviour choice (ai_behaviour.h), the
// movement pass (ai_movement.h) and the combat pass (ai_steering.h).
ai_passes& default_ai_passes();

}  // namespace hm
