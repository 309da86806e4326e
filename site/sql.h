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

class SqlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One row of a statement's answer. A row of several columns is read by
// column name, so a column added to or moved in a SELECT cannot shift what
// another field reads. The name is the column's own ("r.score" is "score")
// or its AS name; both databases give it as written when it is lower-case.
class SqlRow {
 public:
  SqlRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<SqlValue> values)
      : m_pColumns(std::move(columns)), m_values(std::move(values)) {}

  // Throws SqlError when the statement has no such column.
  const SqlValue& operator[](std::string_view column) const;
  // By position: for answers of one column (a count, an id).
  const SqlValue& at(size_t index) const { return m_values.at(index); }
  // row[0] would otherwise read a column named by a null pointer.
  const SqlValue& operator[](size_t index) const = delete;

 private:
  std::shared_ptr<const std::vector<std::string>> m_pColumns;  // shared by a statement's rows
  std::vector<SqlValue> m_values;
};
using SqlRows = std::vector<SqlRow>;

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
  explicit WriteTransaction(SqlConnection& c) : m_connection(c) { m_connection.BeginWrite(); }
  ~WriteTransaction() {
    if (!m_bDone) {
      try {
        m_connection.Rollback();
      } catch (...) {
      }
    }
  }
  void Done() {
    m_connection.Commit();
    m_bDone = true;
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

 private:
  SqlConnection& m_connection;
  bool m_bDone = false;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_SQL_H_
