/*
 * Scores how far one side outnumbers the other in a map encounter and classes the opposing party
 * by size. compute_battle_advantage sets party p's troops (counted with flag mask 0x110) plus
 * party r's able members against party q's able members, bends that ratio into a signed score,
 * adds half of p's skill level, subtracts half of q's, and clamps the result to plus or minus
 * max_battle_advantage. update_size_class pairs that score with the size class of another party's
 * troops counted with mask 16.
 */
#include "script/ops/battle_advantage.h"

#include <cmath>

#include "script/host/script_host.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Able count: members less wounded, both filled in by the campaign host; no activity check is made
// here, so callers decide.
int able_members_with_attached(std::int32_t party) {
  int members = 0;
  int wounded = 0;
  current_script_host().campaign->count_party_troops_with_attached(party, members, wounded);
  return members - wounded;
}

}  // namespace

// Example: 3 troops give class 0, 7 give 1, 50 give 2 and 51 give 3.
std::int32_t encounter_size_class(std::int32_t troop_count) {
  if (troop_count <= 3) return 0;
  if (troop_count <= 10) return 1;
  if (troop_count <= 50) return 2;
  return 3;
}

std::int32_t compute_battle_advantage(std::int32_t party_p, std::int32_t party_q, std::int32_t party_r) {
  const script_campaign_host& campaign = *current_script_host().campaign;
  const bool p_active = is_party_active(party_p);
  const bool q_active = is_party_active(party_q);
  const float a = q_active ? static_cast<float>(able_members_with_attached(party_q)) : 0.0f;
  // Party r's members are added whether or not p is active, and r is not checked for activity.
  float x = p_active ? static_cast<float>(campaign.count_troops_by_flags(party_p, 0x110)) : 0.0f;
  x += static_cast<float>(able_members_with_attached(party_r));

  std::int64_t score;
  if (a <= 0.0f || x <= 0.0f) {
    // The ratio is infinite, zero or undefined: the full advantage, the full
    // disadvantage, or even, before the skills count.
    score = a <= 0.0f && x > 0.0f ? max_battle_advantage : x <= 0.0f && a > 0.0f ? -max_battle_advantage : 0;
  } else {
    const float ratio = x / a;
    // The score is symmetric: a ratio of 3 gives 2, and a ratio of 1/3 gives -2.
    const float s = ratio >= 1.0f ? ratio - 1.0f : 1.0f - 1.0f / ratio;
    // f damps small fights. 20 troops in all give 0.4, which is raised to 0.5; 50 or more give 1.
    // Example: x=30, a=10 give s=2 and f=0.8, and 1.6 rounds to 2.
    float f = (x + a) * 0.02f;
    if (f < 0.5f) f = 0.5f;
    if (f > 1.0f) f = 1.0f;
    score = round_half_down(s * f);
  }
  // The skill halves truncate toward zero, and the clamp comes after them so the sum stays in
  // range.
  if (p_active) score += campaign.party_skill_level(party_p, battle_advantage_skill) / 2;
  if (q_active) score -= campaign.party_skill_level(party_q, battle_advantage_skill) / 2;
  if (score < -max_battle_advantage) score = -max_battle_advantage;
  if (score > max_battle_advantage) score = max_battle_advantage;
  return static_cast<std::int32_t>(score);
}

encounter_strength update_size_class(std::int32_t other_party, std::int32_t party_p, std::int32_t party_q,
                                     std::int32_t party_r) {
  encounter_strength out;
  out.size_class = encounter_size_class(current_script_host().campaign->count_troops_by_flags(other_party, 16));
  out.advantage = compute_battle_advantage(party_p, party_q, party_r);
  return out;
}

}  // namespace hm
