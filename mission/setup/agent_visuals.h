#pragma once
// A man's look on his skeleton, made when he is created and made again when
// what he wears changes during a mission: in the inventory, in a
// conversation's trade, or from the module's code.
#include <cstdint>
#include <memory>

#include "module/media/skin.h"

namespace hm {

class mesh;
class mission;
class skeleton_instance;
struct agent;
struct face_state;
struct item;
struct troop;

// A mesh with bone weights deforms with the whole skeleton; any other hangs
// from the named bone (the skeleton's root when the bone is missing). Returns
// the bone it hangs from, -1 for a skinned mesh or none.
int put_on_skeleton(skeleton_instance& skel, std::unique_ptr<mesh> m, const char* bone);
// The item's mesh for its modifier; null for an item whose mesh no resource
// file has (a log line says which).
std::unique_ptr<mesh> item_mesh(const item& it);
// The face drawn from a seed between a troop's two face codes: each field
// between the first code's value and the second's.
face_state face_of_seed(const skin& s, int skin_index, std::int32_t seed, const face_code& low,
                        const face_code& high);
// The colour the skin's own body parts are tinted with: the face texture's.
std::uint32_t skin_color_of(const skin& s, const face_state& face);

// The agent's ten equipment slots: the troop's own item where the agent's
// item-override flags leave the slot's bit clear; else the first item of the
// agent's list the troop may use there (taken off the list, modifier 0), or
// none.
void equip_from_troop(agent& a, const troop& t);

// Face, hair and beard (his troop's code or drawn from his face seed), what
// he wears and the skin's own parts put on `skel`, with his weapons at the
// abdomen until the wielding places them.
void dress_agent(skeleton_instance& skel, agent& a, const troop& t, const skin& s, int skin_index);

// The worn body item's triggers, run whenever a man has been dressed and
// stands in the scene.
void run_dressed_triggers(mission& m, agent& a);

// His body meshes freed and made again from what he wears now, his item
// entities placed again and his carried weight worked out again. A horse,
// or a man whose troop has no skin or whose entity has no skeleton, keeps
// the meshes he has.
void rebuild_agent_visuals(mission& m, agent& a);

// Equipped again from his troop (his item-override flags and list hold),
// then rebuilt; both hands emptied and the held items refreshed; the
// player's own agent draws weapon and shield again where the mission arms
// him from the start (the mission's flag, or a battle's template). A horse
// is left as it is.
void prepare_agent_visuals(mission& m, agent& a);

}  // namespace hm
