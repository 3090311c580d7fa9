#pragma once
// The registry knows every component type by name: how to make one, its scene-editable fields
// (name, kind, member) and its public operations (no argument, or one float). Scene files, UI
// bindings, the headless `call` action and delayed calls all go through it, so an unknown name
// is one clear error in one place.
//
//   registry.add<Score>("Score").field("playing", &Score::playing).operation("NotifCheck", &Score::NotifCheck);
//
// A class with `static void describe(TypeBuilder<T>&)` describes itself; add<T> calls it, so a
// track pair registers its one description under both names.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/math/Vec3.h"
#include "engine/scene/Blueprint.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lumora {

class ComponentType;

/// A resolved UI event binding: calls an operation of the first component of a type on an object.
struct Binding {
  ObjectRef target;
  const ComponentType* type = nullptr;
  const Operation* operation = nullptr;
  std::optional<float> argument;  ///< fixed argument; without it a float operation gets the event's value
  /// Calls the operation; returns false (and calls nothing) when the target or component is gone.
  bool fire(float eventValue = 0) const;
};

enum class FieldKind {
  Float,
  Int,
  Bool,
  Text,
  Vector,
  Object,
  Component,
  Template,
  FloatList,
  VectorList,
  TextList,
  ObjectList,
  ComponentList,
  TemplateList,
  Bindings
};
const char* fieldKindName(FieldKind kind);

/// Maps the node references of a blueprint to the objects made from it.
using NodeResolver = std::function<ObjectRef(NodeRef)>;

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Float;
  /// For component references: which component types may be referenced (the C++ type whose
  /// registered name the loader quotes when a reference misses).
  std::function<bool(const ComponentType&)> accepts;
  std::optional<std::type_index> acceptsType;
  std::function<void(Component&, const ParsedValue&, const NodeResolver&)> assign;
  std::function<void(const Component&, nlohmann::json&)> write;  ///< the field's value, as read()
  /// The field's value as JSON, for the debug view and dumps.
  nlohmann::json read(const Component& c) const;
  /// For numbers, vectors and number lists: the range every number must lie in (inclusive);
  /// the loader refuses a value outside it.
  double minimum = -HUGE_VAL;
  double maximum = HUGE_VAL;
  /// For texts: the value names a file of the assets, so it must be a plain name
  /// (isPlainAssetName) or "" for none; the loader refuses anything else.
  bool fileName = false;
};

struct Operation {
  std::string name;
  bool takesFloat = false;
  std::function<void(Component&, float)> call;
};

class ComponentType {
 public:
  ComponentType(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> make);

  const std::string& name() const { return name_; }
  std::type_index cppType() const { return type_; }
  std::unique_ptr<Component> make() const { return make_(); }
  /// True when components of this type are (or derive from) T.
  template <class T>
  bool is() const {
    return dynamic_cast<const T*>(prototype_.get()) != nullptr;
  }

  const FieldInfo* field(std::string_view name) const;
  const Operation* operation(std::string_view name) const;
  const std::vector<FieldInfo>& fields() const { return fields_; }
  const std::vector<Operation>& operations() const { return operations_; }

 private:
  template <class T>
  friend class TypeBuilder;
  std::string name_;
  std::type_index type_;
  std::function<std::unique_ptr<Component>()> make_;
  std::unique_ptr<Component> prototype_;
  std::vector<FieldInfo> fields_;
  std::vector<Operation> operations_;
};

// ---- How each member type is read from a blueprint ------------------------------------------

template <class M>
struct FieldTraits;

template <class M, FieldKind K>
struct PlainField {
  static constexpr FieldKind kind = K;
  static void assign(M& m, const ParsedValue& v, const NodeResolver&) { m = std::get<M>(v); }
};
template <>
struct FieldTraits<float> : PlainField<float, FieldKind::Float> {};
template <>
struct FieldTraits<int> : PlainField<int, FieldKind::Int> {};
template <>
struct FieldTraits<bool> : PlainField<bool, FieldKind::Bool> {};
template <>
struct FieldTraits<std::string> : PlainField<std::string, FieldKind::Text> {};
template <>
struct FieldTraits<std::vector<float>> : PlainField<std::vector<float>, FieldKind::FloatList> {};
template <>
struct FieldTraits<std::vector<std::string>> : PlainField<std::vector<std::string>, FieldKind::TextList> {};

template <>
struct FieldTraits<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vector;
  static void assign(Vec3& m, const ParsedValue& v, const NodeResolver&) { m = std::get<Vec3>(v); }
};
template <>
struct FieldTraits<std::vector<Vec3>> {
  static constexpr FieldKind kind = FieldKind::VectorList;
  static void assign(std::vector<Vec3>& m, const ParsedValue& v, const NodeResolver&) {
    m = std::get<std::vector<Vec3>>(v);
  }
};
template <>
struct FieldTraits<ObjectRef> {
  static constexpr FieldKind kind = FieldKind::Object;
  static void assign(ObjectRef& m, const ParsedValue& v, const NodeResolver& r) { m = r(std::get<NodeRef>(v)); }
};
template <>
struct FieldTraits<std::vector<ObjectRef>> {
  static constexpr FieldKind kind = FieldKind::ObjectList;
  static void assign(std::vector<ObjectRef>& m, const ParsedValue& v, const NodeResolver& r) {
    m.clear();
    for (NodeRef n : std::get<std::vector<NodeRef>>(v)) m.push_back(r(n));
  }
};
template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Component;
  using Target = T;
  static Ref<T> resolve(NodeRef n, const NodeResolver& r) {
    ObjectRef o = r(n);
    return o ? Ref<T>(o, o.get<T>()) : Ref<T>();
  }
  static void assign(Ref<T>& m, const ParsedValue& v, const NodeResolver& r) { m = resolve(std::get<NodeRef>(v), r); }
};
template <class T>
struct FieldTraits<std::vector<Ref<T>>> {
  static constexpr FieldKind kind = FieldKind::ComponentList;
  using Target = T;
  static void assign(std::vector<Ref<T>>& m, const ParsedValue& v, const NodeResolver& r) {
    m.clear();
    for (NodeRef n : std::get<std::vector<NodeRef>>(v)) m.push_back(FieldTraits<Ref<T>>::resolve(n, r));
  }
};
template <>
struct FieldTraits<TemplateRef> {
  static constexpr FieldKind kind = FieldKind::Template;
  static void assign(TemplateRef& m, const ParsedValue& v, const NodeResolver&) {
    m = TemplateRef(std::get<TemplateSpec>(v));
  }
};
template <>
struct FieldTraits<std::vector<TemplateRef>> {
  static constexpr FieldKind kind = FieldKind::TemplateList;
  static void assign(std::vector<TemplateRef>& m, const ParsedValue& v, const NodeResolver&) {
    m.clear();
    for (auto& t : std::get<std::vector<TemplateSpec>>(v)) m.emplace_back(t);
  }
};
template <>
struct FieldTraits<std::vector<Binding>> {
  static constexpr FieldKind kind = FieldKind::Bindings;
  static void assign(std::vector<Binding>& m, const ParsedValue& v, const NodeResolver& r);
};

// ---- How each member type is written for the debug view and dumps (Registry.cpp) ------------

void writeJson(float v, nlohmann::json& out);
void writeJson(int v, nlohmann::json& out);
void writeJson(bool v, nlohmann::json& out);
void writeJson(const std::string& v, nlohmann::json& out);
void writeJson(const std::vector<float>& v, nlohmann::json& out);
void writeJson(const std::vector<std::string>& v, nlohmann::json& out);
void writeJson(const Vec3& v, nlohmann::json& out);
void writeJson(const std::vector<Vec3>& v, nlohmann::json& out);
void writeJson(const ObjectRef& v, nlohmann::json& out);  ///< the object's name, or null
void writeJson(const std::vector<ObjectRef>& v, nlohmann::json& out);
void writeJson(const TemplateRef& v, nlohmann::json& out);  ///< the template's name, or null
void writeJson(const std::vector<TemplateRef>& v, nlohmann::json& out);
void writeJson(const std::vector<Binding>& v, nlohmann::json& out);
/// A component reference writes as its object.
template <class T>
void writeJson(const Ref<T>& v, nlohmann::json& out) {
  writeJson(v.object(), out);
}
template <class T>
void writeJson(const std::vector<Ref<T>>& v, nlohmann::json& out) {
  std::vector<ObjectRef> objects;
  objects.reserve(v.size());
  for (const Ref<T>& r : v) objects.push_back(r.object());
  writeJson(objects, out);
}

// ---- Describing a type -----------------------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  /// A scene-editable field; its kind follows from the member's type.
  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    using Traits = FieldTraits<M>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Traits::kind;
    if constexpr (requires { typename Traits::Target; }) {
      using Target = typename Traits::Target;
      f.accepts = [](const ComponentType& t) { return t.is<Target>(); };
      f.acceptsType = std::type_index(typeid(Target));
    }
    f.assign = [member](Component& c, const ParsedValue& v, const NodeResolver& r) {
      Traits::assign(static_cast<T&>(c).*member, v, r);
    };
    f.write = [member](const Component& c, nlohmann::json& out) { writeJson(static_cast<const T&>(c).*member, out); };
    type_.fields_.push_back(std::move(f));
    return *this;
  }

  /// Limits the numbers of the field described last (see FieldInfo::minimum).
  TypeBuilder& range(double minimum, double maximum = HUGE_VAL) {
    type_.fields_.back().minimum = minimum;
    type_.fields_.back().maximum = maximum;
    return *this;
  }

  /// Marks the text field described last as naming an asset file (see FieldInfo::fileName).
  TypeBuilder& fileName() {
    type_.fields_.back().fileName = true;
    return *this;
  }

  /// A public operation: a member function taking nothing or one float.
  TypeBuilder& operation(std::string name, void (T::*op)()) {
    type_.operations_.push_back({std::move(name), false, [op](Component& c, float) { (static_cast<T&>(c).*op)(); }});
    return *this;
  }
  TypeBuilder& operation(std::string name, void (T::*op)(float)) {
    type_.operations_.push_back({std::move(name), true, [op](Component& c, float v) { (static_cast<T&>(c).*op)(v); }});
    return *this;
  }

 private:
  ComponentType& type_;
};

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  template <class T>
  TypeBuilder<T> add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto& type = insert(std::make_unique<ComponentType>(std::move(name), std::type_index(typeid(T)),
                                                        [] { return std::unique_ptr<Component>(new T()); }));
    TypeBuilder<T> builder(type);
    if constexpr (requires { T::describe(builder); }) T::describe(builder);
    return builder;
  }

  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  /// Like find, but an unknown name throws std::invalid_argument naming it.
  const ComponentType& get(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  ComponentType& insert(std::unique_ptr<ComponentType> type);
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
  std::map<std::type_index, const ComponentType*> byType_;
};

/// Registers the engine's own components (UI widgets and the like).
void registerEngineComponents(Registry& registry);

}  // namespace lumora
