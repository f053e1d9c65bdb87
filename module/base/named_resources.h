#pragma once
// The resources a module file names by name, found while the file is read.
// A name the resources lack ends the loading with the resource manager's own
// message ("get_object failed for: body_nowhere"), followed by the file and
// the line that named it, as the loaders' other errors are: the manager alone
// cannot say which of the module's files asked.
#include "engine/core/ruv_string.h"

namespace hm {

class body;
class mesh;
class skeleton;
class skeleton_anim;
class stream;
class texture;

mesh* named_mesh(const ruv_string& name, const stream& named_in);
body* named_body(const ruv_string& name, const stream& named_in);
skeleton* named_skeleton(const ruv_string& name, const stream& named_in);
// "get_skeleton_anim failed for: %s" on a miss.
skeleton_anim* named_skeleton_anim(const ruv_string& name, const stream& named_in);
// By the names get_texture tries; "get_object failed for texture: %s" on a miss.
texture* named_texture(const ruv_string& name, const stream& named_in);
// The same, null on a miss.
texture* find_named_texture(const ruv_string& name);

}  // namespace hm
