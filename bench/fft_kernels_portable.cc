// The portable loops: the plain scalar arithmetic, for every processor
// and for the short arrays and tails of the vector paths.
#include <cmath>
#include <cstring>

#include "bench/fft_kernels.h"
#include "bench/scalar_sine.h"

namespace kelvrane {
namespace fft_kernels {

// Computes the kernels one element at a time, both as a complete kernel set and, through the range
// functions, as the tails of the vector loops. Transform runs ButterflyStage from span n/2 down to
// 1, which leaves the results in bit-reversed order, and ReorderPlain then restores the order and
// scales the inverse. The vector paths reproduce these results bit for bit, so regrouping an
// expression here breaks that agreement.
void SynthesizeRange(double denominator, float* out, int begin, int end) {
  for (int i = begin; i < end; ++i) {
    out[i] = static_cast<float>(ScalarSin((i * kPi) / denominator));
  }
}

// Index i weights a pair mirrored about the middle: for n = 8, i = 3 scales samples 1 and 6.
// Ranges start at 1, since i = 0 would scale the middle pair a second time.
void WindowRange(float* samples, int n, int type, int begin, int end) {
  const int h = n / 2;
  const double d = kTwoPi / n;
  for (int i = begin; i < end; ++i) {
    double w;
    switch (type) {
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
}

// Group g reads the table entry whose index is g with its bits reversed; for n = 8 and h = 1 the
// order is 0, 2, 1, 3.
void ButterflyStage(float* re, float* im, int n, int h, const float* cos_table,
                    const float* sin_table) {
  int u = 0;
  for (int k = 0; k <= n - 2 * h; k += 2 * h) {
    const double c = cos_table[u];
    const double s = sin_table[u];
    for (int j = k; j < k + h; ++j) {
      // Double holds each product of two floats exactly.
      const double br = re[j + h];
      const double bi = im[j + h];
      const float tr = static_cast<float>(br * c - bi * s);
      const float ti = static_cast<float>(br * s + bi * c);
      const float ar = re[j];
      const float ai = im[j];
      re[j + h] = ar - tr;
      im[j + h] = ai - ti;
      re[j] = ar + tr;
      im[j] = ai + ti;
    }
    u = NextTwiddleIndex(u, n);
  }
}

void MagnitudesRange(const float* re, const float* im, float* out, int begin, int end) {
  for (int i = begin; i < end; ++i) {
    // Squared in double, even the largest float cannot overflow.
    const double r = re[i];
    const double m = im[i];
    out[i] = static_cast<float>(std::sqrt(r * r + m * m));
  }
}

void ReorderPlain(float* re, float* im, int m, int inverse) {
  const int n = 1 << m;
  int j = 0;
  for (int i = 0; i < n - 1; ++i) {
    if (i < j) {
      const float tr = re[i];
      re[i] = re[j];
      re[j] = tr;
      const float ti = im[i];
      im[i] = im[j];
      im[j] = ti;
    }
    // Adds one to j from the top bit down, keeping it the reversal of i: for n = 8 it runs 0, 4,
    // 2, 6, 1, 5, 3.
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

namespace {

void Synthesize(int k, float* out, int count) { SynthesizeRange(k + 180.0, out, 0, count); }

void Window(float* samples, int n, int type) { WindowRange(samples, n, type, 1, n / 2); }

void Transform(float* re, float* im, int m, int inverse, const float* cos_table,
               const float* sin_table, const PackedTwiddles* /*packed*/) {
  const int n = 1 << m;
  // For m = 0 the span starts at 0 and no stage runs.
  for (int h = n / 2; h >= 1; h /= 2) ButterflyStage(re, im, n, h, cos_table, sin_table);
  ReorderPlain(re, im, m, inverse);
}

void Magnitudes(const float* re, const float* im, float* out, int count) {
  MagnitudesRange(re, im, out, 0, count);
}

}  // namespace

const KernelSet kPortableKernels = {"portable", Synthesize, Window, Transform, Magnitudes, nullptr};

}  // namespace fft_kernels
}  // namespace kelvrane
