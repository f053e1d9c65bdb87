#pragma once
// The character file: the player character written to a plain text file of
// "key = value" lines, and read back onto the player character of another
// game. The file lives in the folder "CharExport" of the player's data folder,
// named after the character.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/ruv_string.h"

namespace hm {

struct ini_table;
struct troop;

// The folder of the character files inside the player's data folder.
inline constexpr const char* character_export_folder = "CharExport";
// The version the writer puts in the file (a reader passes it over).
inline constexpr std::int32_t character_file_version = 1;
// Experience an imported character may bring at most.
inline constexpr std::int32_t max_imported_experience = 644045999;
inline constexpr std::int32_t max_imported_skill = 10;
inline constexpr std::int32_t max_imported_proficiency = 699;

// The name a character is shown by: the translation of its id when there is
// one, else its own name.
ruv_string character_display_name(const troop& t);

// A file name made from a typed name that cannot leave the export folder:
// path separators, the characters a file name may not hold and control
// characters become "_", every "." becomes "_" (so neither ".." nor a hidden
// file can come of it), the result is cut to 64 bytes on a character
// boundary, and an empty result is "character". Blanks and letters beyond
// ASCII stay.
std::string safe_character_file_name(std::string_view name);

// The full path of the character's file: the export folder of the player's
// data folder, the safe name and ".txt".
std::string character_export_path(const troop& t);

// The file's text for a troop, in the fixed order of its lines.
std::string write_character_text(const troop& t);

// Writes the troop's file (the folder is made when missing). The previous
// file is replaced only once the new one is wholly written; false when the
// folder or the file cannot be written.
bool export_character(const troop& t, const std::string& path);

// Applies a table of the file's pairs (as read_ini_file fills it) to the
// troop, pair by pair in file order, so a later line wins. The fixed keys
// ("name", "xp", "money", the point counts, the attributes, "face_key_1" and
// "face_key_2") are matched exactly; any other key, lower-cased, names a
// skill or a proficiency; keys that name nothing (the version line among
// them) are passed over. A value that is not a number reads 0 and never
// stops the import. Only experience (0 .. 644,045,999, the level recomputed
// from it), skills (0 .. 10 and the skill's own maximum) and proficiencies
// (0 .. 699) are held to a range; money, points and attributes are stored
// as they come. The face keys are the first two words of the troop's first
// face code: the shape of the face and the first 21 morph keys, the pair a
// saved game also keeps for the player.
void import_character(troop& t, const ini_table& table);

// Reads the file at the path and applies it (import_character); false when
// the file cannot be opened.
bool import_character_file(troop& t, const std::string& path);

// The level an experience gives: the highest level from 1 to 63 whose
// threshold lies below it, 1 when none does.
std::int32_t level_for_experience(std::int32_t experience);

}  // namespace hm
