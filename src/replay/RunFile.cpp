/*
 * Turns a run into bytes and back. RunWriter appends a header, frames that hold what differs from
 * the frame before, an end record and a checksum; RunReader takes the same fields in the same
 * order and checks them as they arrive. Both sides keep a previous_ frame, and the two must change
 * in step or later frames decode wrongly. What the reader consumes passes through its bytes(),
 * which also keeps the position for error messages and the running checksum that end() compares.
 * The order of the calls is the format itself, so a write and its matching read have to change
 * together.
 */
#include "replay/RunFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/scene/DataFile.h"
#include "engine/scene/SceneLoader.h"

namespace lumora {

// Numbers are copied between memory and file as they lie, with no byte swapping, so a big-endian
// build would read and write them reversed.
static_assert(std::endian::native == std::endian::little, "run files are little-endian, as the machine");

namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'R', 'U', 'N', '\n'};
constexpr std::uint8_t kFrameTag = 'F';
constexpr std::uint8_t kEndTag = 'E';
// What a frame record holds besides its tag and these flags: only what changed since the frame
// before it (the first frame is compared with RunFrame's defaults), and what it has.
constexpr std::uint8_t kNewDt = 1, kNewDisplay = 2, kNewInput = 4, kCalls = 8, kPlacements = 16;
// Bit 5, just above the five flags format 1 knows; the shift that checks the flags in nextFrame
// depends on this placing.
constexpr std::uint8_t kNewDtFloat = 32;
// Format 2: which parts of a new input follow.
constexpr std::uint8_t kInputKeys = 1, kInputAxis = 2, kInputPointer = 4,
                       kInputButtons = 8;  // format 2: the new dt is exactly a 32-bit float, written as one

constexpr std::size_t kLongestName = RunLimits::kLongestName;
constexpr std::uint32_t kMostStoreKeys = RunLimits::kMostStoreKeys;
constexpr std::uint32_t kMostCalls = RunLimits::kMostCalls;
constexpr std::uint32_t kMostPlacements = RunLimits::kMostPlacements;
constexpr std::uint32_t kMostCarParts = RunLimits::kMostCarParts;
constexpr int kLargestDisplay = RunLimits::kLargestDisplay;

// Packs two buttons into 0..3, the first in the low bit: {false, true} gives 2. The reader refuses
// anything above 3.
std::uint8_t bits(const std::array<bool, 2>& b) { return static_cast<std::uint8_t>(b[0] | (b[1] << 1)); }

}  // namespace

// The recorder and the reader both ask this, so a call the recorder lets through is not refused
// here when its file is read back.
bool isPlayerCall(const OutsideCall& c) {
  if (c.path.empty()) return false;  // a press is of one control, never of whatever comes first
  if (c.type == "Button")
    return !c.argument && (c.operation == "click" || c.operation == "press" || c.operation == "release");
  return c.type == "Slider" && c.operation == "setValue" && c.argument.has_value();
}

// The compiler's version is part of the text and header() compares the whole of it, so the same
// release built with another compiler counts as another build.
std::string thisBuild() { return "lumora " LUMORA_VERSION " (" __VERSION__ ")"; }

// ---- Writer -------------------------------------------------------------------------------

void RunWriter::text(const std::string& s) {
  // The length comes first, in bytes and not characters, and no terminator follows: "abc" takes 4
  // + 3 = 7 bytes.
  u32(static_cast<std::uint32_t>(s.size()));
  bytes(s.data(), s.size());
}

void RunWriter::vec(const Vec3& v) {
  f32(v.x);
  f32(v.y);
  f32(v.z);
}

// Seven floats, 28 bytes, with w last; RunReader::placement reads them in this order.
void RunWriter::placement(const RunPlacement& p) {
  vec(p.position);
  f32(p.rotation.x);
  f32(p.rotation.y);
  f32(p.rotation.z);
  f32(p.rotation.w);
}

// RunReader::start mirrors this field by field. Optional parts are led by a 0 or 1 byte that tells
// the reader whether, or how, to take what follows.
void RunWriter::start(const RunStart& s) {
  text(s.scene);
  u32(static_cast<std::uint32_t>(s.level));
  u32(static_cast<std::uint32_t>(s.car));
  f64(s.clock.now);
  f64(s.clock.owed);
  u64(s.clock.frames);
  u64(s.clock.fixedSteps);
  for (std::uint64_t w : s.random) u64(w);
  f32(s.input.horizontal);
  // Flag i becomes bit i: flags 0 and 2 set give 1 + 4 = 5.
  std::uint8_t unseen = 0;
  for (std::size_t i = 0; i < s.input.unseen.size(); ++i)
    unseen = static_cast<std::uint8_t>(unseen | (s.input.unseen[i] << i));
  u8(unseen);
  placement({s.carPosition, s.carRotation});
  u8(s.backfire ? 1 : 0);
  if (s.backfire) {
    f32((*s.backfire)[0]);
    f32((*s.backfire)[1]);
  }
  u32(static_cast<std::uint32_t>(s.spawners.size()));
  for (const RunSpawner& r : s.spawners) {
    u8(static_cast<std::uint8_t>(r.kind));
    u8(r.spawning ? 1 : 0);
    u8(r.point);
    u8(r.present);
    // An idle spawner's due time is written as 0 whatever it holds, because the reader refuses any
    // other value there. The spawn point of a missing pickup is zeroed below for the same reason.
    f64(r.spawning ? r.due : 0);
    u8(r.placedAt ? 1 : 0);
    u8(r.placedAt.value_or(0));
    u8(r.placedTemplate);
  }
}

void RunWriter::header(const RunHeader& h) {
  // This writer produces format 2 alone, whose header cannot be read without a start, so a missing
  // one stops the write before any byte is appended.
  if (!h.start) throw std::logic_error("a run file begins with its run's start");
  bytes(kMagic, sizeof kMagic);
  u32(kRunFormatVersion);
  text(h.build);
  start(*h.start);
  // The same test decides the count and the loop below. If they differed, the reader would take a
  // key for a frame, or a frame for a key.
  auto readable = [](const std::string& key) { return key.size() <= kLongestName && isUtf8(key); };
  u32(static_cast<std::uint32_t>(std::ranges::count_if(h.store, [&](const auto& kv) { return readable(kv.first); })));
  for (const auto& [key, value] : h.store) {
    if (!readable(key)) continue;
    text(key);
    f32(value);
  }
}

// Compares the frame with previous_, writes a byte of flags for what differs, then those parts in
// a fixed order. One writer must therefore write all frames of a file, from the first on.
void RunWriter::frame(const RunFrame& f) {
  const RunFrame& was = previous_;
  // True when dt survives the trip through a float unchanged: 0.25 does and costs 4 bytes, 1.0 /
  // 60 does not and costs 8. The longest frame, 1.0 / 3, also takes the 8 bytes; its nearest float
  // is slightly larger and would fail the reader's limit.
  const bool dtIsFloat = static_cast<double>(static_cast<float>(f.dt)) == f.dt;
  std::uint8_t changes = static_cast<std::uint8_t>(
      (f.dt != was.dt ? (dtIsFloat ? kNewDtFloat : kNewDt) : 0) |
      (f.width != was.width || f.height != was.height ? kNewDisplay : 0) | (!(f.input == was.input) ? kNewInput : 0) |
      (!f.calls.empty() ? kCalls : 0) | (!f.placements.empty() ? kPlacements : 0));
  u8(kFrameTag);
  u8(changes);
  if (changes & kNewDt) f64(f.dt);
  if (changes & kNewDtFloat) f32(static_cast<float>(f.dt));
  if (changes & kNewDisplay) {
    u32(static_cast<std::uint32_t>(f.width));
    u32(static_cast<std::uint32_t>(f.height));
  }
  if (changes & kNewInput) {
    // Only the parts of the input that changed: a player steering changes the axis alone.
    const Input::Pending &now = f.input, &before = was.input;
    const bool pointerMoved = !(now.pointer == before.pointer);
    // The three button states travel together: a change in one writes all three bytes.
    const bool buttons = now.held != before.held || now.down != before.down || now.up != before.up;
    u8(static_cast<std::uint8_t>((now.keys != before.keys ? kInputKeys : 0) |
                                 (now.horizontalTarget != before.horizontalTarget ? kInputAxis : 0) |
                                 (pointerMoved ? kInputPointer : 0) | (buttons ? kInputButtons : 0)));
    if (now.keys != before.keys) {
      std::uint8_t keys = 0;
      for (std::size_t i = 0; i < now.keys.size(); ++i) keys = static_cast<std::uint8_t>(keys | (now.keys[i] << i));
      u8(keys);
    }
    if (now.horizontalTarget != before.horizontalTarget) f32(now.horizontalTarget);
    if (pointerMoved) {
      f32(now.pointer.x);
      f32(now.pointer.y);
    }
    if (buttons) {
      u8(bits(now.held));
      u8(bits(now.down));
      u8(bits(now.up));
    }
  }
  if (changes & kCalls) {
    u32(static_cast<std::uint32_t>(f.calls.size()));
    for (const OutsideCall& c : f.calls) {
      text(c.path);
      u32(c.ordinal);
      text(c.type);
      text(c.operation);
      // A call without an argument still writes a float, 0, so the record has the same shape
      // either way; the reader insists on that 0.
      u8(c.argument ? 1 : 0);
      f32(c.argument.value_or(0));
    }
  }
  if (changes & kPlacements) {
    u32(static_cast<std::uint32_t>(f.placements.size()));
    for (const RunPlacement& p : f.placements) placement(p);
  }
  // Calls and placements are left out, since they belong to one frame and are not carried into the
  // next.
  previous_.dt = f.dt;
  previous_.width = f.width;
  previous_.height = f.height;
  previous_.input = f.input;
}

// `whole` must hold the file from its first byte, as the checksum is taken over all of the string.
void RunWriter::end(std::string& whole, const RunEnd& e) {
  endRecord(whole, e);
  RunChecksum sum;
  sum.add(whole.data(), whole.size());
  appendChecksum(whole, sum);
}

// A fresh writer will do, because the end record is written in full and does not depend on the
// frame before.
void RunWriter::endRecord(std::string& tail, const RunEnd& e) {
  RunWriter w;
  w.out_ = &tail;
  w.endPart(e);
}

// Appends the 8 bytes without adding them to `sum`: the checksum does not cover itself.
void RunWriter::appendChecksum(std::string& out, const RunChecksum& sum) {
  std::uint64_t v = sum.value();
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void RunWriter::endPart(const RunEnd& e) {
  u8(kEndTag);
  text(e.scene);
  u32(static_cast<std::uint32_t>(e.level));
  u32(e.firstFrame);
  u32(e.frames);
  f32(e.score);
  placement(e.finalPlacement);
  u32(static_cast<std::uint32_t>(e.car.size()));
  for (const RunCarPart& part : e.car) {
    text(part.model);
    vec(part.color);
    placement(part.local);
    vec(part.scale);
  }
}

// ---- Reader -------------------------------------------------------------------------------

void RunReader::fail(const std::string& what) const {
  // at_ counts the bytes already taken, so a refused value is reported at the byte just after it:
  // an unknown format, behind 8 magic bytes and 4 of version, is named at byte 12.
  throw RunFileError("at byte " + std::to_string(at_) + ": " + what);
}

// A short read fails before at_ and sum_ move, so both describe exactly the bytes handed out.
void RunReader::bytes(void* p, std::size_t n) {
  if (!in_.read(static_cast<char*>(p), static_cast<std::streamsize>(n))) fail("the file ends early");
  at_ += n;
  sum_.add(p, n);
}

std::uint8_t RunReader::u8() {
  std::uint8_t v = 0;
  bytes(&v, 1);
  return v;
}

std::uint32_t RunReader::u32() {
  std::uint32_t v = 0;
  bytes(&v, 4);
  return v;
}

// The limit is checked before the caller sizes anything by the result, so a damaged count cannot
// ask for gigabytes. `most` itself is allowed.
std::uint32_t RunReader::count(std::uint32_t most, const char* what) {
  std::uint32_t n = u32();
  if (n > most) fail(std::string("too many ") + what + ": " + std::to_string(n) + ", at most " + std::to_string(most));
  return n;
}

std::uint64_t RunReader::u64() {
  std::uint64_t v = 0;
  bytes(&v, 8);
  return v;
}

float RunReader::f32() {
  float v = 0;
  bytes(&v, 4);
  // Range checks further on rely on this: NaN is neither below -1 nor above 1 and would pass them.
  if (!std::isfinite(v)) fail("a number that is not finite");
  return v;
}

double RunReader::f64() {
  double v = 0;
  bytes(&v, 8);
  if (!std::isfinite(v)) fail("a number that is not finite");
  return v;
}

// Checks the length before making the string, and the encoding once the bytes are in. An empty
// text is accepted here; callers that need a name test for that themselves.
std::string RunReader::text(std::size_t most, const char* what) {
  std::uint32_t n = u32();
  if (n > most) fail(std::string(what) + " of " + std::to_string(n) + " bytes, at most " + std::to_string(most));
  std::string s(n, '\0');
  bytes(s.data(), n);
  if (!isUtf8(s)) fail(std::string(what) + " that is not UTF-8 text");
  return s;
}

Vec3 RunReader::vec() {
  Vec3 v;
  v.x = f32();
  v.y = f32();
  v.z = f32();
  return v;
}

RunPlacement RunReader::placement() {
  RunPlacement p;
  p.position = vec();
  p.rotation.x = f32();
  p.rotation.y = f32();
  p.rotation.z = f32();
  p.rotation.w = f32();
  return p;
}

RunHeader RunReader::header() {
  char magic[sizeof kMagic];
  bytes(magic, sizeof magic);
  if (std::memcmp(magic, kMagic, sizeof magic) != 0) fail("not a Lumora run file");
  std::uint32_t version = u32();
  // Kept before the check because later reads, and placementEvery(), choose their layout by it.
  version_ = version;
  if (version != kRunFormatVersion && version != 1) {
    fail("a run file of format " + std::to_string(version) + "; this Lumora reads format " +
         std::to_string(kRunFormatVersion));
  }
  RunHeader h;
  h.build = text(kLongestName, "a build name");
  if (h.build != thisBuild()) {
    // Thrown without fail(), so no byte position is given: the file may be well formed and merely
    // come from elsewhere.
    throw RunFileError("recorded by " + printable(h.build) + "; this is " + thisBuild() +
                       ", which may play it differently, so it is not played");
  }
  if (version_ == 1) {
    h.seed = u64();
    h.startScene = text(kLongestName, "a scene name");
    if (!isPlainAssetName(h.startScene)) fail("\"" + printable(h.startScene) + "\" is not a scene name");
  } else {
    h.start = start();
    h.startScene = h.start->scene;
  }
  store(h);
  return h;
}

RunStart RunReader::start() {
  RunStart s;
  s.scene = text(kLongestName, "a scene name");
  if (!isPlainAssetName(s.scene)) fail("\"" + printable(s.scene) + "\" is not a scene name");
  std::uint32_t level = u32();
  // Tested while still unsigned, so a negative level, stored as a huge number, is refused before
  // the cast.
  if (level < 1 || level > 4) fail("a speed level outside 1..4");
  s.level = static_cast<int>(level);
  std::uint32_t car = u32();
  if (car < 1 || car > 6) fail("a car outside 1..6");
  s.car = static_cast<int>(car);
  s.clock.now = f64();
  s.clock.owed = f64();
  s.clock.frames = u64();
  s.clock.fixedSteps = u64();
  for (std::uint64_t& w : s.random) w = u64();
  s.input.horizontal = f32();
  std::uint8_t unseen = u8();
  // Any bit left after the shift stands for a key at or past keyCount.
  if (unseen >> keyCount) fail("a key that does not exist");
  for (std::size_t i = 0; i < s.input.unseen.size(); ++i) s.input.unseen[i] = (unseen >> i) & 1;
  RunPlacement car0 = placement();
  s.carPosition = car0.position;
  s.carRotation = car0.rotation;
  std::uint8_t backfire = u8();
  if (backfire > 1) fail("expected 0 or 1 for whether the car backfires");
  // Braces evaluate their items from left to right, so the first float read is element 0; as
  // arguments of a function call the order would not be fixed.
  if (backfire) s.backfire = std::array<float, 2>{f32(), f32()};
  s.spawners.resize(count(RunLimits::kMostSpawners, "spawners"));
  for (RunSpawner& r : s.spawners) {
    std::uint8_t kind = u8();
    // Checked before the cast, so that no enum value outside the three kinds is made.
    if (kind > 2) fail("a spawner of no kind");
    r.kind = static_cast<RunSpawner::Kind>(kind);
    std::uint8_t spawning = u8();
    if (spawning > 1) fail("expected 0 or 1 for whether a spawner is placing");
    r.spawning = spawning;
    r.point = u8();
    r.present = u8();
    r.due = f64();
    if (!r.spawning && r.due != 0) fail("a spawner due to place nothing");
    std::uint8_t placed = u8();
    if (placed > 1) fail("expected 0 or 1 for whether a pickup stands");
    std::uint8_t at = u8();
    if (!placed && at != 0) fail("a spawn point of no pickup");
    if (placed) r.placedAt = at;
    r.placedTemplate = u8();
  }
  return s;
}

void RunReader::store(RunHeader& h) {
  std::uint32_t keys = count(kMostStoreKeys, "saved keys");
  for (std::uint32_t i = 0; i < keys; ++i) {
    std::string key = text(kLongestName, "a saved key");
    float value = 0;
    bytes(&value, 4);  // saved values come back exactly, NaN included
    // emplace returns false for a key already there, where plain assignment would silently let the
    // later value win.
    if (!h.store.emplace(std::move(key), value).second) fail("a saved key given twice");
  }
}

// Starts from a copy of the last frame and overwrites the parts the flags name. The end tag is
// consumed here, which is why end() may run only after this has returned false.
bool RunReader::nextFrame(RunFrame& f) {
  std::uint8_t tag = u8();
  if (tag == kEndTag) {
    endSeen_ = true;
    return false;
  }
  if (tag != kFrameTag) fail("expected a frame or the end");
  // Tested after the end tag, so a file of exactly kMostFrames frames can still end.
  if (frames_ >= RunLimits::kMostFrames) fail("more than " + std::to_string(RunLimits::kMostFrames) + " frames");
  std::uint8_t changes = u8();
  // Format 1 allows flags up to 31 and format 2 up to 63: the value 32 leaves 1 after a shift by
  // 5, and 0 after a shift by 6.
  if (changes >> (version_ == 1 ? 5 : 6)) fail("a frame with parts this format does not have");
  if ((changes & kNewDt) && (changes & kNewDtFloat)) fail("a frame with two times");
  // Drops whatever `f` held, the last frame's calls and placements included.
  f = previous_;
  if (changes & kNewDt) {
    f.dt = f64();
    if (f.dt < 0) fail("a frame of negative time");
    // Format 1 kept a frame's time as the window measured it; the world plays no more of it
    // than kLongestFrame, so that is what it is read as.
    const double longest = version_ == 1 ? RunLimits::kLongestOldFrame : RunLimits::kLongestFrame;
    if (f.dt > longest) fail("a frame of " + std::to_string(f.dt) + " s, longer than any frame plays");
    // A format 1 frame of 2 s passes the check above and becomes 1/3 s. The shortened time also
    // goes into previous_, so following frames without a new time repeat it.
    f.dt = std::min(f.dt, RunLimits::kLongestFrame);
  }
  if (changes & kNewDtFloat) {
    f.dt = static_cast<double>(f32());
    if (f.dt < 0) fail("a frame of negative time");
    if (f.dt > RunLimits::kLongestFrame) fail("a frame of " + std::to_string(f.dt) + " s, longer than any frame plays");
  }
  if (changes & kNewDisplay) {
    std::uint32_t w = u32(), h = u32();
    if (w < 1 || h < 1 || w > kLargestDisplay || h > kLargestDisplay) fail("a display size out of range");
    f.width = static_cast<int>(w);
    f.height = static_cast<int>(h);
  }
  if (changes & kNewInput) {
    // Format 1 gave the whole input; format 2 says which parts of it changed.
    const std::uint8_t parts = version_ == 1 ? 0xf : u8();
    // Format 1's fixed 0xf always passes; in format 2 the valid values are 1 to 15.
    if (parts == 0 || parts >> 4) fail("an input change of no part");
    if (parts & kInputKeys) {
      std::uint8_t keys = u8();
      if (keys >> keyCount) fail("a key that does not exist");
      for (std::size_t i = 0; i < f.input.keys.size(); ++i) f.input.keys[i] = (keys >> i) & 1;
    }
    if (parts & kInputAxis) {
      f.input.horizontalTarget = f32();
      if (f.input.horizontalTarget < -1 || f.input.horizontalTarget > 1) fail("an axis target outside -1..1");
    }
    if (parts & kInputPointer) {
      f.input.pointer.x = f32();
      f.input.pointer.y = f32();
    }
    if (parts & kInputButtons) {
      for (std::array<bool, 2>* b : {&f.input.held, &f.input.down, &f.input.up}) {
        std::uint8_t v = u8();
        if (v > 3) fail("a pointer button that does not exist");
        (*b)[0] = v & 1;
        (*b)[1] = (v >> 1) & 1;
      }
    }
    // Must run while previous_ still holds the last frame. Format 1 is exempt, as its whole input
    // may repeat a value.
    if (version_ >= 2 && f.input == previous_.input) fail("an input change that changes nothing");
  }
  // Placed before the calls and placements are read, so previous_ never holds any and they do not
  // leak into the next frame.
  previous_ = f;
  f.calls.resize((changes & kCalls) ? count(kMostCalls, "calls in a frame") : 0);
  for (OutsideCall& c : f.calls) {
    c.path = text(kLongestName * 8, "an object path");
    c.ordinal = u32();
    c.type = text(kLongestName, "a type name");
    c.operation = text(kLongestName, "an operation name");
    std::uint8_t has = u8();
    if (has > 1) fail("expected 0 or 1 for whether a call has an argument");
    float argument = f32();
    if (!has && argument != 0) fail("an argument given to a call that has none");
    c.argument = has ? std::optional<float>(argument) : std::nullopt;
    if (!isPlayerCall(c)) fail("a call no player can make (" + printable(c.type + "." + c.operation) + ")");
  }
  f.placements.resize((changes & kPlacements) ? count(kMostPlacements, "placements in a frame") : 0);
  for (RunPlacement& p : f.placements) p = placement();
  // Counted once the whole frame has been read; end() compares this with the number in the end
  // record.
  ++frames_;
  return true;
}

RunEnd RunReader::end() {
  if (!endSeen_) fail("the end record is read after the frames");
  RunEnd e;
  e.scene = text(kLongestName, "a scene name");
  if (!isPlainAssetName(e.scene)) fail("\"" + printable(e.scene) + "\" is not a scene name");
  std::uint32_t level = u32();
  if (level < 1 || level > 4) fail("a speed level outside 1..4");
  e.level = static_cast<int>(level);
  e.firstFrame = u32();
  e.frames = u32();
  if (e.frames != frames_)
    fail("the end says " + std::to_string(e.frames) + " frames; the file holds " + std::to_string(frames_));
  // Also refuses a file of no frames, since 0 >= 0.
  if (e.firstFrame >= e.frames) fail("the run begins after the last frame");
  e.score = f32();
  e.finalPlacement = placement();
  e.car.resize(count(kMostCarParts, "car models"));
  for (RunCarPart& part : e.car) {
    part.model = text(kLongestName, "a model name");
    if (!isPlainAssetName(part.model)) fail("\"" + printable(part.model) + "\" is not a model name");
    part.color = vec();
    part.local = placement();
    part.scale = vec();
  }
  if (version_ >= 2) {
    // Taken before the stored checksum is read, because u64() would add those 8 bytes to sum_ as
    // well.
    const std::uint64_t expected = sum_.value();
    const std::uint64_t written = u64();
    if (in_.peek() != std::char_traits<char>::eof()) fail("more after the end record");
    if (written != expected) fail("the checksum does not match the file: it was changed after it was written");
  }
  if (in_.peek() != std::char_traits<char>::eof()) fail("more after the end record");
  return e;
}

// The frames are decoded and dropped: the end record can be found only by going through them, and
// doing so checks them and feeds the frame count and the checksum.
RunEnd readRunEnd(std::istream& in) {
  RunReader reader(in);
  reader.header();
  RunFrame frame;
  while (reader.nextFrame(frame)) {
  }
  return reader.end();
}

}  // namespace lumora
