#pragma once
// The neighbours of the command-line tools that run module code without a
// window or a battle: module code's messages go to the terminal (see
// terminal_ui.h), its tableau ids are checked against the module's loaded
// tableau materials though nothing draws them, and, for a tool that fights no
// battle, the mission is an empty world (no agents, no props, no scene).
#include <cstdint>

#include "module/media/tableau_material.h"
#include "script/host/script_host.h"
#include "tools/no_battle_host.h"

namespace hm {

// No tableau is ever being drawn; the ids are the loaded materials'.
class tool_render_host final : public script_render_host {
 public:
  int tableau_count() const override { return g_tableau_materials.count(); }
  tableau_scene_values* current_tableau_scene() override { return nullptr; }
  void set_tableau_flag() override {}
  void update_tableau_camera() override {}
  void add_tableau_mesh(int, std::int64_t, const frame&, const vec3&) override {}
  void add_tableau_module_mesh(int, const frame&, const vec3&, float, std::int64_t) override {}
  void add_tableau_map_icon(int, const frame&, float) override {}
  void add_tableau_figure(const tableau_figure_request&) override {}
  void add_tableau_light(bool, const frame&, const vec3&) override {}
  void put_tableau_on_trigger_object(std::int32_t, int, std::int64_t) override {}
};

// Puts the tool's message list, its tableau check and (unless the tool runs
// its own missions) the empty mission in place of the script engine's
// neighbours; the module and campaign are the tool's own. The hosts are the
// tool's for its whole run.
inline void install_tool_hosts(script_ui_host& ui, bool no_battles = true) {
  static tool_render_host render;
  static no_battle_host mission;
  script_host host = current_script_host();
  host.ui = &ui;
  host.render = &render;
  if (no_battles) host.mission = &mission;
  set_script_host(host);
}

}  // namespace hm
