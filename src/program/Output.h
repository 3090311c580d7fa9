#pragma once
// How the command line prints stored values and the scene: JSON, with every float written in
// its shortest form that reads back to the same float. JSON has no NaN or infinity, so those
// are written as the texts "NaN", "Infinity" and "-Infinity".

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lumora {

class World;

std::string floatText(float v);                             ///< shortest round-trip form: "0.1", "NaN", "-Infinity"
std::optional<float> parseFloatText(const std::string& s);  ///< the inverse; nullopt for anything else
nlohmann::json floatJson(float v);
nlohmann::json storeJson(const std::map<std::string, float>& entries);
/// One entry per shown object a name can find (not the ghost): name, world position, component type names.
nlohmann::json sceneJson(const World& world);

}  // namespace lumora
