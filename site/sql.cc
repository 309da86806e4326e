/*
 * Runs the site's SQL on SQLite or PostgreSQL; the prefix of the database URL decides which.
 * Either Query binds the values, copies the whole answer into rows sharing one list of column
 * names and frees the library's result before returning, so rows stay valid after the statement. A
 * statement's failure that may pass is thrown as SqlUnavailable, another as plain SqlError. The
 * PostgreSQL side also tracks whether a transaction is open, because that decides if a statement
 * may be repeated after a lost connection, so transactions have to be begun and ended through
 * Query.
 */
#include "site/sql.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

namespace kelvrane::site {
namespace {

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_pDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string message = m_pDb ? sqlite3_errmsg(m_pDb) : "out of memory";
      sqlite3_close(m_pDb);
      throw SqlError("cannot open " + path + ": " + message);
    }
    // Waits up to ten seconds for another connection's lock before giving up with SQLITE_BUSY. Set
    // first, so that the switch to WAL below can wait too.
    sqlite3_busy_timeout(m_pDb, 10000);
    Query("PRAGMA journal_mode=WAL", {});
    Query("PRAGMA synchronous=NORMAL", {});
    Query("PRAGMA cache_size=-65536",
          {});  // 64 MiB: the indexes of a million results stay in memory
    // SQLite normally leaves foreign keys unchecked, and the setting holds for one connection, so
    // each new one sets it.
    Query("PRAGMA foreign_keys=ON", {});
  }
  ~SqliteConnection() override { sqlite3_close(m_pDb); }

  SqlDialect dialect() const override { return SqlDialect::kSqlite; }

  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override {
    // "$3" would be a named parameter to SQLite, looked up by name in a
    // list (slow with many); "?3" is the same parameter by number.
    std::string text(sql);
    // Placeholders inside quoted text must stay: "score > $2 AND os = '$5'" becomes "score > ?2
    // AND os = '$5'". A doubled quote flips the flag twice and so leaves it as it was.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\'') quoted = !quoted;
      if (!quoted && text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '0' &&
          text[i + 1] <= '9')
        text[i] = '?';
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_pDb, text.data(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK) {
      Fail(" in: " + text);
    }
    struct Finalizer {
      sqlite3_stmt* s;
      ~Finalizer() { sqlite3_finalize(s); }
    } finalizer{stmt};
    // This is the highest parameter number, not how many are used: a statement with just ?3 needs
    // three values. Surplus values are ignored.
    const int count = sqlite3_bind_parameter_count(stmt);
    if (static_cast<size_t>(count) > params.size())
      throw SqlError("sqlite: parameter out of range in: " + text);
    for (int i = 1; i <= count; ++i) {
      const SqlValue& v = params[static_cast<size_t>(i - 1)];
      if (std::holds_alternative<int64_t>(v)) {
        sqlite3_bind_int64(stmt, i, std::get<int64_t>(v));
      } else if (std::holds_alternative<std::string>(v)) {
        const std::string& s = std::get<std::string>(v);
        sqlite3_bind_text(stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(stmt, i);
      }
    }
    const int columns = sqlite3_column_count(stmt);
    auto names = std::make_shared<std::vector<std::string>>();
    for (int c = 0; c < columns; ++c) names->emplace_back(sqlite3_column_name(stmt, c));
    SqlRows rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail("");
      std::vector<SqlValue> row;
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL:
            row.emplace_back(std::monostate{});
            break;
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
            break;
          default: {
            // The text has to be fetched before its length, since fetching may convert the value.
            // Floating-point results come this way too, so 2.5 is returned as "2.5".
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.emplace_back(
                std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
          }
        }
      }
      rows.emplace_back(names, std::move(row));
    }
    return rows;
  }

  void BeginWrite() override { Query("BEGIN IMMEDIATE", {}); }

 private:
  // A full disk, an I/O error or a lock held too long pass; anything else is
  // the statement's own fault.
  [[noreturn]] void Fail(const std::string& where) {
    const std::string message = std::string("sqlite: ") + sqlite3_errmsg(m_pDb) + where;
    switch (sqlite3_errcode(m_pDb)) {
      case SQLITE_FULL:
      case SQLITE_IOERR:
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
      case SQLITE_READONLY:
      case SQLITE_CANTOPEN:
        throw SqlUnavailable(message);
      default:
        throw SqlError(message);
    }
  }

  sqlite3* m_pDb = nullptr;
};

// PostgreSQL's type numbers for bigint, smallint and integer. Columns of other types stay text; a
// SUM over bigint, for example, is numeric and arrives as text, which AsInt still reads.
constexpr Oid kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23;

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& url) : m_pConnection(PQconnectdb(url.c_str())) {
    if (PQstatus(m_pConnection) != CONNECTION_OK) {
      const std::string message = m_pConnection ? PQerrorMessage(m_pConnection) : "out of memory";
      PQfinish(m_pConnection);
      throw SqlError("cannot open the PostgreSQL database: " + message);
    }
    PQclear(PQexec(m_pConnection, "SET client_min_messages TO warning"));
  }
  ~PostgresConnection() override { PQfinish(m_pConnection); }

  SqlDialect dialect() const override { return SqlDialect::kPostgres; }

  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override {
    // The transaction flag follows these exact texts, which BeginWrite, Commit and Rollback send.
    const bool begins = sql == "BEGIN", ends = sql == "COMMIT" || sql == "ROLLBACK";
    // A statement outside a transaction that only reads, or the start of
    // one, can run again on a new connection without doing anything twice.
    const bool repeatable = !m_bInTransaction && (begins || sql.rfind("SELECT", 0) == 0);
    if (PQstatus(m_pConnection) == CONNECTION_BAD) {
      // A transaction cut off is gone: never finish it on a new connection.
      if (m_bInTransaction || ends) {
        // COMMIT must throw even when an earlier statement already cleared the flag, or lost work
        // would look stored. The ROLLBACK that WriteTransaction sends after such a loss also
        // throws here and is swallowed by its destructor.
        m_bInTransaction = false;
        throw SqlUnavailable("postgresql: the connection was lost during a transaction");
      }
      Reconnect();
    }
    // Cleared before the statement runs, so a COMMIT that throws does not leave the flag set.
    // repeatable was worked out earlier and stays false for it.
    if (ends) m_bInTransaction = false;
    try {
      SqlRows rows = Run(sql, params);
      if (begins) m_bInTransaction = true;
      return rows;
    } catch (const SqlError&) {
      // The connection still works, so the statement itself was refused. A transaction it belonged
      // to keeps its flag, because PostgreSQL holds a failed transaction open until ROLLBACK.
      if (PQstatus(m_pConnection) != CONNECTION_BAD) throw;
      const bool lost_transaction = m_bInTransaction;
      m_bInTransaction = false;
      // An INSERT outside a transaction may have been carried out before the connection broke, and
      // running it again could store it twice.
      if (!repeatable || lost_transaction) {
        throw SqlUnavailable("postgresql: the connection was lost" +
                             std::string(lost_transaction ? " during a transaction" : ""));
      }
      Reconnect();
      SqlRows rows = Run(sql, params);
      if (begins) m_bInTransaction = true;
      return rows;
    }
  }

  void BeginWrite() override { Query("BEGIN", {}); }

 private:
  void Reconnect() {
    PQreset(m_pConnection);
    if (PQstatus(m_pConnection) != CONNECTION_OK) {
      throw SqlUnavailable(std::string("postgresql: cannot reconnect: ") +
                           FirstLine(PQerrorMessage(m_pConnection)));
    }
    // PQreset starts a new session, which has lost the setting made in the constructor.
    PQclear(PQexec(m_pConnection, "SET client_min_messages TO warning"));
  }

  static std::string FirstLine(const char* text) {
    std::string line = text ? text : "";
    const size_t end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
  }

  SqlRows Run(std::string_view sql, const std::vector<SqlValue>& params) {
    // texts owns the digits that values points to. It gets its full size up front, because growing
    // it could move the strings and leave those pointers dangling.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      if (std::holds_alternative<int64_t>(params[i])) {
        texts[i] = std::to_string(std::get<int64_t>(params[i]));
        values[i] = texts[i].c_str();
      } else if (std::holds_alternative<std::string>(params[i])) {
        values[i] = std::get<std::string>(params[i]).c_str();
      } else {
        values[i] = nullptr;
      }
    }
    const std::string text(sql);
    // Null types let the server infer each parameter's type, and the final 0 asks for results as
    // text, which is why integers are parsed below.
    PGresult* result = PQexecParams(m_pConnection, text.c_str(), static_cast<int>(params.size()),
                                    nullptr, values.data(), nullptr, nullptr, 0);
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{result};
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const std::string message =
          std::string("postgresql: ") + PQresultErrorMessage(result) + " in: " + text;
      if (PQstatus(m_pConnection) == CONNECTION_BAD) throw SqlUnavailable(message);
      throw SqlError(message);
    }
    SqlRows rows;
    const int n = PQntuples(result), columns = PQnfields(result);
    auto names = std::make_shared<std::vector<std::string>>();
    for (int c = 0; c < columns; ++c) names->emplace_back(PQfname(result, c));
    rows.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      std::vector<SqlValue> row;
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        // PQgetvalue returns an empty string for NULL, so this check is what keeps the two apart.
        if (PQgetisnull(result, r, c)) {
          row.emplace_back(std::monostate{});
          continue;
        }
        const Oid type = PQftype(result, c);
        const char* v = PQgetvalue(result, r, c);
        if (type == kInt8Oid || type == kInt4Oid || type == kInt2Oid) {
          row.emplace_back(static_cast<int64_t>(std::strtoll(v, nullptr, 10)));
        } else {
          row.emplace_back(std::string(v, static_cast<size_t>(PQgetlength(result, r, c))));
        }
      }
      rows.emplace_back(names, std::move(row));
    }
    return rows;
  }

  PGconn* m_pConnection;
  bool m_bInTransaction = false;
};

}  // namespace

// Searches from the left, so of two columns with the same name the first is read; an AS name tells
// them apart.
const SqlValue& SqlRow::operator[](std::string_view column) const {
  for (size_t i = 0; i < m_pColumns->size(); ++i) {
    if ((*m_pColumns)[i] == column) return m_values[i];
  }
  throw SqlError("no column \"" + std::string(column) + "\" in the answer");
}

// Text is read up to the first character that cannot belong to an integer: "12.7" gives 12 and
// "abc" gives 0.
int64_t AsInt(const SqlValue& value) {
  if (std::holds_alternative<int64_t>(value)) return std::get<int64_t>(value);
  if (std::holds_alternative<std::string>(value))
    return std::strtoll(std::get<std::string>(value).c_str(), nullptr, 10);
  return 0;
}

std::string AsText(const SqlValue& value) {
  if (std::holds_alternative<std::string>(value)) return std::get<std::string>(value);
  if (std::holds_alternative<int64_t>(value)) return std::to_string(std::get<int64_t>(value));
  return {};
}

// The path is what follows the seven characters of "sqlite:", so "sqlite:/data/site.db" opens
// /data/site.db. libpq takes the whole URL, prefix included.
std::unique_ptr<SqlConnection> OpenSqlConnection(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteConnection>(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresConnection>(url);
  }
  throw SqlError("unknown database URL (use sqlite:PATH or postgresql://...): " + url);
}

}  // namespace kelvrane::site
