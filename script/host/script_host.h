#pragma once
// What the script engine needs of the rest of the engine, one small interface
// per neighbouring subsystem. Operations reach tables, the mission, the message
// list and the sound player only through these. Every hook is pure: each host
// the program hands over answers all of them.
//
// Ids and counts are the script's view: 32-bit ints. A neighbour that has no
// game or mission loaded answers with counts of 0, which makes every id invalid.
#include "script/host/campaign_host.h"
#include "script/host/engine_host.h"
#include "script/host/mission_host.h"
#include "script/host/module_host.h"
#include "script/host/render_host.h"
#include "script/host/ui_host.h"

namespace hm {

// The set of neighbours the script engine talks to. The module member is the
// started module's host (a module's start puts it in place; no module code
// runs before). The program installs its own campaign, mission, user
// interface and render hosts before any script runs, and they answer at all
// times: an empty campaign before a game, an idle mission outside a battle.
struct script_host {
  script_module_host* module = nullptr;
  script_campaign_host* campaign = nullptr;
  script_mission_host* mission = nullptr;
  script_ui_host* ui = nullptr;
  script_render_host* render = nullptr;
  script_engine_host* engine = nullptr;
};

namespace detail {
extern script_host g_current_script_host;
}

// The current neighbours. Before any set_script_host, the engine member writes
// to the engine log and reads the engine settings; every other member is null
// until the program installs its host.
inline const script_host& current_script_host() { return detail::g_current_script_host; }
// Replaces the neighbours; a null engine member gets the engine's own host.
// Returns the old set.
script_host set_script_host(const script_host& host);
// A script run without one of the neighbours is a fault of the program: the
// fatal error names the missing host. Every run of a statement block checks.
void require_script_hosts();

}  // namespace hm
