#pragma once
// The near-miss zone around a track-2 elf: a trigger volume the car passes through when it only
// just misses the elf. The first collider to enter it counts a near miss ("nearMisses" grows by
// 1), adds 100 points to the track-2 score on "Score" and shows `nearmissEffect` at
// `splatPoint`. From then on `splatPoint` spins 15 degrees about the world's vertical axis in
// every frame update; in the 121st update a copy of `splatEffect` bursts at `splatPoint` and the
// whole elf, `kokoTonttu`, is destroyed (this zone with it). The physics step calls
// onTriggerEnter; the world calls update. The elf's body (tonttu) reads `hasExploded`.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"

namespace lumora {

class tonttuNearmiss : public Component {
 public:
  TemplateRef splatEffect;     ///< the burst that ends the elf, at splatPoint; none: the elf spins on and stays
  TemplateRef nearmissEffect;  ///< the effect shown at splatPoint at the near miss; none: the near miss stops before it
  ObjectRef splatPoint;        ///< the part of the elf that spins, where both effects go (its placement when used)
  ObjectRef kokoTonttu;        ///< the whole elf, the root of the elf template; destroyed at the end of the spin
  bool hasExploded = false;    ///< the near miss has happened; read by the elf's body (tonttu)

  void onTriggerEnter(Collider& other) override;
  void update() override;
  static void describe(TypeBuilder<tonttuNearmiss>& t);

  static constexpr float kSpinDegrees = 15;  ///< degrees splatPoint turns per frame update after the near miss
  static constexpr float kBurstAfter = 120;  ///< frame updates after which the elf bursts (in the next one)

 private:
  float explodeLaskuri = 0;   ///< frame updates counted since the near miss (whole number, 0 to 121)
  float hittedElvesSave = 0;  ///< the "nearMisses" value just written (count, >= 1)
  ObjectRef pistelaskuri;     ///< the object "Score", found at the near miss
};

}  // namespace lumora
