#pragma once
// A car's backfire: the bang effect `paukku` is hidden when the component is made; after 1000
// rendered frames it is shown for 100 frames, then hidden again, and the next bang comes after
// a pause of 502 to 1001 frames (1001 minus a draw from 0 to 499). It counts frames, not
// seconds, so the rhythm follows the frame rate, and it runs whether or not a run is under way.
// Car templates carry it; nothing calls it.

#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class supraScript : public Component {
 public:
  ObjectRef paukku;  ///< the bang effect, shown during a bang

  void awake() override;
  void update() override;

  /// The frame counts, for a recorded run's start: taken by counters(), put back by restore().
  struct Counters {
    float laskuri = 0;
    float laskuri2 = 0;
  };
  Counters counters() const { return {laskuri, laskuri2}; }
  void restore(const Counters& c) {
    laskuri = c.laskuri;
    laskuri2 = c.laskuri2;
  }
  static void describe(TypeBuilder<supraScript>& t);

 private:
  /// One frame of a bang: shows `paukku`; after its 100th frame hides it and re-arms the pause.
  void paukahtaa();

  float laskuri = 0;   ///< frames counted toward the next bang; a bang runs while above 1000
  float laskuri2 = 0;  ///< frames the current bang has lasted
};

}  // namespace lumora
