#pragma once
// Reading the game's data files (scenes, templates and models, and the bytes of its sounds and
// music) so that no damaged or hostile file can crash or stall the game: what cannot be read, is
// not a plain file (a folder, a pipe, a device such as /dev/zero), is too large, is not JSON,
// holds a number beyond any float or nests too deep is refused with one LoadError naming the
// file. The nesting is checked while parsing, before anything deep is built, so
// neither the parser's tree nor the loaders walking it can run out of stack.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Vec3.h"

namespace lumora {

/// Deepest nesting of lists and objects a data file may have. A scene object's children sit
/// two levels below it, so this allows some fifty levels of objects.
constexpr int kMaxJsonDepth = 100;
/// Largest data file read; the biggest real scene is a small fraction of it.
constexpr std::uintmax_t kMaxDataFileBytes = std::uintmax_t(32) << 20;
/// Largest magnitude a position, size or scale may have (world or model units): far beyond any
/// track, and small enough that turning and scaling it can never overflow a float.
constexpr double kMaxCoordinate = 1e6;

/// The folder under the assets folder that holds what tools write (tools/make_scenes.py: the
/// tracks' scenes, their templates and map models), laid out as the assets folder is.
inline constexpr const char* kGeneratedAssets = "generated";
/// Where the data file `name`.json of `folder` (scenes, templates or models) is: under
/// assets/`folder` when it is there, else under assets/generated/`folder` when it is there, else
/// the first, for the message saying it is missing. Hand-made and generated files share names.
std::filesystem::path assetFile(const std::filesystem::path& assets, const std::string& folder,
                                const std::string& name);

/// The whole file as bytes. Throws LoadError when it is missing (`missing` says what was
/// looked for, e.g. "no such scene"), is a folder or other non-file, or is too large; nothing
/// but a plain file is ever opened, and no more than the limit is read.
std::string readDataFile(const std::filesystem::path& file, const std::string& missing);

/// Parses JSON text; `file` names it in the message. Throws LoadError for an empty text, bad
/// syntax or UTF-8, a number that overflows, or nesting deeper than kMaxJsonDepth.
nlohmann::json parseDataJson(const std::string& text, const std::string& file);

/// A JSON number as a float when it is finite and fits one, else nothing.
std::optional<float> finiteFloat(const nlohmann::json& j);

/// [x, y, z] as a vector when each is a finite number of at most `limit` in size, else nothing.
std::optional<Vec3> boundedVector(const nlohmann::json& j, double limit);

/// True when text is well-formed UTF-8 (no overlong forms, surrogates or bytes beyond U+10FFFF).
bool isUtf8(std::string_view text);

/// The text fit for a one-line message: control characters and bytes that are not UTF-8
/// become \xNN, so a file's contents can neither break the line nor drive the terminal.
std::string printable(std::string_view text);

}  // namespace lumora
