#include "module/records/world_records.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_text.h"
#include "module/text/translation_table.h"
#include "render/scene/ai_mesh.h"

namespace hm {

quest::quest() = default;

std::array<skill, skill_count> g_skills;

bool find_world_translation(const ruv_string& key, ruv_string& out) {
  const ruv_string* text = g_translation_table.find_translation(key.view());
  if (!text) return false;
  out = *text;
  return true;
}

void skill::read(text_reader& reader) {
  reader.read_string(id);
  read_spaced_string(reader, name);
  std::int32_t value = 0;
  reader.read_int(value);
  flags = static_cast<std::uint32_t>(value);
  reader.read_quantity(max_level);
  read_spaced_string(reader, description);
  saved_max_level = max_level;
}

void load_skills(std::array<skill, skill_count>& table, text_reader& reader) {
  const std::int32_t count = read_record_count(reader, "skills");
  const int read_count = std::min<std::int32_t>(count, skill_count);
  record_marks marks(reader);
  for (int i = 0; i < read_count; ++i) {
    marks.next();
    table[static_cast<std::size_t>(i)].read(reader);
  }
  for (int i = read_count; i < skill_count; ++i) {
    skill& s = table[static_cast<std::size_t>(i)];
    s.max_level = 0;
    s.saved_max_level = 0;
    s.flags = skill_flag_inactive;
  }
}

void faction::read(text_reader& reader, int faction_count) {
  reader.read_string(id);
  read_spaced_string(reader, name);
  std::int32_t value = 0;
  reader.read_int(value);
  flags = static_cast<std::uint32_t>(value);
  reader.read_u32(colour);
  colour |= 0xFF000000u;
  upper_bound = static_cast<float>(100 - static_cast<int>((flags >> 8) & 0xFF)) * 0.01f;
  // The table holds at most 128 factions; the loader refuses more.
  for (int i = 0; i < faction_count; ++i) {
    float relation = 0.0f;
    reader.read_float(relation);
    if (i < max_factions) relations[static_cast<std::size_t>(i)] = relation;
  }
  const std::int32_t extra = read_record_count(reader, "extra names", id.c_str());
  if (extra != 0) {
    extra_names.reserve(extra_names.size() + static_cast<std::size_t>(std::min(extra, 64)));
    for (std::int32_t i = 0; i < extra; ++i) {
      ruv_string extra_name;
      reader.read_string(extra_name);
      extra_names.push_back(std::move(extra_name));
    }
  }
}

scene::scene() = default;

void scene::reset_entry_words() {
  entry_pairs = {};
  entry_words = {};
}

namespace {

// The texts of scenes, and of quests, read one after another share their
// chunks, as menus' do (a record holds a few dozen bytes of text); the key
// string serves the quests' translation keys.
struct record_texts {
  record_text_writer texts;
  std::string key;
};

// The translation of key, else the text read from the file (shared, not copied).
record_text translated_or(std::string_view key, const record_text& text) {
  const ruv_string* found = g_translation_table.find_translation(key);
  return found ? record_text(*found) : text;
}

// An empty navigation mesh in its stored form, written once: every scene
// read starts with one.
std::span<const std::uint8_t> empty_navigation_mesh() {
  static const std::vector<std::uint8_t> bytes = [] {
    binary_writer writer;
    ai_mesh().write(writer);
    const std::string_view written = writer.contents();
    return std::vector<std::uint8_t>(written.begin(), written.end());
  }();
  return bytes;
}

}  // namespace

void scene::read(text_reader& reader) {
  thread_local record_text_writer texts;
  reset_entry_words();
  text_cursor in(reader);
  id = in.read_text(texts);
  name = in.read_text(texts);
  flags = static_cast<std::uint32_t>(in.read_int());
  mesh_name = in.read_text(texts);
  body_name = in.read_text(texts);
  min_x = in.read_float();
  min_y = in.read_float();
  max_x = in.read_float();
  max_y = in.read_float();
  water_level = in.read_float();
  terrain_code = in.read_text(texts);
  passage_count = read_record_count(in, "passages", id.c_str());
  if (passage_count > max_scene_passages) {
    in.commit();
    ruv_error("Number of passages for site %s exceeds %d.%s", id.c_str(), max_scene_passages,
              read_place(in.reader()).c_str());
  }
  for (int i = 0; i < passage_count; ++i) passages[static_cast<std::size_t>(i)] = in.read_int();
  const std::int32_t chests = read_record_count(in, "chest troops", id.c_str());
  chest_troop_count = std::min(chests, max_scene_chest_troops);
  for (std::int32_t i = 0; i < chests; ++i) {
    const std::int32_t troop = in.read_int();
    if (i < max_scene_chest_troops) chest_troops[static_cast<std::size_t>(i)] = troop;
  }
  outer_terrain = in.read_text(texts);
  // The mission set-up reads the scene's own from its scene file.
  navigation_data = empty_navigation_mesh();
}

void quest::read(text_reader& reader) {
  thread_local record_texts shared;
  text_cursor in(reader);
  id = in.read_text(shared.texts);
  name = in.read_spaced_text(shared.texts);
  flags = static_cast<std::uint32_t>(in.read_int());
  text = in.read_spaced_text(shared.texts);
  in.commit();
  // Without a language file no record has a translation: no key to make.
  if (g_translation_table.key_count() == 0) {
    translated_text = text;
    translated_name = name;
    return;
  }
  shared.key.assign(id.view());
  shared.key += "_text";
  translated_text = translated_or(shared.key, text);
  translated_name = translated_or(id.view(), name);
}

}  // namespace hm
