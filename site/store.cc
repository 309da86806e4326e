/*
 * Keeps benchmark results in SQLite or PostgreSQL, together with two derived tables: one row for a
 * sender in a group, and one summary row for the group. A group is a processor name, thread count,
 * workload revision and machine kind. Storing or hiding a result locks the group's summary row,
 * changes the result, recomputes the sender, the outliers and the summary, then raises the change
 * counter, all in one transaction. Bulk loading writes results alone, so the summaries have to be
 * rebuilt after it. Methods borrow a connection from a shared pool for as long as they run, and
 * wait when none is free.
 */
#include "site/store.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "bench/run_quality.h"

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
    // How the run went, and groups apart by workload revision and machine
    // kind. counted: neither disturbed nor too spread. content: the
    // submission's fields, to store one sender's same result once.
    R"(ALTER TABLE results ADD COLUMN version TEXT;
ALTER TABLE results ADD COLUMN revision BIGINT NOT NULL DEFAULT 1;
ALTER TABLE results ADD COLUMN kernel TEXT;
ALTER TABLE results ADD COLUMN disturbed BIGINT;
ALTER TABLE results ADD COLUMN spread_tenths BIGINT;
ALTER TABLE results ADD COLUMN vm BIGINT;
ALTER TABLE results ADD COLUMN on_vm BIGINT NOT NULL DEFAULT 0;
ALTER TABLE results ADD COLUMN counted BIGINT NOT NULL DEFAULT 1;
ALTER TABLE results ADD COLUMN content TEXT;
DROP INDEX results_by_group;
DROP INDEX results_by_sender_in_group;
CREATE INDEX results_by_group ON results (cpu_key, threads, revision, on_vm, hidden, score);
CREATE INDEX results_by_sender_in_group ON results (cpu_key, threads, revision, on_vm, sender_key);
CREATE INDEX results_by_kind ON results (hidden, threads, revision, on_vm, score);
DROP TABLE sender_medians;
DROP TABLE cpu_summary;
CREATE TABLE sender_medians (
  cpu_key TEXT {c} NOT NULL,
  threads BIGINT NOT NULL,
  revision BIGINT NOT NULL,
  on_vm BIGINT NOT NULL,
  sender_key TEXT NOT NULL,
  results BIGINT NOT NULL,
  counted BIGINT NOT NULL,
  median BIGINT NOT NULL,
  best BIGINT NOT NULL,
  outlier BIGINT NOT NULL,
  PRIMARY KEY (cpu_key, threads, revision, on_vm, sender_key)
);
CREATE TABLE cpu_summary (
  cpu_key TEXT {c} NOT NULL,
  threads BIGINT NOT NULL,
  revision BIGINT NOT NULL,
  on_vm BIGINT NOT NULL,
  processors BIGINT NOT NULL,
  results BIGINT NOT NULL,
  ranked BIGINT NOT NULL,
  senders BIGINT NOT NULL,
  median BIGINT NOT NULL,
  q1 BIGINT NOT NULL,
  q3 BIGINT NOT NULL,
  best BIGINT NOT NULL,
  PRIMARY KEY (cpu_key, threads, revision, on_vm)
);
CREATE INDEX cpu_summary_by_threads ON cpu_summary (threads, revision, on_vm, median);
)",
    // One row counting the changes to what pages show, and one row that the
    // health check writes.
    R"(CREATE TABLE changes (generation BIGINT NOT NULL);
INSERT INTO changes (generation) VALUES (0);
CREATE TABLE health (checked_at BIGINT NOT NULL);
INSERT INTO health (checked_at) VALUES (0);
)",
};

// The migration after which the summaries are computed again.
constexpr int64_t kSummariesChanged = 2;

// Last in a writing transaction, so the row is locked only until its commit.
void CountChange(SqlConnection& c) { c.Query("UPDATE changes SET generation = generation + 1"); }

// Takes the text by value and edits that copy, so the migration constants stay as they are.
std::string Dialected(std::string sql, SqlDialect d) {
  auto replace = [&](const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement is not scanned again. With an
    // empty replacement it still advances, because the placeholder itself is gone: on SQLite "TEXT
    // {c} NOT NULL" becomes "TEXT  NOT NULL".
    for (size_t p = sql.find(from); p != std::string::npos; p = sql.find(from, p + to.size())) {
      sql.replace(p, from.size(), to);
    }
  };
  replace("{id}", d == SqlDialect::kSqlite ? "INTEGER PRIMARY KEY"
                                           : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
  replace("{c}", d == SqlDialect::kSqlite ? "" : "COLLATE \"C\"");
  return sql;
}

// Splits a migration into statements (none of ours holds a ";" inside).
std::vector<std::string> Statements(const std::string& sql) {
  // The ";" is dropped from each piece, and text after the last ";" is ignored, so a migration has
  // to end its last statement with one. "a;\nb;\n" gives "a" and "\nb".
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p = sql.find(';'); p != std::string::npos; p = sql.find(';', start)) {
    std::string s = sql.substr(start, p - start);
    if (s.find_first_not_of(" \n") != std::string::npos) out.push_back(s);
    start = p + 1;
  }
  return out;
}

// A result's columns and, from its sender's row in the group, whether the
// sender is an outlier there.
constexpr char kResultSelect[] =
    "SELECT r.id, r.handle, r.cpu, r.os, r.clock, r.processors, r.threads, r.score, r.received_at, "
    "r.cpu_key, "
    "r.version, r.revision, r.kernel, r.disturbed, r.spread_tenths, r.vm, r.counted, r.hidden, "
    "COALESCE(m.outlier, 0) FROM results r LEFT JOIN sender_medians m ON m.cpu_key = r.cpu_key AND "
    "m.threads = r.threads AND m.revision = r.revision AND m.on_vm = r.on_vm AND m.sender_key = "
    "r.sender_key";

// An SQL NULL is the monostate alternative of SqlValue. The Opt readers below turn it into
// nullopt, which keeps "not reported" apart from an empty text, 0 or false.
bool IsNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }
std::optional<std::string> OptText(const SqlValue& v) {
  return IsNull(v) ? std::nullopt : std::optional(AsText(v));
}
std::optional<int64_t> OptInt(const SqlValue& v) {
  return IsNull(v) ? std::nullopt : std::optional(AsInt(v));
}
std::optional<bool> OptBool(const SqlValue& v) {
  return IsNull(v) ? std::nullopt : std::optional(AsInt(v) != 0);
}
// The way back from the Opt readers: an absent value is bound as NULL, and numbers and booleans
// are widened to int64_t, with true stored as 1.
SqlValue NullOr(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue NullOr(const std::optional<int32_t>& v) { return v ? SqlValue(int64_t{*v}) : SqlValue(); }
SqlValue NullOr(const std::optional<bool>& v) {
  return v ? SqlValue(int64_t{*v ? 1 : 0}) : SqlValue();
}

// Reads by position, so the indexes must match the column order of kResultSelect; cpu_key is
// column 9 although it is assigned earlier. A column added in the middle of that SELECT shifts
// everything behind it.
StoredResult ReadResult(const SqlRow& r) {
  StoredResult out;
  out.id = AsInt(r[0]);
  out.handle = AsText(r[1]);
  out.cpu = AsText(r[2]);
  out.os = AsText(r[3]);
  out.clock = AsText(r[4]);
  out.cpu_key = AsText(r[9]);
  out.processors = AsInt(r[5]);
  out.threads = AsInt(r[6]);
  out.score = AsInt(r[7]);
  out.received_at = AsInt(r[8]);
  out.version = OptText(r[10]);
  out.revision = AsInt(r[11]);
  out.kernel = OptText(r[12]);
  out.disturbed = OptBool(r[13]);
  out.spread_tenths = OptInt(r[14]);
  out.virtual_machine = OptBool(r[15]);
  // Columns 16 to 18 are counted, hidden and the sender's outlier flag. The flag comes from the
  // join and not from the result's own row, so when a sender becomes an outlier their results
  // change here without being rewritten. A result with no sender row, as after BulkInsert, reads
  // as not an outlier.
  out.ranked = AsInt(r[16]) == 1 && AsInt(r[17]) == 0 && AsInt(r[18]) == 0;
  return out;
}

// The order is that of the fields of CpuSummary, which ReadSummaries fills by position. Most
// neighbours are integers, so a swapped pair would compile and show wrong figures.
constexpr char kSummaryColumns[] =
    "cpu_key, threads, revision, on_vm, processors, results, ranked, senders, median, q1, q3, best";

std::vector<CpuSummary> ReadSummaries(const SqlRows& rows) {
  std::vector<CpuSummary> out;
  out.reserve(rows.size());
  for (const SqlRow& r : rows) {
    out.push_back(CpuSummary{AsText(r[0]), AsInt(r[1]), AsInt(r[2]), AsInt(r[3]) != 0, AsInt(r[4]),
                             AsInt(r[5]), AsInt(r[6]), AsInt(r[7]), AsInt(r[8]), AsInt(r[9]),
                             AsInt(r[10]), AsInt(r[11])});
  }
  return out;
}

// One group: its key as the first four parameters of a statement.
struct GroupKey {
  // Spaces in cpu_key must already be normalised by NormaliseCpuName, as in the stored column. The
  // defaults are those the second migration gives to older results: revision 1, not on a virtual
  // machine.
  std::string cpu_key;
  int64_t threads = 0, revision = 1, on_vm = 0;
  // Values in more follow the key, so they start at $5: Params({sender}) binds the sender to $5.
  // The order of the first four has to match kGroupWhere.
  std::vector<SqlValue> Params(std::vector<SqlValue> more = {}) const {
    std::vector<SqlValue> p = {cpu_key, threads, revision, on_vm};
    p.insert(p.end(), more.begin(), more.end());
    return p;
  }
};
constexpr char kGroupWhere[] = "cpu_key = $1 AND threads = $2 AND revision = $3 AND on_vm = $4";

// Creates the group's summary row if needed and, on PostgreSQL, locks it
// until the transaction ends, so two processes updating one group take turns
// and neither computes its summary without the other's row.
void LockGroup(SqlConnection& c, const GroupKey& g, int64_t processors) {
  // DO UPDATE locks the row even when the CASE keeps the old value; DO NOTHING would not. The
  // processor count can only grow here: 8 stored and 16 sent gives 16, and so does 16 stored and 8
  // sent. A new row starts with results 0, which the listing queries skip until WriteTotals fills
  // it in.
  c.Query(
      "INSERT INTO cpu_summary (cpu_key, threads, revision, on_vm, processors, results, ranked, "
      "senders, median, "
      "q1, q3, best) VALUES ($1, $2, $3, $4, $5, 0, 0, 0, 0, 0, 0, 0) "
      "ON CONFLICT (cpu_key, threads, revision, on_vm) DO UPDATE SET processors = "
      "CASE WHEN excluded.processors > cpu_summary.processors THEN excluded.processors "
      "ELSE cpu_summary.processors END",
      g.Params({processors}));
}

// One sender in a group: all their visible results, those that count, and
// the median and best of the latter.
struct SenderRow {
  // When counted is 0, median and best are 0 as placeholders and not as scores, so code that uses
  // them has to test counted first.
  std::string sender;
  int64_t results = 0, counted = 0, median = 0, best = 0;
  bool outlier = false;
};

// Needs the counted scores in ascending order, since the best is taken from the end. Counted
// scores 90, 100 and 110 with four visible results give counted 3, median 100 and best 110.
SenderRow SenderOf(std::string sender, const std::vector<int64_t>& counted_sorted,
                   int64_t results) {
  SenderRow row{
      std::move(sender), results, static_cast<int64_t>(counted_sorted.size()), 0, 0, false};
  if (!counted_sorted.empty()) {
    row.median = QuartilesOfSorted(counted_sorted).median;
    row.best = counted_sorted.back();
  }
  return row;
}

// Sorts its own copy, so the caller's order is kept. v must not be empty, because n - 1 would wrap
// around. With an odd count both indexes meet in the middle; 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return (v[(n - 1) / 2] + v[n / 2]) / 2;
}

// Marks the senders whose median is too far from the others'. With no
// spread at all among the medians (MAD 0) nobody is judged.
void MarkOutliers(std::vector<SenderRow>& rows) {
  std::vector<double> medians;
  for (SenderRow& r : rows) {
    // RefreshGroup passes rows that carry their stored flag. Clearing it first means that the
    // early returns below leave everybody unmarked, for instance when the group has fallen under
    // the minimum number of senders.
    r.outlier = false;
    // A sender without counted runs has the placeholder median 0, which would pull the center
    // down.
    if (r.counted > 0) medians.push_back(static_cast<double>(r.median));
  }
  if (static_cast<int64_t>(medians.size()) < kMinSendersForOutliers) return;
  const double center = MedianOf(medians);
  std::vector<double> deviations;
  for (double m : medians) deviations.push_back(std::abs(m - center));
  // The median absolute deviation is used because a few extreme senders hardly move it, while they
  // would inflate a standard deviation. 1.4826 is the usual factor that makes it comparable to one
  // for normally distributed values. Medians 100, 102, 104, 106 and 200 have center 104 and
  // deviations 4, 2, 0, 2 and 96, whose median is 2, so 200 does not widen the limit.
  const double limit = kOutlierDeviations * 1.4826 * MedianOf(deviations);
  // The limit is already 0 when more than half of the medians equal the center, as with 100, 100,
  // 100 and 500. Without this return any sender who differs at all from the center would be
  // marked.
  if (limit <= 0) return;
  for (SenderRow& r : rows) {
    r.outlier = r.counted > 0 && std::abs(static_cast<double>(r.median) - center) > limit;
  }
}

struct GroupTotals {
  int64_t results = 0, ranked = 0, senders = 0, best = 0;
  Quartiles q;
};

// Here results covers all visible runs, while the other figures leave out outliers and senders
// with no counted run. A sender adds one median however many runs they sent, so somebody with
// fifty runs weighs as much as somebody with one. If nobody remains, the quartiles are those of an
// empty list and best is 0.
GroupTotals Totals(const std::vector<SenderRow>& rows) {
  GroupTotals t;
  std::vector<int64_t> medians;
  for (const SenderRow& r : rows) {
    t.results += r.results;
    if (r.counted == 0 || r.outlier) continue;
    t.ranked += r.counted;
    medians.push_back(r.median);
    t.best = std::max(t.best, r.best);
  }
  std::sort(medians.begin(), medians.end());
  t.senders = static_cast<int64_t>(medians.size());
  t.q = QuartilesOfSorted(medians);
  return t;
}

void WriteTotals(SqlConnection& c, const GroupKey& g, const GroupTotals& t) {
  // This is an UPDATE alone, so the row must exist already; without LockGroup before it, it would
  // change nothing and report nothing. The processor count is left to LockGroup.
  c.Query(
      std::string(
          "UPDATE cpu_summary SET results = $5, ranked = $6, senders = $7, median = $8, q1 = $9, "
          "q3 = $10, best = $11 WHERE ") +
          kGroupWhere,
      g.Params({t.results, t.ranked, t.senders, t.q.median, t.q.q1, t.q.q3, t.best}));
}

// Recomputes one sender's row in a group, then who in it is an outlier, then
// the group's summary.
void RefreshGroup(SqlConnection& c, const GroupKey& g, const std::string& sender) {
  // The caller must have called LockGroup for this group and changed the result in the same
  // transaction, since everything here is computed from what the tables hold now.
  std::vector<int64_t> counted;
  int64_t results = 0;
  // ORDER BY score gives SenderOf the ascending list it needs. Uncounted runs still add to
  // results, so a sender whose runs were all disturbed keeps a row, with counted 0.
  for (const SqlRow& r :
       c.Query(std::string("SELECT score, counted FROM results WHERE ") + kGroupWhere +
                   " AND sender_key = $5 AND hidden = 0 ORDER BY score",
               g.Params({sender}))) {
    ++results;
    if (AsInt(r[1]) == 1) counted.push_back(AsInt(r[0]));
  }
  // Happens when the sender's last visible result is hidden. A row left behind would go on feeding
  // its old median into the group's figures.
  if (results == 0) {
    c.Query(std::string("DELETE FROM sender_medians WHERE ") + kGroupWhere + " AND sender_key = $5",
            g.Params({sender}));
  } else {
    const SenderRow row = SenderOf(sender, counted, results);
    // On conflict the outlier flag is deliberately not in the SET list: it keeps its stored value,
    // which is then compared with the new verdict below. A new row starts at 0.
    c.Query(
        "INSERT INTO sender_medians (cpu_key, threads, revision, on_vm, sender_key, results, "
        "counted, median, "
        "best, outlier) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 0) "
        "ON CONFLICT (cpu_key, threads, revision, on_vm, sender_key) DO UPDATE SET results = "
        "excluded.results, "
        "counted = excluded.counted, median = excluded.median, best = excluded.best",
        g.Params({sender, row.results, row.counted, row.median, row.best}));
  }
  // The whole group is read again, including the row just written, because one changed median
  // moves the center and can flip the flag of other senders too. The old flags are kept aside
  // since MarkOutliers overwrites them.
  std::vector<SenderRow> rows;
  std::vector<bool> was_outlier;
  for (const SqlRow& r :
       c.Query(std::string("SELECT sender_key, results, counted, median, best, outlier FROM "
                           "sender_medians WHERE ") +
                   kGroupWhere,
               g.Params())) {
    rows.push_back(SenderRow{AsText(r[0]), AsInt(r[1]), AsInt(r[2]), AsInt(r[3]), AsInt(r[4]),
                             AsInt(r[5]) != 0});
    was_outlier.push_back(rows.back().outlier);
  }
  MarkOutliers(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Writes just the flags that flipped, which keeps the update small in a group with many
    // senders.
    if (rows[i].outlier == was_outlier[i]) continue;
    c.Query(std::string("UPDATE sender_medians SET outlier = $6 WHERE ") + kGroupWhere +
                " AND sender_key = $5",
            g.Params({rows[i].sender, int64_t{rows[i].outlier ? 1 : 0}}));
  }
  WriteTotals(c, g, Totals(rows));
}

// The submission's fields in one text: the same result sent again by the
// same sender has the same content.
std::string ContentOf(const Submission& s) {
  // Names go in as sent, not normalised, so a different number of spaces makes different content.
  // Token and arrival time are left out, as they may differ when the same result is sent again.
  // The text is stored and compared as a whole: changing the fields or their order here stops new
  // submissions from matching stored ones.
  std::string out;
  // The separator ends each field, so "ab" and "c" do not give the same text as "a" and "bc".
  // Absent optional fields are written as "-".
  auto add = [&](const std::string& field) {
    out += field;
    out += '\x1f';
  };
  add(s.handle), add(s.cpu), add(s.os), add(s.clock), add(std::to_string(s.processors));
  add(std::to_string(s.threads)), add(std::to_string(s.check)), add(std::to_string(s.score)),
      add(s.version.value_or("-"));
  add(std::to_string(s.revision)), add(s.kernel.value_or("-"));
  add(s.disturbed ? std::to_string(*s.disturbed) : "-");
  add(s.spread_tenths ? std::to_string(*s.spread_tenths) : "-");
  add(s.virtual_machine ? std::to_string(*s.virtual_machine) : "-");
  return out;
}

}  // namespace

// A run that reports neither disturbance nor spread counts. Insert and BulkInsert store the answer
// in the counted column, and RebuildSummaries reads that column, so a changed rule does not reach
// rows already stored.
bool RunCounts(const Submission& s) {
  if (s.disturbed.value_or(false)) return false;
  return !SpreadTooLarge(s.spread_tenths);
}

// The value is in tenths of a percent, hence the factor 10. The limit itself is already too large:
// were it 5 percent, 49 would pass and 50 would not. An absent spread passes.
bool SpreadTooLarge(std::optional<int64_t> spread_tenths) {
  return spread_tenths && static_cast<double>(*spread_tenths) >= kMaxSpreadPercent * 10;
}

// Drops spaces at both ends and shrinks runs of them to one: "  Foo   9 " gives "Foo 9". A space
// is written only once another character follows, so none trails. Case and other white space are
// kept, and a name of spaces alone gives an empty text. The result is the group's key, so a change
// here would split new results from stored groups.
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

// v must be in ascending order. For 10, 20, 30, 40, 50 the quartiles are at indexes 1 and 3,
// giving 20, 30 and 40. For 10, 20, 30, 41 they are at 0 and 3, giving 10, 25 and 41. The early
// return for an empty list keeps n - 1 from wrapping around.
Quartiles QuartilesOfSorted(const std::vector<int64_t>& v) {
  if (v.empty()) return {};
  const size_t n = v.size();
  // The middle value, or the mean of the middle two rounded down; the
  // quartiles are the nearest ranks at a quarter and three quarters.
  return Quartiles{v[(n - 1) / 4], (v[(n - 1) / 2] + v[n / 2]) / 2, v[n - 1 - (n - 1) / 4]};
}

// Borrows a connection for one scope and returns it in the destructor, also when an exception
// leaves the scope. Declare it before the writer lock and the transaction, so that both end before
// another thread can get the connection. A method holding a Lease must not call one that takes
// another: with a pool of one it would wait for itself.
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
  // Opens at least one connection, even for a count of 0 or less, since Acquire would otherwise
  // wait forever. The constructor uses the pool directly, without a Lease, as no other thread can
  // know the object yet.
  for (int i = 0; i < std::max(1, connections); ++i) pool_.push_back(OpenSqlConnection(url));
  Migrate(*pool_.front());
  Analyze(*pool_.front());
}

void Store::Analyze(SqlConnection& c) {
  // Without statistics SQLite may walk the score index of every result to
  // find one processor's few; PostgreSQL keeps its own by autovacuum.
  if (c.dialect() != SqlDialect::kSqlite) return;
  // Has to come before ANALYZE, on the same connection: it bounds how many rows of an index are
  // examined, so the cost stays small on a large table.
  c.Query("PRAGMA analysis_limit=1000", {});
  c.Query("ANALYZE", {});
}

// Does not wait for borrowed connections. Calls on other threads must have returned before,
// because a Lease gives its connection back to this object.
Store::~Store() = default;

std::unique_ptr<SqlConnection> Store::Acquire() {
  std::unique_lock lock(mutex_);
  // The condition is tested again after a wakeup, so a spurious one, or a connection taken by
  // somebody else first, just waits on. There is no time limit.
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
  // Notifies after the mutex is released, so the woken thread does not run straight into it. One
  // connection came back, so one waiter is enough.
  available_.notify_one();
}

std::unique_lock<std::mutex> Store::WriterTurn(SqlConnection& c) {
  // SQLite has one writer at a time anyway; waiting here instead of in its
  // busy handler (which sleeps in steps of milliseconds) keeps the queue
  // moving. PostgreSQL writers of different processors run side by side.
  if (c.dialect() == SqlDialect::kSqlite) return std::unique_lock(writer_mutex_);
  // An empty lock that owns no mutex, so callers can hold the result in the same way for both
  // databases. They take it after their Lease; a writer that held the turn while waiting for a
  // connection could block for good if the pool were used up by others waiting for the turn.
  return {};
}

// Borrows a connection just to ask it, so this can wait like any query. Code that already has one
// asks the connection itself.
SqlDialect Store::dialect() {
  Lease c(*this);
  return c->dialect();
}

void Store::Migrate(SqlConnection& c) {
  const SqlDialect d = c.dialect();
  // One transaction spans the lock, the version check and all migrations. The advisory lock is
  // held until the transaction ends and is taken before the version is read; otherwise two
  // processes could both read version 0 and create the same tables.
  WriteTransaction tx(c);
  // Several site processes may start at once on one PostgreSQL database.
  if (d == SqlDialect::kPostgres) c.Query("SELECT pg_advisory_xact_lock(73746574)");
  c.Query("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
  // An applied migration leaves a row with its number, and a new database has none, which reads as
  // 0.
  const int64_t current =
      AsInt(c.Query("SELECT COALESCE(MAX(version), 0) FROM schema_version").at(0).at(0));
  const int64_t count = static_cast<int64_t>(std::size(kMigrations));
  // Versions count from 1 and the array from 0: a database at version 1 runs entries 1 and 2 and
  // records versions 2 and 3. Applied entries are not run again, so schema changes belong in a new
  // entry at the end.
  for (int64_t v = current + 1; v <= count; ++v) {
    for (const std::string& s : Statements(Dialected(kMigrations[v - 1], d))) c.Query(s);
    c.Query("INSERT INTO schema_version (version) VALUES ($1)", {v});
  }
  // The second migration drops and recreates both summary tables, so a database that was at
  // version 1 needs them filled from its results. A new one has no results, and one at version 2
  // or later did this before. The overload taking a connection works inside this transaction.
  if (current > 0 && current < kSummariesChanged) RebuildSummaries(c);
  tx.Done();
}

InsertOutcome Store::Insert(const Submission& s, const std::string& sender_key,
                            const std::string& protocol, const std::string& token, int64_t now,
                            int64_t rate_limit, int64_t* id) {
  Lease c(*this);
  // An unreported machine kind is grouped as not virtual, while the vm column still stores NULL,
  // so the two cases can be told apart later.
  const GroupKey group{NormaliseCpuName(s.cpu), s.threads, s.revision,
                       s.virtual_machine.value_or(false) ? 1 : 0};
  const std::string content = ContentOf(s);
  const std::unique_lock writer = WriterTurn(*c);
  WriteTransaction tx(*c);
  // One sender's submissions take turns, so the same result sent twice at
  // once is still seen as sent before.
  if (c->dialect() == SqlDialect::kPostgres)
    c->Query("SELECT pg_advisory_xact_lock(hashtext($1))", {sender_key});
  // A known token is recognised however old it is, the same content only within the last 3600 of
  // now's unit. Neither query looks at hidden, so sending a hidden result again finds the hidden
  // row instead of storing a visible copy.
  SqlRows found = c->Query("SELECT id FROM results WHERE token = $1", {token});
  if (found.empty()) {
    found = c->Query(
        "SELECT id FROM results WHERE sender_key = $1 AND received_at > $2 AND content = $3 "
        "ORDER BY id LIMIT 1",
        {sender_key, now - 3600, content});
  }
  if (!found.empty()) {
    *id = AsInt(found[0][0]);
    return InsertOutcome::kAlreadyStored;
  }
  // Comes after the search for duplicates, so sending a stored result again is answered with its
  // id and not refused. A limit of 0 or less turns the check off. With a limit of 3 and three
  // recent rows, hidden ones included, the fourth is refused and id is left untouched.
  if (rate_limit > 0) {
    const int64_t recent =
        AsInt(c->Query("SELECT COUNT(*) FROM results WHERE sender_key = $1 AND received_at > $2",
                       {sender_key, now - 3600})
                  .at(0)
                  .at(0));
    if (recent >= rate_limit) return InsertOutcome::kRateLimited;
  }
  // Taken before the result is inserted, so that RefreshGroup, which reads the group's rows later,
  // runs after any other process working on this group has committed.
  LockGroup(*c, group, s.processors);
  SqlRows inserted = c->Query(
      "INSERT INTO results (handle, cpu, os, clock, processors, threads, check_value, score, "
      "cpu_key, sender_key, "
      "received_at, protocol, token, version, revision, kernel, disturbed, spread_tenths, vm, "
      "on_vm, counted, content) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, "
      "$19, $20, $21, $22) "
      "ON CONFLICT (token) DO NOTHING RETURNING id",
      {s.handle,
       s.cpu,
       s.os,
       s.clock,
       int64_t{s.processors},
       int64_t{s.threads},
       int64_t{s.check},
       int64_t{s.score},
       group.cpu_key,
       sender_key,
       now,
       protocol,
       token,
       NullOr(s.version),
       group.revision,
       NullOr(s.kernel),
       NullOr(s.disturbed),
       NullOr(s.spread_tenths),
       NullOr(s.virtual_machine),
       group.on_vm,
       int64_t{RunCounts(s) ? 1 : 0},
       content});
  if (inserted.empty()) {  // another process stored the same token meanwhile
    // LockGroup may have written, so this path finishes the transaction too. PostgreSQL makes the
    // insert wait for a competing one with the same token, so once it returns no row the other is
    // committed and the SELECT finds it.
    tx.Done();
    *id = AsInt(c->Query("SELECT id FROM results WHERE token = $1", {token}).at(0).at(0));
    return InsertOutcome::kAlreadyStored;
  }
  *id = AsInt(inserted[0][0]);
  // Must follow the insert, since it reads the new row back from the table.
  RefreshGroup(*c, group, sender_key);
  CountChange(*c);
  tx.Done();
  return InsertOutcome::kStored;
}

std::vector<StoredResult> Store::ListResults(const ResultFilter& f) {
  // A value is appended first and the new size becomes its number, so the placeholders fit
  // whichever filters are set. With cpu and threads they are $1 and $2, then limit is $3 and
  // offset $4. The cpu filter is compared with the normalised key, case included.
  std::string sql = std::string(kResultSelect) + " WHERE r.hidden = 0";
  std::vector<SqlValue> params;
  if (f.cpu) {
    params.emplace_back(*f.cpu);
    sql += " AND r.cpu_key = $" + std::to_string(params.size());
  }
  if (f.threads) {
    params.emplace_back(*f.threads);
    sql += " AND r.threads = $" + std::to_string(params.size());
  }
  Lease c(*this);
  if (f.search) {
    // The matching processors first, from the few thousand summary rows
    // rather than the million results.
    std::string pattern = "%";
    // Escapes the characters that LIKE treats specially, so they match themselves, and lowers A to
    // Z to meet lower(cpu_key): "Core_I7" becomes "%core\_i7%".
    for (char ch : NormaliseCpuName(*f.search)) {
      if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
      pattern += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    }
    pattern += '%';
    std::string keys;
    // The limit bounds the number of parameters in the main query. If more names match, those
    // beyond the first 200 in key order are left out.
    for (const SqlRow& r :
         c->Query("SELECT DISTINCT cpu_key FROM cpu_summary WHERE results > 0 AND "
                  "lower(cpu_key) LIKE $1 ESCAPE '\\' ORDER BY cpu_key LIMIT 200",
                  {pattern})) {
      params.emplace_back(AsText(r[0]));
      keys += (keys.empty() ? "$" : ", $") + std::to_string(params.size());
    }
    // No name matched, so no result can. Going on would build "IN ()", which PostgreSQL rejects.
    if (keys.empty()) return {};
    sql += " AND r.cpu_key IN (" + keys + ")";
  }
  // The id settles equal scores, newer first, so that pages cut by LIMIT and OFFSET have a fixed
  // order.
  sql += f.newest_first ? " ORDER BY r.id DESC" : " ORDER BY r.score DESC, r.id DESC";
  params.emplace_back(f.limit);
  sql += " LIMIT $" + std::to_string(params.size());
  params.emplace_back(f.offset);
  sql += " OFFSET $" + std::to_string(params.size());
  std::vector<StoredResult> out;
  for (const SqlRow& r : c->Query(sql, params)) out.push_back(ReadResult(r));
  return out;
}

std::optional<StoredResult> Store::GetResult(int64_t id) {
  Lease c(*this);
  // A hidden result looks the same as one that does not exist. The join cannot double the row,
  // because its columns are the whole primary key of sender_medians.
  SqlRows rows = c->Query(std::string(kResultSelect) + " WHERE r.id = $1 AND r.hidden = 0", {id});
  if (rows.empty()) return std::nullopt;
  return ReadResult(rows[0]);
}

namespace {

// " AND revision = $n AND on_vm = $m" for what the filter names.
std::string KindWhere(const GroupFilter& f, std::vector<SqlValue>* params) {
  // The numbering goes on from what params already holds: after a thread filter revision is $2,
  // without one it is $1. A field that is not set adds no condition, so both kinds of machine or
  // all revisions are listed.
  std::string sql;
  if (f.revision) {
    params->emplace_back(*f.revision);
    sql += " AND revision = $" + std::to_string(params->size());
  }
  if (f.virtual_machine) {
    params->emplace_back(int64_t{*f.virtual_machine ? 1 : 0});
    sql += " AND on_vm = $" + std::to_string(params->size());
  }
  return sql;
}

// After the median come all columns of the primary key, so groups with equal medians keep the same
// order from one call to the next.
constexpr char kSummaryOrder[] = " ORDER BY median DESC, cpu_key, threads, revision DESC, on_vm";

}  // namespace

std::vector<CpuSummary> Store::ListCpus(std::optional<int64_t> threads, const GroupFilter& groups) {
  std::vector<SqlValue> params;
  // The test for results above 0 leaves out groups whose results are all hidden, whose rows remain
  // in the table.
  std::string sql =
      std::string("SELECT ") + kSummaryColumns + " FROM cpu_summary WHERE results > 0";
  if (threads) {
    params.emplace_back(*threads);
    // The literal $1 holds because this is the first value added; a filter put before it would
    // need a computed number.
    sql += " AND threads = $1";
  }
  sql += KindWhere(groups, &params) + kSummaryOrder;
  Lease c(*this);
  return ReadSummaries(c->Query(sql, params));
}

// Compares with the largest processor count stored for the group. A group at 8 threads in which
// one run reported 16 processors holds 16 and is not listed.
std::vector<CpuSummary> Store::ListCpusAllProcessors(const GroupFilter& groups) {
  std::vector<SqlValue> params;
  const std::string sql = std::string("SELECT ") + kSummaryColumns +
                          " FROM cpu_summary WHERE results > 0 AND threads = processors" +
                          KindWhere(groups, &params) + kSummaryOrder;
  Lease c(*this);
  return ReadSummaries(c->Query(sql, params));
}

std::vector<CpuSummary> Store::CpuGroups(const std::string& cpu_key) {
  Lease c(*this);
  return ReadSummaries(c->Query(std::string("SELECT ") + kSummaryColumns +
                                    " FROM cpu_summary WHERE cpu_key = $1 AND results > 0 "
                                    "ORDER BY revision DESC, on_vm, threads",
                                {cpu_key}));
}

// The combinations that have something to show, newest revision first. Both fields of a returned
// filter are set, so it can be passed back to the listing methods as it is.
std::vector<GroupFilter> Store::GroupKinds() {
  Lease c(*this);
  std::vector<GroupFilter> out;
  for (const SqlRow& r :
       c->Query("SELECT DISTINCT revision, on_vm FROM cpu_summary WHERE results > 0 "
                "ORDER BY revision DESC, on_vm",
                {})) {
    out.push_back(GroupFilter{AsInt(r[0]), AsInt(r[1]) != 0});
  }
  return out;
}

std::vector<int64_t> Store::CpuScores(const std::string& cpu_key, int64_t threads,
                                      const GroupFilter& group, bool counted) {
  // Unlike in KindWhere, an unset field here means revision 1 or not virtual, not "any", because
  // exactly one group is read.
  const GroupKey g{cpu_key, threads, group.revision.value_or(1),
                   group.virtual_machine.value_or(false) ? 1 : 0};
  std::string sql = std::string("SELECT r.score FROM results r");
  // With counted set, these are the runs behind the summary: the inner join drops outlier senders
  // and the condition below drops uncounted runs. They are scores of single runs, whereas the
  // summary takes its quartiles over sender medians, so the two need not agree.
  if (counted) {
    sql +=
        " JOIN sender_medians m ON m.cpu_key = r.cpu_key AND m.threads = r.threads AND m.revision "
        "= r.revision "
        "AND m.on_vm = r.on_vm AND m.sender_key = r.sender_key AND m.outlier = 0";
  }
  sql +=
      " WHERE r.cpu_key = $1 AND r.threads = $2 AND r.revision = $3 AND r.on_vm = $4 AND r.hidden "
      "= 0";
  if (counted) sql += " AND r.counted = 1";
  Lease c(*this);
  std::vector<int64_t> out;
  for (const SqlRow& r : c->Query(sql + " ORDER BY r.score", g.Params()))
    out.push_back(AsInt(r[0]));
  return out;
}

void Store::RankOf(const StoredResult& r, bool same_kind, int64_t* place, int64_t* total) {
  // The place is one more than the number of visible results with a higher score, so equal scores
  // share it: among 300, 200, 200 and 100 both 200s are second and 100 is fourth. Uncounted runs
  // and those of outliers take part as well.
  Lease c(*this);
  std::vector<SqlValue> params = {r.threads};
  std::string where = " FROM results WHERE hidden = 0 AND threads = $1";
  if (same_kind) {
    params.insert(params.end(), {r.revision, int64_t{r.virtual_machine.value_or(false) ? 1 : 0}});
    where += " AND revision = $2 AND on_vm = $3";
  }
  *total = AsInt(c->Query("SELECT COUNT(*)" + where, params).at(0).at(0));
  // Added after the total was counted, as the score condition narrows the same text and parameters
  // for the second query.
  params.emplace_back(r.score);
  where += " AND score > $" + std::to_string(params.size());
  *place = 1 + AsInt(c->Query("SELECT COUNT(*)" + where, params).at(0).at(0));
}

bool Store::SetHidden(int64_t id, bool hidden) {
  Lease c(*this);
  const std::unique_lock writer = WriterTurn(*c);
  WriteTransaction tx(*c);
  SqlRows rows = c->Query(
      "SELECT cpu_key, threads, revision, on_vm, sender_key, processors FROM results WHERE id = $1",
      {id});
  if (rows.empty()) return false;
  const GroupKey group{AsText(rows[0][0]), AsInt(rows[0][1]), AsInt(rows[0][2]), AsInt(rows[0][3])};
  // Locks before the result changes, in the same order as Insert. The group's processor count
  // stays as it was even when the result that set it is hidden; RebuildSummaries takes it from the
  // visible ones.
  LockGroup(*c, group, AsInt(rows[0][5]));
  c->Query("UPDATE results SET hidden = $2 WHERE id = $1", {id, int64_t{hidden ? 1 : 0}});
  // Hiding or showing one result can change the sender's median and with it the flags of others,
  // so the group is recomputed in the same transaction.
  RefreshGroup(*c, group, AsText(rows[0][4]));
  CountChange(*c);
  tx.Done();
  return true;
}

// Reaches the database without needing a table or a write; CheckWritable covers writing.
void Store::Ping() {
  Lease c(*this);
  c->Query("SELECT 1");
}

// Insert, SetHidden and the public RebuildSummaries raise this number, so a caller can keep what
// it built while the number stays the same. BulkInsert does not raise it.
int64_t Store::Generation() {
  Lease c(*this);
  return AsInt(c->Query("SELECT generation FROM changes").at(0).at(0));
}

void Store::CheckWritable(int64_t now) {
  Lease c(*this);
  const std::unique_lock writer = WriterTurn(*c);
  WriteTransaction tx(*c);
  // Writes to a table of its own, so a check neither touches results nor raises Generation.
  c->Query("UPDATE health SET checked_at = $1", {now});
  tx.Done();
}

void Store::BulkInsert(const std::vector<StoredResult>& rows,
                       const std::vector<std::string>& sender_keys) {
  // sender_keys needs an entry for each row, at the same index. Summaries and the change counter
  // are not touched, so call RebuildSummaries afterwards. The given id only forms the token, and
  // the database assigns a new one; a repeated id breaks the UNIQUE rule on token and the
  // statement fails.
  Lease c(*this);
  WriteTransaction tx(*c);
  // Rows per statement: SQLite looks numbered parameters up in a list, so a
  // statement with hundreds of them costs more per row than it saves.
  constexpr size_t kBatch = 20;
  // 45 rows go out as 20, 20 and 5, all in one transaction.
  for (size_t first = 0; first < rows.size(); first += kBatch) {
    const size_t last = std::min(rows.size(), first + kBatch);
    std::string sql =
        "INSERT INTO results (handle, cpu, os, clock, processors, threads, score, cpu_key, "
        "sender_key, received_at, "
        "protocol, token, version, revision, kernel, disturbed, spread_tenths, vm, on_vm, counted, "
        "check_value) "
        "VALUES ";
    std::vector<SqlValue> params;
    for (size_t i = first; i < last; ++i) {
      const StoredResult& r = rows[i];
      Submission run;  // what decides whether the row counts
      run.disturbed = r.disturbed;
      if (r.spread_tenths) run.spread_tenths = static_cast<int32_t>(*r.spread_tenths);
      // check_value 0, protocol "seed" and token "seed-ID" mark seeded rows.
      const std::vector<SqlValue> values = {
          r.handle,
          r.cpu,
          r.os,
          r.clock,
          r.processors,
          r.threads,
          r.score,
          NormaliseCpuName(r.cpu),
          sender_keys[i],
          r.received_at,
          "seed",
          std::string("seed-").append(std::to_string(r.id)),
          NullOr(r.version),
          r.revision,
          NullOr(r.kernel),
          NullOr(r.disturbed),
          r.spread_tenths ? SqlValue(*r.spread_tenths) : SqlValue(),
          NullOr(r.virtual_machine),
          int64_t{r.virtual_machine.value_or(false) ? 1 : 0},
          int64_t{RunCounts(run) ? 1 : 0}};
      sql += i == first ? "(" : ", (";
      // Must give the values in the order of the column list. The first row becomes "($1, ...,
      // $20, 0)" and the second starts at $21; the closing 0 is check_value, which is why that
      // column stands last.
      for (size_t k = 0; k < values.size(); ++k) {
        params.push_back(values[k]);
        sql += '$';
        sql += std::to_string(params.size());
        sql += k + 1 == values.size() ? ", 0)" : ", ";
      }
    }
    c->Query(sql, params);
  }
  tx.Done();
}

// Deleting and refilling share one transaction, so other connections go on seeing the old
// summaries until it commits. The statistics are refreshed after that, from the new contents.
void Store::RebuildSummaries() {
  Lease c(*this);
  WriteTransaction tx(*c);
  RebuildSummaries(*c);
  CountChange(*c);
  tx.Done();
  Analyze(*c);
}

// Leaves the transaction to its caller. It uses the same SenderOf, MarkOutliers and Totals as
// RefreshGroup, so that a full rebuild and a single update agree; a changed rule belongs in those
// functions.
void Store::RebuildSummaries(SqlConnection& c) {
  c.Query("DELETE FROM sender_medians", {});
  c.Query("DELETE FROM cpu_summary", {});
  // One group at a time, so memory stays bounded however many rows.
  for (const SqlRow& k :
       c.Query("SELECT DISTINCT cpu_key, threads, revision, on_vm FROM results", {})) {
    const GroupKey g{AsText(k[0]), AsInt(k[1]), AsInt(k[2]), AsInt(k[3])};
    struct Scores {
      std::vector<int64_t> counted;
      int64_t results = 0;
    };
    std::map<std::string, Scores> by_sender;
    int64_t processors = 0;
    for (const SqlRow& r :
         c.Query(std::string("SELECT sender_key, score, counted, processors FROM results WHERE ") +
                     kGroupWhere + " AND hidden = 0",
                 g.Params())) {
      Scores& s = by_sender[AsText(r[0])];
      ++s.results;
      if (AsInt(r[2]) == 1) s.counted.push_back(AsInt(r[1]));
      processors = std::max(processors, AsInt(r[3]));
    }
    // A group with all results hidden gets no row here, while SetHidden leaves one with results 0.
    // Readers that ask for results above 0 treat both alike.
    if (by_sender.empty()) continue;
    std::vector<SenderRow> rows;
    for (auto& [sender, scores] : by_sender) {
      // The query has no ORDER BY, so the scores are sorted here, as SenderOf needs.
      std::sort(scores.counted.begin(), scores.counted.end());
      rows.push_back(SenderOf(sender, scores.counted, scores.results));
    }
    MarkOutliers(rows);
    for (const SenderRow& r : rows) {
      c.Query(
          "INSERT INTO sender_medians (cpu_key, threads, revision, on_vm, sender_key, results, "
          "counted, median, "
          "best, outlier) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
          g.Params({r.sender, r.results, r.counted, r.median, r.best, int64_t{r.outlier ? 1 : 0}}));
    }
    // The table was emptied above, so this call is what creates the row that WriteTotals then
    // updates.
    LockGroup(c, g, processors);
    WriteTotals(c, g, Totals(rows));
  }
}

}  // namespace kelvrane::site
