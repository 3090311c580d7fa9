/*
 * Passes the arguments, without the program's name, to runCommandLine.
 */
#include <iostream>

#include "app/Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return lumora::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
