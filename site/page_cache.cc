#include "site/page_cache.h"

namespace kelvrane::site {

std::optional<CachedPage> PageCache::Find(const std::string& key, int64_t generation) {
  std::lock_guard lock(m_mutex);
  if (generation != m_nGeneration) return std::nullopt;
  const auto it = m_pages.find(key);
  if (it == m_pages.end()) return std::nullopt;
  return it->second;
}

void PageCache::Keep(const std::string& key, int64_t generation, CachedPage page) {
  std::lock_guard lock(m_mutex);
  // A page built before a change that another request already saw is
  // stale; one from a newer generation replaces everything kept.
  if (generation < m_nGeneration) return;
  const size_t size = key.size() + page.body.size() + page.content_type.size();
  if (generation > m_nGeneration || m_nBytes + size > m_nMaxBytes) {
    m_pages.clear();
    m_nBytes = 0;
    m_nGeneration = generation;
  }
  if (size > m_nMaxBytes) return;
  const auto [it, added] = m_pages.emplace(key, std::move(page));
  if (added) m_nBytes += size;
}

}  // namespace kelvrane::site
