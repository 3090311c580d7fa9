#pragma once
// Reads scene and template files into checked blueprints.
//
//   assets/scenes/NAME.json     {"objects": [NODE, ...]}
//   assets/templates/NAME.json  NODE   (the template's top object)
//
// or the same under assets/generated/ for what a tool writes (assetFile in DataFile.h).
//
//   NODE = {"name": "SpeedNumber", "shown": true, "position": [x,y,z], "rotation": [x,y,z],
//           "scale": [x,y,z], "components": [{"type": "Text", "text": "2", ...}],
//           "children": [NODE, ...]}
//        | {"template": "snowman", "name": ..., "shown": ..., "position": ..., "rotation": ..., "scale": ...}
//
// rotation is Euler degrees. Field values follow the field's kind: numbers, booleans, texts,
// [x,y,z] vectors, object references as paths from the top of the same file ("Canvas/Play"; in a
// template the first step is the template's top object) or null, template names, lists of
// these, and event bindings [{"target": PATH, "call": "Type.operation", "arg": 1}].
//
// Every problem of a file is collected and reported at once, each with the file, the object
// path and the field; a file with any problem is refused whole (LoadError) and nothing of it is
// built. References are resolved in a second pass, so a dangling one is reported where it stands.
//
// A hostile file cannot exhaust the game: files are read through DataFile (size, nesting and
// number checks), position, rotation and scale are at most 1e6 in size, a field described with
// a range refuses numbers outside it, and one file builds at most 100000 objects, through
// templates placed at most 32 deep, never in a loop.

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Blueprint.h"

namespace lumora {

class Registry;

class LoadError : public std::runtime_error {
 public:
  /// At most twenty problems are kept (and the rest counted), each made fit for one line.
  explicit LoadError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }
  /// The problems, one per line.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::vector<std::string> problems_;
  std::string message_;
};

class SceneLoader {
 public:
  SceneLoader(const Registry& registry, std::filesystem::path assetsDir);

  /// The scene NAME, read afresh from assets/scenes/NAME.json, or once and then shared when
  /// keepScenes is on.
  std::shared_ptr<const Blueprint> scene(const std::string& name);
  /// Keeps every scene read from now on, as templates are kept: for a loader that loads the same
  /// scenes over and over from assets that do not change meanwhile (a verifier playing run after
  /// run). A scene refused is read again when asked for again.
  void keepScenes() { keepScenes_ = true; }
  /// Forgets the templates refused, so that they are read again: what refused one may have
  /// passed (a file being replaced, no file handles left).
  void forgetRefused() { failed_.clear(); }
  /// The template NAME from assets/templates/NAME.json, read once and then shared.
  std::shared_ptr<const Blueprint> objectTemplate(const std::string& name);
  /// A scene from JSON text; `file` names it in messages (tests and tools).
  std::shared_ptr<const Blueprint> sceneFromText(const std::string& text, const std::string& file,
                                                 const std::string& name = "test");
  /// A template from JSON text, neither cached nor looked up by others (tests and tools).
  std::shared_ptr<const Blueprint> templateFromText(const std::string& text, const std::string& file,
                                                    const std::string& name = "test");

  const std::filesystem::path& assetsDir() const { return assets_; }

 private:
  struct Parse;
  std::shared_ptr<const Blueprint> parseFile(const std::filesystem::path& file, const std::string& name,
                                             bool isTemplate);
  std::shared_ptr<const Blueprint> parseText(const std::string& text, const std::string& file, const std::string& name,
                                             bool isTemplate);

  const Registry& registry_;
  std::filesystem::path assets_;
  std::map<std::string, std::shared_ptr<const Blueprint>> templates_;
  bool keepScenes_ = false;
  std::map<std::string, std::shared_ptr<const Blueprint>> scenes_;  // when keepScenes_
  std::set<std::string> loading_;                                   // templates being read, to catch loops
  std::map<std::string, LoadError> failed_;                         // templates refused, with what refused them
};

/// True for names usable as file names under assets/: letters, digits, '_', '-', '.', ' ', '(' and
/// ')', not starting with '.', so that a name can never reach outside its folder.
bool isPlainAssetName(const std::string& name);

}  // namespace lumora
