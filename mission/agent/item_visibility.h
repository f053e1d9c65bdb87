#pragma once
// Showing and hiding the scene entities of an agent's items. A show word is
// the visibility mask of every mesh of the entity: 0xFFFF shows it in every
// pass, 0 hides it, single bits keep it in some passes only.
#include <cstdint>
#include <functional>
#include <vector>

namespace hm {

class entity;
class mesh;
struct agent;

void set_entity_show_word(entity& e, std::uint32_t mask);
// Keeps only the bits of `mask` in every mesh's show word.
void cut_entity_show_word(entity& e, std::uint32_t mask);
// The item entity of the slot a hand wields, null when the hand is empty or
// the slot has no entity.
entity* wielded_item_entity(const agent& a, int hand);

// For an agent whose weapons hang as meshes on its own skeleton (no item
// entities): each weapon slot's mesh moves to the bone and frame its display
// names (in the hand when wielded, at its carry place when not), hidden on
// the hips when the display shows it nowhere (a bone the skeleton lacks
// holds it by the root). A slot's mesh is the item's
// mesh by name; two slots with the same item take the copies in slot order.
void hang_weapon_meshes_on_skeleton(agent& a);

// The meshes that show the item of weapon slot `slot`, each passed to
// `visit`: its item entity's, or without one the bone meshes copied from the
// item's mesh (none for an empty slot or one outside 0..3). A launcher's
// look is set on them every frame.
void for_each_slot_item_mesh(const agent& a, int slot, const std::function<void(mesh&)>& visit);
// The vertex-animation time of the item in a hand (0 or 1): every mesh that
// shows the wielded slot's item; nothing for an empty hand.
void set_held_item_anim_time(const agent& a, int hand, float time);
// The time an agent's items in hand are set to whenever he is dressed (a
// launcher's use sets its own times from then on).
inline constexpr float dressed_held_item_anim_time = 20.0f;
// Both hands' items at that time.
void set_dressed_held_item_anim_times(const agent& a);

// The missiles stuck in a weapon slot's shield show with that shield: the
// slot's group hangs on the bone, at the frame, where the slot's item shows
// (in the hand, or at its carry place), and is hidden while the slot holds no
// shield or shows it nowhere. A group the skeleton no longer holds is
// forgotten. Called whenever the items are placed again.
void hang_shield_missiles(agent& a);

// Quivers, bolt cases and bundles of thrown weapons show the pieces left:
// each such slot's meshes go to vertex-animation time 10 n + 10 for n pieces
// (one fewer while the slot is in a hand, where that piece is held). Called
// whenever the items are placed again and after every shot.
void update_ammo_meshes(agent& a);

}  // namespace hm
