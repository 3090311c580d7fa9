#pragma once
// The body of a track-2 elf. The first collider to enter its trigger volume (in play, the car)
// counts a hit ("hittedElves" grows by 1; no points). If the elf's near-miss zone
// (tonttuNearmiss on `tonttuNearmissObject`) has already seen a near miss, the spinning elf is
// left to its own countdown; otherwise a copy of `splatEffect` is left where the body stands and
// the whole elf, `kokoTonttu`, is destroyed. Later contacts are ignored. The physics step calls
// onTriggerEnter; the elf spawner places the template that carries it.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"

namespace lumora {

class tonttu : public Component {
 public:
  TemplateRef splatEffect;         ///< the effect left at the body's placement when hit; none: the hit stops before it
  ObjectRef kokoTonttu;            ///< the whole elf, the root of the elf template; destroyed by a plain hit
  ObjectRef tonttuNearmissObject;  ///< the part of the same elf that carries its tonttuNearmiss

  void onTriggerEnter(Collider& other) override;
  static void describe(TypeBuilder<tonttu>& t);

 private:
  bool hasExploded = false;   ///< already hit; later contacts are ignored
  float hittedElvesSave = 0;  ///< the "hittedElves" value just written (count, >= 1)
};

}  // namespace lumora
