// Fuzzes opening the save store on a damaged file: the input is written as progress.db in a
// fresh folder, which the store then opens, reads and writes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/store/SaveStore.h"
#include "engine/store/StoreError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string dir = "/tmp/lumora-store-fuzz-XXXXXX";
  if (!mkdtemp(dir.data())) abort();
  {
    std::ofstream(lumora::SaveStore::databaseFile(dir), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    std::ostringstream log;
    auto store = lumora::SaveStore::open(dir, log);
    float before = store->readFloat("Highscore");
    store->writeFloat("Highscore", before + 1);
    store->entries();
  } catch (const lumora::StoreError&) {
  }
  std::filesystem::remove_all(dir);
  return 0;
}
