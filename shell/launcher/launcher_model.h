#pragma once
// What the launcher shows and decides, apart from how it is drawn: the modules
// of the data folder with the one chosen last, the settings-store values it
// keeps ("last_module", the version-check address), and the version check.
#include <cstdint>
#include <string>
#include <vector>

namespace hm {

// The program's version as the version file writes it (1.000 is 1000).
inline constexpr std::int32_t program_version = 1000;
// A version file at or above this names a newer program.
inline constexpr std::int32_t newer_version_threshold = 1001;
// The maker's pages the launcher's Website and Download New Settings buttons
// open in the desktop's browser.
inline constexpr const char* website_address = "https://hoofmarch.example/";
inline constexpr const char* settings_page_address = "https://hoofmarch.example/settings/";

// The modules of the drop-down list, in list_modules' order (the last found
// first).
std::vector<std::string> launcher_modules();

// The index of the module to select: last_module while it is in the list (a
// module removed since is passed over), else the first; -1 for no modules.
int launcher_selection(const std::vector<std::string>& modules, const std::string& last_module);

// The settings-store values the launcher reads: the last module played and
// the address of the version file (empty: the check is off).
std::string read_last_module();
std::string read_version_address();
// Stores the module played; false when the settings store cannot be written
// (Play still goes on).
bool write_last_module(const std::string& name);

// What a version check found.
enum class version_check_result { unable_to_retrieve, up_to_date, new_version };

// The version number the version file at the address holds: the decimal
// number at the start of a 200 answer's body; -1 when the request fails, the
// answer is not 200, or the body does not start with a number (an error page
// is no version).
std::int32_t get_latest_version(const std::string& address, int timeout_ms);
// The launcher's verdict on a version number (-1: unable to retrieve).
version_check_result judge_version(std::int32_t latest);

// The program versions a module says it works with (module.ini's
// works_with_version_min and works_with_version_max; a missing line keeps
// its default).
struct module_versions {
  std::int32_t works_with_min = 0;
  std::int32_t works_with_max = 1000000;
};
// Reads the module's module.ini; the defaults when it cannot be read.
module_versions read_module_versions(const std::string& module_name);
// How the module's versions compare with the program's: newer when it needs
// a program of 1001 or more, older when it works only with programs below
// 1000; otherwise it fits.
enum class module_age { fits, newer, older };
module_age judge_module_versions(const module_versions& v);

}  // namespace hm
