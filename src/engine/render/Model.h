#pragma once
// What the window draws for an object: a model made of coloured primitives, read from
// assets/models/NAME.json, placed by the object's transform. Headless it is only data; the
// window's renderer reads it every frame. The scene's light and fog are components too: the
// first shown Light and Fog are used, and a scene without them gets a plain default light
// and no fog (and no snow). A glowing model (lamps, lit windows) shows its own colours.

#include <string>

#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Registry.h"

namespace lumora {

class Model : public Component {
 public:
  std::string model;    ///< the model's name: assets/models/NAME.json
  Vec3 color{1, 1, 1};  ///< tint multiplied into every part's colour, red, green, blue 0..1
  /// 0: a lit surface; 1: shines at its parts' colours, unshaded, never darkened by shadow or
  /// fog, with a soft halo at high quality; between: a mix. 0..1
  float glow = 0;
  /// 1: solid; below 1 the window draws it see-through, after every solid model (a ghost car). 0..1
  float opacity = 1;
  /// See-through models only: how far their colours go toward white before the light falls on
  /// them, so that a ghost car looks like no car. 0..1
  float whiten = 0;
  /// See-through models only: the opacity of a dark edge drawn round them; 0 none. 0..1
  float outline = 0;

  static void describe(TypeBuilder<Model>& t);
};

/// The scene's directional light: it shines along its object's forward (+z) axis.
class Light : public Component {
 public:
  Vec3 color{1, 0.97f, 0.92f};        ///< red, green, blue 0..1
  float intensity = 1;                ///< multiplier on color, >= 0
  Vec3 ambient{0.35f, 0.38f, 0.45f};  ///< light from everywhere, red, green, blue 0..1

  static void describe(TypeBuilder<Light>& t);
};

/// Distance fog: surfaces fade into `color` between `start` and `end` units from the camera.
class Fog : public Component {
 public:
  Vec3 color{0.7f, 0.75f, 0.85f};  ///< red, green, blue 0..1
  float start = 30;                ///< units from the camera where the fog begins, >= 0
  float end = 150;                 ///< units where it hides everything, > start
  bool snow = true;                ///< snow falls round the camera (high quality only)

  static void describe(TypeBuilder<Fog>& t);
};

}  // namespace lumora
