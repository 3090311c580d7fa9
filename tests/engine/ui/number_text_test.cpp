/*
 * Compares two ways of writing a float as text with tables of exact expected strings: a plain
 * form, and one with commas between thousands.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/NumberText.h"

namespace lumora {
namespace {

TEST(NumberText, ShortestGeneralFormWithSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // The pairs sit on either side of each switch to an exponent: 9999999 has seven digits and stays
  // plain, 12345678 has eight and is rounded; 0.0001 stays plain, 0.00001 does not.
  for (const Case& c : std::vector<Case>{
           {2, "2"},
           {0, "0"},
           {1234, "1234"},
           {9999999, "9999999"},
           {0.1f, "0.1"},
           {5.00002f, "5.00002"},
           {-3.5f, "-3.5"},
           {12345678, "1.234568E+07"},
           {0.0001f, "0.0001"},
           {0.00001f, "1E-05"},
           {1.0f / 3, "0.3333333"},
           {NAN, "NaN"},
           {INFINITY, "Infinity"},
           {-INFINITY, "-Infinity"},
       }) {
    EXPECT_EQ(numberText(c.value), c.text) << c.text;
  }
}

TEST(NumberText, GroupedWholeNumbersForSentences) {
  struct Case {
    float value;
    const char* text;
  };
  // Commas go only into whole numbers that the plain form writes without an exponent.
  for (const Case& c : std::vector<Case>{
           {0, "0"},
           {999, "999"},
           {1240, "1,240"},
           {20000, "20,000"},
           {-1234567, "-1,234,567"},
           {2.5f, "2.5"},
           {12345678, "1.234568E+07"},
           {NAN, "NaN"},
       }) {
    EXPECT_EQ(groupedNumberText(c.value), c.text) << c.text;
  }
}

}  // namespace
}  // namespace lumora
