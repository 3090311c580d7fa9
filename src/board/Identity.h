#pragma once
// Who submits: no accounts, a player is a random 256-bit key that only its game knows, of which
// the board keeps the SHA-256, and a name the player chooses and may change.

#include <optional>
#include <string>

namespace lumora::board {

/// SHA-256 of `bytes`, as 64 lowercase hex digits (a run's id, a key's stored form).
std::string sha256Hex(const std::string& bytes);

/// The key of an "Authorization: Bearer <64 lowercase hex>" header, or nullopt when the header is
/// missing or not of that form.
std::optional<std::string> bearerKey(const std::string& authorization);

/// "%xx" escapes decoded (a name travels percent-encoded in a header); nullopt for a broken escape.
std::optional<std::string> percentDecoded(const std::string& text);

}  // namespace lumora::board
