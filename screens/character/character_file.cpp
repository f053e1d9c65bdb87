#include "screens/character/character_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/core/user_files.h"
#include "module/base/ini_table.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "module/troops/troop.h"

namespace hm {

namespace {

constexpr std::size_t max_file_name_bytes = 64;

constexpr std::array<const char*, troop_attribute_count> attribute_keys = {"strength", "agility", "intelligence",
                                                                           "charisma"};
constexpr std::array<const char*, troop_proficiency_count> proficiency_keys = {
    "one_handed_weapons", "two_handed_weapons", "polearms", "archery", "crossbows", "throwing", "firearms"};

// A skill's key in the file: its shown name in lower case, blanks as "_".
std::string skill_key(int skill) {
  ruv_string name = g_skills[static_cast<std::size_t>(skill)].name;
  name.to_lower();
  name.spaces_to_underscores();
  return std::string(name.view());
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The decimal conversion of a value: blanks, a sign and the digits that
// follow, as far as they go; a value that does not begin with a number reads
// 0, and one past the 32-bit range stops at its nearer end.
std::int32_t decimal_value(std::string_view v) {
  const long long n = std::strtoll(std::string(v).c_str(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long long>(n, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

// The 64-bit hexadecimal conversion, alike ("0x" may lead the digits); past
// 64 bits it stops at the largest word.
std::uint64_t hex_value(std::string_view v) { return std::strtoull(std::string(v).c_str(), nullptr, 16); }

void line(std::string& out, std::string_view key, std::int64_t value) {
  out += key;
  out += " = ";
  out += std::to_string(value);
  out += '\n';
}

void hex_line(std::string& out, std::string_view key, std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
  out += key;
  out += " = ";
  out += buffer;
  out += '\n';
}

}  // namespace

ruv_string character_display_name(const troop& t) {
  if (const ruv_string* shown = g_translation_table.find_translation(t.id.view())) return *shown;
  return t.name;
}

std::string safe_character_file_name(std::string_view name) {
  std::string out;
  out.reserve(std::min(name.size(), max_file_name_bytes));
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unsafe = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                        c == '"' || c == '<' || c == '>' || c == '|' || c == '.';
    out += unsafe ? '_' : ch;
  }
  if (out.size() > max_file_name_bytes) {
    std::size_t cut = max_file_name_bytes;
    // Back to the start of the UTF-8 character the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  // Blanks alone would make a name the file system shows as nothing.
  if (out.find_first_not_of(' ') == std::string::npos) out = "character";
  return out;
}

std::string character_export_path(const troop& t) {
  return get_user_file_path(std::string(character_export_folder) + "/" +
                            safe_character_file_name(character_display_name(t).view()) + ".txt");
}

std::int32_t level_for_experience(std::int32_t experience) {
  std::int32_t level = 1;
  for (int l = 1; l <= max_troop_level; ++l)
    if (g_level_table[static_cast<std::size_t>(l)] < experience) level = l;
  return level;
}

std::string write_character_text(const troop& t) {
  std::string out;
  // The version key starts with a blank, which readers skip.
  line(out, " charfile_version", character_file_version);
  ruv_string name = t.name;
  name.spaces_to_underscores();
  out += "name = ";
  out += name.view();
  out += '\n';
  line(out, "xp", t.experience);
  line(out, "money", t.gold);
  out += '\n';
  line(out, "attribute_points", t.attribute_points);
  line(out, "skill_points", t.skill_points);
  line(out, "weapon_points", t.proficiency_points);
  out += '\n';
  for (int a = 0; a < troop_attribute_count; ++a)
    line(out, attribute_keys[static_cast<std::size_t>(a)], t.attributes[static_cast<std::size_t>(a)]);
  out += '\n';
  for (int s = 0; s < skill_count; ++s) line(out, skill_key(s), t.get_skill_level(s));
  out += '\n';
  // Cut toward zero; a saved game may hold a real no whole number holds,
  // which is written at the nearer end of the range (not a number: 0).
  for (int p = 0; p < troop_proficiency_count; ++p) line(out, proficiency_keys[static_cast<std::size_t>(p)], t.get_proficiency(p));
  out += '\n';
  hex_line(out, "face_key_1", t.face_code_1[0]);
  hex_line(out, "face_key_2", t.face_code_1[1]);
  return out;
}

bool export_character(const troop& t, const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  const std::string text = write_character_text(t);
  return replace_file(path, "w", [&text](std::FILE* f) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
  });
}

void import_character(troop& t, const ini_table& table) {
  std::vector<std::string> skill_keys;
  skill_keys.reserve(skill_count);
  for (int s = 0; s < skill_count; ++s) skill_keys.push_back(skill_key(s));

  for (const ini_pair& pair : table.pairs) {
    const std::string_view key = pair.key.view();
    const std::string_view value = pair.value.view();
    // The fixed keys, exactly as the writer puts them.
    if (key == "name") {
      ruv_string name(value);
      name.underscores_to_spaces();
      t.name = name;
      continue;
    }
    if (key == "xp") {
      t.experience = std::clamp(decimal_value(value), 0, max_imported_experience);
      t.level = level_for_experience(t.experience);
      continue;
    }
    std::int32_t* field = nullptr;
    if (key == "money") field = &t.gold;
    if (key == "attribute_points") field = &t.attribute_points;
    if (key == "skill_points") field = &t.skill_points;
    if (key == "weapon_points") field = &t.proficiency_points;
    for (int a = 0; a < troop_attribute_count; ++a)
      if (key == attribute_keys[static_cast<std::size_t>(a)]) field = &t.attributes[static_cast<std::size_t>(a)];
    if (field) {
      // A character brings its money, points and attributes as they are.
      *field = decimal_value(value);
      continue;
    }
    if (key == "face_key_1" || key == "face_key_2") {
      t.face_code_1[key == "face_key_1" ? 0 : 1] = hex_value(value);
      continue;
    }
    // Skills and proficiencies, whatever their letter case.
    const std::string folded = lower(key);
    bool matched = false;
    for (int s = 0; s < skill_count && !matched; ++s) {
      if (folded != skill_keys[static_cast<std::size_t>(s)]) continue;
      const std::int32_t level = std::clamp(decimal_value(value), 0, max_imported_skill);
      t.set_skill_level(s, std::min(level, std::max(0, g_skills[static_cast<std::size_t>(s)].max_level)));
      matched = true;
    }
    for (int p = 0; p < troop_proficiency_count && !matched; ++p) {
      if (folded != proficiency_keys[static_cast<std::size_t>(p)]) continue;
      t.proficiencies[static_cast<std::size_t>(p)] =
          static_cast<float>(std::clamp(decimal_value(value), 0, max_imported_proficiency));
      matched = true;
    }
    // Any other key (the version line among them) is passed over.
  }
  // Health never stands above what the new strength and skills allow.
  t.max_hit_points = std::min(t.max_hit_points, static_cast<float>(t.get_max_hit_points()));
}

bool import_character_file(troop& t, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  ini_table table;
  read_ini_file(table, f);
  std::fclose(f);
  import_character(t, table);
  return true;
}

}  // namespace hm
