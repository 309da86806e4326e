// The results and the per-processor summaries that the ranking reads.
//
// Summaries are kept up to date on every insert, hide and unhide, so no page
// ever scans the results to rank processors. The ranking is fair to models
// with few submissions: a group is ranked by the median over its senders,
// each sender counted once with its own median.
//
// A group is (processor, thread count, workload revision, virtual or not):
// scores of different workloads, or of a guest against bare metal, are never
// compared. A machine that did not say whether it is virtual counts as bare
// metal. Stored and shown but never counted in a median, quartile or best:
// disturbed runs, runs whose spread reached kMaxSpreadPercent, and outliers,
// senders whose median lies more than kOutlierDeviations robust deviations
// from the group's median (judged again whenever the group changes, so an
// early sender is not condemned for good by the first few).
#ifndef KELVRANE_SITE_STORE_H_
#define KELVRANE_SITE_STORE_H_

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "publish/submission_parser.h"
#include "site/sql.h"

namespace kelvrane::site {

// A group is ranked with the others once this many senders count in it: a
// count of results would let one sender make a model of their own.
inline constexpr int64_t kMinRankedSenders = 5;
// Outliers are judged in groups of at least this many senders, as more
// than this many robust deviations (1.4826 x the median absolute deviation
// of the senders' medians) from the group's median.
inline constexpr int64_t kMinSendersForOutliers = 5;
inline constexpr double kOutlierDeviations = 3.5;

struct StoredResult {
  int64_t id = 0;
  std::string handle, cpu, os, clock, cpu_key;
  int64_t processors = 0, threads = 0, score = 0, received_at = 0;
  // How the run went; unknown for results of older programs.
  std::optional<std::string> version, kernel;
  int64_t revision = 1;
  std::optional<bool> disturbed, virtual_machine;
  std::optional<int64_t> spread_tenths;
  bool ranked = false;  // counted in its group's median (filled when read)
};

struct CpuSummary {
  std::string cpu;  // the normalised processor name, also the group's key
  int64_t threads = 0, revision = 1;
  bool virtual_machine = false;
  int64_t processors = 0;
  int64_t results = 0;                           // every visible result of the group
  int64_t ranked = 0;                            // those its median counts
  int64_t senders = 0;                           // senders whose results are counted
  int64_t median = 0, q1 = 0, q3 = 0, best = 0;  // meaningful when ranked > 0
};

// Which groups of a view: one revision and machine kind, or every one.
struct GroupFilter {
  std::optional<int64_t> revision;
  std::optional<bool> virtual_machine;
};

struct ResultFilter {
  std::optional<std::string> cpu;  // normalised name
  std::optional<int64_t> threads;
  bool newest_first = false;  // otherwise best score first
  int64_t limit = 50, offset = 0;
  // Processors whose name holds this text, ignoring case (folded blanks).
  std::optional<std::string> search;
};

// Whether a run may count in a median at all (outliers aside).
bool RunCounts(const Submission& s);
// Whether a run's spread (in tenths of a percent, as sent) reached the limit
// at which the program marks a run disturbed; an unknown spread did not.
bool SpreadTooLarge(std::optional<int64_t> spread_tenths);

enum class InsertOutcome { kStored, kAlreadyStored, kRateLimited };

// The processor name as a group key: blanks at either end dropped (CPUID
// pads its brand text), inner runs of blanks made one.
std::string NormaliseCpuName(const std::string& cpu);

// Median and quartiles of sorted values in integer arithmetic.
struct Quartiles {
  int64_t q1 = 0, median = 0, q3 = 0;
};
Quartiles QuartilesOfSorted(const std::vector<int64_t>& sorted);

class Store {
 public:
  // Opens `connections` connections to `url` and brings the schema up to
  // date. Throws SqlError.
  Store(const std::string& url, int connections);
  ~Store();

  // Stores a submission under its confirmation token, once: the same token
  // again, or the same sender sending the same result within an hour, gives
  // kAlreadyStored with the first row's id. With rate_limit > 0,
  // a sender that already has that many results in the hour before `now`
  // gets kRateLimited and nothing is stored.
  InsertOutcome Insert(const Submission& s, const std::string& sender_key,
                       const std::string& protocol, const std::string& token, int64_t now,
                       int64_t rate_limit, int64_t* id);

  std::vector<StoredResult> ListResults(const ResultFilter& filter);
  std::optional<StoredResult> GetResult(int64_t id);  // visible results only
  // Groups at one thread count, or every group; best median first, groups
  // with nothing counted last.
  std::vector<CpuSummary> ListCpus(std::optional<int64_t> threads, const GroupFilter& groups = {});
  // Groups where the thread count equals the processor count.
  std::vector<CpuSummary> ListCpusAllProcessors(const GroupFilter& groups);
  // Every group of one processor, by revision, machine kind and thread count.
  std::vector<CpuSummary> CpuGroups(const std::string& cpu_key);
  // The (revision, virtual) pairs that have groups, newest revision first.
  std::vector<GroupFilter> GroupKinds();
  // Scores of a group's visible results; `counted` only those its median counts.
  std::vector<int64_t> CpuScores(const std::string& cpu_key, int64_t threads,
                                 const GroupFilter& group, bool counted = false);
  // Place of a result's score among the visible results of its thread count
  // and, with same_kind, of its revision and machine kind; and their number.
  void RankOf(const StoredResult& r, bool same_kind, int64_t* place, int64_t* total);
  // false when no such result exists.
  bool SetHidden(int64_t id, bool hidden);
  void Ping();
  // A number that changes with every stored, hidden or shown result, made by
  // any process on the database: a page built at one generation is current
  // while the number stays the same.
  int64_t Generation();
  // Writes and commits a row; throws SqlUnavailable when the database
  // cannot be written (a full disk, the server away).
  void CheckWritable(int64_t now);

  // For seeding many rows at once (benchmarks): inserts without summaries
  // (each row's id only names its token), then RebuildSummaries() computes
  // all of them.
  void BulkInsert(const std::vector<StoredResult>& rows,
                  const std::vector<std::string>& sender_keys);
  void RebuildSummaries();
  SqlDialect dialect();

 private:
  class Lease;
  std::unique_ptr<SqlConnection> Acquire();
  void Release(std::unique_ptr<SqlConnection> c);
  void Migrate(SqlConnection& c);
  void RebuildSummaries(SqlConnection& c);
  void Analyze(SqlConnection& c);
  std::unique_lock<std::mutex> WriterTurn(SqlConnection& c);

  std::mutex m_mutex;
  std::mutex m_writerMutex;
  std::condition_variable m_available;
  std::vector<std::unique_ptr<SqlConnection>> m_pool;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_STORE_H_
