#include "platform/thread.h"

#include <sched.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace hm::platform {

worker_thread::~worker_thread() {
  if (!thread_.joinable()) return;
  // A failure nobody asked about cannot leave a destructor.
  try {
    join();
  } catch (...) {
  }
}

bool worker_thread::start(std::function<void()> body) {
  if (thread_.joinable() || !body) return false;
  auto state = std::make_shared<exit_state>();
  try {
    thread_ = std::thread([state, body = std::move(body)] {
      std::exception_ptr failure;
      try {
        body();
      } catch (...) {
        failure = std::current_exception();
      }
      state->failure = failure;
    });
  } catch (const std::system_error&) {
    return false;
  }
  exit_ = std::move(state);
  return true;
}

void worker_thread::join() {
  if (!thread_.joinable()) return;
  thread_.join();
  std::exception_ptr failure = exit_->failure;
  exit_.reset();
  if (failure) std::rethrow_exception(failure);
}

void auto_reset_event::signal() {
  std::lock_guard lock(mutex_);
  set_ = true;
  set_changed_.notify_one();
}

void auto_reset_event::reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool auto_reset_event::wait(unsigned milliseconds) {
  std::unique_lock lock(mutex_);
  if (milliseconds == wait_forever) {
    set_changed_.wait(lock, [&] { return set_; });
  } else if (!set_changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return set_; })) {
    return false;
  }
  set_ = false;
  return true;
}

namespace {

// Reads this process's affinity set and hands it to `use` (the set, its size
// in bytes and how many processors it can name); false when it cannot be
// read. The set may be larger than the default cpu_set_t on big machines.
template <class Use>
bool with_affinity_set(Use use) {
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      use(set, size, cpus);
      CPU_FREE(set);
      return true;
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
  return false;
}

}  // namespace

std::uint64_t process_affinity_mask() {
  std::uint64_t mask = 0;
  with_affinity_set([&](const cpu_set_t* set, std::size_t size, int cpus) {
    for (int cpu = 0; cpu < cpus; ++cpu) {
      if (!CPU_ISSET_S(static_cast<std::size_t>(cpu), size, set)) continue;
      if (cpu >= 64) {
        mask = ~std::uint64_t{0};
        return;
      }
      mask |= std::uint64_t{1} << cpu;
    }
  });
  return mask != 0 ? mask : 1u;
}

}  // namespace hm::platform
