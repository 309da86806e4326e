// Every kernel path this processor supports against the plain reference
// engine: bit-for-bit equal outputs for every window, padding, direction and
// power-of-two size. The vector paths take sines and cosines from our own
// vector forms (bench/vector_math.h), which match the scalar functions after
// rounding to float on every angle of the benchmark, so any difference here
// is a real fault (or a new C library, which the failure message then names).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/fft_analyzer.h"
#include "bench/kernel_path.h"
#include "bench/signal.h"
#include "tests/bench/reference/reference_engine.h"

namespace kelvrane {
namespace {

constexpr int kMax = 65536;

// Index of the first element whose bits differ, or -1.
int FirstDifference(const float* a, const float* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(a + i, b + i, sizeof(float)) != 0) return i;
  }
  return -1;
}

std::vector<float> RandomSamples(int count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> samples(count);
  for (float& x : samples) x = value(generator);
  return samples;
}

class KernelEquivalenceTest : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    previous_ = ActiveKernelPath();
    if (!ForceKernelPath(GetParam()))
      GTEST_SKIP() << "processor lacks " << KernelPathName(GetParam());
  }
  void TearDown() override { ForceKernelPath(previous_); }

  // Analyze on both engines from the same input; the input sits one float
  // into its buffer so that the caller's array is never 64-byte aligned.
  void ExpectSameAnalysis(const std::vector<float>& input, int window, int padding, int inverse) {
    const int n = static_cast<int>(input.size());
    SCOPED_TRACE("n=" + std::to_string(n) + " window=" + std::to_string(window) +
                 " padding=" + std::to_string(padding) + " inverse=" + std::to_string(inverse));
    std::vector<float> ours(4 * n + 1), theirs(4 * n + 1);
    std::copy(input.begin(), input.end(), ours.begin() + 1);
    std::copy(input.begin(), input.end(), theirs.begin() + 1);
    const int half = engine_.Analyze(ours.data() + 1, n, window, padding, inverse);
    ASSERT_EQ(half, reference_.Analyze(theirs.data() + 1, n, window, padding, inverse));
    EXPECT_EQ(-1, FirstDifference(ours.data(), theirs.data(), 4 * n + 1))
        << "path " << ActiveKernelName();
  }

  KernelPath previous_ = KernelPath::kPortable;
  CFftAnalyzer engine_;
  ReferenceFftAnalyzer reference_;
};

// Every combination up to 4096 points; above, every window, every padding and
// both directions, but not their full product (the suite runs under ASan).
TEST_P(KernelEquivalenceTest, AnalyzeMatchesReference) {
  for (int n = 1; n <= kMax; n *= 2) {
    const std::vector<float> input = RandomSamples(n, static_cast<uint32_t>(n));
    for (int window = 0; window <= 4; ++window) {
      for (int padding = 0; padding <= 3; ++padding) {
        for (int inverse = 0; inverse <= 1; ++inverse) {
          const bool full = n <= 4096 || (padding == 0 && inverse == 1) ||
                            (window == 0 && (padding + inverse) % 2 == 1);
          if (full) ExpectSameAnalysis(input, window, padding, inverse);
        }
      }
    }
  }
}

// The benchmark's own call on the benchmark's own signals.
TEST_P(KernelEquivalenceTest, BenchmarkIterationsMatchReference) {
  std::vector<float> ours(kMax), theirs(kMax);
  for (int k : {0, 1, 2, 37, 500, 4099}) {
    SCOPED_TRACE("k=" + std::to_string(k));
    SynthesizeSignal(k, ours.data());
    ReferenceSynthesizeSignal(k, theirs.data());
    ASSERT_EQ(-1, FirstDifference(ours.data(), theirs.data(), kMax))
        << "signal, path " << ActiveKernelName();
    engine_.Analyze(ours.data(), kMax, 0, 0, 1);
    reference_.Analyze(theirs.data(), kMax, 0, 0, 1);
    EXPECT_EQ(-1, FirstDifference(ours.data(), theirs.data(), kMax));
  }
}

// Transform by itself on complex input at unaligned addresses, with values
// whose rounding is delicate: signed zeros, subnormals, infinities, huge and
// tiny magnitudes, at every size.
TEST_P(KernelEquivalenceTest, TransformMatchesReferenceOnAwkwardValues) {
  const float specials[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            -1e-40f,
                            std::numeric_limits<float>::infinity(),
                            3.0e38f,
                            -3.0e38f,
                            1e-30f,
                            1.0f,
                            -1.0f};
  for (int m = 0; m <= 16; ++m) {
    const int n = 1 << m;
    std::vector<float> re = RandomSamples(n + 3, 100 + m), im = RandomSamples(n + 3, 200 + m);
    // Small sizes take every value; larger ones (where the vector paths
    // switch to register tiles with the permutation and the division fused in)
    // take them sparsely and without the infinity, so that not every output
    // turns into infinity or NaN.
    const int spacing = m <= 6 ? 1 : 37;
    for (int i = 0; i < n; i += 3 * spacing) {
      const float value = specials[i % 10];
      if (m <= 6 || !std::isinf(value)) re[i + 3] = value;
    }
    for (int i = 1; i < n; i += 5 * spacing) {
      const float value = specials[(i * 7) % 10];
      if (m <= 6 || !std::isinf(value)) im[i + 3] = value;
    }
    for (int inverse = 0; inverse <= 1; ++inverse) {
      SCOPED_TRACE("m=" + std::to_string(m) + " inverse=" + std::to_string(inverse));
      std::vector<float> our_re = re, our_im = im, ref_re = re, ref_im = im;
      engine_.Transform(our_re.data() + 3, our_im.data() + 3, m, inverse);
      reference_.Transform(ref_re.data() + 3, ref_im.data() + 3, m, inverse);
      EXPECT_EQ(-1, FirstDifference(our_re.data(), ref_re.data(), n + 3));
      EXPECT_EQ(-1, FirstDifference(our_im.data(), ref_im.data(), n + 3));
    }
  }
}

// Windows alone on all-ones input show each weight exactly, for every size.
TEST_P(KernelEquivalenceTest, WindowWeightsMatchReference) {
  for (int n = 1; n <= kMax; n *= 2) {
    for (int window = 0; window <= 4; ++window) {
      SCOPED_TRACE("n=" + std::to_string(n) + " window=" + std::to_string(window));
      std::vector<float> ours(n, 1.0f), theirs(n, 1.0f);
      engine_.ApplyWindow(ours.data(), n, window);
      reference_.ApplyWindow(theirs.data(), n, window);
      EXPECT_EQ(-1, FirstDifference(ours.data(), theirs.data(), n));
    }
  }
}

// A table built for one direction, then the other, then a new size, as an
// engine that serves several callers sees them.
TEST_P(KernelEquivalenceTest, SequencesOfCallsMatchReference) {
  const std::vector<float> input = RandomSamples(1024, 7);
  ExpectSameAnalysis(input, 0, 0, 1);
  ExpectSameAnalysis(input, 1, 0, 0);
  ExpectSameAnalysis(RandomSamples(256, 8), 2, 2, 1);
  ExpectSameAnalysis(input, 3, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, KernelEquivalenceTest,
                         ::testing::Values(KernelPath::kPortable, KernelPath::kAvx2,
                                           KernelPath::kAvx512, KernelPath::kNeon),
                         ::testing::PrintToStringParamName());

TEST(KernelPathTest, PortableIsAlwaysSupportedAndNamed) {
  EXPECT_TRUE(KernelPathSupported(KernelPath::kPortable));
  EXPECT_STREQ("portable", KernelPathName(KernelPath::kPortable));
  EXPECT_STREQ("avx2", KernelPathName(KernelPath::kAvx2));
  EXPECT_STREQ("avx512", KernelPathName(KernelPath::kAvx512));
  EXPECT_STREQ("neon", KernelPathName(KernelPath::kNeon));
  EXPECT_EQ("avx2", ::testing::PrintToString(KernelPath::kAvx2));
}

TEST(KernelPathTest, ForcingAPathChangesTheActiveName) {
  const KernelPath previous = ActiveKernelPath();
  for (KernelPath path :
       {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512, KernelPath::kNeon}) {
    if (ForceKernelPath(path)) {
      EXPECT_EQ(path, ActiveKernelPath());
      EXPECT_STREQ(KernelPathName(path), ActiveKernelName());
    } else {
      EXPECT_FALSE(KernelPathSupported(path));
    }
  }
  ForceKernelPath(previous);
}

}  // namespace
}  // namespace kelvrane
