#pragma once
// The one object of the widget layer: the stack of root widgets of the screen
// (the open window's root container and pop-ups such as a drop-down list), the
// mouse in UI space, the widget that holds the mouse (a dragging handle or a
// focused text box), the character typed this frame, the overlay box of text
// lines (tooltips), a large centred message and the on-screen message log.
// Once a frame its input step turns the mouse into widget events and updates
// the roots; its draw step queues every root, the log and the message into
// the interface's view.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/ruv_string.h"
#include "engine/resource/mesh.h"
#include "render/entity/render_view.h"
#include "render/view/message_log.h"
#include "widgets/widget/widget.h"
#include "widgets/widget/widget_layer.h"

namespace hm {

class mesh_render_view;
class render_view;
struct input_state;

// One buffered mouse record, in the order the device reported them.
struct mouse_record {
  enum class kind : std::uint8_t { move_x, move_y, wheel, button };
  kind type = kind::move_x;
  std::int32_t amount = 0;  // movement counts, or the wheel
  std::int32_t button = 0;  // 0 left, 1 right, 2 middle
  bool down = false;
};

// What the input step reads of the host each frame.
struct mouse_input {
  std::vector<mouse_record> records;  // at most ui_mouse_records are taken
  std::int32_t cursor_x = 0;          // client pixels, from the top left
  std::int32_t cursor_y = 0;
  std::int32_t client_width = 1;
  std::int32_t client_height = 1;
  std::int32_t client_left = 0;
  std::int32_t client_top = 0;
  float move_x = 0.0f;  // this frame's movement (edge push)
  float move_y = 0.0f;  // screen rows, downwards
};

inline constexpr int ui_mouse_records = 16;
inline constexpr int overlay_max_lines = 80;
inline constexpr double double_press_seconds = 0.4;
// Code points a widget decodes at most from its text.
inline constexpr int widget_decode_capacity = 2048;
// Message log entries show this long.
inline constexpr float message_log_seconds = 10.0f;
// Where the on-screen log stands unless a window gives it a column of its
// own: its left edge and the baseline its newest line stands on.
inline constexpr float message_log_left = 0.002f;
inline constexpr float message_log_baseline = 0.2f;
// Where each log line's background copy stands from the line: its shadow.
inline const vec3 message_log_shadow_offset{0.0012f, -0.0012f, 0.0f};
// The band under a line of the log: half-transparent black (the "matte"
// texture is half opaque) reaching this far round the line's letters.
inline constexpr std::uint32_t message_log_band_colour = 0xFF000000u;
inline const vec3 message_log_band_room{0.006f, 0.002f, 0.0f};
// Room a window keeps between the log's lines and its own content beside them.
inline constexpr float message_log_margin = 0.01f;
// How far the glyphs of the log's newest line may hang below its baseline: a
// window that stands the log on its own content raises the baseline by this.
inline constexpr float message_log_overhang = 0.02f;

// Decodes UTF-8 into at most capacity code points and returns how many were
// written. A byte that cannot begin a sequence is skipped; continuation bytes
// are taken as they come; a sequence cut by the text's end ends the decoding.
int decode_utf8(std::string_view text, std::int32_t* out, int capacity);
// The number of code points decode_utf8 would write, up to the capacity.
int count_utf8(std::string_view text, int capacity = widget_decode_capacity);

// Messages that game code posts wait here until a screen that shows the
// message log moves them into it: a ring of 32 slots read from the head.
struct pending_message_queue {
  static constexpr std::int32_t capacity = 32;
  std::int32_t count = 0;
  std::int32_t head = 0;
  std::array<ruv_string, capacity> texts;
  std::array<std::int32_t, capacity> colours{};

  // Stores the message after the waiting ones; dropped when 32 wait.
  void push(const ruv_string& text, std::uint32_t colour);
  // The oldest message; "No messages" in white when none waits. False then.
  bool pop(ruv_string& text_out, std::uint32_t& colour_out);
};

// The message log's colours of an entry of that age: the line's alpha and the
// background's grey (0..254 both).
struct message_fade {
  std::uint32_t alpha = 0;
  std::uint32_t grey = 0;
};
message_fade message_log_fade(float age);

// The widget layer's own state (the capture, the close request, the font and
// the resources) is its base, which the widgets read.
class ui_manager : public widget_layer {
 public:
  ui_manager();
  ~ui_manager();
  ui_manager(const ui_manager&) = delete;
  ui_manager& operator=(const ui_manager&) = delete;

  // On every window change: drops the roots, the capture, the overlay and the
  // large message; restarts the button timers one second in the past.
  void clear();
  // Frees what holds materials (the log, the overlay, the message) so that the
  // resource manager may go first.
  void release_meshes();

  void push_root_widget(std::unique_ptr<widget> w);
  // The capturing widget (or the top root) is told 0x20000 first; a capture
  // inside the removed root is let go.
  void pop_root_widget();
  widget* top_root() const { return roots.empty() ? nullptr : roots.back().get(); }
  // To the capturing widget, else to the top root; nothing without either.
  void dispatch_event(std::uint32_t bits);
  // Forgets the capture when it lies in w's tree (w about to go away).
  void release_widget(const widget& w);
  void play_click();

  // The per-frame input and update step; it ends with the timers and the
  // pending rebuild.
  void process_input(float frame_time, const mouse_input& input);
  // A message waiting in the overlay buffer joins the log; the log's lines
  // age by dt; the fade value drops by dt x 0.1, not below 0.
  void advance_timers(float dt);
  // At start-up: the fade values 0, every log line long faded and empty.
  void reset_timers();
  // Leaves one message for the next advance_timers to add to the log (a newer
  // one replaces a message still waiting).
  void post_overlay_buffer(const ruv_string& text, std::uint32_t colour);
  // Queues every root, bottom to top, then the message log and the large
  // message, into the view. Returns the depth reached.
  float draw(render_view& view);
  // Returns the number of meshes queued: each line's background copy, then
  // the line itself over it in its own colour.
  int draw_message_log(mesh_render_view& view, float depth);
  // The log's column width (see message_log_width); the lines shown are laid
  // out again for it.
  void set_message_log_width(float width);
  // Where each line the log shows now is drawn, newest first: the line's
  // slot, its frame (origin and the shrink of a line wider than the log's
  // room) and the box its text covers in UI space.
  struct drawn_log_line {
    int slot = 0;
    frame placement;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  };
  std::vector<drawn_log_line> message_log_lines(float depth = 0.0f) const;
  bool under_a_laid_box(const drawn_log_line& d) const;

  // --- overlay of text lines ---
  void set_tooltip_mesh(std::unique_ptr<mesh> m);
  void reset_overlay_texts(std::unique_ptr<mesh> m, bool clear_lines);
  void rebuild_overlay();
  // Adds one line (at most 80); snap centres it. Returns false when dropped.
  bool add_overlay_text_line(const ruv_string& t, float text_size, std::uint32_t line_colour, bool snap);
  void set_overlay_position(const ui_vec2& p);
  // Places the overlay so that the middle of its lines stands at x and the
  // lower edge of its box at y (kept on the screen as set_overlay_position
  // keeps it): centred lines are laid out in a width from the overlay's
  // place, so a place given as their middle would put them to its right.
  void set_overlay_box_middle_bottom(float x, float y);
  // Places the "matte" background over origin..origin + size and the four
  // corner pieces around it.
  void set_overlay_box(const ui_vec2& origin, const ui_vec2& box_size);
  // Moves the overlay's top towards its box's top after a line was added:
  // a centred line jumps there, another closes in by the scroll velocity.
  void scroll_overlay(bool snap);

  // The large centred message; an empty text hides it.
  void set_message_text(const ruv_string& t, std::uint32_t text_colour = 0xFFFFFFFFu);

  // --- messages waiting for a screen that shows the message log ---
  // Moves every waiting message into the log, oldest first.
  void flush_pending_messages();
  pending_message_queue pending_messages;

  // --- roots and the mouse ---
  std::vector<std::unique_ptr<widget>> roots;
  ui_vec2 mouse_position;
  ui_vec2 edge_push;
  ui_vec2 accumulated_edge_push;
  std::int32_t previous_cursor[2] = {0, 0};
  std::int32_t cursor[2] = {0, 0};
  float ui_height = 0.75f;
  std::array<widget_timer, 3> button_timers{};
  // The back buffer's size in pixels (the scrollable containers' viewports).
  std::uint32_t screen_width = 1024;
  std::uint32_t screen_height = 768;
  std::uint8_t redraw = 0;
  std::int32_t wheel = 0;
  // The characters typed since the last frame, in order: the input step
  // hands each in turn to the widget holding the keyboard, typed_character
  // holding the one handed (-1 when none came).
  std::vector<std::int32_t> typed_characters;
  std::int32_t typed_character = -1;
  // Set by a window that wants its widgets made anew at the end of the input
  // step, which runs pending_rebuild once and clears it.
  std::uint8_t rebuild = 0;
  std::function<void()> pending_rebuild;
  float fade = 0.0f;
  ruv_string overlay_buffer;
  std::uint32_t overlay_buffer_colour = 0xFFFFFFFFu;
  bool overlay_buffer_full = false;

  // --- overlay ---
  std::unique_ptr<mesh> tooltip_mesh;
  std::unique_ptr<mesh> overlay_mesh;
  std::unique_ptr<mesh> overlay_box_mesh;  // the "matte" background
  std::array<ruv_string, overlay_max_lines> overlay_texts;
  std::array<std::uint8_t, overlay_max_lines> overlay_line_flags{};
  std::array<float, overlay_max_lines> overlay_line_sizes{};
  std::array<std::uint32_t, overlay_max_lines> overlay_line_colours{};
  std::int32_t overlay_count = 0;
  // How far the overlay has scrolled towards its box's top, and the speed it
  // goes at: 0 and -0.03 after a reset; a rebuild keeps them, so a box built
  // again scrolls on from where it was.
  float overlay_top = 0.0f;
  float overlay_scroll_velocity = -0.03f;
  // The box's top as the last set_overlay_box placed it.
  float overlay_box_top = 0.0f;
  // The pieces that dress the box's corners (top left, top right, bottom
  // right, bottom left), copies of the core meshes; none where a resource
  // set lacks them.
  std::array<std::unique_ptr<mesh>, 4> overlay_corners;
  std::uint32_t overlay_colour = 0xFF101010u;
  ui_vec2 overlay_position;
  float overlay_scale = 1.0f;
  float next_line_y = 0.0f;

  // --- frames ---
  // Built once the module's resources are in (build_frame_meshes): a light
  // strip 0.1 wide and 1.0 high, the four frame corners (none where the
  // resources lack one) and the same strip in black.
  void build_frame_meshes();
  std::unique_ptr<mesh> frame_strip;
  std::array<std::unique_ptr<mesh>, 4> frame_corners;
  std::unique_ptr<mesh> frame_strip_dark;

  // --- large message ---
  mesh message_background;
  mesh message_text;
  bool message_visible = false;

  // --- message log (the ring the game's messages go to) ---
  message_log messages;
  // Lowers the baseline the newest line stands on (message_log_baseline less
  // this).
  float message_log_offset = 0.0f;
  // Where the log's lines start across. A window whose own content stands
  // where the log would moves it aside (the game menu puts it beside its
  // options); clear() brings it back to the left edge.
  float message_log_x = message_log_left;
  // Drawn over every root rather than with the bottom one's widgets.
  bool message_log_on_top = false;
  // While set the log's lines do not age: a window that shows them as its
  // own report (the debrief) keeps them until it closes. clear() lets go.
  bool message_log_held = false;
  // The width of the log's column (0: the log's own, unbounded): lines are
  // laid out in it, wrapped at their spaces; only a word wider than the
  // column is drawn smaller. Set through set_message_log_width.
  float message_log_width = 0.0f;
  // Above 0: the height no line of the log rises past. A window that gives
  // the log a corner under its own content keeps it there: the older lines
  // that would reach higher are not drawn. clear() lifts it.
  float message_log_top = 0.0f;
  // Whether the open screen shows the log at all: the window manager sets it
  // from its stack of windows, clearing it for screens that keep their
  // messages waiting (the menus, the options, the party, the notes), where
  // the log's column would run over their own controls. A window that builds
  // itself again (clear() and its widgets anew) leaves it as it is. The
  // lines still age while hidden.
  bool message_log_shown = true;
  // Meshes of the log the last draw queued (its lines and their shadows).
  int log_meshes_drawn = 0;
  // The dark band each drawn line of the log stands on, one a slot.
  std::array<mesh, message_log_slots> log_band_meshes;
  // The view the overlay, the message box and the tooltip are drawn through,
  // over the interface's view and every scroll area's.
  render_view top_view;
  // The views of the roots laid over the bottom one, one a root above it.
  std::vector<std::unique_ptr<render_view>> layer_views;
  // What a widget draws after a scroll area lies over the rows the area
  // drew through its own view (an item dragged over an inventory's
  // squares): the view the widget drew into is continued in a view queued
  // after the area's. A no-op for a context that is not a render view.
  void continue_after_queued_views(mesh_render_view& context);
  // The views that continue others in this draw, and how many it used.
  std::vector<std::unique_ptr<render_view>> continuation_views;
  std::size_t continuation_views_used = 0;
  // The window layer's per-frame overlay step, run after the roots update.
  std::function<void(float)> overlay_step;
};

extern ui_manager g_ui_manager;

// The frame's mouse records from the input state: the movement on each axis,
// the wheel, then every change of buttons 0..2.
std::vector<mouse_record> mouse_records_from_input(const input_state& input);

}  // namespace hm
