/*
 * Checks parseInputScript, which turns lines of a time, an action and its arguments into
 * ScriptAction values. A good script is compared as one whole list, so a field that should have
 * kept its default counts as much as one that was set. A second test builds a call line for each
 * operation in the game's registry and parses it back. Faulty scripts form a table in which each
 * row must make the parser throw InputScriptError with the right line and wording. The PrintTo
 * overloads stand beside their types because googletest finds them by argument-dependent lookup.
 */
#include "engine/input/InputScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/Registry.h"
#include "game/Components.h"
#include "support/CaseNames.h"

namespace lumora {

// Readable failures when whole action lists differ.
void PrintTo(const ScriptAction& a, std::ostream* os) {
  *os << "{line " << a.line << ", t=" << a.time << ", kind " << static_cast<int>(a.kind) << ", key " << keyName(a.key)
      << ", axis '" << a.axis << "', value " << a.value << ", pos (" << a.position.x << ", " << a.position.y
      << "), button " << a.button << (a.down ? " down" : " up") << ", name '" << a.name << "', call '" << a.type
      << "'.'" << a.operation << "'";
  // Printed only when present, so that a call without an argument reads differently from a call
  // with 0.
  if (a.argument) *os << " " << *a.argument;
  *os << "}";
}

namespace {

using Kind = ScriptAction::Kind;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The name given here heads each error message, and the rejection test expects it there, so the
// two must change together.
std::vector<ScriptAction> parse(const std::string& text) {
  std::istringstream in(text);
  return parseInputScript(in, "test.txt");
}

// Fields not set here keep ScriptAction's defaults, and the expected list leans on that: the
// "button 1 up" entry never sets down.
ScriptAction action(int line, double time, Kind kind) {
  ScriptAction a;
  a.line = line;
  a.time = time;
  a.kind = kind;
  return a;
}

TEST(InputScript, ParsesEveryAction) {
  const std::string script =
      "# menu, then a short drive\n"
      "\n"
      "0\tkey Space\n"
      "0   key Return   # same time is fine\n"
      "0.5 axis Horizontal -0.75\n"
      "1 pointer 640 360.5\n"
      "1 button 1 down\n"
      "1.25 button 1 up\n"
      "   \t\n"
      "2 click Play Button (Clone)\n"
      "2 press   Gas  Pedal   # hold it\n"
      "3 release Gas  Pedal\r\n"
      "3 slider Music Volume 0.25\n"
      "4 call Garage.nextCar\n"
      "4 call Garage.setColor 2\n"
      "5 click Lähtö (Clone)\n"
      "5 call Äänet.hiljennäÄäni\n"
      "1e1 quit\n";

  std::vector<ScriptAction> want;
  // A reference from emplace_back is good only until the next one, which may move the vector's
  // storage. Each entry must be filled in completely before another is added.
  auto& keySpace = want.emplace_back(action(3, 0, Kind::Key));
  keySpace.key = Key::Space;
  want.emplace_back(action(4, 0, Kind::Key)).key = Key::Return;
  auto& axis = want.emplace_back(action(5, 0.5, Kind::Axis));
  axis.axis = "Horizontal";
  axis.value = -0.75f;
  want.emplace_back(action(6, 1, Kind::Pointer)).position = {640, 360.5f};
  auto& down = want.emplace_back(action(7, 1, Kind::Button));
  down.button = 1;
  down.down = true;
  want.emplace_back(action(8, 1.25, Kind::Button)).button = 1;
  want.emplace_back(action(10, 2, Kind::Click)).name = "Play Button (Clone)";
  want.emplace_back(action(11, 2, Kind::Press)).name = "Gas  Pedal";
  want.emplace_back(action(12, 3, Kind::Release)).name = "Gas  Pedal";
  // The last word of the line is the value and all before it is the name, so slider names may hold
  // spaces.
  auto& slider = want.emplace_back(action(13, 3, Kind::Slider));
  slider.name = "Music Volume";
  slider.value = 0.25f;
  auto& call = want.emplace_back(action(14, 4, Kind::Call));
  call.type = "Garage";
  call.operation = "nextCar";
  auto& callArg = want.emplace_back(action(15, 4, Kind::Call));
  callArg.type = "Garage";
  callArg.operation = "setColor";
  callArg.argument = 2.0f;
  want.emplace_back(action(16, 5, Kind::Click)).name = "Lähtö (Clone)";
  auto& callNonAscii = want.emplace_back(action(17, 5, Kind::Call));
  callNonAscii.type = "Äänet";
  callNonAscii.operation = "hiljennäÄäni";
  // Times may be written with an exponent: 1e1 is 10 seconds, still later than the 5 before it.
  want.emplace_back(action(18, 10, Kind::Quit));

  EXPECT_EQ(parse(script), want);
  EXPECT_TRUE(parse("").empty());
  EXPECT_TRUE(parse("# only a comment\n\n").empty());
}

// Whatever the game registers can be called from a script, whatever letters its name holds.
TEST(InputScript, CallsEveryOperationTheGameRegisters) {
  Registry registry;
  registerAllComponents(registry);
  // Walks the registry instead of a fixed list, so a newly registered type or operation is covered
  // without a change here. It fails if a name cannot be written as one of the two identifiers
  // around the dot.
  for (const std::string& typeName : registry.names()) {
    for (const Operation& op : registry.get(typeName).operations()) {
      std::string target = typeName + "." + op.name;
      std::vector<ScriptAction> actions = parse("0 call " + target + (op.takesFloat ? " 1" : "") + "\n");
      // Must stop the test on failure, because the next lines index the first action.
      ASSERT_EQ(actions.size(), 1u) << target;
      EXPECT_EQ(actions[0].type, typeName) << target;
      EXPECT_EQ(actions[0].operation, op.name) << target;
    }
  }
}

// The line counts from 1. The gist need only be part of the message, so a row can give just the
// words that matter to it. The script is a std::string so that it can hold a zero byte, at which a
// plain literal would be cut short.
struct BadLine {
  std::string script;
  int line;
  std::string gist;
};

// Goes through googletest's string printer, which escapes control bytes, so a failing row does not
// send them raw to the terminal.
void PrintTo(const BadLine& c, std::ostream* os) { *os << ::testing::PrintToString(c.script); }

/// A row's name: its index and the line at fault ("17_0_axis_Horizontal_1_5").
std::string nameOf(const ::testing::TestParamInfo<BadLine>& row) {
  // Reads as many lines as the fault's number, which leaves the faulty one in the variable. The
  // row index goes in as well because googletest needs distinct names and two rows may share their
  // text.
  std::istringstream in(row.param.script);
  std::string line;
  for (int i = 0; i < row.param.line; ++i) std::getline(in, line);
  return test::caseName(row.index, line);
}

class InputScriptRejects : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptRejects, TheFirstFaultWithItsLine) {
  const BadLine& c = GetParam();
  try {
    parse(c.script);
    // Reached only if parse returned. An exception of another type is not caught here and fails
    // the row through googletest.
    FAIL() << "accepted: " << c.script;
  } catch (const InputScriptError& e) {
    EXPECT_EQ(e.line(), c.line);
    // Checks the place as it reads in the message, while the line above checks the number the
    // exception carries for callers.
    EXPECT_THAT(e.what(), StartsWith("test.txt:" + std::to_string(c.line) + ": "));
    EXPECT_THAT(e.what(), HasSubstr(c.gist));
  }
}

INSTANTIATE_TEST_SUITE_P(
    InputScript, InputScriptRejects,
    ::testing::Values(
        // time
        BadLine{"0 key Space\nsoon key Space\n", 2, "expected a time in seconds, got 'soon'"},
        BadLine{"1.5s key Space\n", 1, "got '1.5s'"}, BadLine{"-1 key Space\n", 1, "must not be negative"},
        BadLine{"nan key Space\n", 1, "expected a time in seconds, got 'nan'"},
        BadLine{"inf quit\n", 1, "expected a time in seconds, got 'inf'"},
        BadLine{"2 key Space\n\n# later\n1.5 key Space\n", 4, "time 1.5 is earlier than 2 on line 1"},
        BadLine{"3   # no action\n", 1, "expected an action after the time"},
        BadLine{"0 jump\n", 1, "unknown action 'jump'"}, BadLine{"0 Key Space\n", 1, "unknown action 'Key'"},
        // key
        BadLine{"0 key\n", 1, "expected a key name"}, BadLine{"0 key Escape\n", 1, "unknown key 'Escape'"},
        BadLine{"0 key Space Return\n", 1, "unexpected extra argument 'Return'"},
        // axis
        BadLine{"0 axis Vertical 1\n", 1, "unknown axis 'Vertical'"},
        BadLine{"0 axis Horizontal\n", 1, "expected an axis name and a value"},
        BadLine{"0 axis Horizontal left\n", 1, "got 'left'"},
        BadLine{"0 axis Horizontal 1.5\n", 1, "from -1 to 1, got '1.5'"},
        BadLine{"0 axis Horizontal 1,0\n", 1, "got '1,0'"},
        // pointer
        BadLine{"0 pointer 10\n", 1, "expected X and Y"}, BadLine{"0 pointer 10 top\n", 1, "pointer Y, got 'top'"},
        BadLine{"0 pointer 1 2 3\n", 1, "unexpected extra argument '3'"},
        // button
        BadLine{"0 button 0 sideways\n", 1, "expected 'down' or 'up' after the button number, got 'sideways'"},
        BadLine{"0 button 1\n", 1, "expected 'down' or 'up' after the button number, got nothing"},
        BadLine{"0 button 2 down\n", 1, "button number (0 or 1) after 'button', got '2'"},
        BadLine{"0 button left down\n", 1, "got 'left'"},
        // named objects
        BadLine{"0 click   # nothing to click\n", 1, "expected an object name after 'click'"},
        BadLine{"0 release\n", 1, "expected an object name after 'release'"},
        BadLine{"0 slider Music Volume\n", 1, "slider value (a number) at the end of the line, got 'Volume'"},
        BadLine{"0 slider 0.5\n", 1, "expected a slider name and then a value"},
        // call
        BadLine{"0 call Garage\n", 1, "expected TYPE.OPERATION, two identifiers joined by '.', got 'Garage'"},
        BadLine{"0 call Garage.\n", 1, "got 'Garage.'"},
        BadLine{"0 call Garage.next.car\n", 1, "got 'Garage.next.car'"},
        BadLine{"0 call 1Garage.next\n", 1, "got '1Garage.next'"},
        BadLine{"0 call Garage.next two\n", 1, "call argument, got 'two'"},
        BadLine{"0 call Garage.next 1 2\n", 1, "unexpected extra argument '2'"},
        // quit
        BadLine{"0 quit now\n", 1, "unexpected extra argument 'now'"},
        // hostile files: numbers beyond their type, control bytes, endless lines
        BadLine{"1e400 quit\n", 1, "expected a time in seconds, got '1e400'"},
        BadLine{"0 pointer 1e39 0\n", 1, "pointer X, got '1e39'"},
        BadLine{"0 call Garage.next -inf\n", 1, "call argument, got '-inf'"},
        BadLine{"0 axis Horizontal nan\n", 1, "from -1 to 1, got 'nan'"},
        BadLine{"0 quit\n0 click Pl" + std::string(1, '\0') + "ay\n", 2,
                "unexpected control character 0x00 at column 11"},
        BadLine{"0 click \x1B[2J\n", 1, "unexpected control character 0x1B at column 9"},
        BadLine{"0 quit\n0 click " + std::string(100000, 'x'), 2, "line is longer than 4096 characters"},
        BadLine{"0 click Menu\xC2\x85\n", 1, "unexpected control character U+0085 at column 13"},
        BadLine{"0 call Speed.\x80p\n", 1, "malformed UTF-8 (byte 0x80) at column 14"},
        BadLine{"0 call Speed.up\xC3\n", 1, "malformed UTF-8 (byte 0xC3) at column 16"},
        BadLine{"0 call Speed.yl\xC3\x28s\n", 1, "malformed UTF-8 (byte 0xC3) at column 16"},
        BadLine{"0 call Speed.\xC1\xB6\n", 1, "malformed UTF-8 (byte 0xC1)"},     // overlong 'v'
        BadLine{"0 click \xED\xA0\x80\n", 1, "malformed UTF-8 (byte 0xED)"},      // a surrogate
        BadLine{"0 click \xF4\x90\x80\x80\n", 1, "malformed UTF-8 (byte 0xF4)"},  // past U+10FFFF
        BadLine{"0 call Speed.vaikeus\xC3\xB6 two\n", 1, "call argument, got 'two'"}),
    nameOf);

}  // namespace
}  // namespace lumora
