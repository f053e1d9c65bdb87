#pragma once
// Map icons (map_icons.txt): the figures that stand for parties on the world
// map, with their own simple triggers.
#include <cstdint>
#include <vector>

#include "engine/core/text/record_text.h"
#include "script/hooks/triggers.h"

namespace hm {

class text_reader;

// A figure of this icon casts no character shadow.
constexpr std::int32_t map_icon_flag_no_shadow = 0x1;

struct map_icon {
  record_text id;
  std::int32_t flags = 0;
  record_text mesh_name;
  float scale = 0.0f;
  std::int32_t sound_id = 0;
  simple_trigger_list triggers;  // on the mission clock
};

extern std::vector<map_icon> g_map_icons;

// What a table's load shares among its icons: the chunks of their texts,
// their trigger names' prefixes among them.
struct map_icon_texts {
  record_text_writer texts;
};

// One icon: id, flags, mesh name, scale, sound, three offsets (read and
// dropped), then its
// simple triggers ("Map icon <id>"), all moved to clock 2. Its texts go into
// the chunks a table's load shares (load_map_icon_table), or chunks of their
// own without them.
void load_map_icons(map_icon& icon, text_reader& reader, map_icon_texts* shared = nullptr);

// The icons' table: the count, then the icons, their texts side by side in
// chunks the table shares.
void load_map_icon_table(std::vector<map_icon>& table, text_reader& reader);

// The header of map_icons.txt: its first word, lower-cased, must be
// "map_icons_file" (fatal "Invalid Map Icons File!"); the second word and the
// version are dropped.
void read_map_icons_header(text_reader& reader);

}  // namespace hm
