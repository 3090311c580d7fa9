/*
 * Picks the storage backend by the URL's prefix; only the SQLite branch strips it, since libpq
 * parses the whole URI.
 */
#include "board/Database.h"

namespace lumora::board {

std::unique_ptr<Database> openDatabase(const std::string& url, int connections) {
  if (url.rfind("sqlite:", 0) == 0) return openSqlite(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return openPostgres(url, connections);
  throw DatabaseError{"--database " + url + ": expected sqlite:PATH or postgresql://..."};
}

}  // namespace lumora::board
