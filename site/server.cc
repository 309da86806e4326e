#include "site/server.h"

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>

#include "site/secret.h"
#include "site/templates.h"

namespace kelvrane::site {
namespace {

using kainjow::mustache::data;
using kainjow::mustache::mustache;
using kainjow::mustache::partial;

constexpr int64_t kPageSize = 50;
constexpr int64_t kRankingPageSize = 100;
constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kListPath[] = "/kelvrane/fftentry2.cgi?ACTION=noregist";

std::string Render(const std::string& title, const char* content, data values) {
  values.set("title", title);
  values.set("content", partial([content] { return std::string(content); }));
  mustache page{std::string(kLayoutTemplate)};
  return page.render(values);
}

void ErrorPage(http::Response& res, int status, const std::string& message) {
  res.status = status;
  data values;
  values.set("message", message);
  res.set_content(Render("エラー", kErrorTemplate, values), kHtml);
}

// Everything but the unreserved characters percent-encoded, for values
// put into the site's own links.
std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FormatTime(int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string Iso8601(int64_t seconds) { return FormatTime(seconds, "%Y-%m-%dT%H:%M:%SZ"); }
std::string DateText(int64_t seconds) { return FormatTime(seconds, "%Y-%m-%d %H:%M"); }

std::string CpuLink(const std::string& cpu_key) { return "/kelvrane/cpu?name=" + UrlEncode(cpu_key); }

// An optional integer parameter; false (and a 400 page) when present but
// not a whole number in [min, max].
bool IntParam(const http::Request& req, http::Response& res, const char* name, int64_t min, int64_t max,
              std::optional<int64_t>* value) {
  if (!req.has_param(name)) return true;
  const std::string text = req.get_param_value(name);
  if (text.empty()) return true;
  int64_t v = 0;
  bool ok = text.size() <= 12;
  for (char c : text) ok = ok && c >= '0' && c <= '9';
  if (ok) v = std::stoll(text);
  if (!ok || v < min || v > max) {
    ErrorPage(res, 400, std::string("項目 ") + name + " は " + std::to_string(min) + " から " + std::to_string(max) +
                            " までの整数で指定してください。");
    return false;
  }
  *value = v;
  return true;
}

// A processor-name parameter, normalised; false (and a 400 page) when it is
// not text the site could have stored.
bool CpuParam(const http::Request& req, http::Response& res, const char* name, std::optional<std::string>* cpu) {
  if (!req.has_param(name)) return true;
  const std::string text = req.get_param_value(name);
  if (text.empty()) return true;
  if (text.size() > 1024 || !IsValidUtf8(text)) {
    ErrorPage(res, 400, std::string("項目 ") + name + " のプロセッサ名が正しくありません。");
    return false;
  }
  *cpu = NormaliseCpuName(text);
  return true;
}

std::string ConfidenceMark(const CpuSummary& s) {
  if (s.senders >= 20) return "◎";
  if (s.senders >= 10) return "○";
  return "△";
}

data SummaryData(const CpuSummary& s) {
  data d;
  d.set("cpu", s.cpu);
  d.set("cpu_link", CpuLink(s.cpu));
  d.set("threads", std::to_string(s.threads));
  d.set("median", std::to_string(s.median));
  d.set("q1", std::to_string(s.q1));
  d.set("q3", std::to_string(s.q3));
  d.set("results", std::to_string(s.results));
  d.set("senders", std::to_string(s.senders));
  d.set("best", std::to_string(s.best));
  d.set("mark", ConfidenceMark(s));
  return d;
}

data ResultData(const StoredResult& r) {
  data d;
  d.set("id", std::to_string(r.id));
  d.set("handle", r.handle);
  d.set("cpu", r.cpu_key);
  d.set("cpu_link", CpuLink(r.cpu_key));
  d.set("os", r.os);
  d.set("clock", r.clock);
  d.set("processors", std::to_string(r.processors));
  d.set("threads", std::to_string(r.threads));
  d.set("score", std::to_string(r.score));
  d.set("date", DateText(r.received_at));
  return d;
}

// A JSON string literal. Whole documents are assembled from these and
// numbers: a tree of json values for thousands of rows costs more than the
// query behind them.
std::string JsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// {"key":[row,row,...]} from rows that are already JSON objects.
std::string JsonList(const char* key, const std::vector<std::string>& rows) {
  std::string out = std::string("{\"") + key + "\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    out += rows[i];
  }
  return out + "]}";
}

struct Bar {
  double x, y, w, h;
};

// Bars for `values` side by side over the chart's 590 x 180 plot area.
std::vector<Bar> Bars(const std::vector<int64_t>& values, double gap) {
  std::vector<Bar> bars;
  if (values.empty()) return bars;
  const int64_t top = std::max<int64_t>(1, *std::max_element(values.begin(), values.end()));
  const double slot = 590.0 / static_cast<double>(values.size());
  const double width = std::max(1.0, std::min(80.0, slot - gap));
  for (size_t i = 0; i < values.size(); ++i) {
    const double h = 180.0 * static_cast<double>(values[i]) / static_cast<double>(top);
    bars.push_back(Bar{40.0 + slot * static_cast<double>(i) + (slot - width) / 2, 210.0 - h, width, h});
  }
  return bars;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// A bar's place for a chart template, with its label and value.
data BarData(const Bar& bar, const std::string& label, const std::string& value) {
  data d;
  d.set("x", Num(bar.x));
  d.set("y", Num(bar.y));
  d.set("w", Num(bar.w));
  d.set("h", Num(bar.h));
  d.set("tx", Num(bar.x + bar.w / 2));
  d.set("ty", Num(bar.y - 3));
  d.set("label", label);
  d.set("value", value);
  return d;
}

}  // namespace

namespace {

http::ServerLimits Limits(const SiteSettings& settings) {
  http::ServerLimits limits = settings.limits;
  limits.handler_threads = std::max(1, settings.threads);
  return limits;
}

// The host (and port) of an absolute URL, lower-cased: what an Origin or a
// Referer names, to compare with the Host the request was sent to.
std::string HostOfUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const size_t start = scheme + 3;
  std::string host = url.substr(start, url.find_first_of("/?#", start) - start);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The request's target as one printable line for the log.
std::string LogText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text.substr(0, 300)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > 300) out += "...";
  return out;
}

// Why the request in hand on this thread failed, for its log line.
thread_local std::string request_failure;

}  // namespace

Site::Site(Store& store, SiteSettings settings)
    : store_(store), settings_(std::move(settings)), server_(Limits(settings_)) {
  Guards();
  Routes();
}

bool Site::Bind(const std::string& host, int port, std::string* error) {
  std::string reason;
  if (!server_.Bind(host, port, &reason)) {
    if (error) *error = reason;
    return false;
  }
  port_ = server_.port();
  return true;
}

bool Site::Serve() { return server_.Serve(); }

void Site::Stop() { server_.Stop(); }

void Site::Log(const std::string& line) const {
  if (settings_.log) settings_.log(line);
}

int64_t Site::Now() const {
  if (settings_.now) return settings_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Site::ClientAddress(const http::Request& req) const {
  auto trusted = [&](const std::string& a) {
    return std::find(settings_.trusted_proxies.begin(), settings_.trusted_proxies.end(), a) !=
           settings_.trusted_proxies.end();
  };
  if (!trusted(req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
  // Each proxy appends the address it saw: walk back over our own proxies;
  // the first address they did not add themselves is the client's.
  std::vector<std::string> hops;
  const std::string header = req.get_header_value("X-Forwarded-For");
  size_t start = 0;
  while (start <= header.size()) {
    size_t end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    std::string hop = header.substr(start, end - start);
    hop.erase(0, hop.find_first_not_of(" \t"));
    hop.erase(hop.find_last_not_of(" \t") + 1);
    if (!hop.empty()) hops.push_back(hop);
    start = end + 1;
  }
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    if (!trusted(*it)) return *it;
  }
  return hops.empty() ? req.remote_addr : hops.front();
}

bool Site::Writable() {
  // Written at most once a second, however often the check is asked for.
  std::lock_guard lock(health_mutex_);
  const int64_t now = Now();
  if (now != health_checked_) {
    health_checked_ = now;
    try {
      store_.CheckWritable(now);
      health_writable_ = true;
      health_failure_.clear();
    } catch (const std::exception& e) {
      health_writable_ = false;
      health_failure_ = e.what();
    }
  }
  if (!health_writable_) request_failure = "the database cannot be written: " + health_failure_;
  return health_writable_;
}

http::Handler Site::Cached(http::Handler handler) {
  return [this, handler = std::move(handler)](const http::Request& req, http::Response& res) {
    const int64_t generation = store_.Generation();
    if (std::optional<CachedPage> page = cache_.Find(req.target, generation)) {
      res.set_content(std::move(page->body), page->content_type);
      return;
    }
    handler(req, res);
    if (res.status != 200) return;
    const auto type = res.headers.find("Content-Type");
    cache_.Keep(req.target, generation, {type == res.headers.end() ? std::string() : type->second, res.body});
  };
}

void Site::Guards() {
  // A form posted from another site's page is refused whatever it carries:
  // browsers name the page's site in Origin, or failing that in Referer.
  // Programs that send neither are left to the token.
  server_.set_pre_routing_handler([](const http::Request& req, http::Response& res) {
    if (req.method != "POST") return;
    const std::string host = Lower(req.get_header_value("Host"));
    std::string from;
    if (req.has_header("Origin")) {
      from = HostOfUrl(req.get_header_value("Origin"));  // "null" names no host
    } else if (req.has_header("Referer")) {
      from = HostOfUrl(req.get_header_value("Referer"));
    } else {
      return;
    }
    if (!host.empty() && from == host) return;
    request_failure = "posted from another site (" + LogText(from.empty() ? "null" : from) + ")";
    ErrorPage(res, 403, "他のサイトのページからの送信は受け付けません。");
  });
  server_.set_exception_handler([](const http::Request&, http::Response& res, std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const SqlUnavailable& e) {
      request_failure = std::string("database unavailable: ") + e.what();
      res.set_header("Retry-After", "30");
      ErrorPage(res, 503, "データベースに接続できません。しばらくしてからもう一度お試しください。");
    } catch (const std::exception& e) {
      request_failure = e.what();
      ErrorPage(res, 500, "サーバーで問題が起きました。しばらくしてからもう一度お試しください。");
    } catch (...) {
      request_failure = "unknown exception";
      ErrorPage(res, 500, "サーバーで問題が起きました。しばらくしてからもう一度お試しください。");
    }
  });
  server_.set_error_handler([](const http::Request&, http::Response& res) {
    const char* message = res.status == 404   ? "ページが見つかりません。"
                          : res.status == 405 ? "この URL はその方法では使えません。"
                          : res.status == 413 ? "送られたデータが大きすぎます。"
                          : res.status == 414 ? "URL が長すぎます。"
                          : res.status == 431 ? "リクエストのヘッダーが大きすぎます。"
                                              : "リクエストを処理できませんでした。";
    ErrorPage(res, res.status, message);
  });
  // Every answer: no framing by other sites, no script but the site's own
  // files, no guessing of types, and no full URL (with a submission's
  // query) handed to other sites.
  server_.set_post_routing_handler([this](const http::Request& req, http::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                   "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "same-origin");
    res.set_header("X-Frame-Options", "DENY");
    if (settings_.log) {
      std::string line = req.method + " " + LogText(req.target) + " " + std::to_string(res.status) +
                         " sender=" + SenderKey(settings_.secret, ClientAddress(req)).substr(0, 12);
      if (!request_failure.empty()) line += " failure: " + LogText(request_failure);
      Log(line);
    }
    request_failure.clear();
  });
  server_.set_refusal_logger([this](const std::string& reason, const std::string& peer) {
    if (settings_.log) {
      Log("refused sender=" + SenderKey(settings_.secret, peer).substr(0, 12) + " failure: " + reason);
    }
  });
}

void Site::Routes() {
  server_.Get("/healthz", [this](const http::Request&, http::Response& res) {
    store_.Ping();
    if (!Writable()) {
      res.status = 503;
      res.set_header("Retry-After", "30");
      res.set_content("the database cannot be written\n", "text/plain");
      return;
    }
    res.set_content("ok\n", "text/plain");
  });

  server_.Get("/kelvrane/", [](const http::Request&, http::Response& res) { res.set_redirect(kListPath); });

  server_.Get("/kelvrane/fftsend2.cgi", [this](const http::Request& req, http::Response& res) {
    const size_t mark = req.target.find('?');
    const std::string query = mark == std::string::npos ? "" : req.target.substr(mark + 1);
    Submission s;
    SubmissionError error;
    if (!ParseSubmissionQuery(query, settings_.check, &s, &error)) {
      ErrorPage(res, 400, "この結果は登録できません。" + error.message);
      return;
    }
    const int64_t issued = Now();
    data values;
    values.set("handle", s.handle);
    values.set("cpu", s.cpu);
    values.set("os", s.os);
    values.set("clock", s.clock);
    values.set("processors", std::to_string(s.processors));
    values.set("threads", std::to_string(s.threads));
    values.set("score", std::to_string(s.score));
    values.set("query", query);
    values.set("issued", std::to_string(issued));
    values.set("token", ConfirmationToken(settings_.secret, query, issued));
    res.set_header("Cache-Control", "no-store");
    res.set_content(Render("結果の登録", kConfirmTemplate, values), kHtml);
  });

  server_.Post("/kelvrane/fftsend2.cgi", [this](const http::Request& req, http::Response& res) {
    const std::string query = req.get_param_value("q");
    const std::string issued_text = req.get_param_value("t");
    const std::string token = req.get_param_value("token");
    int64_t issued = -1;
    if (!issued_text.empty() && issued_text.size() <= 12 &&
        std::all_of(issued_text.begin(), issued_text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      issued = std::stoll(issued_text);
    }
    const int64_t now = Now();
    if (issued < 0 || !SameText(token, ConfirmationToken(settings_.secret, query, issued))) {
      ErrorPage(res, 403, "確認ページを通っていない送信です。プログラムからもう一度送ってください。");
      return;
    }
    if (now - issued > settings_.token_max_age || issued - now > 60) {
      ErrorPage(res, 403, "確認ページの有効期限が切れました。プログラムからもう一度送ってください。");
      return;
    }
    Submission s;
    SubmissionError error;
    if (!ParseSubmissionQuery(query, settings_.check, &s, &error)) {
      ErrorPage(res, 400, "この結果は登録できません。" + error.message);
      return;
    }
    int64_t id = 0;
    const InsertOutcome outcome = store_.Insert(s, SenderKey(settings_.secret, ClientAddress(req)), "fftsend2",
                                                token, now, settings_.rate_limit, &id);
    if (outcome == InsertOutcome::kRateLimited) {
      res.set_header("Retry-After", "3600");
      ErrorPage(res, 429, "送信が多すぎます。1 時間に " + std::to_string(settings_.rate_limit) +
                              " 件までです。しばらくしてから送ってください。");
      return;
    }
    res.set_redirect(std::string(kListPath) + "&threads=" + std::to_string(s.threads) + "&mark=" + std::to_string(id),
                     303);
  });

  server_.Get("/kelvrane/fftentry2.cgi", Cached([this](const http::Request& req, http::Response& res) {
    if (req.get_param_value("ACTION") != "noregist") {
      ErrorPage(res, 400, "ACTION=noregist を指定してください。");
      return;
    }
    std::optional<int64_t> threads, page, mark;
    std::optional<std::string> cpu;
    if (!IntParam(req, res, "threads", 1, kMaxThreads, &threads) || !IntParam(req, res, "page", 1, 1000000, &page) ||
        !IntParam(req, res, "mark", 1, INT64_MAX / 2, &mark) || !CpuParam(req, res, "cpu", &cpu)) {
      return;
    }
    const bool newest = req.get_param_value("sort") == "new";
    data values;
    if (mark) {
      if (const std::optional<StoredResult> r = store_.GetResult(*mark)) {
        int64_t place = 0, total = 0;
        store_.RankOf(r->threads, r->score, &place, &total);
        data marked;
        marked.set("id", std::to_string(r->id));
        marked.set("threads", std::to_string(r->threads));
        marked.set("place", std::to_string(place));
        marked.set("total", std::to_string(total));
        marked.set("has_median", false);
        for (const CpuSummary& g : store_.CpuGroups(r->cpu_key)) {
          if (g.threads == r->threads) {
            marked.set("has_median", true);
            marked.set("median", std::to_string(g.median));
          }
        }
        values.set("marked", marked);
        // Open the page that holds the marked result.
        if (!page && !cpu && !newest && threads == r->threads) page = (place - 1) / kPageSize + 1;
      }
    }
    const int64_t page_number = page.value_or(1);
    ResultFilter filter{cpu, threads, newest, kPageSize + 1, (page_number - 1) * kPageSize};
    std::vector<StoredResult> rows = store_.ListResults(filter);
    const bool more = static_cast<int64_t>(rows.size()) > kPageSize;
    if (more) rows.pop_back();
    data list{data::type::list};
    for (size_t i = 0; i < rows.size(); ++i) {
      data row = ResultData(rows[i]);
      row.set("row_mark", mark && *mark == rows[i].id);
      row.set("position", newest ? "" : std::to_string(filter.offset + static_cast<int64_t>(i) + 1));
      list.push_back(row);
    }
    values.set("rows", list);
    values.set("cpu", cpu.value_or(""));
    values.set("threads", threads ? std::to_string(*threads) : "");
    values.set("by_score", !newest);
    values.set("by_new", newest);
    values.set("page", std::to_string(page_number));
    std::string link = std::string(kListPath);
    if (cpu) link += "&cpu=" + UrlEncode(*cpu);
    if (threads) link += "&threads=" + std::to_string(*threads);
    if (newest) link += "&sort=new";
    if (mark) link += "&mark=" + std::to_string(*mark);
    link += "&page=";
    if (page_number > 1) values.set("prev", link + std::to_string(page_number - 1));
    if (more) values.set("next", link + std::to_string(page_number + 1));
    res.set_content(Render("結果一覧", kListTemplate, values), kHtml);
  }));

  server_.Get("/kelvrane/ranking", Cached([this](const http::Request& req, http::Response& res) {
    std::optional<int64_t> threads, page;
    if (!IntParam(req, res, "threads", 1, kMaxThreads, &threads) || !IntParam(req, res, "page", 1, 100000, &page)) {
      return;
    }
    const std::vector<CpuSummary> groups = threads ? store_.ListCpus(threads) : store_.ListCpusAllProcessors();
    // A page of the ranked and of the others each, so the page stays light
    // with thousands of models.
    const int64_t first = (page.value_or(1) - 1) * kRankingPageSize, last = first + kRankingPageSize;
    data ranked{data::type::list}, few{data::type::list};
    int64_t rank = 0, others = 0;
    for (const CpuSummary& g : groups) {
      if (g.results >= kMinRankedResults) {
        if (++rank > first && rank <= last) {
          data d = SummaryData(g);
          d.set("rank", std::to_string(rank));
          ranked.push_back(d);
        }
      } else if (++others > first && others <= last) {
        few.push_back(SummaryData(g));
      }
    }
    data values;
    const std::string link = "/kelvrane/ranking?" + (threads ? "threads=" + std::to_string(*threads) + "&" : "") + "page=";
    if (page.value_or(1) > 1) values.set("prev", link + std::to_string(page.value_or(1) - 1));
    if (rank > last || others > last) values.set("next", link + std::to_string(page.value_or(1) + 1));
    values.set("ranked", ranked);
    values.set("few", few);
    values.set("threads", threads ? std::to_string(*threads) : "");
    values.set("view", threads ? std::to_string(*threads) + " スレッドでの順位"
                               : std::string("全論理プロセッサ (スレッド数 = 論理プロセッサ数) での順位"));
    res.set_content(Render("プロセッサ順位", kRankingTemplate, values), kHtml);
  }));

  server_.Get("/kelvrane/cpu", Cached([this](const http::Request& req, http::Response& res) {
    std::optional<std::string> cpu;
    std::optional<int64_t> threads;
    if (!CpuParam(req, res, "name", &cpu) || !IntParam(req, res, "threads", 1, kMaxThreads, &threads)) return;
    const std::vector<CpuSummary> groups = cpu ? store_.CpuGroups(*cpu) : std::vector<CpuSummary>{};
    if (groups.empty()) {
      ErrorPage(res, 404, "このプロセッサの結果はありません。");
      return;
    }
    if (!threads) {
      threads = std::max_element(groups.begin(), groups.end(), [](const CpuSummary& a, const CpuSummary& b) {
                  return a.results < b.results;
                })->threads;
    }
    data values;
    std::vector<int64_t> medians;
    data table{data::type::list};
    for (const CpuSummary& g : groups) {
      medians.push_back(g.median);
      data d = SummaryData(g);
      d.set("link", CpuLink(g.cpu) + "&threads=" + std::to_string(g.threads));
      table.push_back(d);
    }
    data median_bars{data::type::list};
    const std::vector<Bar> bars = Bars(medians, 8);
    for (size_t i = 0; i < bars.size(); ++i) {
      median_bars.push_back(BarData(bars[i], std::to_string(groups[i].threads), std::to_string(groups[i].median)));
    }
    // The distribution: 20 equal bins from the lowest to the highest score.
    const std::vector<int64_t> scores = store_.CpuScores(*cpu, *threads);
    data histogram{data::type::list};
    if (!scores.empty()) {
      const int64_t low = scores.front(), high = scores.back();
      const int64_t bins = 20, span = std::max<int64_t>(1, high - low + 1);
      std::vector<int64_t> counts(bins, 0);
      for (int64_t s : scores) ++counts[static_cast<size_t>((s - low) * bins / span)];
      const std::vector<Bar> hbars = Bars(counts, 2);
      for (size_t i = 0; i < hbars.size(); ++i) {
        const int64_t from = low + span * static_cast<int64_t>(i) / bins;
        const int64_t to = low + span * static_cast<int64_t>(i + 1) / bins - 1;
        histogram.push_back(BarData(hbars[i], std::to_string(from) + "–" + std::to_string(to), std::to_string(counts[i])));
      }
      values.set("low", std::to_string(low));
      values.set("high", std::to_string(high));
    }
    values.set("medians", median_bars);
    values.set("groups", table);
    values.set("histogram", histogram);
    values.set("shown_threads", std::to_string(*threads));
    values.set("list_link", std::string(kListPath) + "&cpu=" + UrlEncode(*cpu));
    res.set_content(Render(*cpu, kCpuTemplate, values), kHtml);
  }));

  server_.Get("/kelvrane/result", Cached([this](const http::Request& req, http::Response& res) {
    std::optional<int64_t> id;
    if (!IntParam(req, res, "id", 1, INT64_MAX / 2, &id)) return;
    const std::optional<StoredResult> r = id ? store_.GetResult(*id) : std::nullopt;
    if (!r) {
      ErrorPage(res, 404, "この結果はありません。");
      return;
    }
    res.set_content(Render("結果 #" + std::to_string(r->id), kResultTemplate, ResultData(*r)), kHtml);
  }));

  server_.Get("/kelvrane/api/results", Cached([this](const http::Request& req, http::Response& res) {
    std::optional<int64_t> limit, offset, threads;
    std::optional<std::string> cpu;
    if (!IntParam(req, res, "limit", 1, 1000, &limit) || !IntParam(req, res, "offset", 0, INT64_MAX / 2, &offset) ||
        !IntParam(req, res, "threads", 1, kMaxThreads, &threads) || !CpuParam(req, res, "cpu", &cpu)) {
      return;
    }
    std::vector<std::string> results;
    for (const StoredResult& r : store_.ListResults(ResultFilter{cpu, threads, false, limit.value_or(50),
                                                                 offset.value_or(0)})) {
      results.push_back("{\"id\":" + std::to_string(r.id) + ",\"handle\":" + JsonString(r.handle) +
                        ",\"cpu\":" + JsonString(r.cpu_key) + ",\"os\":" + JsonString(r.os) +
                        ",\"clock\":" + JsonString(r.clock) + ",\"processors\":" + std::to_string(r.processors) +
                        ",\"threads\":" + std::to_string(r.threads) + ",\"score\":" + std::to_string(r.score) +
                        ",\"received_at\":\"" + Iso8601(r.received_at) + "\"}");
    }
    res.set_content(JsonList("results", results), "application/json");
  }));

  server_.Get("/kelvrane/api/cpus", Cached([this](const http::Request& req, http::Response& res) {
    std::optional<int64_t> threads;
    if (!IntParam(req, res, "threads", 1, kMaxThreads, &threads)) return;
    std::vector<std::string> cpus;
    for (const CpuSummary& g : store_.ListCpus(threads)) {
      cpus.push_back("{\"cpu\":" + JsonString(g.cpu) + ",\"threads\":" + std::to_string(g.threads) +
                     ",\"results\":" + std::to_string(g.results) + ",\"median\":" + std::to_string(g.median) +
                     ",\"q1\":" + std::to_string(g.q1) + ",\"q3\":" + std::to_string(g.q3) +
                     ",\"best\":" + std::to_string(g.best) + "}");
    }
    res.set_content(JsonList("cpus", cpus), "application/json");
  }));
}

}  // namespace kelvrane::site
