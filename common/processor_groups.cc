/*
 * Shares threads out among processor groups by comparing fill ratios in whole numbers.
 * SpreadOverGroups asks LeastFilledGroup for one thread at a time and counts each choice before
 * the next; nothing is kept between calls.
 */
#include "common/processor_groups.h"

namespace kelvrane {

int TotalGroupProcessors(std::span<const int> group_sizes) {
  int total = 0;
  for (int size : group_sizes) total += size > 0 ? size : 0;
  return total;
}

int LeastFilledGroup(std::span<const int> group_sizes, std::span<const int> threads_in_group) {
  int best = -1;
  for (size_t g = 0; g < group_sizes.size(); ++g) {
    if (group_sizes[g] <= 0) continue;
    const int64_t threads = g < threads_in_group.size() ? threads_in_group[g] : 0;
    if (best < 0) {
      best = static_cast<int>(g);
      continue;
    }
    // threads / size below the best one's, compared without division.
    const int64_t best_threads =
        static_cast<size_t>(best) < threads_in_group.size() ? threads_in_group[best] : 0;
    // Strict, so the lower index wins a tie: sizes 64 and 16 holding 4 and 1 threads compare 1 *
    // 64 < 4 * 16, and group 0 stays.
    if (threads * group_sizes[best] < best_threads * group_sizes[g]) best = static_cast<int>(g);
  }
  return best;
}

std::vector<int> SpreadOverGroups(std::span<const int> group_sizes, int threads) {
  std::vector<int> placed(group_sizes.size(), 0);
  for (int i = 0; i < threads; ++i) {
    const int group = LeastFilledGroup(group_sizes, placed);
    if (group < 0) break;
    ++placed[group];
  }
  return placed;
}

uint64_t GroupProcessorMask(int size) {
  if (size <= 0) return 0;
  // Shifting a 64-bit value by 64 is undefined.
  if (size >= 64) return ~uint64_t{0};
  return (uint64_t{1} << size) - 1;
}

}  // namespace kelvrane
