#include "module/records/map_icon.h"

#include <string_view>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "engine/core/timer.h"
#include "module/base/module_text.h"
#include "module/records/trigger_loaders.h"

namespace hm {

std::vector<map_icon> g_map_icons;

void load_map_icons(map_icon& icon, text_reader& reader, map_icon_texts* shared) {
  map_icon_texts own;
  record_text_writer& texts = (shared != nullptr ? *shared : own).texts;
  {
    text_cursor in(reader);
    icon.id = in.read_text(texts);
    icon.flags = in.read_int();
    icon.mesh_name = in.read_text(texts);
    icon.scale = in.read_float();
    icon.sound_id = in.read_int();
    // Three offsets the file carries and nothing in the game uses.
    for (int i = 0; i < 3; ++i) in.read_float();
    // The list is on the mission clock from the start, so its timers start
    // there as they are read.
    icon.triggers.clock_id = clock_mission;
    // Most icons have no triggers: their list is left empty without a name
    // made for blocks it does not have.
    if (in.take_zero_count()) {
      icon.triggers.triggers.clear();
      icon.triggers.triggers.shrink_to_fit();
      return;
    }
  }
  // "Map icon <id>" goes beside the icon's texts, where its blocks' names
  // share it.
  const record_text name_prefix = texts.copy_joined("Map icon ", icon.id.view());
  load_simple_triggers_named(icon.triggers, reader, name_prefix, 0);
}

void load_map_icon_table(std::vector<map_icon>& table, text_reader& reader) {
  map_icon_texts shared;
  load_record_table(reader, table, "map icons",
                    [&shared](map_icon& icon, text_reader& r) { load_map_icons(icon, r, &shared); });
}

void read_map_icons_header(text_reader& reader) {
  ruv_string word;
  reader.read_string(word);
  word.to_lower();
  if (!word.equals_cstr("map_icons_file")) ruv_error("Invalid Map Icons File!%s", read_place(reader).c_str());
  reader.read_string(word);
  std::int32_t version = 0;
  reader.read_int(version);
}

}  // namespace hm
