#pragma once
// The script engine's neighbours of the running program while no game and no
// battle runs: the module's tables (empty until a module loads), an empty
// game's campaign (no parties, no player), the idle mission (no template, no
// scene, no agents), the windows' message list and the tableau renderer.
// Module code run then (the front menus' presentations) acts on that empty
// world; a game's campaign and a battle's mission stand over these while they
// run, and the neighbours before come back when these go.
#include <memory>

#include "script/host/script_host.h"

namespace hm {

class campaign_game;
class game;
class mission;
class mission_script_scope;

class idle_script_hosts {
 public:
  idle_script_hosts();
  ~idle_script_hosts();
  idle_script_hosts(const idle_script_hosts&) = delete;
  idle_script_hosts& operator=(const idle_script_hosts&) = delete;

  campaign_game& campaign() { return *campaign_; }
  script_ui_host& ui() { return *ui_; }

 private:
  // The tests' own way in (tests/shell/support/idle_hosts_access.h).
  friend struct idle_script_hosts_access;

  script_host previous_;
  std::unique_ptr<script_ui_host> ui_;
  std::unique_ptr<game> game_;
  std::unique_ptr<campaign_game> campaign_;
  std::unique_ptr<mission> mission_;
  std::unique_ptr<mission_script_scope> mission_scope_;
};

}  // namespace hm
