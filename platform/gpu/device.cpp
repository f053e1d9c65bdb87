/*
 * Sets the fixed-function texture stages so that stage 0 multiplies texture 0 by the vertex
 * colour, in both colour and alpha.
 */
#include "platform/gpu/device.h"

namespace hm::platform::gpu {

void set_texture_times_diffuse_stages(device& d) {
  using ts = texture_stage_state;
  d.set_texture_stage_state(0, ts::color_op, state_value(texture_op::modulate));
  d.set_texture_stage_state(0, ts::color_arg1, state_value(texture_arg::texture));
  d.set_texture_stage_state(0, ts::color_arg2, state_value(texture_arg::diffuse));
  d.set_texture_stage_state(0, ts::alpha_op, state_value(texture_op::modulate));
  d.set_texture_stage_state(0, ts::alpha_arg1, state_value(texture_arg::texture));
  d.set_texture_stage_state(0, ts::alpha_arg2, state_value(texture_arg::diffuse));
  d.set_texture_stage_state(0, ts::texcoord_index, 0);
  // Stage 1's colour and alpha ops are disabled so that states left on stage 1 by earlier draws do
  // not combine with stage 0's result.
  d.set_texture_stage_state(1, ts::color_op, state_value(texture_op::disable));
  d.set_texture_stage_state(1, ts::alpha_op, state_value(texture_op::disable));
}

}  // namespace hm::platform::gpu
