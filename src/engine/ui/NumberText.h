#pragma once
// The one way numbers become label text: the shortest general form with at most 7 significant
// digits. Whole numbers below 10,000,000 show as plain digits ("2", "1234"), fractions as short
// as they go ("0.1", "5.00002"), larger or tinier values in exponent form ("1.234568E+07").

#include <string>

namespace lumora {

std::string numberText(float value);

/// A whole number with its thousands grouped as the player's language groups them ("1,240",
/// "-20,000" in English), for the texts that read like sentences; anything else as numberText
/// writes it. numberText stays the same in every language, for files and the command line.
std::string groupedNumberText(float value);

/// A place in a list in the player's language: "1st", "2nd", "3rd", "4th", "11th", "12th", "21st",
/// "1,012th" in English.
std::string ordinalText(int place);

}  // namespace lumora
