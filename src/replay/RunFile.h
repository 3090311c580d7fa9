#pragma once
// A recorded run: the file format (docs/replays.md), its writer and its reader.
//
// A file is a header (build, seed, start scene, the saved progress at the start), one record
// per frame from the start of the game (its dt, the display's size, the input written for it,
// the outside calls delivered in it, the car's placement after each fixed step while a run was
// on) and an end record: the run the file keeps (its scene, speed level, first frame, score,
// the car's last placement and its look). Replaying the frames from a fresh world with that
// seed and progress plays the same game again, which is how a run is verified.
//
// Files are outside input: the reader checks every size, count, number and name, and refuses
// anything else with RunFileError naming the byte where it went wrong.

#include <cstdint>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/World.h"
#include "replay/RunStart.h"

namespace lumora {

struct RunFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Format 2 begins at the run: its header holds the state the run starts from (RunStart), its
/// frames are the run's, and a checksum of the whole file follows its end record. Format 1 began
/// at the game's launch and had no checksum; its files are still read, verified and raced.
inline constexpr std::uint32_t kRunFormatVersion = 2;

/// What a run file may hold at most, for the writer and the reader alike: the recorder keeps no
/// run that passes one of them (and says so), so that every run it keeps can be read back. Far
/// past any real game, small enough that nothing a file says makes a reader spend much.
struct RunLimits {
  static constexpr std::size_t kLongestName = 1024;       ///< bytes of a name, key or build
  static constexpr std::uint32_t kMostStoreKeys = 10000;  ///< saved keys in the header
  static constexpr std::uint32_t kMostCalls = 256;        ///< presses of controls in one frame
  static constexpr std::uint32_t kMostPlacements = 20;    ///< per frame: a frame runs at most 17 fixed steps
  static constexpr std::uint32_t kMostCarParts = 64;      ///< models of the car's look
  static constexpr int kLargestDisplay = 16384;           ///< pixels a side
  /// Seconds a frame may take: what World::frame lets one frame add to the game's time.
  static constexpr double kLongestFrame = 1.0 / 3;
  /// Seconds a frame of format 1 may say it took (read as kLongestFrame, as the world plays it).
  static constexpr double kLongestOldFrame = 60;
  /// Frames in a file: four hours of play at 250 frames a second.
  static constexpr std::uint32_t kMostFrames = 4u * 3600 * 250;
  /// Fixed steps of one run: 30 minutes of driving.
  static constexpr std::uint32_t kMostRunSteps = 30 * 60 * 50;
  /// Bytes of a whole file.
  static constexpr std::uintmax_t kLargestFile = 64u << 20;
  /// Spawners in a run's start.
  static constexpr std::uint32_t kMostSpawners = 16;
  /// Format 2 keeps the car's placement after every 10th fixed step of a run (its first, its
  /// eleventh...): five a second, enough to catch a run that goes otherwise and to draw its ghost
  /// between them.
  static constexpr std::uint32_t kPlacementEvery = 10;
};

/// The checksum a run file ends with: 64-bit FNV-1a over every byte before it. Any one byte
/// changed changes it.
class RunChecksum {
 public:
  void add(const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001b3ull;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

/// The program and build that recorded a run: a run is only ever played by the same one, as
/// another may simulate the game differently.
std::string thisBuild();

struct RunPlacement {
  Vec3 position;
  Quat rotation;
  bool operator==(const RunPlacement&) const = default;
};

struct RunHeader {
  std::string build;                   ///< thisBuild() of the recording program
  std::uint64_t seed = 0;              ///< format 1: the game's random seed
  std::string startScene;              ///< the scene the file's first frame plays in
  std::map<std::string, float> store;  ///< the saved progress as the file's first frame began
  std::optional<RunStart> start;       ///< format 2: the state the run starts from
};

struct RunFrame {
  double dt = 1.0 / 60;                  ///< the seconds World::frame was given, >= 0
  int width = 1280, height = 720;        ///< the display's size in pixels, 1..16384
  Input::Pending input;                  ///< written before the frame
  std::vector<OutsideCall> calls;        ///< delivered in the frame, in order
  std::vector<RunPlacement> placements;  ///< the car's after each fixed step of a run on in the frame
};

/// One model of the car, for its ghost: placed relative to the car's own placement.
struct RunCarPart {
  std::string model;
  Vec3 color{1, 1, 1};
  RunPlacement local;
  Vec3 scale{1, 1, 1};
  bool operator==(const RunCarPart&) const = default;
};

struct RunEnd {
  std::string scene;             ///< the track's scene
  int level = 1;                 ///< the speed level, 1..4
  std::uint32_t firstFrame = 0;  ///< the frame the run began in (counted from 0)
  std::uint32_t frames = 0;      ///< how many frames the file holds; the run ended in the last
  float score = 0;               ///< the run's points
  RunPlacement finalPlacement;   ///< the car's after the run's last fixed step
  std::vector<RunCarPart> car;   ///< how the car looks
};

/// Writes a run file, record by record, onto the end of `out`. A frame costs a few bytes when
/// nothing changed since the one before it (see docs/replays.md).
class RunWriter {
 public:
  explicit RunWriter(std::string& out) : out_(&out) {}
  /// Saved keys that no game reads (put in the store by hand: not text, or longer than any
  /// name) are left out, since the reader refuses them and the run would be lost.
  void header(const RunHeader& h);
  void frame(const RunFrame& f);
  /// Ends the whole file in `whole`: the end record, then the checksum of all of it.
  static void end(std::string& whole, const RunEnd& e);
  /// The end record alone, onto the last part of a file whose start is elsewhere; the file is
  /// closed by appendChecksum with the checksum of everything before it.
  static void endRecord(std::string& tail, const RunEnd& e);
  static void appendChecksum(std::string& out, const RunChecksum& sum);

 private:
  RunWriter() = default;
  void endPart(const RunEnd& e);
  void bytes(const void* p, std::size_t n) { out_->append(static_cast<const char*>(p), n); }
  void u8(std::uint8_t v) { bytes(&v, 1); }
  void u32(std::uint32_t v) { bytes(&v, 4); }
  void u64(std::uint64_t v) { bytes(&v, 8); }
  void f32(float v) { bytes(&v, 4); }
  void f64(double v) { bytes(&v, 8); }
  void text(const std::string& s);
  void vec(const Vec3& v);
  void placement(const RunPlacement& p);
  void start(const RunStart& s);

  std::string* out_ = nullptr;
  RunFrame previous_;  ///< what the last frame held; a frame writes only what differs
};

/// Reads a run file record by record: header(), then nextFrame() until it returns false, then
/// end(). Each throws RunFileError for anything malformed or past RunLimits; a build other than
/// this one is refused by header() (RunFileError, with both builds named), and a file whose
/// checksum does not match by end(). A frame's calls are only what a player can do: clicks,
/// presses and releases of a Button and moves of a Slider, each naming its control's path.
class RunReader {
 public:
  explicit RunReader(std::istream& in) : in_(in) {}
  /// The header; a format 2 header's start is checked for what a file can hold (applyStart
  /// checks it against the game).
  RunHeader header();
  std::uint32_t version() const { return version_; }
  /// The fixed steps of a run between two placements the file holds: 1 in format 1.
  std::uint32_t placementEvery() const { return version_ == 1 ? 1 : RunLimits::kPlacementEvery; }
  /// The next frame into `f`; false once the end record is reached.
  bool nextFrame(RunFrame& f);
  /// The end record; the file must end with it.
  RunEnd end();

 private:
  [[noreturn]] void fail(const std::string& what) const;
  void bytes(void* p, std::size_t n);
  std::uint8_t u8();
  std::uint32_t u32();
  std::uint32_t count(std::uint32_t most, const char* what);
  std::uint64_t u64();
  float f32();  ///< finite
  double f64();
  std::string text(std::size_t most, const char* what);
  Vec3 vec();
  RunPlacement placement();
  RunStart start();
  void store(RunHeader& h);

  std::istream& in_;
  RunFrame previous_;     ///< what the last frame held, which a frame holds again unless it says otherwise
  std::uint64_t at_ = 0;  ///< bytes read so far
  bool endSeen_ = false;
  std::uint32_t frames_ = 0;
  std::uint32_t version_ = kRunFormatVersion;
  RunChecksum sum_;  ///< of the bytes read so far
};

/// Whether a call is one a player can make with the pointer: a click, press or release of a
/// Button, or a Slider moved, on the control its path names. An input script's `call` of an
/// operation is none: a run holds only what a player can do.
bool isPlayerCall(const OutsideCall& call);

/// The end record of the run in `in`, reading the whole file through (throws RunFileError).
RunEnd readRunEnd(std::istream& in);

}  // namespace lumora
