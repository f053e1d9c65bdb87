#pragma once
// A troop's type: the low four bits of its flags, which also pick its skin.
// One type is read alike from the sounds up to the battle's AI: its voices
// play at their natural pitch, the texts take the second of two gendered
// words for it ("he/she" gives "she"), and its agents start a battle with
// their placement flag clear. Named here, where the lowest of its readers
// (the agents' voices) can see it.
#include <cstdint>

namespace hm {

inline constexpr std::int32_t female_troop_type = 1;

}  // namespace hm
