// Whether a run's workers mixed core types in a way that changes its score.
//
// On a machine with performance and efficiency cores a 1-thread score depends
// on which kind the scheduler chose, and so does any run with fewer workers
// than performance cores: each could have had a performance core to itself.
// Such a run is disturbed when
//   - a 1-thread run did at least kMinMixedShare of its transforms on each
//     kind (it moved between them), or
//   - with fewer workers than performance cores, at least kMinMixedShare of
//     all transforms were done on efficiency cores.
// With as many workers as performance cores or more, efficiency cores are
// bound to take part and the score says so honestly. Below kMinMixedShare the
// score moves less than between two quiet runs. Transforms on processors of
// unknown type count for neither kind.
#ifndef KELVRANE_BENCH_CORE_MIXING_H_
#define KELVRANE_BENCH_CORE_MIXING_H_

#include <vector>

#include "common/core_type.h"
#include "common/processors_current.h"

namespace kelvrane {

inline constexpr double kMinMixedShare = 0.01;

// `workers`: each worker's transforms by processor. Always false when the
// machine's processors are all alike (`types` empty).
bool MixedCoreTypes(const std::vector<std::vector<ProcessorShare>>& workers,
                    const ProcessorCoreTypes& types);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_CORE_MIXING_H_
