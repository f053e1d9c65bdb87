#pragma once
// The bits of a quest's flags word and of its status word, named once for
// the operations that give, end and pick quests. The status word's low byte
// holds a value of its own (the progress the notes show).
#include <cstdint>

namespace hm {

namespace quest_flag {
// The quest can be given again: it may be taken while it runs, completing it
// sets its status back to 0, and only such quests are found by the picks of
// the conversation partner's quest and of a random quest.
inline constexpr std::uint32_t repeatable = 0x2;
}  // namespace quest_flag

namespace quest_status_bit {
inline constexpr std::uint32_t started = 0x100;
inline constexpr std::uint32_t completed = 0x200;
inline constexpr std::uint32_t succeeded = 0x400;
inline constexpr std::uint32_t failed = 0x800;
inline constexpr std::uint32_t concluded = 0x1000;
}  // namespace quest_status_bit

}  // namespace hm
