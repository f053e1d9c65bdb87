/*
 * Starts host programs with posix_spawnp and reaps every child it starts, so none is left behind.
 * open_web_page vets the address and then waits for xdg-open's exit status. run_and_wait polls its
 * child through reaped_by until a deadline, then sends SIGTERM, and after one more second SIGKILL
 * and a blocking wait. resident_memory_mb reads this process's page counts from /proc.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cctype>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <thread>

// environ is passed to each spawn so the child inherits this process's environment, PATH included.
extern char** environ;

namespace hm::platform {

bool open_web_page(const std::string& address) {
  // Only an address, never something the opener could take as an option or
  // a local file.
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
  for (char c : address) {
    // A space or control character could split the address or change how the opener reads it, so
    // it is refused.
    if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ') return false;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the page to the browser and ends; it is not left a zombie.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A nonzero exit code from xdg-open counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Waits for the child until the deadline; true once it ended (and is reaped).
bool reaped_by(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // r == 0 means the child still runs. An error other than an interrupted call, such as no such
    // child, also ends the wait, since nothing is left to reap.
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Polling every 10 ms bounds how late a finished child is noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

run_outcome run_and_wait(const std::string& program, const std::vector<std::string>& arguments, int timeout_ms) {
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, which must outlive the spawn; the copies give writable char* for
  // posix_spawnp.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return run_outcome::not_started;
  const auto start = std::chrono::steady_clock::now();
  // A negative timeout counts as zero: the child gets one check and is then stopped.
  if (reaped_by(pid, start + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms))) return run_outcome::finished;
  ::kill(pid, SIGTERM);
  if (!reaped_by(pid, std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
    ::kill(pid, SIGKILL);
    int status = 0;
    // After SIGKILL the wait blocks until the child is gone, retrying only when a signal
    // interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return run_outcome::timed_out;
}

double resident_memory_mb() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // The second statm field is resident pages, multiplied by the page size and divided by 1048576:
  // 25600 pages of 4096 bytes give 100 MB.
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace hm::platform
