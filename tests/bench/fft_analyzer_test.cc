// The transform's numeric examples and edge cases, checked to the last place
// where the arithmetic fixes the result.
#include "bench/fft_analyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

// The engine's storage comes from the aligned array form of new, which nothing
// else in these tests uses: counting its live blocks here shows whether a
// failed construction gives back what it got, and the countdown makes the
// n-th allocation fail.
namespace {
std::atomic<int> g_aligned_blocks_live{0};
// A value of n lets n allocations pass and makes the next one throw. It then stays at 0, so
// further allocations throw too until a test writes -1 again.
std::atomic<int> g_aligned_allocations_before_failure{-1};  // -1: never fail
}  // namespace

// Replacing this operator affects the whole test program, not just this file. The check for 0
// comes before the decrement, so a countdown of 2 goes to 1, then to 0, and the third call throws.
void* operator new[](std::size_t size, std::align_val_t align) {
  if (g_aligned_allocations_before_failure.load() == 0) throw std::bad_alloc();
  if (g_aligned_allocations_before_failure.load() > 0) --g_aligned_allocations_before_failure;
  const std::size_t alignment = static_cast<std::size_t>(align);
#ifdef _WIN32  // no aligned_alloc in its C library
  void* block = _aligned_malloc(size, alignment);
#else
  // The size is rounded up to a multiple of the alignment, as aligned_alloc may require: 100 bytes
  // at alignment 64 become 128.
  void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
  if (block == nullptr) throw std::bad_alloc();
  // Counted only once the block exists, so an allocation that throws leaves the count as it was.
  ++g_aligned_blocks_live;
  return block;
}
void operator delete[](void* block, std::align_val_t) noexcept {
  // Deleting null is allowed and never went through the count, so it must not lower it.
  if (block == nullptr) return;
  --g_aligned_blocks_live;
#ifdef _WIN32
  _aligned_free(block);
#else
  std::free(block);
#endif
}
// The compiler may pick this sized form for a delete[]. Forwarding to the other one keeps each
// block counted down once.
void operator delete[](void* block, std::size_t, std::align_val_t align) noexcept {
  operator delete[](block, align);
}

namespace kelvrane {
namespace {

// Negative, so it can be neither a magnitude nor a padding zero, and exact in float, so it can be
// compared with ==.
constexpr float kSentinel = -12345.0f;

std::vector<float> Ones(int n) { return std::vector<float>(static_cast<size_t>(n), 1.0f); }

TEST(FftAnalyzerUtilities, PowerOfTwoAndFloorLog2) {
  CFftAnalyzer fft;
  const struct {
    int v;
    int log2;
  } kLogs[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {65535, 15}, {65536, 16}, {1 << 30, 30}};
  for (const auto& c : kLogs) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(fft.FloorLog2(c.v), c.log2);
  }
  EXPECT_EQ(fft.PowerOfTwo(0), 1);
  EXPECT_EQ(fft.PowerOfTwo(16), 65536);
  EXPECT_EQ(fft.PowerOfTwo(30), 1 << 30);
  EXPECT_EQ(fft.PowerOfTwo(31), 0);  // would overflow: no power of two
  EXPECT_EQ(fft.PowerOfTwo(-3), 1);
}

TEST(FftAnalyzerStorage, FailedConstructionFreesWhatItGot) {
  const int live_before = g_aligned_blocks_live.load();
  {
    CFftAnalyzer fft;
    // Shows that the engine's storage really goes through the counted operators. Without this the
    // equal counts below would prove nothing.
    EXPECT_GT(g_aligned_blocks_live.load(), live_before);
  }
  EXPECT_EQ(g_aligned_blocks_live.load(), live_before);
  // Each pass fails one allocation later. With failing = 2 the constructor already holds two
  // blocks when the third request throws, and both must be given back.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    g_aligned_allocations_before_failure = failing;
    EXPECT_THROW(CFftAnalyzer(), std::bad_alloc);
    // Switched off before anything else can allocate, as the countdown would otherwise stay at 0
    // and break later tests.
    g_aligned_allocations_before_failure = -1;
    EXPECT_EQ(g_aligned_blocks_live.load(), live_before);
  }
}

// The refused sizes are zero, negative, not a power of two, or above 65536. The buffer has only
// 1024 samples, so the larger sizes must be refused before any sample beyond it is touched.
TEST(FftAnalyzerAnalyze, RefusedSizesChangeNothing) {
  const int kSizes[] = {0, -8, 3, 1000, 65535, 131072, 1 << 30};
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    CFftAnalyzer fft;
    std::vector<float> samples(1024, 0.5f);
    EXPECT_EQ(fft.Analyze(samples.data(), n, 0, 2, 1), 0);
    EXPECT_EQ(samples, std::vector<float>(1024, 0.5f));
  }
}

struct WindowCase {
  int type;
  float expected[8];
};

// On ones the output is the weights themselves. They mirror around the middle: the weight for step
// i goes to samples 4 - i and 3 + i, so for type 0 and i = 1 samples 3 and 4 get cos(2π/8) * 0.5 +
// 0.5 = 0.8535534. The two ends are 0 for all four types, even for type 1, whose formula would
// give 0.54 - 0.46 = 0.08 there.
TEST(FftAnalyzerWindow, EightOnes) {
  const WindowCase kCases[] = {
      {0, {0, 0.1464466f, 0.5f, 0.8535534f, 0.8535534f, 0.5f, 0.1464466f, 0}},
      {1, {0, 0.2147309f, 0.54f, 0.8652691f, 0.8652691f, 0.54f, 0.2147309f, 0}},
      {2, {0, 0.06644661f, 0.34f, 0.7735534f, 0.7735534f, 0.34f, 0.06644661f, 0}},
      {3, {0, 0.25f, 0.5f, 0.75f, 0.75f, 0.5f, 0.25f, 0}},
  };
  for (const WindowCase& c : kCases) {
    SCOPED_TRACE(c.type);
    CFftAnalyzer fft;
    std::vector<float> samples = Ones(8);
    EXPECT_EQ(fft.ApplyWindow(samples.data(), 8, c.type), 1);
    // The tolerance is about one float step just below 1 (2^-24, or 5.96e-8).
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(samples[i], c.expected[i], 6e-8) << "sample " << i;
  }
}

// An unknown type still returns 1. Type 4 is what the tests below pass to Analyze to get a
// spectrum without a window.
TEST(FftAnalyzerWindow, OtherTypesLeaveEverySample) {
  for (int type : {4, -1, 99}) {
    SCOPED_TRACE(type);
    CFftAnalyzer fft;
    std::vector<float> samples = {3, 1, 4, 1, 5, 9, 2, 6};
    const std::vector<float> before = samples;
    EXPECT_EQ(fft.ApplyWindow(samples.data(), 8, type), 1);
    EXPECT_EQ(samples, before);
  }
}

// The weight is rounded to float before the single-precision product, and
// the Blackman sum is formed as (c*0.5 + 0.42) + c2*0.08. A window computed
// with the product in double, or summed in another order, differs here in the
// last bit of some samples.
TEST(FftAnalyzerWindow, RoundsWeightThenMultipliesInSinglePrecision) {
  constexpr int n = 4096;
  const double d = 6.28318530717958 / n;
  for (int type = 0; type <= 3; ++type) {
    SCOPED_TRACE(type);
    std::vector<float> samples(n);
    for (int i = 0; i < n; ++i) samples[i] = 1.0f + static_cast<float>(i % 97) / 7.0f;
    const std::vector<float> input = samples;
    CFftAnalyzer fft;
    fft.ApplyWindow(samples.data(), n, type);
    int product_rounding_matters = 0;
    for (int i = 1; i < n / 2; ++i) {
      double w;
      switch (type) {
        case 0:
          w = std::cos(d * i) * 0.5 + 0.5;
          break;
        case 1:
          w = std::cos(d * i) * 0.46 + 0.54;
          break;
        case 2:
          w = (std::cos(d * i) * 0.5 + 0.42) + std::cos((d + d) * i) * 0.08;
          break;
        default:
          w = 1.0 - i * (2.0 / n);
          break;
      }
      const float weight = static_cast<float>(w);
      for (int index : {n / 2 - i, n / 2 + i - 1}) {
        ASSERT_EQ(samples[index], weight * input[index]) << "sample " << index;
        if (static_cast<float>(w * input[index]) != weight * input[index])
          ++product_rounding_matters;
      }
    }
    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_EQ(samples[n - 1], 0.0f);
    // Triangular weights are short binary fractions: every product is exact.
    if (type != 3) {
      EXPECT_GT(product_rounding_matters, 0) << "the input does not tell the rounding orders apart";
    }
  }
}

struct PadCase {
  int n;
  int type;
  int length;
  int offset;  // -1: not moved
};

TEST(FftAnalyzerZeroPad, PlacesSamplesAndZeros) {
  const PadCase kCases[] = {
      {4, 0, 4, -1},
      {4, 1, 8, 2},
      {4, 2, 16, 6},
      {1, 1, 2, 0},
      {1, 2, 4, 1},
      {65536, 1, 65536, -1},
      {65536, 2, 65536, -1},
      {32768, 2, 65536, 16384},
      {16384, 2, 65536, 24576},
      {32768, 1, 65536, 16384},
      {8, 3, 8, -1},
      {8, -1, 8, -1},
  };
  for (const PadCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " type=" << c.type);
    std::vector<float> samples(static_cast<size_t>(c.length) + 1, kSentinel);
    for (int i = 0; i < c.n; ++i) samples[i] = static_cast<float>(i + 1);
    CFftAnalyzer fft;
    ASSERT_EQ(fft.ZeroPad(samples.data(), c.n, c.type), c.length);
    const int offset = c.offset < 0 ? 0 : c.offset;
    for (int i = 0; i < c.length; ++i) {
      const bool inside = i >= offset && i < offset + c.n;
      ASSERT_EQ(samples[i], inside ? static_cast<float>(i - offset + 1) : 0.0f) << "position " << i;
    }
    EXPECT_EQ(samples[c.length], kSentinel) << "wrote past the padded length";
  }
}

// Bin 0 is the sum of the weights divided by 8: 2 * (0.1464466 + 0.5 + 0.8535534) / 8 = 0.375.
// Only the first four elements become magnitudes; the last four keep the windowed input.
TEST(FftAnalyzerAnalyze, EightOnesHannInverse) {
  CFftAnalyzer fft;
  std::vector<float> samples = Ones(8);
  ASSERT_EQ(fft.Analyze(samples.data(), 8, 0, 0, 1), 4);
  EXPECT_NEAR(samples[0], 0.375f, 1e-7);
  EXPECT_NEAR(samples[1], 0.2309699f, 1e-7);
  EXPECT_NEAR(samples[2], 0.03661166f, 1e-8);
  EXPECT_LT(samples[3], 1e-8f);
  const float kWindowed[] = {0.8535534f, 0.5f, 0.1464466f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(samples[4 + i], kWindowed[i], 6e-8);
}

TEST(FftAnalyzerAnalyze, ImpulseBothDirections) {
  const struct {
    int inverse;
    float magnitude;
  } kCases[] = {{1, 0.125f}, {0, 1.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.inverse);
    CFftAnalyzer fft;
    std::vector<float> samples(8, 0.0f);
    samples[0] = 1.0f;
    ASSERT_EQ(fft.Analyze(samples.data(), 8, 4, 0, c.inverse), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(samples[i], c.magnitude) << "bin " << i;
  }
}

// Magnitudes are formed in double: squares of 1e30 overflow a float.
TEST(FftAnalyzerAnalyze, MagnitudesInDoublePrecision) {
  CFftAnalyzer fft;
  std::vector<float> samples(8, 0.0f);
  samples[0] = 1e30f;
  ASSERT_EQ(fft.Analyze(samples.data(), 8, 4, 0, 0), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(samples[i], 1e30f) << "bin " << i;
}

// With one or two samples every sample is an end of the window, so types 0 to 3 leave only zeros.
// The result is half the length, which is 0 for a single sample.
TEST(FftAnalyzerAnalyze, TinySizes) {
  for (int window = 0; window <= 3; ++window) {
    SCOPED_TRACE(window);
    CFftAnalyzer fft;
    std::vector<float> two = {0.7f, 0.9f, kSentinel};
    EXPECT_EQ(fft.Analyze(two.data(), 2, window, 0, 1), 1);
    EXPECT_EQ(two[0], 0.0f);
    EXPECT_EQ(two[1], 0.0f);
    EXPECT_EQ(two[2], kSentinel);

    std::vector<float> one = {0.7f, kSentinel};
    EXPECT_EQ(fft.Analyze(one.data(), 1, window, 0, 1), 0);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_EQ(one[1], kSentinel);

    // The 5.0 lies where the padding's zero belongs. If it got into the transform, bin 0 would be
    // 5 / 2 = 2.5 instead of 0.
    std::vector<float> padded = {0.7f, 5.0f, kSentinel};
    EXPECT_EQ(fft.Analyze(padded.data(), 1, window, 1, 1), 1);
    EXPECT_EQ(padded[0], 0.0f);
    EXPECT_EQ(padded[2], kSentinel);
  }
  // Without a window a single sample is its own spectrum.
  CFftAnalyzer fft;
  std::vector<float> one = {0.7f, kSentinel};
  EXPECT_EQ(fft.Analyze(one.data(), 1, 4, 1, 0), 1);
  EXPECT_EQ(one[0], 0.7f);
  EXPECT_EQ(one[1], 0.0f);  // the padding's zero
}

TEST(FftAnalyzerAnalyze, PaddedLengthsAndResults) {
  const struct {
    int n;
    int padding;
    int result;
  } kCases[] = {{65536, 1, 32768}, {32768, 2, 32768}, {16384, 2, 32768},
                {1024, 1, 1024},   {1024, 2, 2048},   {1024, 3, 512}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " padding=" << c.padding);
    CFftAnalyzer fft;
    std::vector<float> samples(65537, 1.0f);
    samples[65536] = kSentinel;
    EXPECT_EQ(fft.Analyze(samples.data(), c.n, 0, c.padding, 1), c.result);
    EXPECT_EQ(samples[65536], kSentinel);
  }
}

TEST(FftAnalyzerAnalyze, BenchmarkCallKeepsWindowedUpperHalf) {
  constexpr int n = 65536;
  std::vector<float> samples(n);
  for (int i = 0; i < n; ++i) samples[i] = static_cast<float>(std::sin(i * 0.01));
  std::vector<float> windowed = samples;
  CFftAnalyzer fft;
  // The expected upper half comes from the engine's own window, so it can be compared exactly
  // rather than within a tolerance.
  fft.ApplyWindow(windowed.data(), n, 0);
  ASSERT_EQ(fft.Analyze(samples.data(), n, 0, 0, 1), 32768);
  for (int i = n / 2; i < n; ++i) ASSERT_EQ(samples[i], windowed[i]) << "sample " << i;
  EXPECT_EQ(samples[n - 1], 0.0f);
}

// The tables depend on the size and on the direction: a change of either
// must give exactly what a new engine gives.
TEST(FftAnalyzerTables, ReusedEngineMatchesNewEngine) {
  const struct {
    int n;
    int inverse;
  } kSequence[] = {{1024, 1}, {1024, 1}, {1024, 0}, {256, 0}, {1024, 1}, {65536, 0}};
  CFftAnalyzer reused;
  for (const auto& step : kSequence) {
    SCOPED_TRACE(testing::Message() << "n=" << step.n << " inverse=" << step.inverse);
    std::vector<float> a(static_cast<size_t>(step.n));
    for (int i = 0; i < step.n; ++i)
      a[i] = static_cast<float>(std::cos(i * 0.37) + 0.25 * std::sin(i * 1.9));
    std::vector<float> b = a;
    CFftAnalyzer fresh;
    ASSERT_EQ(reused.Analyze(a.data(), step.n, 4, 0, step.inverse), step.n / 2);
    ASSERT_EQ(fresh.Analyze(b.data(), step.n, 4, 0, step.inverse), step.n / 2);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
  }
}

TEST(FftAnalyzerTransform, SizesOutsideCapacityDoNothing) {
  CFftAnalyzer fft;
  // The two arrays hold different values, so an exchange between them would show as well as a
  // write.
  std::vector<float> re(8, 1.0f), im(8, 2.0f);
  fft.Transform(re.data(), im.data(), -1, 1);
  fft.Transform(re.data(), im.data(), 17, 1);
  EXPECT_EQ(re, std::vector<float>(8, 1.0f));
  EXPECT_EQ(im, std::vector<float>(8, 2.0f));
}

}  // namespace
}  // namespace kelvrane
