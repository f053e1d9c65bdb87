// Every test program of the module and the subsystems above it starts with a
// module neighbour in place, as the program has from its module's start: a
// test that starts no module sees empty tables rather than no neighbour.
#include <gtest/gtest.h>

#include "script/script_host.h"
#include "script/support/stand_in_module_host.h"

namespace hm::test {
namespace {

class module_stand_in_environment final : public ::testing::Environment {
 public:
  void SetUp() override {
    script_host host = current_script_host();
    if (host.module) return;
    host.module = &module_;
    set_script_host(host);
  }

 private:
  stand_in_module_host module_;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new module_stand_in_environment);

}  // namespace
}  // namespace hm::test
