#pragma once
// A present beside the track-2 road. The first collider to enter its trigger volume (in play,
// the car) collects it: "presentsCollected" grows by 1, the track-2 score on "Score" gains 100
// points, a copy of `splatEffect` is left at `splatEffectKohta`, and the present's own object is
// destroyed. Later contacts are ignored. The physics step calls onTriggerEnter; the present
// spawner places the templates that carry it, on the part named "lahja".

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"

namespace lumora {

class present : public Component {
 public:
  TemplateRef splatEffect;     ///< the effect left when the present is collected; none: the collection stops before it
  ObjectRef splatEffectKohta;  ///< where that effect goes: its position and rotation when collected

  void onTriggerEnter(Collider& other) override;
  static void describe(TypeBuilder<present>& t);

 private:
  bool hasExploded = false;  ///< already collected; later contacts are ignored
  float presentSave = 0;     ///< the "presentsCollected" value just written (count, >= 1)
  ObjectRef pistelaskuri;    ///< the object "Score", found when collected
};

}  // namespace lumora
