#include "site/store.h"

#include <algorithm>
#include <map>

namespace kelvrane::site {
namespace {

// Each migration once, in order. {id} is the key column and {c} the
// byte-wise collation, the only two things the databases spell differently.
const char* const kMigrations[] = {
    R"(CREATE TABLE results (
  id {id},
  handle TEXT NOT NULL,
  cpu TEXT NOT NULL,
  os TEXT NOT NULL,
  clock TEXT NOT NULL,
  processors BIGINT NOT NULL,
  threads BIGINT NOT NULL,
  check_value BIGINT NOT NULL,
  score BIGINT NOT NULL,
  cpu_key TEXT {c} NOT NULL,
  sender_key TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  protocol TEXT NOT NULL,
  token TEXT NOT NULL UNIQUE,
  hidden BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX results_by_score ON results (hidden, score, id);
CREATE INDEX results_by_threads ON results (hidden, threads, score, id);
CREATE INDEX results_by_group ON results (cpu_key, threads, hidden, score);
CREATE INDEX results_by_sender_in_group ON results (cpu_key, threads, sender_key);
CREATE INDEX results_by_sender ON results (sender_key, received_at);
CREATE TABLE sender_medians (
  cpu_key TEXT {c} NOT NULL,
  threads BIGINT NOT NULL,
  sender_key TEXT NOT NULL,
  results BIGINT NOT NULL,
  median BIGINT NOT NULL,
  best BIGINT NOT NULL,
  PRIMARY KEY (cpu_key, threads, sender_key)
);
CREATE INDEX sender_medians_by_median ON sender_medians (cpu_key, threads, median);
CREATE TABLE cpu_summary (
  cpu_key TEXT {c} NOT NULL,
  threads BIGINT NOT NULL,
  processors BIGINT NOT NULL,
  results BIGINT NOT NULL,
  senders BIGINT NOT NULL,
  median BIGINT NOT NULL,
  q1 BIGINT NOT NULL,
  q3 BIGINT NOT NULL,
  best BIGINT NOT NULL,
  PRIMARY KEY (cpu_key, threads)
);
CREATE INDEX cpu_summary_by_threads ON cpu_summary (threads, median);
)",
    // One row counting the changes to what pages show, and one row that the
    // health check writes.
    R"(CREATE TABLE changes (generation BIGINT NOT NULL);
INSERT INTO changes (generation) VALUES (0);
CREATE TABLE health (checked_at BIGINT NOT NULL);
INSERT INTO health (checked_at) VALUES (0);
)",
};

// Last in a writing transaction, so the row is locked only until its commit.
void CountChange(SqlConnection& c) { c.Query("UPDATE changes SET generation = generation + 1"); }

std::string Dialected(std::string sql, SqlDialect d) {
  auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t p = sql.find(from); p != std::string::npos; p = sql.find(from, p + to.size())) {
      sql.replace(p, from.size(), to);
    }
  };
  replace("{id}", d == SqlDialect::kSqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
  replace("{c}", d == SqlDialect::kSqlite ? "" : "COLLATE \"C\"");
  return sql;
}

// Splits a migration into statements (none of ours holds a ";" inside).
std::vector<std::string> Statements(const std::string& sql) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p = sql.find(';'); p != std::string::npos; p = sql.find(';', start)) {
    std::string s = sql.substr(start, p - start);
    if (s.find_first_not_of(" \n") != std::string::npos) out.push_back(s);
    start = p + 1;
  }
  return out;
}

constexpr char kResultColumns[] =
    "id, handle, cpu, os, clock, processors, threads, score, received_at, cpu_key";

StoredResult ReadResult(const SqlRow& r) {
  return StoredResult{AsInt(r[0]),  AsText(r[1]), AsText(r[2]), AsText(r[3]), AsText(r[4]), AsText(r[9]),
                      AsInt(r[5]),  AsInt(r[6]),  AsInt(r[7]),  AsInt(r[8])};
}

constexpr char kSummaryColumns[] = "cpu_key, threads, processors, results, senders, median, q1, q3, best";

std::vector<CpuSummary> ReadSummaries(const SqlRows& rows) {
  std::vector<CpuSummary> out;
  out.reserve(rows.size());
  for (const SqlRow& r : rows) {
    out.push_back(CpuSummary{AsText(r[0]), AsInt(r[1]), AsInt(r[2]), AsInt(r[3]), AsInt(r[4]), AsInt(r[5]),
                             AsInt(r[6]), AsInt(r[7]), AsInt(r[8])});
  }
  return out;
}

// Creates the group's summary row if needed and, on PostgreSQL, locks it
// until the transaction ends, so two processes updating one group take turns
// and neither computes its summary without the other's row.
void LockGroup(SqlConnection& c, const std::string& cpu_key, int64_t threads, int64_t processors) {
  c.Query("INSERT INTO cpu_summary (cpu_key, threads, processors, results, senders, median, q1, q3, best) "
          "VALUES ($1, $2, $3, 0, 0, 0, 0, 0, 0) ON CONFLICT (cpu_key, threads) DO UPDATE SET processors = "
          "CASE WHEN excluded.processors > cpu_summary.processors THEN excluded.processors "
          "ELSE cpu_summary.processors END",
          {cpu_key, threads, processors});
}

// Recomputes one sender's median in a group, then the group's summary.
void RefreshGroup(SqlConnection& c, const std::string& cpu_key, int64_t threads, const std::string& sender) {
  std::vector<int64_t> scores;
  for (const SqlRow& r : c.Query("SELECT score FROM results WHERE cpu_key = $1 AND threads = $2 AND "
                                 "sender_key = $3 AND hidden = 0 ORDER BY score",
                                 {cpu_key, threads, sender})) {
    scores.push_back(AsInt(r[0]));
  }
  if (scores.empty()) {
    c.Query("DELETE FROM sender_medians WHERE cpu_key = $1 AND threads = $2 AND sender_key = $3",
            {cpu_key, threads, sender});
  } else {
    c.Query("INSERT INTO sender_medians (cpu_key, threads, sender_key, results, median, best) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (cpu_key, threads, sender_key) DO UPDATE SET "
            "results = excluded.results, median = excluded.median, best = excluded.best",
            {cpu_key, threads, sender, static_cast<int64_t>(scores.size()), QuartilesOfSorted(scores).median,
             scores.back()});
  }
  std::vector<int64_t> medians;
  int64_t results = 0, best = 0;
  for (const SqlRow& r : c.Query("SELECT median, results, best FROM sender_medians WHERE cpu_key = $1 AND "
                                 "threads = $2 ORDER BY median",
                                 {cpu_key, threads})) {
    medians.push_back(AsInt(r[0]));
    results += AsInt(r[1]);
    best = std::max(best, AsInt(r[2]));
  }
  const Quartiles q = QuartilesOfSorted(medians);
  c.Query("UPDATE cpu_summary SET results = $3, senders = $4, median = $5, q1 = $6, q3 = $7, best = $8 "
          "WHERE cpu_key = $1 AND threads = $2",
          {cpu_key, threads, results, static_cast<int64_t>(medians.size()), q.median, q.q1, q.q3, best});
}

}  // namespace

std::string NormaliseCpuName(const std::string& cpu) {
  std::string out;
  bool blank = false;
  for (char ch : cpu) {
    if (ch == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

Quartiles QuartilesOfSorted(const std::vector<int64_t>& v) {
  if (v.empty()) return {};
  const size_t n = v.size();
  // The middle value, or the mean of the middle two rounded down; the
  // quartiles are the nearest ranks at a quarter and three quarters.
  return Quartiles{v[(n - 1) / 4], (v[(n - 1) / 2] + v[n / 2]) / 2, v[n - 1 - (n - 1) / 4]};
}

class Store::Lease {
 public:
  explicit Lease(Store& s) : store_(s), c_(s.Acquire()) {}
  ~Lease() { store_.Release(std::move(c_)); }
  SqlConnection& operator*() { return *c_; }
  SqlConnection* operator->() { return c_.get(); }

 private:
  Store& store_;
  std::unique_ptr<SqlConnection> c_;
};

Store::Store(const std::string& url, int connections) {
  for (int i = 0; i < std::max(1, connections); ++i) pool_.push_back(OpenSqlConnection(url));
  Migrate(*pool_.front());
  Analyze(*pool_.front());
}

void Store::Analyze(SqlConnection& c) {
  // Without statistics SQLite may walk the score index of every result to
  // find one processor's few; PostgreSQL keeps its own by autovacuum.
  if (c.dialect() != SqlDialect::kSqlite) return;
  c.Query("PRAGMA analysis_limit=1000", {});
  c.Query("ANALYZE", {});
}

Store::~Store() = default;

std::unique_ptr<SqlConnection> Store::Acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [&] { return !pool_.empty(); });
  auto c = std::move(pool_.back());
  pool_.pop_back();
  return c;
}

void Store::Release(std::unique_ptr<SqlConnection> c) {
  {
    std::lock_guard lock(mutex_);
    pool_.push_back(std::move(c));
  }
  available_.notify_one();
}

std::unique_lock<std::mutex> Store::WriterTurn(SqlConnection& c) {
  // SQLite has one writer at a time anyway; waiting here instead of in its
  // busy handler (which sleeps in steps of milliseconds) keeps the queue
  // moving. PostgreSQL writers of different processors run side by side.
  if (c.dialect() == SqlDialect::kSqlite) return std::unique_lock(writer_mutex_);
  return {};
}

SqlDialect Store::dialect() {
  Lease c(*this);
  return c->dialect();
}

void Store::Migrate(SqlConnection& c) {
  const SqlDialect d = c.dialect();
  WriteTransaction tx(c);
  // Several site processes may start at once on one PostgreSQL database.
  if (d == SqlDialect::kPostgres) c.Query("SELECT pg_advisory_xact_lock(73746574)");
  c.Query("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
  const int64_t current = AsInt(c.Query("SELECT COALESCE(MAX(version), 0) FROM schema_version").at(0).at(0));
  const int64_t count = static_cast<int64_t>(std::size(kMigrations));
  for (int64_t v = current + 1; v <= count; ++v) {
    for (const std::string& s : Statements(Dialected(kMigrations[v - 1], d))) c.Query(s);
    c.Query("INSERT INTO schema_version (version) VALUES ($1)", {v});
  }
  tx.Done();
}

InsertOutcome Store::Insert(const Submission& s, const std::string& sender_key, const std::string& protocol,
                            const std::string& token, int64_t now, int64_t rate_limit, int64_t* id) {
  Lease c(*this);
  const std::string cpu_key = NormaliseCpuName(s.cpu);
  const std::unique_lock writer = WriterTurn(*c);
  WriteTransaction tx(*c);
  SqlRows found = c->Query("SELECT id FROM results WHERE token = $1", {token});
  if (!found.empty()) {
    *id = AsInt(found[0][0]);
    return InsertOutcome::kAlreadyStored;
  }
  if (rate_limit > 0) {
    const int64_t recent = AsInt(c->Query("SELECT COUNT(*) FROM results WHERE sender_key = $1 AND received_at > $2",
                                          {sender_key, now - 3600})
                                     .at(0)
                                     .at(0));
    if (recent >= rate_limit) return InsertOutcome::kRateLimited;
  }
  LockGroup(*c, cpu_key, s.threads, s.processors);
  SqlRows inserted = c->Query(
      "INSERT INTO results (handle, cpu, os, clock, processors, threads, check_value, score, cpu_key, sender_key, "
      "received_at, protocol, token) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) "
      "ON CONFLICT (token) DO NOTHING RETURNING id",
      {s.handle, s.cpu, s.os, s.clock, int64_t{s.processors}, int64_t{s.threads}, int64_t{s.check},
       int64_t{s.score}, cpu_key, sender_key, now, protocol, token});
  if (inserted.empty()) {  // another process stored the same token meanwhile
    tx.Done();
    *id = AsInt(c->Query("SELECT id FROM results WHERE token = $1", {token}).at(0).at(0));
    return InsertOutcome::kAlreadyStored;
  }
  *id = AsInt(inserted[0][0]);
  RefreshGroup(*c, cpu_key, s.threads, sender_key);
  CountChange(*c);
  tx.Done();
  return InsertOutcome::kStored;
}

std::vector<StoredResult> Store::ListResults(const ResultFilter& f) {
  std::string sql = std::string("SELECT ") + kResultColumns + " FROM results WHERE hidden = 0";
  std::vector<SqlValue> params;
  if (f.cpu) {
    params.emplace_back(*f.cpu);
    sql += " AND cpu_key = $" + std::to_string(params.size());
  }
  if (f.threads) {
    params.emplace_back(*f.threads);
    sql += " AND threads = $" + std::to_string(params.size());
  }
  sql += f.newest_first ? " ORDER BY id DESC" : " ORDER BY score DESC, id DESC";
  params.emplace_back(f.limit);
  sql += " LIMIT $" + std::to_string(params.size());
  params.emplace_back(f.offset);
  sql += " OFFSET $" + std::to_string(params.size());
  Lease c(*this);
  std::vector<StoredResult> out;
  for (const SqlRow& r : c->Query(sql, params)) out.push_back(ReadResult(r));
  return out;
}

std::optional<StoredResult> Store::GetResult(int64_t id) {
  Lease c(*this);
  SqlRows rows =
      c->Query(std::string("SELECT ") + kResultColumns + " FROM results WHERE id = $1 AND hidden = 0", {id});
  if (rows.empty()) return std::nullopt;
  return ReadResult(rows[0]);
}

std::vector<CpuSummary> Store::ListCpus(std::optional<int64_t> threads) {
  Lease c(*this);
  const std::string select = std::string("SELECT ") + kSummaryColumns + " FROM cpu_summary WHERE senders > 0";
  if (threads) {
    return ReadSummaries(c->Query(select + " AND threads = $1 ORDER BY median DESC, cpu_key", {*threads}));
  }
  return ReadSummaries(c->Query(select + " ORDER BY median DESC, cpu_key, threads"));
}

std::vector<CpuSummary> Store::ListCpusAllProcessors() {
  Lease c(*this);
  return ReadSummaries(c->Query(std::string("SELECT ") + kSummaryColumns +
                                " FROM cpu_summary WHERE senders > 0 AND threads = processors "
                                "ORDER BY median DESC, cpu_key"));
}

std::vector<CpuSummary> Store::CpuGroups(const std::string& cpu_key) {
  Lease c(*this);
  return ReadSummaries(c->Query(std::string("SELECT ") + kSummaryColumns +
                                    " FROM cpu_summary WHERE cpu_key = $1 AND senders > 0 ORDER BY threads",
                                {cpu_key}));
}

std::vector<int64_t> Store::CpuScores(const std::string& cpu_key, int64_t threads) {
  Lease c(*this);
  std::vector<int64_t> out;
  for (const SqlRow& r : c->Query("SELECT score FROM results WHERE cpu_key = $1 AND threads = $2 AND hidden = 0 "
                                  "ORDER BY score",
                                  {cpu_key, threads})) {
    out.push_back(AsInt(r[0]));
  }
  return out;
}

void Store::RankOf(int64_t threads, int64_t score, int64_t* place, int64_t* total) {
  Lease c(*this);
  *place = 1 + AsInt(c->Query("SELECT COUNT(*) FROM results WHERE hidden = 0 AND threads = $1 AND score > $2",
                              {threads, score})
                         .at(0)
                         .at(0));
  *total = AsInt(c->Query("SELECT COUNT(*) FROM results WHERE hidden = 0 AND threads = $1", {threads}).at(0).at(0));
}

bool Store::SetHidden(int64_t id, bool hidden) {
  Lease c(*this);
  const std::unique_lock writer = WriterTurn(*c);
  WriteTransaction tx(*c);
  SqlRows rows = c->Query("SELECT cpu_key, threads, sender_key, processors FROM results WHERE id = $1", {id});
  if (rows.empty()) return false;
  const std::string cpu_key = AsText(rows[0][0]);
  const int64_t threads = AsInt(rows[0][1]);
  LockGroup(*c, cpu_key, threads, AsInt(rows[0][3]));
  c->Query("UPDATE results SET hidden = $2 WHERE id = $1", {id, int64_t{hidden ? 1 : 0}});
  RefreshGroup(*c, cpu_key, threads, AsText(rows[0][2]));
  CountChange(*c);
  tx.Done();
  return true;
}

void Store::Ping() {
  Lease c(*this);
  c->Query("SELECT 1");
}

int64_t Store::Generation() {
  Lease c(*this);
  return AsInt(c->Query("SELECT generation FROM changes").at(0).at(0));
}

void Store::CheckWritable(int64_t now) {
  Lease c(*this);
  const std::unique_lock writer = WriterTurn(*c);
  WriteTransaction tx(*c);
  c->Query("UPDATE health SET checked_at = $1", {now});
  tx.Done();
}

void Store::BulkInsert(const std::vector<StoredResult>& rows, const std::vector<std::string>& sender_keys) {
  Lease c(*this);
  WriteTransaction tx(*c);
  // Rows per statement: SQLite looks numbered parameters up in a list, so a
  // statement with hundreds of them costs more per row than it saves.
  constexpr size_t kBatch = 20;
  for (size_t first = 0; first < rows.size(); first += kBatch) {
    const size_t last = std::min(rows.size(), first + kBatch);
    std::string sql =
        "INSERT INTO results (handle, cpu, os, clock, processors, threads, check_value, score, cpu_key, "
        "sender_key, received_at, protocol, token) VALUES ";
    std::vector<SqlValue> params;
    for (size_t i = first; i < last; ++i) {
      const StoredResult& r = rows[i];
      // check_value 0, protocol "seed" and token "seed-ID" mark seeded rows.
      const std::vector<SqlValue> values = {r.handle, r.cpu, r.os, r.clock, r.processors, r.threads,
                                            r.score, NormaliseCpuName(r.cpu), sender_keys[i], r.received_at,
                                            "seed", std::string("seed-").append(std::to_string(r.id))};
      sql += i == first ? "(" : ", (";
      for (size_t k = 0; k < values.size(); ++k) {
        params.push_back(values[k]);
        sql += '$';
        sql += std::to_string(params.size());
        sql += k + 1 == values.size() ? ")" : k == 5 ? ", 0, " : ", ";
      }
    }
    c->Query(sql, params);
  }
  tx.Done();
}

void Store::RebuildSummaries() {
  Lease c(*this);
  WriteTransaction tx(*c);
  c->Query("DELETE FROM sender_medians", {});
  c->Query("DELETE FROM cpu_summary", {});
  std::map<std::string, std::vector<int64_t>> keys;  // processor -> thread counts
  for (const SqlRow& r : c->Query("SELECT DISTINCT cpu_key, threads FROM results", {})) {
    keys[AsText(r[0])].push_back(AsInt(r[1]));
  }
  // One processor at a time, so memory stays bounded however many rows.
  for (const auto& [key, thread_counts] : keys) {
    struct Group {
      std::vector<int64_t> medians;
      int64_t results = 0, best = 0, processors = 0;
    };
    std::map<std::pair<int64_t, std::string>, std::vector<int64_t>> by_sender;
    std::map<int64_t, Group> groups;
    for (int64_t threads : thread_counts) {
      for (const SqlRow& r : c->Query("SELECT sender_key, score, processors FROM results "
                                      "WHERE cpu_key = $1 AND threads = $2 AND hidden = 0",
                                      {key, threads})) {
        by_sender[{threads, AsText(r[0])}].push_back(AsInt(r[1]));
        int64_t& processors = groups[threads].processors;
        processors = std::max(processors, AsInt(r[2]));
      }
    }
    for (auto& [group, scores] : by_sender) {
      std::sort(scores.begin(), scores.end());
      const int64_t median = QuartilesOfSorted(scores).median;
      c->Query("INSERT INTO sender_medians (cpu_key, threads, sender_key, results, median, best) "
               "VALUES ($1, $2, $3, $4, $5, $6)",
               {key, group.first, group.second, static_cast<int64_t>(scores.size()), median, scores.back()});
      Group& g = groups[group.first];
      g.medians.push_back(median);
      g.results += static_cast<int64_t>(scores.size());
      g.best = std::max(g.best, scores.back());
    }
    for (auto& [group_threads, g] : groups) {
      std::sort(g.medians.begin(), g.medians.end());
      const Quartiles q = QuartilesOfSorted(g.medians);
      c->Query("INSERT INTO cpu_summary (cpu_key, threads, processors, results, senders, median, q1, q3, best) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
               {key, group_threads, g.processors, g.results, static_cast<int64_t>(g.medians.size()), q.median, q.q1,
                q.q3, g.best});
    }
  }
  CountChange(*c);
  tx.Done();
  Analyze(*c);
}

}  // namespace kelvrane::site
