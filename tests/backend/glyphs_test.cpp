// Every character the game's languages are written in is in the font atlas as the game bakes it
// (the system's DejaVu Sans, the ranges Ui::glyphRanges gives): no translation shows a box or a
// question mark where a letter should be.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/Ui.h"
#include "engine/text/Translate.h"
#include "engine/text/Utf8.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

/// The translations a compiled catalog (.mo) holds, its header left out.
std::vector<std::string> translations(const fs::path& mo) {
  std::ifstream in(mo, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&bytes](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return v;
  };
  EXPECT_EQ(word(0), 0x950412deu) << mo << ": a little-endian catalog, as msgfmt writes one here";
  std::vector<std::string> out;
  const std::uint32_t count = word(8), table = word(16);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
    // Plural forms stand one after another, each ended by a NUL: a NUL is no character drawn.
    if (word(word(12) + 8 * i) != 0) out.push_back(bytes.substr(offset, length));
  }
  return out;
}

class Atlas : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    const fs::path font = Ui::systemFont();
    if (font.empty()) GTEST_SKIP() << "fontconfig finds no DejaVu Sans (package fonts-dejavu-core)";
    font_ = ImGui::GetIO().Fonts->AddFontFromFileTTF(font.c_str(), 24, nullptr, Ui::glyphRanges());
    ASSERT_NE(font_, nullptr) << font;
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
  }
  void TearDown() override { ImGui::DestroyContext(); }

  /// The characters of `text` the atlas lacks, as "U+XXXX".
  std::string missing(const std::string& text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      std::optional<Utf8Char> c = decodeUtf8(text, i);
      if (!c) return "not UTF-8";
      i += c->length;
      if (c->code == '\n' || c->code == 0) continue;
      if (c->code > 0xFFFF || !font_->FindGlyphNoFallback(static_cast<ImWchar>(c->code))) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X ", static_cast<unsigned>(c->code));
        out += name;
      }
    }
    return out;
  }

  ImFont* font_ = nullptr;
};

TEST_F(Atlas, HoldsEveryCharacterOfEveryCatalog) {
  std::error_code ec;
  int catalogs = 0;
  for (const auto& entry : fs::directory_iterator(LUMORA_LOCALE_DIR, ec)) {
    const fs::path mo = entry.path() / "LC_MESSAGES" / "lumora.mo";
    if (!fs::exists(mo)) continue;
    ++catalogs;
    for (const std::string& text : translations(mo)) EXPECT_EQ(missing(text), "") << mo << ": " << text;
  }
  // The languages' own names, which the settings show whatever the language.
  for (const Language& l : languages()) EXPECT_EQ(missing(l.name), "") << l.name;
  std::cout << catalogs << " catalogs checked\n";
}

TEST_F(Atlas, HoldsLatinExtendedAForPlayersNames) {
  std::string all;
  for (char32_t c = 0x0100; c <= 0x017F; ++c) {
    all += static_cast<char>(0xC0 | (c >> 6));
    all += static_cast<char>(0x80 | (c & 0x3F));
  }
  EXPECT_EQ(missing(all), "");
  EXPECT_EQ(missing("Åsa Öberg, Łucja, Ægir, Chloë, Núñez, Straße, «œuvre» – „Jörg“ …"), "");
}

}  // namespace
}  // namespace lumora::test
