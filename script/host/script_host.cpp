// The current set of neighbours.
#include "script/host/script_host.h"

#include "engine/core/log.h"

namespace hm {
namespace {

// Copies the set and gives a null engine member the engine's own host, so every stored set has an
// engine.
script_host with_engine(const script_host& host) {
  script_host filled = host;
  if (!filled.engine) filled.engine = &default_engine_host();
  return filled;
}

[[noreturn]] void missing_host(const char* which) {
  ruv_error("Module code was run without a %s host: the program installs one before any script runs.", which);
}

}  // namespace

namespace detail {
// Before any set_script_host only the engine member is filled, so logging and settings work early.
script_host g_current_script_host = with_engine(script_host{});
}

// The old set is copied before the replacement so the caller can put it back.
script_host set_script_host(const script_host& host) {
  script_host old = detail::g_current_script_host;
  detail::g_current_script_host = with_engine(host);
  return old;
}

// The engine member is not checked: with_engine always fills it. The first null host found ends
// the run.
void require_script_hosts() {
  const script_host& h = detail::g_current_script_host;
  if (!h.module) missing_host("module");
  if (!h.campaign) missing_host("campaign");
  if (!h.mission) missing_host("mission");
  if (!h.ui) missing_host("user interface");
  if (!h.render) missing_host("render");
}

}  // namespace hm
