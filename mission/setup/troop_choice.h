#pragma once
// Which troop a spawn record brings next: the player's troop, or a troop
// drawn from a party of the player's side or the enemy's, walking the
// party's stacks under the record's hero and class filters.
#include <cstdint>
#include <vector>

namespace hm {

class mission;
struct campaign_state;

// Spawn flags the troop choice reads beyond the counting ones.
namespace spawn_filter {
inline constexpr std::uint32_t no_hero_in_first_stack = 0x100;
inline constexpr std::uint32_t heroes_only_first_stack = 0x200;
inline constexpr std::uint32_t heroes_only = 0x400;
inline constexpr std::uint32_t prefer_mixed = 0x10000;
inline constexpr std::uint32_t prefer_foot = 0x20000;
inline constexpr std::uint32_t prefer_mounted = 0x40000;
inline constexpr std::uint32_t reverse_stacks = 0x1000000;
}  // namespace spawn_filter

// Item-override flag that lets mounted-only troops fight on foot.
inline constexpr std::uint32_t override_mounted_on_foot = 0x100;

struct spawn_choice {
  std::int32_t party = -1;
  std::int32_t stack = -1;
  std::int32_t troop = -1;
  std::int32_t team = -1;
  std::int32_t face_seed = -1;
};

// Troops already placed in the running mission, one mark per troop.
struct placed_troops {
  std::vector<std::uint8_t> marks;

  bool is_placed(int troop) const {
    return troop >= 0 && troop < static_cast<int>(marks.size()) && marks[static_cast<std::size_t>(troop)] != 0;
  }
  void place(int troop) {
    if (troop < 0) return;
    if (troop >= static_cast<int>(marks.size())) marks.resize(static_cast<std::size_t>(troop) + 1, 0);
    marks[static_cast<std::size_t>(troop)] = 1;
  }
  void clear() { marks.clear(); }
};

// A scene's entry slot value that gives no face seed of its own.
inline constexpr std::int32_t scene_slot_no_value = -53453;

// The troops a scene puts at its entry slots.
struct scene_spawn_slot {
  std::int32_t troop = -1;
  std::int32_t value = scene_slot_no_value;
  std::int32_t count = 0;
};

// Where the troops of the records that do not draw from parties come from:
// the mission scene's entry slots and the troops stationed in the scene.
class spawn_scene_source {
 public:
  virtual ~spawn_scene_source();
  // Slot `slot` of the mission's scene (none outside the scene's slots).
  virtual scene_spawn_slot scene_slot(const mission& m, int slot) const = 0;
  // The last troop t >= 1 whose station names the mission's scene and this
  // entry point and that is not placed yet; -1 for none.
  virtual int stationed_troop(const mission& m, int entry_point, const placed_troops& placed) const = 0;
  // The game's word that varies the faces of scene troops given no seed.
  virtual std::int32_t face_seed_word() const = 0;
};

// The next troop of record `record` of the current template; troop -1 when
// none is left (the record's blocked byte then stays set). An empty side
// list gives no party. Records of scene troops (flag 0x10) and stationed
// troops (flag 0x4 away from the player's entry) ask `scene`; without one
// they give none.
spawn_choice choose_spawn_troop(mission& m, campaign_state& game, placed_troops& placed, int record,
                                const spawn_scene_source* scene = nullptr);

}  // namespace hm
