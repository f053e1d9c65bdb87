#pragma once
// The idle mission's script host, for the tests that check that the program
// hands module code the idle world while no game or battle runs.
#include "mission/scripting/mission_script_host.h"
#include "shell/state/idle_script_hosts.h"

namespace hm {

struct idle_script_hosts_access {
  static script_mission_host& mission_host(idle_script_hosts& idle) { return idle.mission_scope_->host(); }
};

}  // namespace hm
