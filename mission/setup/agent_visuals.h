#pragma once
// A man's look on his skeleton, made when he is created and made again when
// what he wears changes during a mission: in the inventory, in a
// conversation's trade, or from the module's code.
namespace hm {

class mission;
class skeleton_instance;
struct agent;
struct skin;
struct troop;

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
