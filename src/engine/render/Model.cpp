/*
 * Ties the scene keys of models, lights and fog to the members that hold them; no drawing happens
 * here. Renaming a key would stop existing scenes that use it from matching.
 */
#include "engine/render/Model.h"

namespace lumora {

void Model::describe(TypeBuilder<Model>& t) {
  t.field("model", &Model::model)
      .field("color", &Model::color)
      .field("glow", &Model::glow)
      .field("opacity", &Model::opacity)
      .field("whiten", &Model::whiten)
      .field("outline", &Model::outline)
      .range(0, 1);
}

void Light::describe(TypeBuilder<Light>& t) {
  t.field("color", &Light::color).field("intensity", &Light::intensity).field("ambient", &Light::ambient);
}

void Fog::describe(TypeBuilder<Fog>& t) {
  t.field("color", &Fog::color).field("start", &Fog::start).field("end", &Fog::end).field("snow", &Fog::snow);
}

}  // namespace lumora
