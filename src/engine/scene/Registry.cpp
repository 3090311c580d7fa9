/*
 * Finds component types, their fields and operations by name, and writes live component values as
 * JSON. A type enters through insert, which fills a map by name that owns it and a map by C++ type
 * that points to it; field and operation then search the lists that TypeBuilder filled.
 * FieldInfo::read runs the write closure of a field, which picks the writeJson overload for the
 * member's type. Binding::fire uses the same type and operation pointers to act on a live object.
 */
#include "engine/scene/Registry.h"

#include <nlohmann/json.hpp>

#include "engine/scene/GameObject.h"

namespace lumora {

const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Float:
      return "number";
    case FieldKind::Int:
      return "whole number";
    case FieldKind::Bool:
      return "boolean";
    case FieldKind::Text:
      return "text";
    case FieldKind::Vector:
      return "vector";
    case FieldKind::Object:
      return "object";
    case FieldKind::Component:
      return "component";
    case FieldKind::Template:
      return "template";
    case FieldKind::FloatList:
      return "number list";
    case FieldKind::VectorList:
      return "vector list";
    case FieldKind::TextList:
      return "text list";
    case FieldKind::ObjectList:
      return "object list";
    case FieldKind::ComponentList:
      return "component list";
    case FieldKind::TemplateList:
      return "template list";
    case FieldKind::Bindings:
      return "event bindings";
  }
  return "?";
}

// The target is looked up on each call, so a binding may outlive its object. A fixed argument wins
// over the event's value: with argument 2 and eventValue 0.5 the operation gets 2. An operation
// without parameters drops the number in its wrapper.
bool Binding::fire(float eventValue) const {
  GameObject* o = target.get();
  if (!o || !type || !operation) return false;
  Component* c = o->get(*type);
  if (!c) return false;
  operation->call(*c, argument.value_or(eventValue));
  return true;
}

nlohmann::json FieldInfo::read(const Component& c) const {
  nlohmann::json out;
  write(c, out);
  return out;
}

void writeJson(float v, nlohmann::json& out) { out = v; }
void writeJson(int v, nlohmann::json& out) { out = v; }
void writeJson(bool v, nlohmann::json& out) { out = v; }
void writeJson(const std::string& v, nlohmann::json& out) { out = v; }
void writeJson(const std::vector<float>& v, nlohmann::json& out) { out = v; }
void writeJson(const std::vector<std::string>& v, nlohmann::json& out) { out = v; }
void writeJson(const Vec3& v, nlohmann::json& out) { out = nlohmann::json::array({v.x, v.y, v.z}); }

void writeJson(const ObjectRef& v, nlohmann::json& out) {
  GameObject* o = v.get();
  out = o ? nlohmann::json(o->name()) : nlohmann::json();
}

void writeJson(const TemplateRef& v, nlohmann::json& out) { out = v ? nlohmann::json(v.name()) : nlohmann::json(); }

namespace {
template <class E>
void writeList(const std::vector<E>& v, nlohmann::json& out) {
  // Starting from an array makes an empty list write as [] and not as null.
  out = nlohmann::json::array();
  for (const E& e : v) writeJson(e, out.emplace_back());
}
}  // namespace

void writeJson(const std::vector<Vec3>& v, nlohmann::json& out) { writeList(v, out); }
void writeJson(const std::vector<ObjectRef>& v, nlohmann::json& out) { writeList(v, out); }
void writeJson(const std::vector<TemplateRef>& v, nlohmann::json& out) {
  out = nlohmann::json::array();
  for (const TemplateRef& t : v) out.push_back(t.name());  // a list keeps its empty entries as names
}

void FieldTraits<std::vector<Binding>>::assign(std::vector<Binding>& m, const ParsedValue& v, const NodeResolver& r) {
  m.clear();
  for (const BindingSpec& b : std::get<std::vector<BindingSpec>>(v))
    m.push_back({r(b.target), b.type, b.operation, b.argument});
}

void writeJson(const std::vector<Binding>& v, nlohmann::json& out) {
  out = nlohmann::json::array();
  for (const Binding& b : v) {
    // A target that is gone writes as null, while "call" still reads like "Score.NotifCheck".
    nlohmann::json target;
    writeJson(b.target, target);
    nlohmann::json e{
        {"target", target},
        {"call", (b.type ? b.type->name() : std::string("?")) + "." + (b.operation ? b.operation->name : "?")}};
    if (b.argument) e["arg"] = *b.argument;
    out.push_back(e);
  }
}

// Registering a type builds one component at once: prototype_ is the sample that is<T>() casts.
// make_ must stay declared before prototype_, which is initialised by calling it.
ComponentType::ComponentType(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> make)
    : name_(std::move(name)), type_(type), make_(std::move(make)), prototype_(make_()) {}

// The pointer leads into fields_, so describing another field afterwards can invalidate it.
const FieldInfo* ComponentType::field(std::string_view name) const {
  for (const FieldInfo& f : fields_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const Operation* ComponentType::operation(std::string_view name) const {
  for (const Operation& o : operations_) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// Both checks come before either map changes, so a refused type leaves the registry as it was.
ComponentType& Registry::insert(std::unique_ptr<ComponentType> type) {
  const std::string name = type->name();
  if (byName_.count(name)) throw std::logic_error("component type registered twice: " + name);
  if (byType_.count(type->cppType())) throw std::logic_error("one C++ type registered under two names: " + name);
  // Taken before the move below empties the pointer; the type itself stays where it is on the
  // heap.
  ComponentType& ref = *type;
  byType_.emplace(ref.cppType(), &ref);
  byName_.emplace(name, std::move(type));
  return ref;
}

const ComponentType* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const ComponentType& Registry::get(std::string_view name) const {
  if (const ComponentType* t = find(name)) return *t;
  throw std::invalid_argument("unknown component type \"" + std::string(name) + "\"");
}

// Names come out sorted, as the map keeps them.
std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [name, type] : byName_) out.push_back(name);
  return out;
}

}  // namespace lumora
