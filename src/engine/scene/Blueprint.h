#pragma once
// A scene or template file after loading and checking: a tree of object descriptions whose
// field values are already parsed and whose references already point at nodes of the same
// tree. World::instantiate turns a blueprint into live objects; nothing here touches a world.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace lumora {

class ComponentType;
struct FieldInfo;
struct Operation;
struct Blueprint;

/// A reference to another node of the same blueprint, by index; -1 is none.
struct NodeRef {
  int node = -1;
};

/// One entry of an event list: call `operation` of the first `type` component on `target`.
struct BindingSpec {
  NodeRef target;
  const ComponentType* type = nullptr;
  const Operation* operation = nullptr;
  std::optional<float> argument;  ///< fixed argument; without it a float operation gets the event's value
};

using TemplateSpec = std::shared_ptr<const Blueprint>;

using ParsedValue = std::variant<float, int, bool, std::string, Vec3, NodeRef, TemplateSpec, std::vector<NodeRef>,
                                 std::vector<TemplateSpec>, std::vector<BindingSpec>, std::vector<float>,
                                 std::vector<Vec3>, std::vector<std::string>>;

struct ComponentSpec {
  const ComponentType* type = nullptr;
  std::vector<std::pair<const FieldInfo*, ParsedValue>> fields;
};

struct BlueprintNode {
  std::string name;
  std::string path;  ///< "A/B/C" from the top of the file, for messages
  bool shown = true;
  Vec3 position;
  Quat rotation = Quat::identity();
  Vec3 scale = Vec3::one();
  int parent = -1;  ///< index of the parent node, -1 for a top-level node
  std::vector<ComponentSpec> components;
};

struct Blueprint {
  std::string name;                  ///< scene or template name, as looked up
  std::string file;                  ///< file it came from, for messages
  std::vector<BlueprintNode> nodes;  ///< parents before children
};

}  // namespace lumora
