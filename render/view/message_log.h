#pragma once
// The on-screen message log: the column of short text lines shown over the
// scene (script messages, warnings, game events). Each added line is laid out
// once into a text mesh and a background copy of it in one of 32 slots, used
// as a ring that runs backwards; the texts of recent lines are kept in a
// history. Lines show for a while, fade out and are then no longer drawn.
//
// The storage belongs to the user-interface manager, which keeps one of these,
// sets its font, ages it every frame and draws the lines of its slots.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/resource/mesh.h"
#include "engine/core/ruv_string.h"

namespace hm {

class font_details;
class resource_manager;

inline constexpr int message_log_slots = 32;
// The colour of add_message_line_default.
inline constexpr std::uint32_t message_default_colour = 0xFFFFFEFBu;
// A line longer than this (without its tags) is split at a space.
inline constexpr int message_split_length = 80;
// The history keeps at most this many lines before a line is added.
inline constexpr int message_history_limit = 100;
// The age of a slot that never held a line: long faded.
inline constexpr float message_unused_age = 1.0e6f;

struct message_log {
  message_log();

  // When clear, added lines are dropped (and not kept in the history).
  std::uint8_t log_visible = 1;
  // The slot of the newest line.
  std::int32_t log_slot = 0;
  std::array<mesh, message_log_slots> log_text_meshes;        // material "ui_font"
  std::array<mesh, message_log_slots> log_background_meshes;  // material "ui_font_background"
  std::array<float, message_log_slots> log_line_age{};
  std::array<float, message_log_slots> log_line_height{};
  std::array<std::uint32_t, message_log_slots> log_line_color{};
  // The tag-free text each slot shows, kept to lay the slot out again when
  // the width it is shown in changes.
  std::array<ruv_string, message_log_slots> log_line_text;
  // Set on a slot that holds the rest of the line before it (a long line
  // split in two). In a window's column the first part is laid out with its
  // rest as one text and the rest's slot stays empty: laid out apart, each
  // part would wrap on its own and leave a short row between them.
  std::array<std::uint8_t, message_log_slots> log_line_continues{};
  // The width the slots are laid out in. 0: the log's own 0.8, a line wider
  // than that shrunk to fit; above 0: the column a window gives the log, a
  // line wrapped at its spaces to stay inside it at the log's own size.
  float layout_width = 0.0f;
  // The texts of recent lines as given (tags kept), oldest first.
  std::vector<ruv_string> log_history;

  // The UI font lines are laid out with (null: slots stay empty), and the
  // resource manager the two materials come from.
  const font_details* font = nullptr;
  resource_manager* resources = nullptr;  // null: the global resource manager
};

// Adds a line: tags ("<...>") are removed for the screen, a line of more than
// 80 characters is split at its last space before position 80, the history is
// trimmed to 100 lines before the new text is appended.
void add_message_line(message_log& log, const ruv_string& text, std::uint32_t colour);
void add_message_line_default(message_log& log, const ruv_string& text);

// Empties every slot and lets go of the materials (the meshes hold them, so a
// log that outlives the resource manager must be cleared first). The history
// and the settings stay.
void clear_message_log(message_log& log);

// Lays every slot out again for that width (see layout_width); nothing when
// the slots already have it. The lines keep their slots, ages and colours.
void set_message_log_width(message_log& log, float width);

// Advances every slot's age.
void age_message_log(message_log& log, float seconds);

// Brings every line still showing (younger than `shown_for` seconds) back to
// full strength, as if just added; faded and unused slots stay as they are.
void refresh_message_log(message_log& log, float shown_for);

}  // namespace hm
