// The one seam between the site and its database: SQL text with $1..$n
// placeholders, values that are 64-bit integers, texts or NULL. Both SQLite
// and PostgreSQL run the same statements through it.
#ifndef KELVRANE_SITE_SQL_H_
#define KELVRANE_SITE_SQL_H_

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvrane::site {

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlRows = std::vector<SqlRow>;

class SqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database cannot be reached or written for now (a restarting server,
// a full disk): worth trying again later, unlike a faulty statement.
class SqlUnavailable : public SqlError {
 public:
  using SqlError::SqlError;
};

int64_t AsInt(const SqlValue& value);  // NULL reads as 0
std::string AsText(const SqlValue& value);

enum class SqlDialect { kSqlite, kPostgres };

// One connection; used by one thread at a time.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual SqlDialect dialect() const = 0;
  // Runs one statement; rows come back for SELECT and RETURNING. A lost
  // PostgreSQL connection is reset before the next statement, and a
  // statement that cannot have changed anything (outside a transaction) is
  // tried once more on the new connection.
  virtual SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
  // A writing transaction: SQLite takes the write lock at once (a reader
  // that later writes could not wait for it), PostgreSQL just begins.
  virtual void BeginWrite() = 0;
  void Commit() { Query("COMMIT"); }
  void Rollback() { Query("ROLLBACK"); }
};

// "sqlite:PATH" or a libpq "postgresql://..." / "postgres://..." URI.
// Throws SqlError when the database cannot be opened.
std::unique_ptr<SqlConnection> OpenSqlConnection(const std::string& url);

// Commits on Done(), rolls back when left by an exception.
class WriteTransaction {
 public:
  explicit WriteTransaction(SqlConnection& c) : c_(c) { c_.BeginWrite(); }
  ~WriteTransaction() {
    if (!done_) {
      try {
        c_.Rollback();
      } catch (...) {
      }
    }
  }
  void Done() {
    c_.Commit();
    done_ = true;
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

 private:
  SqlConnection& c_;
  bool done_ = false;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_SQL_H_
