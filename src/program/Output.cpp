#include "program/Output.h"

#include <charconv>
#include <cmath>

#include "engine/scene/DataFile.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace lumora {

std::string floatText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

std::optional<float> parseFloatText(const std::string& s) {
  if (s == "NaN" || s == "nan") return std::nanf("");
  if (s == "Infinity" || s == "inf") return INFINITY;
  if (s == "-Infinity" || s == "-inf") return -INFINITY;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

nlohmann::json floatJson(float v) {
  if (!std::isfinite(v)) return floatText(v);
  // The double nearest the float's shortest decimal prints with those same digits.
  return std::stod(floatText(v));
}

nlohmann::json storeJson(const std::map<std::string, float>& entries) {
  auto j = nlohmann::json::object();
  // A key that is not text (put in the file by hand) cannot be a JSON key as it is: its bytes
  // are shown as \xNN instead.
  for (const auto& [key, value] : entries) j[isUtf8(key) ? key : printable(key)] = floatJson(value);
  return j;
}

nlohmann::json sceneJson(const World& world) {
  auto j = nlohmann::json::array();
  for (GameObject* o : world.objects()) {
    if (!o->shown() || o->unlisted()) continue;  // what only the window draws, as the ghost, is no scene object
    Vec3 p = o->transform().position();
    auto types = nlohmann::json::array();
    for (const auto& c : o->components()) types.push_back(c->typeName());
    j.push_back(
        {{"name", o->name()}, {"position", {floatJson(p.x), floatJson(p.y), floatJson(p.z)}}, {"components", types}});
  }
  return j;
}

}  // namespace lumora
