#include "site/page_cache.h"

namespace kelvrane::site {

std::optional<CachedPage> PageCache::Find(const std::string& key, int64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return std::nullopt;
  const auto it = pages_.find(key);
  if (it == pages_.end()) return std::nullopt;
  return it->second;
}

void PageCache::Keep(const std::string& key, int64_t generation, CachedPage page) {
  std::lock_guard lock(mutex_);
  // A page built before a change that another request already saw is
  // stale; one from a newer generation replaces everything kept.
  if (generation < generation_) return;
  const size_t size = key.size() + page.body.size() + page.content_type.size();
  if (generation > generation_ || bytes_ + size > max_bytes_) {
    pages_.clear();
    bytes_ = 0;
    generation_ = generation;
  }
  if (size > max_bytes_) return;
  const auto [it, added] = pages_.emplace(key, std::move(page));
  if (added) bytes_ += size;
}

}  // namespace kelvrane::site
