// Every test program of the user interface and the subsystems above it starts
// with a menu host in place, as the program has from its application's start:
// a test that runs the menu windows without the application sees a host where
// nothing happens rather than none.
#include <gtest/gtest.h>

#include "screens/menus/menu_window_host.h"
#include "screens/support/stand_in_menu_host.h"

namespace hm::test {
namespace {

class menu_stand_in_environment final : public ::testing::Environment {
 public:
  void SetUp() override {
    menu_window_host* installed = set_menu_window_host(nullptr);
    set_menu_window_host(installed ? installed : &host_);
  }

 private:
  stand_in_menu_host host_;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new menu_stand_in_environment);

}  // namespace
}  // namespace hm::test
