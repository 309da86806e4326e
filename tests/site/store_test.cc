#include "site/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace kelvrane::site {
namespace {

// A fresh database per case: a SQLite file, or a schema of its own on the
// PostgreSQL server that KELVRANE_TEST_POSTGRES_URL names (started by
// scripts/test-site.sh; those cases are skipped without it).
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& kind) {
    if (kind == "sqlite") {
      folder_ = std::filesystem::temp_directory_path() / ("kelvrane-store-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(counter_++));
      std::filesystem::remove_all(folder_);
      std::filesystem::create_directories(folder_);
      url_ = "sqlite:" + (folder_ / "results.db").string();
      return;
    }
    const char* server = std::getenv("KELVRANE_TEST_POSTGRES_URL");
    if (!server || !*server) return;
    // A database per case keeps cases apart without dropping anything shared.
    const std::string name = "store_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++);
    admin_ = OpenSqlConnection(server);
    admin_->Query("DROP DATABASE IF EXISTS " + name, {});
    admin_->Query("CREATE DATABASE " + name, {});
    name_ = name;
    std::string url = server;
    const size_t query = url.find('?');
    const size_t slash = url.rfind('/', query);
    url_ = url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
  }
  ~TestDatabase() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    if (admin_) admin_->Query("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
  }
  const std::string& url() const { return url_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path folder_;
  std::unique_ptr<SqlConnection> admin_;
  std::string name_, url_;
};

Submission Result(const std::string& cpu, int32_t threads, int32_t score, const std::string& handle = "h") {
  Submission s;
  s.handle = handle;
  s.cpu = cpu;
  s.os = "Debian";
  s.clock = "3.000GHz";
  s.processors = 8;
  s.threads = threads;
  s.score = score;
  s.check = 0;
  return s;
}

int64_t Add(Store& store, const Submission& s, const std::string& sender, int64_t now = 1000000) {
  static int tokens = 0;
  int64_t id = 0;
  EXPECT_EQ(store.Insert(s, sender, "fftsend2", "token-" + std::to_string(++tokens), now, 0, &id),
            InsertOutcome::kStored);
  return id;
}

std::optional<CpuSummary> Group(const std::vector<CpuSummary>& groups, const std::string& cpu, int64_t threads) {
  for (const CpuSummary& g : groups) {
    if (g.cpu == cpu && g.threads == threads) return g;
  }
  return std::nullopt;
}

struct StoreCase {
  const char* name;
  std::function<void(Store&)> run;
};

const StoreCase kCases[] = {
    {"same token stores once",
     [](Store& store) {
       int64_t first = 0, second = 0;
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "fftsend2", "tok", 1000, 0, &first), InsertOutcome::kStored);
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "fftsend2", "tok", 1001, 0, &second),
                 InsertOutcome::kAlreadyStored);
       EXPECT_EQ(first, second);
       EXPECT_EQ(store.ListResults({}).size(), 1u);
       EXPECT_EQ(store.ListCpus(1).at(0).results, 1);
     }},
    {"rate limit per sender and hour",
     [](Store& store) {
       int64_t id = 0;
       for (int i = 0; i < 2; ++i) {
         EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "p", "t" + std::to_string(i), 10000 + i, 2, &id),
                   InsertOutcome::kStored);
       }
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "p", "t2", 10002, 2, &id), InsertOutcome::kRateLimited);
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "other", "p", "t3", 10002, 2, &id), InsertOutcome::kStored);
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "p", "t4", 10000 + 3601, 2, &id), InsertOutcome::kStored);
       // The limit does not turn a repeated confirmation into a refusal.
       EXPECT_EQ(store.Insert(Result("A", 1, 100), "s", "p", "t0", 10003, 2, &id), InsertOutcome::kAlreadyStored);
       EXPECT_EQ(store.ListResults({}).size(), 4u);
     }},
    {"each sender counts once with its own median",
     [](Store& store) {
       // One sender floods B with high scores; three senders agree on ~100.
       for (int i = 0; i < 9; ++i) Add(store, Result("B", 4, 500 + i), "flooder");
       Add(store, Result("B", 4, 90), "a");
       Add(store, Result("B", 4, 100), "b");
       Add(store, Result("B", 4, 110), "c");
       Add(store, Result("B", 4, 120), "c");
       const std::optional<CpuSummary> g = Group(store.ListCpus(4), "B", 4);
       ASSERT_TRUE(g);
       EXPECT_EQ(g->results, 13);
       EXPECT_EQ(g->senders, 4);
       EXPECT_EQ(g->median, 107);  // medians 90, 100, 115, 504: (100 + 115) / 2
       EXPECT_EQ(g->q1, 90);
       EXPECT_EQ(g->q3, 504);
       EXPECT_EQ(g->best, 508);
     }},
    {"ranking by median, best only a column",
     [](Store& store) {
       for (int i = 0; i < 5; ++i) Add(store, Result("Steady", 1, 200), "s" + std::to_string(i));
       for (int i = 0; i < 4; ++i) Add(store, Result("Lucky", 1, 150), "l" + std::to_string(i));
       Add(store, Result("Lucky", 1, 900), "l9");
       Add(store, Result("Other threads", 2, 1000), "x");
       const std::vector<CpuSummary> ranked = store.ListCpus(1);
       ASSERT_EQ(ranked.size(), 2u);
       EXPECT_EQ(ranked[0].cpu, "Steady");
       EXPECT_EQ(ranked[1].cpu, "Lucky");
       EXPECT_EQ(ranked[1].best, 900);
       EXPECT_EQ(store.ListCpus(std::nullopt).size(), 3u);
     }},
    {"processor names grouped without padding",
     [](Store& store) {
       Add(store, Result("  Intel(R)  Core(TM) i7   ", 1, 10), "a");
       Add(store, Result("Intel(R) Core(TM) i7", 1, 30), "b");
       const std::vector<CpuSummary> groups = store.CpuGroups("Intel(R) Core(TM) i7");
       ASSERT_EQ(groups.size(), 1u);
       EXPECT_EQ(groups[0].results, 2);
       EXPECT_EQ(groups[0].senders, 2);
       EXPECT_EQ(store.ListResults({}).at(0).cpu, "Intel(R) Core(TM) i7");  // raw text kept
     }},
    {"hidden results appear nowhere and leave the summaries",
     [](Store& store) {
       const int64_t keep = Add(store, Result("H", 2, 100), "a");
       const int64_t hide = Add(store, Result("H", 2, 300), "b");
       ASSERT_TRUE(store.SetHidden(hide, true));
       EXPECT_FALSE(store.GetResult(hide));
       EXPECT_TRUE(store.GetResult(keep));
       ASSERT_EQ(store.ListResults({}).size(), 1u);
       EXPECT_EQ(store.CpuScores("H", 2), std::vector<int64_t>{100});
       const std::optional<CpuSummary> g = Group(store.ListCpus(2), "H", 2);
       ASSERT_TRUE(g);
       EXPECT_EQ(g->senders, 1);
       EXPECT_EQ(g->best, 100);
       int64_t place = 0, total = 0;
       store.RankOf(2, 100, &place, &total);
       EXPECT_EQ(total, 1);
       ASSERT_TRUE(store.SetHidden(hide, false));
       EXPECT_EQ(Group(store.ListCpus(2), "H", 2)->best, 300);
       EXPECT_FALSE(store.SetHidden(hide + 100, true));
     }},
    {"a group whose results are all hidden is not listed",
     [](Store& store) {
       const int64_t id = Add(store, Result("Gone", 1, 50), "a");
       ASSERT_TRUE(store.SetHidden(id, true));
       EXPECT_TRUE(store.ListCpus(1).empty());
       EXPECT_TRUE(store.CpuGroups("Gone").empty());
     }},
    {"filters, order, paging and rank",
     [](Store& store) {
       const int64_t a = Add(store, Result("X", 1, 10), "a");
       const int64_t b = Add(store, Result("X", 2, 30), "a");
       const int64_t c = Add(store, Result("Y", 1, 20), "b");
       const int64_t d = Add(store, Result("Y", 1, 20), "c");
       auto ids = [&](ResultFilter f) {
         std::vector<int64_t> out;
         for (const StoredResult& r : store.ListResults(f)) out.push_back(r.id);
         return out;
       };
       EXPECT_EQ(ids({}), (std::vector<int64_t>{b, d, c, a}));
       EXPECT_EQ(ids({std::nullopt, 1}), (std::vector<int64_t>{d, c, a}));
       EXPECT_EQ(ids({std::string("Y"), std::nullopt}), (std::vector<int64_t>{d, c}));
       EXPECT_EQ(ids({std::nullopt, std::nullopt, true}), (std::vector<int64_t>{d, c, b, a}));
       EXPECT_EQ(ids({std::nullopt, std::nullopt, false, 2, 1}), (std::vector<int64_t>{d, c}));
       int64_t place = 0, total = 0;
       store.RankOf(1, 20, &place, &total);
       EXPECT_EQ(place, 1);
       EXPECT_EQ(total, 3);
       store.RankOf(1, 10, &place, &total);
       EXPECT_EQ(place, 3);
     }},
    {"texts come back byte for byte and sort byte-wise",
     [](Store& store) {
       const std::string names[] = {"Zen", "Écru", "CPU B", "cpu a", "ＣＰＵ Ｃ"};
       for (const std::string& n : names) Add(store, Result(n, 1, 100, n + " 😀"), n);
       std::vector<std::string> order;
       for (const CpuSummary& g : store.ListCpus(1)) order.push_back(g.cpu);  // equal medians: by name
       EXPECT_EQ(order, (std::vector<std::string>{"CPU B", "Zen", "cpu a", "Écru", "ＣＰＵ Ｃ"}));
       for (const StoredResult& r : store.ListResults({})) EXPECT_EQ(r.handle, r.cpu + " 😀");
     }},
    {"summaries rebuilt from scratch equal those kept on insert",
     [](Store& store) {
       for (int i = 0; i < 30; ++i) {
         const std::string cpu(1, static_cast<char>('P' + i % 3)), sender(1, static_cast<char>('a' + i % 7));
         Add(store, Result(cpu, 1 + i % 2, 100 + (i * 37) % 50), sender);
       }
       const std::vector<CpuSummary> kept = store.ListCpus(std::nullopt);
       store.RebuildSummaries();
       const std::vector<CpuSummary> rebuilt = store.ListCpus(std::nullopt);
       ASSERT_EQ(kept.size(), rebuilt.size());
       for (size_t i = 0; i < kept.size(); ++i) {
         EXPECT_EQ(std::tie(kept[i].cpu, kept[i].threads, kept[i].results, kept[i].senders, kept[i].median, kept[i].q1,
                            kept[i].q3, kept[i].best),
                   std::tie(rebuilt[i].cpu, rebuilt[i].threads, rebuilt[i].results, rebuilt[i].senders,
                            rebuilt[i].median, rebuilt[i].q1, rebuilt[i].q3, rebuilt[i].best));
       }
     }},
};

class StoreTest : public testing::TestWithParam<std::tuple<std::string, size_t>> {};

TEST_P(StoreTest, Case) {
  const auto& [kind, index] = GetParam();
  TestDatabase db(kind);
  if (db.url().empty()) GTEST_SKIP() << "KELVRANE_TEST_POSTGRES_URL is not set";
  Store store(db.url(), 2);
  kCases[index].run(store);
  // Opening again finds the schema up to date and the data in place.
  const size_t count = store.ListResults({}).size();
  Store again(db.url(), 1);
  EXPECT_EQ(again.ListResults({}).size(), count);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, StoreTest,
                         testing::Combine(testing::Values("sqlite", "postgresql"),
                                          testing::Range<size_t>(0, std::size(kCases))),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param) + "_";
                           for (const char* p = kCases[std::get<1>(info.param)].name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(QuartilesTest, IntegerMedianAndNearestRankQuartiles) {
  EXPECT_EQ(QuartilesOfSorted({}).median, 0);
  const Quartiles one = QuartilesOfSorted({7});
  EXPECT_EQ(std::tie(one.q1, one.median, one.q3), std::make_tuple(7, 7, 7));
  const Quartiles two = QuartilesOfSorted({1, 4});
  EXPECT_EQ(std::tie(two.q1, two.median, two.q3), std::make_tuple(1, 2, 4));
  const Quartiles five = QuartilesOfSorted({1, 2, 3, 4, 5});
  EXPECT_EQ(std::tie(five.q1, five.median, five.q3), std::make_tuple(2, 3, 4));
}

TEST(StoreOpenTest, UnknownUrlAndUnopenableFileThrow) {
  EXPECT_THROW(Store("mysql://x", 1), SqlError);
  EXPECT_THROW(Store("sqlite:/nonexistent-folder/x/y.db", 1), SqlError);
}

}  // namespace
}  // namespace kelvrane::site
