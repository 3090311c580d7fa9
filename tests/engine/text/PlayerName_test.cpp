// The one rule for a board name, as the game and the board both apply it: what passes, and for
// each fault the words the player reads.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/PlayerName.h"

namespace lumora {
namespace {

TEST(PlayerName, PrintableUtf8OfOneToTwentyCharactersNotAllSpaces) {
  struct Row {
    std::string name;
    const char* fault;  // a part of the message; "" for a good name
  };
  const Row rows[] = {
      {"Holly", ""},
      {"Snowy Fox 42", ""},
      {"Åsa Öberg", ""},
      {"Tonttu 🎄 Ähtäri", ""},
      {" Holly ", ""},  // spaces around a name are the player's choice
      {std::string(20, 'x'), ""},
      {"ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ", ""},  // 20 characters in 40 bytes
      {"", "1 to 20"},
      {"   ", "only spaces"},
      {std::string(21, 'x'), "1 to 20"},
      {"tab\there", "control"},
      {"a\nb", "control"},
      {"bell\x07", "control"},
      {"a\x7f", "control"},
      {"\xC2\x85next line", "control"},          // NEL, a C1 control
      {"evil\xE2\x80\xAEgnp.exe", "invisible"},  // right-to-left override
      {"a\xe2\x81\xa6"
       "b",
       "invisible"},  // left-to-right isolate
      {"a\xe2\x80\x8f"
       "b",
       "invisible"},  // right-to-left mark
      {"zero\xE2\x80\x8Bwidth", "invisible"},
      {"bom\xEF\xBB\xBF", "invisible"},       // a byte order mark
      {"line\xE2\x80\xA8next", "invisible"},  // a line separator
      {"\xFF\xFE", "not UTF-8"},
      {"\xc0\xaf", "not UTF-8"},      // an overlong '/'
      {"\xed\xa0\x80", "not UTF-8"},  // a surrogate
      {"abc\xe2\x82", "not UTF-8"},   // cut short
  };
  for (const Row& row : rows) {
    std::string problem = playerNameProblem(row.name);
    if (*row.fault == 0) {
      EXPECT_EQ(problem, "") << row.name;
    } else {
      EXPECT_NE(problem.find(row.fault), std::string::npos) << row.name << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace lumora
