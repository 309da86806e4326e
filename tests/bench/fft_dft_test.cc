// The transform against a direct DFT in long double.
//
// Error bound: the relative L2 error of the spectrum, ||X - X_ref|| / ||X_ref||,
// stays below 1e-6 * (log2(n) + 1). A float radix-2 transform typically stays
// near 6e-8 * log2(n); a wrong twiddle, a wrong sign or a lost division is off
// by orders of magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/fft_analyzer.h"

namespace kelvrane {
namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;

struct Spectrum {
  std::vector<float> re, im;
};

Spectrum RandomInput(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  Spectrum x{std::vector<float>(static_cast<size_t>(n)),
             std::vector<float>(static_cast<size_t>(n))};
  for (int i = 0; i < n; ++i) {
    x.re[i] = value(rng);
    x.im[i] = value(rng);
  }
  return x;
}

// cos and sin of 2*pi*j/n for j = 0 .. n-1, in long double.
struct Roots {
  explicit Roots(int n) : cos(static_cast<size_t>(n)), sin(static_cast<size_t>(n)) {
    for (int j = 0; j < n; ++j) {
      cos[j] = std::cos(kTwoPi * j / n);
      sin[j] = std::sin(kTwoPi * j / n);
    }
  }
  std::vector<long double> cos, sin;
};

// Bin k of the direct DFT with exponent sign `sign`, divided by n when inverse.
void DirectBin(const Spectrum& x, const Roots& roots, int k, int sign, bool inverse,
               long double* re, long double* im) {
  const auto n = static_cast<long long>(x.re.size());
  long double sr = 0, si = 0;
  for (long long t = 0; t < n; ++t) {
    const auto j = static_cast<size_t>((t * k) % n);
    const long double c = roots.cos[j], s = sign * roots.sin[j];
    sr += x.re[t] * c - x.im[t] * s;
    si += x.re[t] * s + x.im[t] * c;
  }
  if (inverse) {
    sr /= n;
    si /= n;
  }
  *re = sr;
  *im = si;
}

double RelativeError(const Spectrum& x, const Spectrum& y, const std::vector<int>& bins,
                     bool inverse) {
  const Roots roots(static_cast<int>(x.re.size()));
  long double error = 0, norm = 0;
  for (int k : bins) {
    long double re, im;
    DirectBin(x, roots, k, inverse ? -1 : 1, inverse, &re, &im);
    error += (y.re[k] - re) * (y.re[k] - re) + (y.im[k] - im) * (y.im[k] - im);
    norm += re * re + im * im;
  }
  return static_cast<double>(std::sqrt(error / norm));
}

TEST(FftAgainstDft, EverySizeUpTo4096BothDirections) {
  for (int m = 0; m <= 12; ++m) {
    const int n = 1 << m;
    for (int inverse : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " inverse=" << inverse);
      const Spectrum x = RandomInput(n, static_cast<unsigned>(n * 2 + inverse));
      Spectrum y = x;
      CFftAnalyzer fft;
      fft.Transform(y.re.data(), y.im.data(), m, inverse);
      std::vector<int> bins(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) bins[k] = k;
      EXPECT_LT(RelativeError(x, y, bins, inverse), 1e-6 * (m + 1));
    }
  }
}

TEST(FftAgainstDft, SampledBinsAt65536) {
  constexpr int m = 16, n = 1 << m;
  const std::vector<int> bins = {0,     1,     2,     3,     255,   1024,  4097,
                                 12345, 32767, 32768, 32769, 50000, 65534, 65535};
  for (int inverse : {0, 1}) {
    SCOPED_TRACE(inverse);
    const Spectrum x = RandomInput(n, 99u + inverse);
    Spectrum y = x;
    CFftAnalyzer fft;
    fft.Transform(y.re.data(), y.im.data(), m, inverse);
    EXPECT_LT(RelativeError(x, y, bins, inverse), 1e-6 * (m + 1));
  }
}

}  // namespace
}  // namespace kelvrane
