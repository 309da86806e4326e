// Pages kept by URL while the stored results stay the same.
//
// The ranking and the per-thread summaries cost a scan of every processor
// group; answering them from here costs one small query (the store's change
// count) instead. Pages are thrown away as soon as the count moves, in
// whichever process the change was made.
#ifndef KELVRANE_SITE_PAGE_CACHE_H_
#define KELVRANE_SITE_PAGE_CACHE_H_

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelvrane::site {

struct CachedPage {
  std::string content_type, body;
};

class PageCache {
 public:
  // At most this many bytes of pages; beyond it the cache starts afresh.
  explicit PageCache(size_t max_bytes = 32 * 1024 * 1024) : max_bytes_(max_bytes) {}

  std::optional<CachedPage> Find(const std::string& key, int64_t generation);
  void Keep(const std::string& key, int64_t generation, CachedPage page);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, CachedPage> pages_;
  int64_t generation_ = -1;
  size_t bytes_ = 0, max_bytes_;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_PAGE_CACHE_H_
