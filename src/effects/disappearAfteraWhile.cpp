#include "effects/disappearAfteraWhile.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

void disappearAfteraWhile::start() {
  // A delayed call, not a timed sequence: hiding the object must not cancel its removal. The
  // scheduler forgets the call when the object goes, so `this` never outlives it.
  World& w = world();
  w.scheduler().delay([this] { world().destroy(gameObject()); }, *this, kLifetime, w.time().now, w.time().frameCount);
}

}  // namespace lumora
