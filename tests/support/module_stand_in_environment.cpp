// Every test program of the module and the subsystems above it starts with a
// neighbour of each kind in place, as the program has from its start: a test
// that starts no module sees empty tables, one that makes no game an empty
// campaign, one that runs no battle no mission, rather than no neighbour.
// A test installs its own (or the program's) host over these.
#include <gtest/gtest.h>

#include "script/host/script_host.h"
#include "script/support/stand_in_hosts.h"
#include "script/support/stand_in_module_host.h"

namespace hm::test {
namespace {

class module_stand_in_environment final : public ::testing::Environment {
 public:
  void SetUp() override {
    script_host host = current_script_host();
    if (!host.module) host.module = &module_;
    if (!host.campaign) host.campaign = &campaign_;
    if (!host.mission) host.mission = &mission_;
    if (!host.ui) host.ui = &ui_;
    if (!host.render) host.render = &render_;
    set_script_host(host);
  }

 private:
  stand_in_module_host module_;
  null_campaign_host campaign_;
  null_mission_host mission_;
  null_ui_host ui_;
  null_render_host render_;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new module_stand_in_environment);

}  // namespace
}  // namespace hm::test
