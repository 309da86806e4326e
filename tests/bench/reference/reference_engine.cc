// Verbatim copy of the plain engine (see reference_engine.h). Built at -O2.
#include "tests/bench/reference/reference_engine.h"

#include <cmath>
#include <new>

#include "bench/scalar_sine.h"

namespace kelvrane {
namespace {

constexpr double kTwoPi = 6.28318530717958;  // as written, not M_PI * 2
constexpr std::align_val_t kAlign{64};

float* AllocateFloats(int count) { return new (kAlign) float[static_cast<size_t>(count)]; }
void FreeFloats(float* p) { ::operator delete[](p, kAlign); }

}  // namespace

// The twiddle tables hold kMaxPoints / 2 entries because a transform of n points uses n / 2
// twiddles. All four buffers start uninitialised.
ReferenceFftAnalyzer::ReferenceFftAnalyzer()
    : m_pSinTable(AllocateFloats(kMaxPoints / 2)),
      m_pCosTable(AllocateFloats(kMaxPoints / 2)),
      m_pReal(AllocateFloats(kMaxPoints)),
      m_pImag(AllocateFloats(kMaxPoints)) {}

ReferenceFftAnalyzer::~ReferenceFftAnalyzer() {
  FreeFloats(m_pImag);
  FreeFloats(m_pReal);
  FreeFloats(m_pCosTable);
  FreeFloats(m_pSinTable);
}

int ReferenceFftAnalyzer::PowerOfTwo(int e) {
  if (e > 30) return 0;
  int value = 1;
  for (int i = 0; i < e; ++i) value *= 2;
  return value;
}

int ReferenceFftAnalyzer::FloorLog2(int v) {
  int count = -1;
  while (v != 0) {
    v /= 2;
    ++count;
  }
  return count;
}

// The buffer must hold the padded length, up to 4 * n floats, and its first half ends up as
// magnitudes. A size such as 1000 fails the check (FloorLog2 gives 9, and 2^9 is 512) and returns
// 0 with the samples untouched.
int ReferenceFftAnalyzer::Analyze(float* samples, int n, int window, int padding, int inverse) {
  if (n < 1 || PowerOfTwo(FloorLog2(n)) != n || n > kMaxPoints) return 0;
  ApplyWindow(samples, n, window);
  const int length = ZeroPad(samples, n, padding);
  const int m = FloorLog2(length);
  for (int i = 0; i < length; ++i) {
    m_pImag[i] = 0.0f;
    m_pReal[i] = samples[i];
  }
  Transform(m_pReal, m_pImag, m, inverse);
  // The input is real, so bins above length / 2 mirror those below; the middle bin itself is
  // dropped too. One point gives 0 bins.
  const int half = length / 2;
  for (int i = 0; i < half; ++i) {
    const double re = m_pReal[i];
    const double im = m_pImag[i];
    samples[i] = static_cast<float>(std::sqrt(re * re + im * im));
  }
  return half;
}

int ReferenceFftAnalyzer::ApplyWindow(float* samples, int n, int window) {
  if (n < 1 || window < 0 || window > 3) return 1;
  const int h = n / 2;
  const double d = kTwoPi / n;
  // i counts outwards from the middle: with n = 8, i = 1 weights samples 3 and 4, i = 3 weights
  // samples 1 and 6, and the ends 0 and 7 are zeroed after the loop.
  for (int i = 1; i < h; ++i) {
    double w;
    switch (window) {
      case 0:
        w = ScalarCos(d * i) * 0.5 + 0.5;
        break;
      case 1:
        w = ScalarCos(d * i) * 0.46 + 0.54;
        break;
      case 2:
        w = (ScalarCos(d * i) * 0.5 + 0.42) + ScalarCos((d + d) * i) * 0.08;
        break;
      default: {
        const double step = 2.0 / n;
        w = 1.0 - i * step;
        break;
      }
    }
    const float weight = static_cast<float>(w);
    samples[h - i] *= weight;
    samples[h + i - 1] *= weight;
  }
  samples[n - 1] = 0.0f;
  samples[0] = 0.0f;
  return 1;
}

int ReferenceFftAnalyzer::ZeroPad(float* samples, int n, int padding) {
  if (n < 1 || n >= kMaxPoints) return n;
  int length;
  int offset;
  // Four times 32768 would exceed kMaxPoints, so that size is only doubled.
  if (padding == 1 || (padding == 2 && n == kMaxPoints / 2)) {
    length = 2 * n;
    offset = n / 2;
  } else if (padding == 2) {
    length = 4 * n;
    offset = 3 * n / 2;
  } else {
    return n;
  }
  // Copies from the end because source and target overlap when doubling: n = 8 moves sample 0 to
  // 4, and going upwards would overwrite sample 4 before it is read.
  for (int i = n - 1; i >= 0; --i) samples[offset + i] = samples[i];
  for (int i = 0; i < offset; ++i) samples[i] = 0.0f;
  for (int i = offset + n; i < length; ++i) samples[i] = 0.0f;
  return length;
}

void ReferenceFftAnalyzer::PrepareTwiddles(int n, double sign) {
  if (n < 2 || n > kMaxPoints) return;
  // The tables survive between calls. The sign must match as well as the size, because it is built
  // into the sine table.
  if (m_nTableSize == n && m_dTableSign == sign) return;
  m_nTableSize = n;
  m_dTableSign = sign;
  const double d = kTwoPi / n;
  const double signed_step = sign * d;
  for (int i = 0; i < n / 2; ++i) {
    m_pCosTable[i] = static_cast<float>(ScalarCos(d * i));
    m_pSinTable[i] = static_cast<float>(ScalarSin(signed_step * i));
  }
}

void ReferenceFftAnalyzer::Transform(float* re, float* im, int m, int inverse) {
  if (m < 0 || m > 16) return;
  const int n = PowerOfTwo(m);
  PrepareTwiddles(n, inverse ? -1.0 : 1.0);

  // Works on input in natural order and leaves the result in bit-reversed order, so the
  // permutation below must follow. For n = 16 the last pass takes the twiddles in the order 0, 4,
  // 2, 6, 1, 5, 3, 7.
  for (int h = n / 2; h >= 1; h /= 2) {
    int u = 0;
    for (int k = 0; k <= n - 2 * h; k += 2 * h) {
      const double c = m_pCosTable[u];
      const double s = m_pSinTable[u];
      for (int j = k; j < k + h; ++j) {
        const double br = re[j + h];
        const double bi = im[j + h];
        // Products and their sum are formed in double and rounded to float once; the equivalence
        // test compares bits, so this rounding is part of the result.
        const float tr = static_cast<float>(br * c - bi * s);
        const float ti = static_cast<float>(br * s + bi * c);
        const float ar = re[j];
        const float ai = im[j];
        re[j + h] = ar - tr;
        im[j + h] = ai - ti;
        re[j] = ar + tr;
        im[j] = ai + ti;
      }
      // Next twiddle index: a counter with reversed bit order, top bit n/4.
      int v = n / 4;
      while (v != 0 && v <= u) {
        u -= v;
        v /= 2;
      }
      u += v;
    }
  }

  int j = 0;
  for (int i = 0; i < n - 1; ++i) {
    // Swapping only when i < j exchanges each pair once; a second swap would undo the first. With
    // n = 8 the pairs are 1 and 4, 3 and 6.
    if (i < j) {
      const float tr = re[i];
      re[i] = re[j];
      re[j] = tr;
      const float ti = im[i];
      im[i] = im[j];
      im[j] = ti;
    }
    int v = n / 2;
    while (v != 0 && v <= j) {
      j -= v;
      v /= 2;
    }
    j += v;
  }

  if (inverse) {
    const float divisor = static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      re[i] /= divisor;
      im[i] /= divisor;
    }
  }
}

}  // namespace kelvrane

namespace kelvrane {

void ReferenceSynthesizeSignal(int k, float* out) {
  constexpr double kPi = 3.14159265358979;  // as written, not M_PI
  const double denominator = k + 180.0;
  for (int i = 0; i < 65536; ++i) {
    // Multiplying before dividing fixes the rounding of the angle. For k = 0 the period is 360
    // samples, so sample 90 is sin(pi / 2).
    out[i] = static_cast<float>(ScalarSin((i * kPi) / denominator));
  }
}

}  // namespace kelvrane
