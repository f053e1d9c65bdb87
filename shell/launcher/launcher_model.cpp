/*
 * Answers the launcher's questions without drawing anything: which modules exist and which to
 * select, the two settings-store values it keeps, a module's version range from its module.ini,
 * and the latest program version fetched over HTTP. Each reader gives an empty string, -1 or the
 * defaults instead of failing. The judge functions then turn those numbers into the verdicts the
 * panel shows.
 */
#include "shell/launcher/launcher_model.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "module/base/ini_table.h"
#include "module/loading/module_start.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/settings_store.h"

namespace hm {

std::vector<std::string> launcher_modules() { return list_modules(); }

int launcher_selection(const std::vector<std::string>& modules, const std::string& last_module) {
  if (modules.empty()) return -1;
  const auto it = std::find(modules.begin(), modules.end(), last_module);
  // With modules {"A", "B"}, a last_module of "B" gives 1, and one of "C" (or an empty one) gives
  // 0.
  return it == modules.end() ? 0 : static_cast<int>(it - modules.begin());
}

std::string read_last_module() { return platform::read_setting("last_module").value_or(""); }

std::string read_version_address() { return platform::read_setting("version_check_address").value_or(""); }

bool write_last_module(const std::string& name) { return platform::write_setting("last_module", name); }

std::int32_t get_latest_version(const std::string& address, int timeout_ms) {
  if (address.empty()) return -1;
  platform::http_response answer;
  // A failed request, a non-zero return or a status other than 200 gives the same -1 as an empty
  // address.
  if (platform::http_request(address, "GET", "", answer, timeout_ms) != 0) return -1;
  if (answer.status != 200) return -1;
  return platform::leading_decimal(answer.body);
}

module_versions read_module_versions(const std::string& module_name) {
  module_versions v;
  std::FILE* file = platform::open_file("Modules\\" + module_name + "\\module.ini", "r");
  if (!file) return v;
  ini_table table;
  read_ini_file(table, file);
  std::fclose(file);
  auto number = [&table](const char* key, std::int32_t& out) {
    const std::int32_t at = find_ini_key(table, key);
    if (at < 0) return;
    const std::string_view text = table.pairs[static_cast<std::size_t>(at)].value.view();
    std::int32_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value that does not start with a number, or that does not fit 32 bits, leaves the default
    // in place; text after the digits is ignored.
    if (r.ec == std::errc()) out = value;
  };
  number("works_with_version_min", v.works_with_min);
  number("works_with_version_max", v.works_with_max);
  return v;
}

module_age judge_module_versions(const module_versions& v) {
  // Newer is tested first, so min 1001 with max 900 counts as newer; min 0 with max 999 is older;
  // min 0 with max 1000 fits.
  if (v.works_with_min >= newer_version_threshold) return module_age::newer;
  if (v.works_with_max < program_version) return module_age::older;
  return module_age::fits;
}

version_check_result judge_version(std::int32_t latest) {
  if (latest < 0) return version_check_result::unable_to_retrieve;
  return latest >= newer_version_threshold ? version_check_result::new_version : version_check_result::up_to_date;
}

}  // namespace hm
