/*
 * Logs each trigger with its game time, repeats included.
 */
#include "platform/anim/Animator.h"

#include "platform/scene/World.h"

namespace lumora {

void Animator::SetTrigger(const std::string& name) { fired_.push_back({name, world().time().now}); }

}  // namespace lumora
