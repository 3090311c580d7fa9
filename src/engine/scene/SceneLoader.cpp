/*
 * Turns scene and template JSON into a Blueprint, a flat list of nodes with typed component
 * fields, or throws a LoadError listing what is wrong. Requests not met from a cache end in
 * parseText, which runs one Parse: node, placement and component append nodes and check values,
 * then resolve fills in references by path. Placing or naming a template leads back to
 * objectTemplate, which keeps finished templates and tracks those still loading, so loops and deep
 * chains stop. Problems are gathered and thrown together, so a load yields a whole Blueprint or
 * none.
 */
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/scene/DataFile.h"
#include "engine/scene/Registry.h"

namespace lumora {

using nlohmann::json;

namespace {

std::string joinProblems(const std::vector<std::string>& problems) {
  std::string out;
  for (const auto& p : problems) {
    if (!out.empty()) out += '\n';
    out += p;
  }
  return out;
}

std::string describe(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a text";
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    default:
      return "something else";
  }
}

const std::set<std::string> kNodeKeys{"name", "shown", "position", "rotation", "scale", "components", "children"};
// A placement has no "components" or "children" of its own; those come from the template.
const std::set<std::string> kPlacementKeys{"template", "name", "shown", "position", "rotation", "scale"};

/// Most objects one file may build, placed templates included: a few templates placing each
/// other several times over could otherwise ask for billions.
constexpr std::size_t kMaxObjects = 100000;
/// Most values (list elements, and text in 64-byte pieces) the templates one file places may
/// copy in all: a big mesh placed a hundred thousand times would fill any memory.
constexpr std::size_t kMaxCopiedValues = 4000000;
/// Deepest chain of templates placing or naming templates.
constexpr std::size_t kMaxTemplateDepth = 32;
/// Longest object name, and longest path from the top of a file: every object keeps its path,
/// so long names nested deep could otherwise ask for gigabytes.
constexpr std::size_t kMaxNameLength = 128;
constexpr std::size_t kMaxPathLength = 1024;
/// Most problems one message lists; the rest are counted.
constexpr std::size_t kMaxProblems = 20;

// Cuts the list before cleaning the texts, so the work stays bounded. With 25 problems the first
// 20 stay and a last line says "... and 5 more problems".
std::vector<std::string> shown(std::vector<std::string> problems) {
  std::size_t more = problems.size() > kMaxProblems ? problems.size() - kMaxProblems : 0;
  if (more) problems.resize(kMaxProblems);
  for (auto& p : problems) p = printable(p);
  if (more) problems.push_back("... and " + std::to_string(more) + " more problems");
  return problems;
}

std::string rangeText(const FieldInfo& info) {
  auto number = [](double v) {
    std::string t = std::to_string(v);
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t;
  };
  if (info.maximum == HUGE_VAL) return "of at least " + number(info.minimum);
  if (info.minimum == -HUGE_VAL) return "of at most " + number(info.maximum);
  return "from " + number(info.minimum) + " to " + number(info.maximum);
}

}  // namespace

// message_ joins the shortened problems_, not the argument, which has been moved from by then;
// problems_ must therefore be initialised first.
LoadError::LoadError(std::vector<std::string> problems)
    : std::runtime_error("scene data refused"),
      problems_(shown(std::move(problems))),
      message_(joinProblems(problems_)) {}

// With no slash, backslash or colon and no leading dot, a name cannot climb out of its folder or
// form a path: "Tree (2)" passes, "../x" and "a/b" do not.
bool isPlainAssetName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  // unsigned char matters here, because std::isalnum is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (unsigned char ch : name) {
    if (!(std::isalnum(ch) || ch == '_' || ch == '-' || ch == '.' || ch == ' ' || ch == '(' || ch == ')')) return false;
  }
  return true;
}

// ---- One file's parse --------------------------------------------------------------------

struct SceneLoader::Parse {
  // Nested templates are requested through the loader. Each one not yet cached gets a Parse of its
  // own, but they share the loader's caches and its set of names being loaded.
  SceneLoader& loader;
  const Registry& registry;
  std::string file;
  // Nodes are only appended, so an index stays valid for the whole parse, and a parent comes
  // before its children.
  Blueprint bp;
  std::vector<std::string> problems;

  // A reference written as a path, to be resolved once every node of the file is known.
  struct Pending {
    // Indices and not pointers, because the vectors they lead into may reallocate while the parse
    // goes on.
    int node, component, field, element;  // element -1: a single value
    std::string path;
    std::string where;
    const FieldInfo* info;          // for component references: what the target must carry
    const ComponentType* bindType;  // for bindings: the type the target must carry
  };
  std::vector<Pending> pending;
  std::set<std::string> reportedTemplates;  // a broken template's problems are listed once
  bool tooMany = false;                     // a limit reached: the rest of the file is skipped
  std::size_t copiedValues = 0;             // what placed templates copied, against kMaxCopiedValues

  void problem(const std::string& where, const std::string& what) { problems.push_back(file + ": " + where + what); }

  // out is written only on success, so a refused vector leaves the caller's default in place.
  bool readVector(const json& j, Vec3& out, const std::string& where, const std::string& what, double limit = FLT_MAX) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
      problem(where, what + ": expected a list of three numbers [x, y, z], got " + describe(j));
      return false;
    }
    auto v = boundedVector(j, limit);
    if (!v) {
      problem(where,
              what + ": expected numbers of at most " + (limit == FLT_MAX ? "about 3.4e38" : "1e6") + " in size");
      return false;
    }
    out = *v;
    return true;
  }

  /// Whether every number of a parsed field lies in the field's range; says so where not.
  bool inRange(const FieldInfo& info, const ParsedValue& v, const std::string& where) {
    // Both ends are included: with a range of 0 to 1, the value 1 passes and 1.5 does not. Kinds
    // without numbers match none of the tests below and keep ok true, and so does an empty list.
    auto fits = [&](double d) { return d >= info.minimum && d <= info.maximum; };
    auto fitsVector = [&](const Vec3& p) { return fits(p.x) && fits(p.y) && fits(p.z); };
    bool ok = true;
    if (auto* f = std::get_if<float>(&v)) ok = fits(*f);
    if (auto* i = std::get_if<int>(&v)) ok = fits(*i);
    if (auto* p = std::get_if<Vec3>(&v)) ok = fitsVector(*p);
    if (auto* fs = std::get_if<std::vector<float>>(&v)) ok = std::all_of(fs->begin(), fs->end(), fits);
    if (auto* ps = std::get_if<std::vector<Vec3>>(&v)) ok = std::all_of(ps->begin(), ps->end(), fitsVector);
    if (!ok)
      problem(where, "expected " +
                         std::string(std::holds_alternative<float>(v) || std::holds_alternative<int>(v) ? "a value "
                                                                                                        : "values ") +
                         rangeText(info));
    return ok;
  }

  // Asked before nodes are appended: with 99999 nodes one more fits, two do not. The first refusal
  // sets tooMany, after which calls fail without a message, so the limit is reported once and not
  // for each entry that follows.
  bool roomFor(std::size_t more, const std::string& at) {
    if (tooMany) return false;
    if (bp.nodes.size() + more <= kMaxObjects) return true;
    problem(at, "the file builds more than " + std::to_string(kMaxObjects) + " objects");
    tooMany = true;
    return false;
  }

  /// The values a copy of the template brings, counted as kMaxCopiedValues says.
  static std::size_t valuesOf(const Blueprint& tmpl) {
    // A text of 200 bytes counts 1 + 200 / 64 = 4, a list of 1000 numbers 1001, and a value
    // without a size 1. The node itself adds 1 plus its name's pieces.
    std::size_t count = 0;
    for (const BlueprintNode& n : tmpl.nodes) {
      count += 1 + n.name.size() / 64;
      for (const ComponentSpec& c : n.components) {
        for (const auto& [info, value] : c.fields) {
          count += std::visit(
              [](const auto& v) -> std::size_t {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                  return 1 + v.size() / 64;
                else if constexpr (requires { v.size(); })
                  return 1 + v.size();
                else
                  return 1;
              },
              value);
        }
      }
    }
    return count;
  }

  // copiedValues adds up over the placements in this file. A template worth 1001 values fits 3996
  // times (3999996 in all); the next one passes the limit. The check comes before the copying, so
  // the memory is not spent first.
  bool roomForCopy(const Blueprint& tmpl, const std::string& at) {
    if (!roomFor(tmpl.nodes.size(), at)) return false;
    copiedValues += valuesOf(tmpl);
    if (copiedValues <= kMaxCopiedValues) return true;
    problem(at, "the templates placed copy more than " + std::to_string(kMaxCopiedValues) + " values");
    tooMany = true;
    return false;
  }

  // Adds one entry and, by recursion, its children. Most mistakes are noted and reading goes on,
  // so one load can report many of them; the return value is not needed because parseText looks at
  // the problem list in the end.
  void node(const json& j, int parent, const std::string& parentPath) {
    std::string where = parentPath.empty() ? "" : parentPath + "/";
    if (!j.is_object()) {
      problem(where.empty() ? "" : where, "an object entry must be a JSON object, got " + describe(j));
      return;
    }
    // Must come before the key check below, since a placement allows another set of keys.
    if (j.contains("template")) return placement(j, parent, parentPath);
    if (!roomFor(1, where)) return;

    BlueprintNode n;
    n.parent = parent;
    if (!j.contains("name") || !j["name"].is_string()) {
      problem(where + "?: ", "\"name\": expected the object's name as a text");
      n.name = "?";
    } else {
      n.name = j["name"].get<std::string>();
      // '/' separates the steps of a path, so inside a name it would make references unclear.
      if (n.name.find('/') != std::string::npos) problem(where + n.name + ": ", "\"name\": a name cannot contain '/'");
      checkName(n.name, where);
    }
    // Built after checkName, which may have shortened the name.
    n.path = where + n.name;
    // Returning here skips the entry with its components and children.
    if (!shortPath(n.path.size(), where)) return;
    std::string at = n.path + ": ";
    for (auto& [key, value] : j.items()) {
      if (!kNodeKeys.count(key)) problem(at, "unknown key \"" + key + "\"");
    }
    transformOf(j, n, at);
    // The node goes in before its components and children, because both need its index. After the
    // move n is empty, so later steps go through bp.nodes[index].
    int index = static_cast<int>(bp.nodes.size());
    bp.nodes.push_back(std::move(n));

    if (j.contains("components")) {
      const json& cs = j["components"];
      if (!cs.is_array()) {
        problem(at, "\"components\": expected a list, got " + describe(cs));
      } else {
        for (std::size_t i = 0; i < cs.size(); ++i) component(cs[i], index, at);
      }
    }
    if (j.contains("children")) {
      const json& ch = j["children"];
      if (!ch.is_array()) {
        problem(at, "\"children\": expected a list, got " + describe(ch));
      } else {
        // A copy, not a reference: adding children grows bp.nodes, and a reference into it would
        // dangle after a reallocation.
        std::string path = bp.nodes[index].path;
        for (const json& c : ch) node(c, index, path);
      }
    }
  }

  /// A name over kMaxNameLength is reported and cut, so that messages and paths stay short.
  void checkName(std::string& name, const std::string& where) {
    // A name of 200 characters becomes its first 40 plus "...", 43 in all. The caller's string is
    // changed, so paths built from it later are short too.
    if (name.size() <= kMaxNameLength) return;
    name = name.substr(0, 40) + "...";
    problem(where + name + ": ", "\"name\": longer than " + std::to_string(kMaxNameLength) + " characters");
  }

  // A length of exactly 1024 still passes. The caller must drop the entry on false, and the
  // message quotes no more than 80 characters of the path.
  bool shortPath(std::size_t length, const std::string& where) {
    if (length <= kMaxPathLength) return true;
    problem(where.substr(0, 80) + "...: ",
            "the object path is longer than " + std::to_string(kMaxPathLength) + " characters");
    return false;
  }

  // A key that is absent leaves n as it came. For a plain node that is the default, for a
  // placement the template's own value, so a placement overrides just what it names.
  void transformOf(const json& j, BlueprintNode& n, const std::string& at) {
    if (j.contains("shown")) {
      if (j["shown"].is_boolean())
        n.shown = j["shown"].get<bool>();
      else
        problem(at, "\"shown\": expected true or false, got " + describe(j["shown"]));
    }
    if (j.contains("position")) readVector(j["position"], n.position, at, "\"position\"", kMaxCoordinate);
    Vec3 euler;
    // The angles go to a local first, so that a refused rotation leaves n.rotation alone.
    if (j.contains("rotation") && readVector(j["rotation"], euler, at, "\"rotation\"", kMaxCoordinate)) {
      n.rotation = Quat::euler(euler);
    }
    if (j.contains("scale")) readVector(j["scale"], n.scale, at, "\"scale\"", kMaxCoordinate);
  }

  // Copies a finished template into this file's node list. The top node takes the placement's
  // parent, name and transform; the nodes below keep their own and have just their indices and
  // paths moved.
  void placement(const json& j, int parent, const std::string& parentPath) {
    std::string where = parentPath.empty() ? "" : parentPath + "/";
    const json& t = j["template"];
    if (!t.is_string() || !isPlainAssetName(t.get<std::string>())) {
      problem(where + "?: ", "\"template\": expected a template name, got " + describe(t));
      return;
    }
    std::string name = t.get<std::string>();
    std::shared_ptr<const Blueprint> tmpl = loadTemplate(name);
    // A null template was already reported by loadTemplate, and a full file by roomForCopy, so
    // nothing is added here.
    if (!tmpl || !roomForCopy(*tmpl, where + name + ": ")) return;

    int offset = static_cast<int>(bp.nodes.size());
    // front() is valid because a template that yields no node has noted a problem, and its load
    // throws instead of returning.
    BlueprintNode top = tmpl->nodes.front();
    top.parent = parent;
    if (j.contains("name")) {
      if (j["name"].is_string()) {
        top.name = j["name"].get<std::string>();
        checkName(top.name, where);
      } else {
        problem(where + top.name + ": ", "\"name\": expected a text, got " + describe(j["name"]));
      }
    }
    // How far the longest path reaches past the top's own. If the template holds "Tree" and
    // "Tree/Leaf", longest is 5; placed as "Oak" under "Garden/" the check gets 7 + 3 + 5 = 15,
    // the length of "Garden/Oak/Leaf". Checking once up front means a template is copied whole or
    // not at all.
    std::size_t longest = 0;
    for (const BlueprintNode& n : tmpl->nodes)
      longest = std::max(longest, n.path.size() - tmpl->nodes.front().path.size());
    if (!shortPath(where.size() + top.name.size() + longest, where)) return;
    std::string at = where + top.name + ": ";
    for (auto& [key, value] : j.items()) {
      if (!kPlacementKeys.count(key))
        problem(at,
                "unknown key \"" + key + "\" (a placed template takes only name, shown, position, rotation and scale)");
    }
    BlueprintNode placed = top;
    transformOf(j, placed, at);
    // Copy the template's nodes, moving their paths under the placement and their references by the offset.
    for (std::size_t i = 0; i < tmpl->nodes.size(); ++i) {
      BlueprintNode n = i == 0 ? placed : tmpl->nodes[i];
      // With offset 10, a template node 2 whose parent is 1 becomes node 12 with parent 11. The
      // top is left out because its parent is already an index of this file.
      if (i > 0) n.parent += offset;
      // The part after the top's path, such as "/Leaf"; empty for the top itself. Cutting by
      // length lets the placement carry another name than the template's top.
      std::string rest = tmpl->nodes[i].path.substr(tmpl->nodes.front().path.size());
      n.path = where + placed.name;
      n.path += rest;
      for (ComponentSpec& c : n.components) {
        // The template's own parse has resolved these references, so they need moving and not
        // another lookup.
        for (auto& [field, value] : c.fields) shift(value, offset);
      }
      bp.nodes.push_back(std::move(n));
    }
  }

  // Moves the references in a single object field, a list or event bindings; other values pass
  // through untouched. A negative index refers to no object and must stay negative, or a null
  // reference would come to point at some node.
  static void shift(ParsedValue& v, int offset) {
    auto move = [offset](NodeRef& r) {
      if (r.node >= 0) r.node += offset;
    };
    if (auto* r = std::get_if<NodeRef>(&v)) move(*r);
    if (auto* rs = std::get_if<std::vector<NodeRef>>(&v))
      for (auto& r : *rs) move(r);
    if (auto* bs = std::get_if<std::vector<BindingSpec>>(&v))
      for (auto& b : *bs) move(b.target);
  }

  // Turns a template's LoadError into problems of this file and a null result, so parsing can go
  // on. The messages keep the template's own file name. A second use of the same broken template
  // adds nothing, as the first already makes this load fail. Other exceptions pass through.
  std::shared_ptr<const Blueprint> loadTemplate(const std::string& name) {
    try {
      return loader.objectTemplate(name);
    } catch (const LoadError& e) {
      if (reportedTemplates.insert(name).second) {
        for (const auto& p : e.problems()) problems.push_back(p);
      }
      return nullptr;
    }
  }

  // Reads one component of the node at nodeIndex. An unknown type returns before any reference is
  // queued, so no Pending can point at a component that was not added.
  void component(const json& j, int nodeIndex, const std::string& at) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      problem(at, "a component must be an object with a \"type\" text");
      return;
    }
    std::string typeName = j["type"].get<std::string>();
    const ComponentType* type = registry.find(typeName);
    if (!type) {
      problem(at, "unknown component type \"" + typeName + "\"");
      return;
    }
    ComponentSpec described;
    described.type = type;
    // The slot this component gets at the push_back below. It holds because reading the fields
    // adds no components to this node.
    int compIndex = static_cast<int>(bp.nodes[nodeIndex].components.size());
    for (auto& [key, value] : j.items()) {
      if (key == "type") continue;
      std::string where = at + typeName + "." + (key + ": ");
      const FieldInfo* info = type->field(key);
      if (!info) {
        problems.push_back(file + ": " + (at + typeName) + ": unknown field \"" + (key + "\""));
        continue;
      }
      // The slot the field gets if it is accepted. A refused field takes none, so the next field
      // has the same index.
      int fieldIndex = static_cast<int>(described.fields.size());
      std::size_t pendingBefore = pending.size();
      auto parsed = fieldValue(*info, value, where, nodeIndex, compIndex, fieldIndex);
      if (parsed && inRange(*info, *parsed, where)) {
        described.fields.emplace_back(info, std::move(*parsed));
      } else {
        // Left in the queue, these entries would make resolve write into whichever field took this
        // slot, or past the end of the list.
        pending.resize(pendingBefore);  // the field is refused; its references go with it
      }
    }
    bp.nodes[nodeIndex].components.push_back(std::move(described));
  }

  // Checks one JSON value against the field's kind and converts it. An empty result means refused,
  // with the problem already noted. node, comp and field say where the value will be stored, and
  // serve only to queue references.
  std::optional<ParsedValue> fieldValue(const FieldInfo& info, const json& v, const std::string& where, int node,
                                        int comp, int field) {
    auto expected = [&](const std::string& what) -> std::optional<ParsedValue> {
      problem(where, "expected " + what + ", got " + describe(v));
      return std::nullopt;
    };
    auto tooBig = [&]() -> std::optional<ParsedValue> {
      problem(where, "a number beyond the range of a float (about 3.4e38)");
      return std::nullopt;
    };
    // null gives an empty reference and queues nothing. A text queues its path and gives an empty
    // reference too, which resolve fills in later, since the target may stand further down in the
    // file. Anything else gives no result, and the caller words the message.
    auto reference = [&](const json& e, int element) -> std::optional<NodeRef> {
      if (e.is_null()) return NodeRef{};
      if (!e.is_string()) return std::nullopt;
      pending.push_back({node, comp, field, element, e.get<std::string>(), where, &info, nullptr});
      return NodeRef{};
    };
    switch (info.kind) {
      case FieldKind::Float: {
        if (!v.is_number()) return expected("a number");
        auto f = finiteFloat(v);
        if (!f) return tooBig();
        return ParsedValue(*f);
      }
      case FieldKind::Int: {
        // Unsigned values are compared as such, because one above the 64-bit signed range would
        // turn negative if read as signed. So 3000000000 is refused, and 3.0 as well, since JSON
        // parsing gives it a float type.
        bool fits = v.is_number_unsigned()
                        ? v.get<std::uint64_t>() <= INT_MAX
                        : v.is_number_integer() && v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
        if (!fits) return expected("a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
        return ParsedValue(static_cast<int>(v.get<std::int64_t>()));
      }
      case FieldKind::Bool:
        if (!v.is_boolean()) return expected("true or false");
        return ParsedValue(v.get<bool>());
      case FieldKind::Text: {
        if (!v.is_string()) return expected("a text");
        std::string text = v.get<std::string>();
        // The empty text passes unchecked, as it means no file.
        if (info.fileName && !text.empty() && !isPlainAssetName(text)) {
          std::string shown = text.size() > kMaxNameLength ? text.substr(0, 40) + "..." : text;
          problem(where,
                  "expected a file name (letters, digits, spaces, _ - . ( ), not starting with '.') or \"\", got \"" +
                      shown + "\"");
          return std::nullopt;
        }
        return ParsedValue(std::move(text));
      }
      case FieldKind::Vector: {
        Vec3 out;
        if (!readVector(v, out, where, "value")) return std::nullopt;
        return ParsedValue(out);
      }
      case FieldKind::FloatList: {
        if (!v.is_array()) return expected("a list of numbers");
        std::vector<float> out;
        for (const json& e : v) {
          if (!e.is_number()) return expected("a list of numbers");
          auto f = finiteFloat(e);
          if (!f) return tooBig();
          out.push_back(*f);
        }
        return ParsedValue(std::move(out));
      }
      case FieldKind::TextList: {
        if (!v.is_array()) return expected("a list of texts");
        std::vector<std::string> out;
        for (const json& e : v) {
          if (!e.is_string()) return expected("a list of texts");
          out.push_back(e.get<std::string>());
        }
        return ParsedValue(std::move(out));
      }
      case FieldKind::VectorList: {
        if (!v.is_array()) return expected("a list of [x, y, z] vectors");
        std::vector<Vec3> out;
        for (const json& e : v) {
          Vec3 p;
          if (!readVector(e, p, where, "element")) return std::nullopt;
          out.push_back(p);
        }
        return ParsedValue(std::move(out));
      }
      case FieldKind::Object:
      case FieldKind::Component: {
        // Element -1 marks a single value, so that resolve does not index a list.
        auto r = reference(v, -1);
        if (!r) return expected("an object path such as \"Canvas/Play\", or null");
        return ParsedValue(*r);
      }
      case FieldKind::ObjectList:
      case FieldKind::ComponentList: {
        if (!v.is_array()) return expected("a list of object paths");
        std::vector<NodeRef> out;
        for (std::size_t i = 0; i < v.size(); ++i) {
          // Nulls take a place in out as well, so i is also the element's index there.
          auto r = reference(v[i], static_cast<int>(i));
          if (!r) return expected("a list of object paths");
          out.push_back(*r);
        }
        return ParsedValue(std::move(out));
      }
      case FieldKind::Template: {
        if (v.is_null()) return ParsedValue(TemplateSpec{});
        if (!v.is_string() || !isPlainAssetName(v.get<std::string>())) return expected("a template name");
        // The template is loaded while the field is read, so a template naming itself in a field
        // is caught by objectTemplate just as a placed one is.
        auto t = loadTemplate(v.get<std::string>());
        if (!t) return std::nullopt;
        return ParsedValue(TemplateSpec(t));
      }
      case FieldKind::TemplateList: {
        if (!v.is_array()) return expected("a list of template names");
        std::vector<TemplateSpec> out;
        for (const json& e : v) {
          if (!e.is_string() || !isPlainAssetName(e.get<std::string>())) return expected("a list of template names");
          auto t = loadTemplate(e.get<std::string>());
          // Returns without a message, since loadTemplate has taken care of it.
          if (!t) return std::nullopt;
          out.push_back(t);
        }
        return ParsedValue(std::move(out));
      }
      case FieldKind::Bindings:
        return bindings(v, where, node, comp, field);
    }
    return std::nullopt;
  }

  // Reads a list of event bindings. All entries are looked at even after a bad one, so their
  // problems show together, but a single bad entry refuses the whole field.
  std::optional<ParsedValue> bindings(const json& v, const std::string& where, int node, int comp, int field) {
    const std::string shape = "a list of {\"target\": PATH, \"call\": \"Type.operation\", \"arg\": NUMBER?}";
    if (!v.is_array()) {
      problem(where, "expected " + shape + ", got " + describe(v));
      return std::nullopt;
    }
    std::vector<BindingSpec> out;
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& b = v[i];
      std::string at = where + "[" + std::to_string(i) + "]: ";
      if (!b.is_object() || !b.contains("target") || !b["target"].is_string() || !b.contains("call") ||
          !b["call"].is_string()) {
        problem(at, "expected " + shape);
        ok = false;
        continue;
      }
      std::string call = b["call"].get<std::string>();
      // Splits at the first dot: "Score.NotifCheck" gives type "Score" and operation "NotifCheck".
      // Without a dot there is no type, and the message below shows the expected form.
      auto dot = call.find('.');
      const ComponentType* type = dot == std::string::npos ? nullptr : registry.find(call.substr(0, dot));
      if (!type) {
        problem(at, "\"call\": unknown component type in \"" + call + "\" (expected \"Type.operation\")");
        ok = false;
        continue;
      }
      const Operation* op = type->operation(call.substr(dot + 1));
      if (!op) {
        problem(at, "\"call\": " + type->name() + " has no operation \"" + call.substr(dot + 1) + "\"");
        ok = false;
        continue;
      }
      // With no "arg" the argument stays empty, and Binding::fire then passes on the event's
      // value.
      BindingSpec described{NodeRef{}, type, op, std::nullopt};
      if (b.contains("arg")) {
        if (!b["arg"].is_number()) {
          problem(at, "\"arg\": expected a number, got " + describe(b["arg"]));
          ok = false;
        } else if (!finiteFloat(b["arg"])) {
          problem(at, "\"arg\": a number beyond the range of a float (about 3.4e38)");
          ok = false;
        } else if (!op->takesFloat) {
          problem(at, "\"arg\": " + call + " takes no argument");
          ok = false;
        } else {
          described.argument = finiteFloat(b["arg"]);
        }
      }
      for (auto& [key, value] : b.items()) {
        if (key != "target" && key != "call" && key != "arg") {
          problem(at, "unknown key \"" + key + "\"");
          ok = false;
        }
      }
      // out.size() is read before the push_back below, so it is the slot this entry gets. It can
      // differ from i, as skipped entries take no slot. The type goes in as bindType so that
      // resolve can check the target carries it.
      pending.push_back(
          {node, comp, field, static_cast<int>(out.size()), b["target"].get<std::string>(), at, nullptr, type});
      out.push_back(described);
    }
    // The empty result makes component drop the references queued above.
    if (!ok) return std::nullopt;
    return ParsedValue(std::move(out));
  }

  // ---- Second pass: references ----

  void resolve() {
    // Built once all nodes are in, which is what lets a reference point forward or into a placed
    // template. Several objects may share a path as long as no reference uses it; the list of
    // indices shows when one does.
    std::map<std::string, std::vector<int>> byPath;
    for (std::size_t i = 0; i < bp.nodes.size(); ++i) byPath[bp.nodes[i].path].push_back(static_cast<int>(i));

    for (const Pending& p : pending) {
      auto it = byPath.find(p.path);
      if (it == byPath.end()) {
        problem(p.where, "no object at \"" + p.path + "\" in this file");
        continue;
      }
      if (it->second.size() > 1) {
        problem(p.where, "\"" + p.path + "\" is ambiguous: several objects have that path");
        continue;
      }
      int target = it->second.front();
      const BlueprintNode& t = bp.nodes[target];
      // accepts is set for component references only, so a plain object field takes any node. The
      // registry is asked for the wanted type just to name it, and may not know it, hence the
      // general wording as a fallback.
      if (p.info && p.info->accepts && !carries(t, [&](const ComponentType& c) { return p.info->accepts(c); })) {
        const ComponentType* want = p.info->acceptsType ? registry.find(*p.info->acceptsType) : nullptr;
        problem(p.where,
                "\"" + p.path + "\" carries no " + (want ? want->name() : std::string("component of the kind needed")));
        continue;
      }
      if (p.bindType && !carries(t, [&](const ComponentType& c) { return &c == p.bindType; })) {
        problem(p.where, "\"" + p.path + "\" carries no " + p.bindType->name());
        continue;
      }
      // The value holds one alternative, so at most one of the three lines below applies. The
      // indices fit because component drops the references of refused fields.
      ParsedValue& v = bp.nodes[p.node].components[p.component].fields[p.field].second;
      if (auto* r = std::get_if<NodeRef>(&v)) r->node = target;
      if (auto* rs = std::get_if<std::vector<NodeRef>>(&v)) (*rs)[p.element].node = target;
      if (auto* bs = std::get_if<std::vector<BindingSpec>>(&v)) (*bs)[p.element].target.node = target;
    }
  }

  template <class Pred>
  static bool carries(const BlueprintNode& n, Pred pred) {
    for (const ComponentSpec& c : n.components) {
      if (pred(*c.type)) return true;
    }
    return false;
  }
};

// ---- Loader -------------------------------------------------------------------------------

SceneLoader::SceneLoader(const Registry& registry, std::filesystem::path assetsDir)
    : registry_(registry), assets_(std::move(assetsDir)) {}

std::shared_ptr<const Blueprint> SceneLoader::scene(const std::string& name) {
  if (!isPlainAssetName(name)) throw LoadError({"\"" + name + "\" is not a scene name"});
  // Without keepScenes_ the file is read anew on each call, so changes on disk show up.
  if (!keepScenes_) return parseFile(assetFile(assets_, "scenes", name), name, false);
  if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
  auto bp = parseFile(assetFile(assets_, "scenes", name), name, false);
  // Reached only after a clean parse, as parseFile throws otherwise; a failed scene is read again
  // at the next request.
  scenes_.emplace(name, bp);
  return bp;
}

// Gives the cached template or loads it, which may call this method again for the templates
// inside. loading_ holds the names on the way from the outermost request to this one.
std::shared_ptr<const Blueprint> SceneLoader::objectTemplate(const std::string& name) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (!isPlainAssetName(name)) throw LoadError({"\"" + name + "\" is not a template name"});
  auto file = assetFile(assets_, "templates", name);
  if (auto it = failed_.find(name); it != failed_.end()) throw it->second;
  // If A places B and B places A, the second request for A finds it still in loading_ and stops
  // here instead of recursing without end.
  if (loading_.count(name))
    throw LoadError({file.string() + ": the template refers back to itself through its own contents"});
  // With 32 templates in progress, the one that would be the 33rd is refused.
  if (loading_.size() >= kMaxTemplateDepth) {
    throw LoadError({file.string() + ": templates are placed inside each other more than " +
                     std::to_string(kMaxTemplateDepth) + " deep"});
  }
  // Must be taken out again on each way out below; a name left behind would make the next request
  // look like a loop.
  loading_.insert(name);
  std::shared_ptr<const Blueprint> bp;
  try {
    bp = parseFile(file, name, true);
  } catch (const LoadError& e) {
    loading_.erase(name);
    // A file's failure is kept, so that placing it a thousand times reads it once. Loops and
    // depth depend on who asks, so those are not.
    if (loading_.empty()) failed_.insert_or_assign(name, e);
    throw;
  } catch (...) {
    loading_.erase(name);
    throw;
  }
  loading_.erase(name);
  // Stored after the parse has succeeded, so a half-read template is not handed out.
  templates_[name] = bp;
  return bp;
}

// Neither reads nor fills the scene cache; templates placed in the text still go through
// objectTemplate and its cache.
std::shared_ptr<const Blueprint> SceneLoader::sceneFromText(const std::string& text, const std::string& file,
                                                            const std::string& name) {
  return parseText(text, file, name, false);
}

std::shared_ptr<const Blueprint> SceneLoader::templateFromText(const std::string& text, const std::string& file,
                                                               const std::string& name) {
  return parseText(text, file, name, true);
}

std::shared_ptr<const Blueprint> SceneLoader::parseFile(const std::filesystem::path& file, const std::string& name,
                                                        bool isTemplate) {
  std::string text = readDataFile(file, std::string("no such ") + (isTemplate ? "template" : "scene") + "?");
  return parseText(text, file.string(), name, isTemplate);
}

std::shared_ptr<const Blueprint> SceneLoader::parseText(const std::string& text, const std::string& file,
                                                        const std::string& name, bool isTemplate) {
  json j = parseDataJson(text, file);
  // The values follow the order in which Parse declares its fields, so a field added there needs
  // its place here.
  Parse p{*this, registry_, file, Blueprint{name, file, {}}, {}, {}, {}, false, 0};
  if (isTemplate) {
    // Refused here because node would hand such an entry to placement, while a template is meant
    // to have a top object of its own.
    if (j.is_object() && j.contains("template")) {
      p.problem("", "a template's top object cannot itself be a placed template");
    } else {
      p.node(j, -1, "");
    }
  } else if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    p.problem("", "expected {\"objects\": [...]} at the top of a scene file");
  } else {
    for (auto& [key, value] : j.items()) {
      if (key != "objects") p.problem("", "unknown key \"" + key + "\"");
    }
    for (const json& n : j["objects"]) p.node(n, -1, "");
  }
  // Runs even when problems were found, so bad references are listed in the same error.
  p.resolve();
  // Must come before the Blueprint is shared: with problems noted, nodes, fields or references may
  // be incomplete.
  if (!p.problems.empty()) throw LoadError(std::move(p.problems));
  return std::make_shared<const Blueprint>(std::move(p.bp));
}

}  // namespace lumora
