#include <signal.h>

#include <iostream>

#include "program/Cli.h"

int main(int argc, char** argv) {
  // A file grown past the size limit of the process (ulimit -f) would otherwise end the game at
  // once, whatever it was writing; ignored, the write fails as on a full disk and the save
  // store deals with it.
  signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  return lumora::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
