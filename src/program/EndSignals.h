#pragma once
// SIGTERM, SIGINT and SIGHUP, taken alike by a game in a window or headless: while an EndSignals
// lives, such a signal only marks the game to end; the loop ends its frame, the game saves its
// progress and keeps its run as when it ends by itself, and the program exits 128 + the
// signal's number, as a shell expects of a program ended by it.

namespace lumora {

class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  /// The signal received since the first EndSignals was made, or 0.
  static int received();
  /// The exit status for it: 128 + its number, or `otherwise` when none came.
  static int status(int otherwise) { return received() ? 128 + received() : otherwise; }
};

}  // namespace lumora
