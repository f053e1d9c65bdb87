/*
 * Builds the idle world's script neighbours and, on destruction, puts back the script host that
 * stood before. The constructor saves that host first, then installs its own message list and the
 * module, tableau and campaign hosts over it; the destructor drops the mission scope and campaign
 * before restoring it.
 */
#include "shell/state/idle_script_hosts.h"

#include "campaign/game/campaign_game.h"
#include "mission/records/mission.h"
#include "mission/scripting/mission_script_host.h"
#include "module/loading/game.h"
#include "module/loading/module_script_host.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/windows/window_ui_host.h"

namespace hm {

idle_script_hosts::idle_script_hosts() : previous_(current_script_host()) {
  ui_ = std::make_unique<window_ui_host>();
  // A copy of the running host, so only its ui entry changes and its other entries stay.
  script_host host = current_script_host();
  host.ui = ui_.get();
  set_script_host(host);
  install_module_script_host();
  install_tableau_scene_host();
  game_ = std::make_unique<game>();
  // No game has started: there is no player troop yet.
  game_->player_troop = -1;
  // The campaign works on game_, which is declared before it and so is destroyed after it.
  campaign_ = std::make_unique<campaign_game>(*game_);
  campaign_->install_script_host();
  mission_ = std::make_unique<mission>();
  mission_scope_ = std::make_unique<mission_script_scope>(*mission_);
}

idle_script_hosts::~idle_script_hosts() {
  // The scope and campaign go while their hosts are still installed, before previous_ is restored.
  mission_scope_.reset();
  campaign_.reset();
  set_script_host(previous_);
}

}  // namespace hm
