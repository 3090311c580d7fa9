#pragma once
// A snowman beside the road. The first collider to enter its trigger volume (in play, the car)
// smashes it: "snowmenSmashed", shared by both tracks, grows by 1, the score on "Score" gains
// 100 points, a copy of `splatEffect` is left where the snowman stood, and the snowman's own
// object is destroyed. Later contacts are ignored. The physics step calls onTriggerEnter; the
// snowman spawner places the template that carries it, on the part named "lumiukko".
// Track 1: snowman (points to Score); track 2: snowman2 (points to Score2).

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Registry.h"
#include "game/Track.h"

namespace lumora {

template <class Track>
class snowmanT : public Component {
 public:
  TemplateRef splatEffect;  ///< the effect left at the snowman's placement; none: the smash stops before it
  ObjectRef pistelaskuri;   ///< the object "Score", filled in when the snowman is smashed

  void onTriggerEnter(Collider& other) override;
  static void describe(TypeBuilder<snowmanT>& t);

 private:
  bool hasExploded = false;  ///< already smashed; later contacts are ignored
  float snowmanSave = 0;     ///< the "snowmenSmashed" value just written (count, >= 1)
};

extern template class snowmanT<Track1>;
extern template class snowmanT<Track2>;

using snowman = snowmanT<Track1>;
using snowman2 = snowmanT<Track2>;

}  // namespace lumora
