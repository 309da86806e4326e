// The inner loops of the transform and the signal, one set per instruction
// set (see kernel_path.h). Internal to bench/: CFftAnalyzer and
// SynthesizeSignal are their only callers.
//
// Every loop reproduces the plain scalar arithmetic operation for operation:
// the same double-precision products, sums and quotients in the same order,
// each rounded to float where the plain code rounds, no reciprocal in place of
// a division, and a fused multiply-add only where it rounds exactly where the
// plain code rounds (a product of two floats is exact in double, so
// fma(br, c, -(bi*s)) rounds once, like br*c - bi*s with bi*s exact). Only
// the sine and cosine of the vector paths come from a different (vector)
// implementation.
//
// Pointers into caller memory (samples, and the arrays given to Transform)
// may be unaligned; the loops load and store them unaligned.
#ifndef KELVRANE_BENCH_FFT_KERNELS_H_
#define KELVRANE_BENCH_FFT_KERNELS_H_

#include <cstdint>

namespace kelvrane {
namespace fft_kernels {

constexpr double kTwoPi = 6.28318530717958;  // as written, not M_PI * 2
constexpr double kPi = 3.14159265358979;     // as written, not M_PI

// A pair of twiddle factors, widened.
struct CosSin {
  double cos, sin;
};

// The copies of table entries that a set's pack_twiddles makes once per
// table, each array in the order that set's transform reads it. Sized for
// the largest set that packs, AVX2 (8 lanes), at 2^16 points: the block
// stages' pairs (64 KB) and the tiles' floats (448 KB); each set checks at
// compile time that its copies fit.
struct PackedTwiddles {
  static constexpr int kBlockPairs = (1 << 16) / (2 * 8);
  static constexpr int kTileFloats = (1 << 16) / (8 * 8) * (2 * 8 * 7);
  alignas(64) CosSin block[kBlockPairs];
  alignas(64) float tiles[kTileFloats];
};

struct KernelSet {
  const char* name;
  // out[i] = float(sin((i * kPi) / (k + 180.0))) for i in [0, count).
  void (*synthesize)(int k, float* out, int count);
  // Multiplies samples 1 .. n-2 by the weights of window type 0..3 (n >= 1);
  // the caller clears samples 0 and n-1.
  void (*window)(float* samples, int n, int type);
  // The whole transform of 2^m points (m in 0..16) in place: every butterfly
  // stage with twiddles read from the tables for that size, the bit-reversal
  // permutation and, when `inverse` is set, the division of every element by
  // 2^m. The vector paths may do the permutation and the division in the same
  // pass as the last stages; each element still goes through the same
  // operations in the same order.
  // `packed` holds what pack_twiddles made for the same m from the same
  // tables (nullptr for a set without pack_twiddles); transform only reads
  // it.
  void (*transform)(float* re, float* im, int m, int inverse, const float* cos_table,
                    const float* sin_table, const PackedTwiddles* packed);
  // out[i] = float(sqrt(double(re[i])^2 + double(im[i])^2)), i in [0, count).
  void (*magnitudes)(const float* re, const float* im, float* out, int count);
  // Copies of the table entries that transform reads for 2^m points, laid
  // out in the order it reads them, into `packed` (the whole of it for
  // m = 16, a front part of each array for smaller m); nullptr when
  // transform reads the tables only.
  void (*pack_twiddles)(int m, const float* cos_table, const float* sin_table,
                        PackedTwiddles* packed);
};

extern const KernelSet kPortableKernels;
#if KELVRANE_X86_KERNELS
extern const KernelSet kAvx2Kernels;
extern const KernelSet kAvx512Kernels;
#endif
#if KELVRANE_NEON_KERNELS
extern const KernelSet kNeonKernels;
#endif

// The set chosen by kernel_path.h's rules.
const KernelSet& ActiveKernels();
// Whether a set this processor can run has pack_twiddles.
bool AnyKernelsPackTwiddles();

// Portable pieces that the vector paths use for short arrays and tails.
void SynthesizeRange(double denominator, float* out, int begin, int end);
// Weights w(i) for i in [begin, end), applied to samples h-i and h+i-1.
void WindowRange(float* samples, int n, int type, int begin, int end);
// One butterfly stage of span h over n points.
void ButterflyStage(float* re, float* im, int n, int h, const float* cos_table,
                    const float* sin_table);
void MagnitudesRange(const float* re, const float* im, float* out, int begin, int end);
// The bit-reversal permutation of 2^m points, then the division by 2^m when
// `inverse` is set (the plain loops).
void ReorderPlain(float* re, float* im, int m, int inverse);
// Bits 0 .. bits-1 of x in reverse order (0 for bits = 0). Static: files
// built for other instruction sets must not share one out-of-line copy.
static inline uint32_t ReverseBits(uint32_t x, int bits) {
  if (bits <= 0) return 0;
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
  x = __builtin_bswap32(x);
  return x >> (32 - bits);
}
// The twiddle index after u in a counter with reversed bit order whose top
// bit weighs n/4.
static inline int NextTwiddleIndex(int u, int n) {
  int v = n / 4;
  while (v != 0 && v <= u) {
    u -= v;
    v /= 2;
  }
  return u + v;
}

}  // namespace fft_kernels
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_FFT_KERNELS_H_
