#pragma once
// The fenced code blocks of a Markdown file, for the tests that run a document's examples as a
// reader would.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumora::test {

/// One fenced block of a Markdown file.
struct CodeBlock {
  std::string language;  ///< the word after the opening fence, "" for none
  std::string heading;   ///< the nearest heading above it, without its '#'s
  int line = 0;          ///< 1-based line of the opening fence
  std::string text;      ///< the lines between the fences
};

inline std::vector<CodeBlock> codeBlocks(const std::filesystem::path& markdown) {
  std::ifstream in(markdown);
  std::vector<CodeBlock> blocks;
  std::string heading;
  std::optional<CodeBlock> open;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.starts_with("```")) {
      if (open) {
        blocks.push_back(std::move(*open));
        open.reset();
      } else {
        open = CodeBlock{line.substr(3), heading, number, ""};
      }
    } else if (open) {
      open->text += line + "\n";
    } else if (line.starts_with("#")) {
      heading = line.substr(line.find_first_not_of("# "));
    }
  }
  return blocks;
}

}  // namespace lumora::test
