#pragma once
// Input scripts: text files of timed input actions that the headless runner plays.
//
// One action per line, `TIME ACTION ARGS...`, TIME in seconds of game time, lines in
// non-decreasing time order. `#` starts a comment running to the end of the line; blank
// lines are ignored; fields are separated by spaces or tabs. A line is at most 4096 bytes of
// UTF-8 and holds no control characters (NUL, escape...) outside its comment.
//
//     0     key Space                  # Space, Return, Left or Right
//     0.5   axis Horizontal -0.75      # the axis targets the value (-1..1) from then on
//     1     pointer 640 360            # screen pixels, origin bottom-left
//     1     button 0 down              # button 0 or 1, down or up
//     1.2   click Play Button (Clone)  # click, press, release: the rest of the line names the object
//     2     slider Music Volume 0.25   # the last field is the value, the rest names the slider
//     3     call Garage.nextCar 2      # TYPE.OPERATION with an optional number
//     3     call SpeedSettings.vaikeusYlös   # names may hold any letters, not only ASCII
//     9     quit

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vec3.h"

namespace lumora {

/// One parsed line of an input script. The parser fills `time`, `kind`, `line` and the
/// fields its kind lists below; the rest keep their defaults. The headless player reads
/// these and applies each to the world when game time reaches `time`.
struct ScriptAction {
  enum class Kind { Key, Axis, Pointer, Button, Click, Press, Release, Slider, Call, Quit };

  double time = 0;         ///< seconds of game time, finite, >= 0
  Kind kind = Kind::Quit;  ///< which action, and so which fields below are set
  int line = 0;            ///< 1-based line in the script, for the player's messages

  Key key = Key::Space;           ///< Key: the key pressed
  std::string axis;               ///< Axis: the axis name, one Input knows
  float value = 0;                ///< Axis: target, -1..1; Slider: the value to set, any finite
  Vec2 position;                  ///< Pointer: screen pixels, origin bottom-left, finite
  int button = 0;                 ///< Button: pointer button, 0 or 1
  bool down = false;              ///< Button: true for down, false for up
  std::string name;               ///< Click, Press, Release, Slider: object name, trimmed, non-empty
  std::string type;               ///< Call: the type, an identifier (letters may be non-ASCII)
  std::string operation;          ///< Call: the operation, an identifier (letters may be non-ASCII)
  std::optional<float> argument;  ///< Call: the optional number, finite

  friend bool operator==(const ScriptAction&, const ScriptAction&) = default;
};

/// A malformed input script. what() reads `FILE:LINE: message`; the parser stops at the
/// first fault, so nothing of a faulty script is ever run.
class InputScriptError : public std::runtime_error {
 public:
  InputScriptError(const std::string& fileName, int line, const std::string& message);
  /// 1-based line of the fault; 0 when the stream itself failed.
  int line() const { return line_; }

 private:
  int line_;  ///< 1-based line number, 0 for a read failure
};

/// Reads a whole input script. `fileName` is used only in error messages.
/// Throws InputScriptError at the first malformed line.
std::vector<ScriptAction> parseInputScript(std::istream& in, const std::string& fileName);

}  // namespace lumora
