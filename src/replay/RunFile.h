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

#include "platform/input/Input.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/World.h"

namespace lumora {

struct RunFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kRunFormatVersion = 1;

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
  std::uint64_t seed = 0;              ///< the game's random seed
  std::string startScene;              ///< the scene the game started in
  std::map<std::string, float> store;  ///< the saved progress as the game started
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
  static void end(std::string& out, const RunEnd& e);

 private:
  RunWriter() = default;
  void endRecord(const RunEnd& e);
  void bytes(const void* p, std::size_t n) { out_->append(static_cast<const char*>(p), n); }
  void u8(std::uint8_t v) { bytes(&v, 1); }
  void u32(std::uint32_t v) { bytes(&v, 4); }
  void u64(std::uint64_t v) { bytes(&v, 8); }
  void f32(float v) { bytes(&v, 4); }
  void f64(double v) { bytes(&v, 8); }
  void text(const std::string& s);
  void vec(const Vec3& v);
  void placement(const RunPlacement& p);

  std::string* out_ = nullptr;
  RunFrame previous_;  ///< what the last frame held; a frame writes only what differs
};

/// Reads a run file record by record: header(), then nextFrame() until it returns false, then
/// end(). Each throws RunFileError for anything malformed; a build other than this one is
/// refused by header() (RunFileError, with both builds named).
class RunReader {
 public:
  explicit RunReader(std::istream& in) : in_(in) {}
  RunHeader header();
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

  std::istream& in_;
  RunFrame previous_;     ///< what the last frame held, which a frame holds again unless it says otherwise
  std::uint64_t at_ = 0;  ///< bytes read so far
  bool endSeen_ = false;
  std::uint32_t frames_ = 0;
};

/// The end record of the run in `in`, reading the whole file through (throws RunFileError).
RunEnd readRunEnd(std::istream& in);

}  // namespace lumora
