#pragma once
// The renderer's meshes: every model file the world names, read and uploaded once, and each
// road's triangles, kept under a key of their own until the road is rebuilt or gone. Only the
// renderer uses this.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "backend/RenderFrame.h"

namespace lumora {

class Road;
class World;

namespace rendering {

class MeshCache {
 public:
  explicit MeshCache(std::filesystem::path assetsDir) : assets_(std::move(assetsDir)) {}

  /// The model file's mesh, read on first use. Throws LoadError for a bad or missing file.
  const Mesh& mesh(const std::string& name);
  /// The key under which a road's triangles are kept (made on first use).
  std::string roadMesh(const Road& road);
  /// Loads every model the world's objects name and every model named in the templates they
  /// refer to, so that no frame loads one.
  void preload(const World& world);
  /// Lets go of the triangles of every road whose key `drawn` does not hold: a road rebuilt, or
  /// gone with its scene.
  template <class Keys>
  void forgetRoadsBut(const Keys& drawn) {
    std::erase_if(meshes_,
                  [&](const auto& entry) { return entry.first.starts_with("#road") && !drawn.count(entry.first); });
  }
  /// Some mesh made so far, or none.
  const Mesh* any() const { return meshes_.empty() ? nullptr : meshes_.begin()->second.get(); }

 private:
  void loadTemplateModels(const World& world);

  std::filesystem::path assets_;
  std::map<std::string, std::unique_ptr<Mesh>> meshes_;
};

}  // namespace rendering
}  // namespace lumora
