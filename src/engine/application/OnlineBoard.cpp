/*
 * Gives the answers of a game without a board: opting in and reading the pages both yield the same
 * message, a run has no state, and requests for pages or a race are dropped.
 */
#include "engine/application/OnlineBoard.h"
#include "engine/text/Translate.h"

namespace lumora {

namespace {
constexpr const char* kNoBoard = trMark("This game has no online board");
}  // namespace

std::string OnlineBoard::optIn(const std::string&, const std::string&) { return kNoBoard; }

std::optional<OnlineBoard::RunState> OnlineBoard::runAfter(std::uint64_t, const std::string&, int) const {
  return std::nullopt;
}

void OnlineBoard::askPages(const std::string&, int) {}

OnlineBoard::Pages OnlineBoard::pages() const { return {Pages::State::Failed, kNoBoard, {}, {}, {}}; }

void OnlineBoard::race(const std::string&, const std::string&, int) {}

}  // namespace lumora
