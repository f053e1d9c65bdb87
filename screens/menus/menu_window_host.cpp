/*
 * Keeps the installed host in one file-local pointer. Looking it up fails with an error while none
 * is installed, and installing returns the old pointer so that a scoped installer can restore it.
 */
#include "screens/menus/menu_window_host.h"

#include "engine/core/log.h"

namespace hm {

namespace {

menu_window_host* g_host = nullptr;

}  // namespace

menu_window_host& current_menu_host() {
  if (!g_host) ruv_error("A menu window needs the application's menu host, and none is installed");
  return *g_host;
}

menu_window_host* set_menu_window_host(menu_window_host* host) {
  menu_window_host* previous = g_host;
  g_host = host;
  return previous;
}

}  // namespace hm
