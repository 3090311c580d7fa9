#pragma once
// Scene texts written once for both tracks: "$" stands wherever a track-2 name differs by its
// suffix ("SpeedSettings$" is "SpeedSettings" on the first track and "SpeedSettings2" on the
// second), and forTrack fills it in for the track a test runs on.

#include <string>

namespace lumora::test {

/// What the track's component names end in: "" on the first track, "2" on the second.
template <class Track>
inline const std::string kTrackSuffix = Track::number == 1 ? "" : "2";

/// `json` with every "$" replaced by the track's suffix.
template <class Track>
std::string forTrack(std::string json) {
  for (std::size_t at = json.find('$'); at != std::string::npos; at = json.find('$', at)) {
    json.replace(at, 1, kTrackSuffix<Track>);
  }
  return json;
}

}  // namespace lumora::test
