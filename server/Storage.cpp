/*
 * Picks the storage by the form of its address: two URL prefixes lead to PostgreSQL, other text is
 * a file path.
 */
#include "server/Storage.h"

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

namespace server {

std::unique_ptr<Storage> OpenStorage(const std::string& where, int connections) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://")) return std::make_unique<PostgresStorage>(where, connections);
    return std::make_unique<SqliteStorage>(where, connections);
}

}  // namespace server
