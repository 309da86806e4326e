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
  explicit PageCache(size_t max_bytes = 32 * 1024 * 1024) : m_nMaxBytes(max_bytes) {}

  std::optional<CachedPage> Find(const std::string& key, int64_t generation);
  void Keep(const std::string& key, int64_t generation, CachedPage page);

 private:
  std::mutex m_mutex;
  std::unordered_map<std::string, CachedPage> m_pages;
  int64_t m_nGeneration = -1;
  size_t m_nBytes = 0, m_nMaxBytes;
};

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_PAGE_CACHE_H_
