// The vector loops, written once over a per-width traits type V and
// instantiated by each instruction-set file (fft_kernels_avx2.cc,
// fft_kernels_avx512.cc, fft_kernels_neon.cc) with its own traits, declared in that file's
// anonymous namespace. Everything here is a template on V, so every copy of
// this code has internal linkage and is built for one instruction set only:
// none can stand in for another's at link time. Include it only after the
// intrinsics header, and from no other file.
//
// V provides, for float vectors F of V::kLanes lanes, half-width float
// vectors H and double vectors D of kLanes/2 lanes:
//   LoadF, StoreF, AddF, SubF, DivF, SetF; LoadH, StoreH, MulH, ReverseH;
//   LoadD, StoreD (aligned), SetD, IotaD (start, start+1, ...), AddD, SubD,
//   MulD, DivD, SqrtD, FmSub (a*b - c, rounded once), FmAdd;
//   our own sine and cosine (vector_math_impl.h, inlined): SinePrepared,
//   PrepareSin (the reduction and the test) and FinishSin (the polynomial),
//   VectorCos;
//   Widen (H to D), Narrow (D to H, rounded to nearest), Lower, Upper (the
//   halves of an F), Join (two halves into an F);
//   Transpose (kLanes rows of kLanes lanes);
//   StridedLoad<kStride>(table): table[kStride*p] for each lane p;
//   kWideStagesPerPass (2 or 3): stages of a wide pass kept in registers;
//   NarrowStage<K>(re, im, m, h, cos, sin): one butterfly stage of span
//   h < kLanes over 2^m >= 2*kLanes points, using K's helpers;
//   optionally kStagesFromMemory (see "Stages from memory" below), and with
//   it LoadWidenH (an H from memory, widened).
//
// F, H and D are the compilers' own vector types (__m256d, float64x2_t, ...),
// on which +, -, * and / act lane by lane, so arithmetic is written as such
// where it reads better than the named calls. The build turns contraction
// off (-ffp-contract=off), so `a * b + c` rounds twice, as written; a fused
// multiply-add is only ever asked for by name (FmSub, FmAdd).
//
// Every stage does lane for lane what the portable loops do (see
// fft_kernels.h), so all instantiations give the same results bit for bit.
#ifndef KELVRANE_BENCH_FFT_KERNELS_SIMD_H_
#define KELVRANE_BENCH_FFT_KERNELS_SIMD_H_

#include "bench/fft_kernels.h"

// The register-blocked loops keep their vectors in registers only when these
// helpers are inlined into them; GCC does not always do so by itself.
#define KELVRANE_INLINE inline __attribute__((always_inline))
#define KELVRANE_LAMBDA_INLINE __attribute__((always_inline))

namespace kelvrane {
namespace fft_kernels {

template <class V>
struct SimdKernels {
  using F = typename V::F;
  using H = typename V::H;
  using D = typename V::D;

  static constexpr int kLanes = V::kLanes;          // floats in an F
  static constexpr int kHalfLanes = V::kLanes / 2;  // doubles in a D, floats in an H
  // The last stages work on square tiles of kLanes blocks of kLanes points.
  static constexpr int kTileBits = kLanes == 4 ? 2 : kLanes == 8 ? 3 : 4;
  static_assert(kLanes == 1 << kTileBits);

  static constexpr int Log2(int power_of_two) {
    return __builtin_ctz(static_cast<unsigned>(power_of_two));
  }

  static constexpr int ReverseLow(int x, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1) << (bits - 1 - b);
    return r;
  }

  static KELVRANE_INLINE D Cos(D x) { return V::VectorCos(x); }

  // Each vector's sine is prepared an iteration ahead of its polynomial:
  // the test that picks the polynomial then has its outcome long before the
  // branch on it is reached, and where the quadrant's parity changes (twice
  // a period) the mispredicted branch costs little. The last preparation,
  // of the angles after the end, is never finished.
  static void Synthesize(int k, float* out, int count) {
    const double denominator = k + 180.0;
    const D pi = V::SetD(kPi);
    const D divisor = V::SetD(denominator);
    const D step = V::SetD(kHalfLanes);
    D index = V::IotaD(0);
    typename V::SinePrepared prepared = V::PrepareSin(index * pi / divisor);
    int i = 0;
    for (; i + kHalfLanes <= count; i += kHalfLanes) {
      index += step;
      const typename V::SinePrepared next = V::PrepareSin(index * pi / divisor);
      V::StoreH(out + i, V::Narrow(V::FinishSin(prepared)));
      prepared = next;
    }
    SynthesizeRange(denominator, out, i, count);
  }

  template <int kType>
  static D WindowWeights(D index, D d, D two_d, D step) {
    if constexpr (kType == 0) {
      const D half = V::SetD(0.5);
      return Cos(d * index) * half + half;
    } else if constexpr (kType == 1) {
      return Cos(d * index) * V::SetD(0.46) + V::SetD(0.54);
    } else if constexpr (kType == 2) {
      const D first = Cos(d * index) * V::SetD(0.5) + V::SetD(0.42);
      const D second = Cos(two_d * index) * V::SetD(0.08);
      return first + second;
    } else {
      return V::SetD(1.0) - index * step;
    }
  }

  template <int kType>
  static void WindowOf(float* samples, int n) {
    const int h = n / 2;
    const double d = kTwoPi / n;
    const D vd = V::SetD(d);
    const D two_d = V::SetD(d + d);
    const D step = V::SetD(2.0 / n);
    const D advance = V::SetD(kHalfLanes);
    D index = V::IotaD(1);
    int i = 1;
    for (; i + kHalfLanes <= h; i += kHalfLanes) {
      const H weights = V::Narrow(WindowWeights<kType>(index, vd, two_d, step));
      // Lane p weights sample h+i-1+p upwards and sample h-i-p downwards.
      float* upper = samples + h + i - 1;
      V::StoreH(upper, V::LoadH(upper) * weights);
      float* lower = samples + h - i - (kHalfLanes - 1);
      V::StoreH(lower, V::LoadH(lower) * V::ReverseH(weights));
      index += advance;
    }
    WindowRange(samples, n, kType, i, h);
  }

  static void Window(float* samples, int n, int type) {
    switch (type) {
      case 0:
        return WindowOf<0>(samples, n);
      case 1:
        return WindowOf<1>(samples, n);
      case 2:
        return WindowOf<2>(samples, n);
      default:
        return WindowOf<3>(samples, n);
    }
  }

  static void Magnitudes(const float* re, const float* im, float* out, int count) {
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const F r = V::LoadF(re + i);
      const F m = V::LoadF(im + i);
      const D rl = V::Widen(V::Lower(r)), rh = V::Widen(V::Upper(r));
      const D ml = V::Widen(V::Lower(m)), mh = V::Widen(V::Upper(m));
      const D lower = V::SqrtD(rl * rl + ml * ml);
      const D upper = V::SqrtD(rh * rh + mh * mh);
      V::StoreF(out + i, V::Join(V::Narrow(lower), V::Narrow(upper)));
    }
    MagnitudesRange(re, im, out, i, count);
  }

  // Twiddle factors of kLanes lanes, widened: lanes of the lower and the upper
  // half.
  struct Twiddles {
    D cos_lower, cos_upper, sin_lower, sin_upper;
  };

  // t = b * (c + s*I) for half a vector: tr = br*c - bi*s, ti = br*s + bi*c,
  // each in double from the float operands and rounded once to float. The
  // product of two floats is exact in double (24 + 24 significant bits, no
  // overflow or underflow possible), so fusing br*c with the subtraction of
  // the already exact bi*s rounds once where the plain code rounds once: the
  // same result, bit for bit, signed zeros and infinities included.
  static KELVRANE_INLINE void TwiddleProductWidened(D r, D i, D c, D s, H* tr, H* ti) {
    *tr = V::Narrow(V::FmSub(r, c, V::MulD(i, s)));
    *ti = V::Narrow(V::FmAdd(r, s, V::MulD(i, c)));
  }
  static KELVRANE_INLINE void TwiddleProductHalf(H br, H bi, D c, D s, H* tr, H* ti) {
    const D r = V::Widen(br);
    const D i = V::Widen(bi);
    *tr = V::Narrow(V::FmSub(r, c, V::MulD(i, s)));
    *ti = V::Narrow(V::FmAdd(r, s, V::MulD(i, c)));
  }

  static KELVRANE_INLINE void TwiddleProduct(F br, F bi, const Twiddles& w, F* tr, F* ti) {
    H tr_lower, ti_lower, tr_upper, ti_upper;
    TwiddleProductHalf(V::Lower(br), V::Lower(bi), w.cos_lower, w.sin_lower, &tr_lower, &ti_lower);
    TwiddleProductHalf(V::Upper(br), V::Upper(bi), w.cos_upper, w.sin_upper, &tr_upper, &ti_upper);
    *tr = V::Join(tr_lower, tr_upper);
    *ti = V::Join(ti_lower, ti_upper);
  }

  // One radix-2 butterfly on kLanes lanes: a' = a + t, b' = a - t, t = b * w.
  static KELVRANE_INLINE void Butterfly(F& ar, F& ai, F& br, F& bi, const Twiddles& w) {
    F tr, ti;
    TwiddleProduct(br, bi, w, &tr, &ti);
    br = V::SubF(ar, tr);
    bi = V::SubF(ai, ti);
    ar = V::AddF(ar, tr);
    ai = V::AddF(ai, ti);
  }

  static KELVRANE_INLINE Twiddles Broadcast(const float* cos_table, const float* sin_table, int u) {
    const D c = V::SetD(cos_table[u]);
    const D s = V::SetD(sin_table[u]);
    return Twiddles{c, c, s, s};
  }

  // The twiddle index of group g of a stage: every stage's group g reads
  // entry rev(g), the m-1 bits of g reversed. Group g of span h holds groups
  // 2^s*g + t of span h/2^s, whose indices follow from u = rev(g) by a shift
  // and the reversed t in the top bits (g < n/2^kStages leaves them clear):
  // rev(2^s*g + t) = u/2^s + rev_s(t)*n/2^(s+1).
  static KELVRANE_INLINE int GroupIndex(int m, int g) {
    return static_cast<int>(ReverseBits(static_cast<uint32_t>(g), m - 1));
  }

  // The kStages stages of span h down to h/2^(kStages-1) (a multiple of
  // kLanes) in one pass over the groups of span h from k = begin to end:
  // group g of span h holds the groups 2^s*g + t of span h/2^s, so the
  // 2^kStages points j + i*h/2^(kStages-1) go through all the stages while in
  // registers, with the same operations per point as separate passes.
  template <int kStages>
  static void FusedWideStages(float* re, float* im, int m, int h, int begin, int end,
                              const float* cos_table, const float* sin_table) {
    constexpr int kPoints = 1 << kStages;
    const int n = 1 << m;
    const int e = h / (kPoints / 2);  // distance between the points
    for (int k = begin, g = begin / (2 * h); k < end; k += 2 * h, ++g) {
      const int u = GroupIndex(m, g);
      // Stage s, group t: w[2^s - 1 + t].
      Twiddles w[kPoints - 1];
#pragma GCC unroll 8
      for (int s = 0; s < kStages; ++s) {
#pragma GCC unroll 8
        for (int t = 0; t < 1 << s; ++t) {
          w[(1 << s) - 1 + t] =
              Broadcast(cos_table, sin_table, (u >> s) + ReverseLow(t, s) * (n >> (s + 1)));
        }
      }
      for (int j = k; j < k + e; j += kLanes) {
        F xr[kPoints], xi[kPoints];
#pragma GCC unroll 8
        for (int i = 0; i < kPoints; ++i) {
          xr[i] = V::LoadF(re + j + i * e);
          xi[i] = V::LoadF(im + j + i * e);
        }
#pragma GCC unroll 8
        for (int s = 0; s < kStages; ++s) {
          const int span = kPoints >> (s + 1);
#pragma GCC unroll 8
          for (int i = 0; i < span; ++i) {
#pragma GCC unroll 8
            for (int t = 0; t < 1 << s; ++t) {
              const int a = 2 * span * t + i;
              Butterfly(xr[a], xi[a], xr[a + span], xi[a + span], w[(1 << s) - 1 + t]);
            }
          }
        }
#pragma GCC unroll 8
        for (int i = 0; i < kPoints; ++i) {
          V::StoreF(re + j + i * e, xr[i]);
          V::StoreF(im + j + i * e, xi[i]);
        }
      }
    }
  }

  // One pass of as many stages from span h down as V's registers hold
  // (V::kWideStagesPerPass) and the span allows, over points begin to end.
  // Returns the span of the next stage.
  static int WidePass(float* re, float* im, int m, int h, int begin, int end,
                      const float* cos_table, const float* sin_table) {
    if (V::kWideStagesPerPass >= 3 && h >= 4 * kLanes) {
      FusedWideStages<3>(re, im, m, h, begin, end, cos_table, sin_table);
      return h / 8;
    }
    if (h >= 2 * kLanes) {
      FusedWideStages<2>(re, im, m, h, begin, end, cos_table, sin_table);
      return h / 4;
    }
    FusedWideStages<1>(re, im, m, h, begin, end, cos_table, sin_table);
    return h / 2;
  }

  // Points per cache block: the real and imaginary parts of a block fill
  // half of a 32 KB level-1 data cache.
  static constexpr int kBlockPoints = 2048;

  // The stages of span n/2 down to kLanes (n >= 2*kLanes). Stages whose
  // groups are larger than a block run over the whole array; the rest run
  // block by block, every stage of one block before the next block, so each
  // block stays in the level-1 cache between its passes. Returns the next
  // span, kLanes/2.
  static int WideStages(float* re, float* im, int m, const float* cos_table,
                        const float* sin_table) {
    const int n = 1 << m;
    int h = n / 2;
    while (h >= kLanes && 2 * h > kBlockPoints) {
      h = WidePass(re, im, m, h, 0, n, cos_table, sin_table);
    }
    const int block_h = h;
    for (int begin = 0; block_h >= kLanes && begin < n; begin += kBlockPoints) {
      const int end = begin + (n < kBlockPoints ? n : kBlockPoints);
      for (h = block_h; h >= kLanes;) h = WidePass(re, im, m, h, begin, end, cos_table, sin_table);
    }
    return h;
  }

  // Twiddle pairs of kLanes lanes at table[base + kStride*p], widened.
  template <int kStride>
  static KELVRANE_INLINE Twiddles StridedTwiddles(const float* cos_table, const float* sin_table,
                                                  int base) {
    const F c = V::template StridedLoad<kStride>(cos_table + base);
    const F s = V::template StridedLoad<kStride>(sin_table + base);
    return Twiddles{V::Widen(V::Lower(c)), V::Widen(V::Upper(c)), V::Widen(V::Lower(s)),
                    V::Widen(V::Upper(s))};
  }

  // One stage of span kSpan (kLanes/2 down to 1) on a transposed tile (see
  // LastStagesOfTile): vector e holds point e of kLanes blocks, lane p block
  // rev(r0 + p).
  template <int kSpan>
  static KELVRANE_INLINE void TileStage(F xr[kLanes], F xi[kLanes], int r0, int n,
                                        const float* cos_table, const float* sin_table) {
    constexpr int kGroups = kHalfLanes / kSpan;  // groups per block
    constexpr int kGroupBits = kGroups == 1 ? 0 : kGroups == 2 ? 1 : kGroups == 4 ? 2 : 3;
#pragma GCC unroll 8
    for (int t = 0; t < kGroups; ++t) {
      const int base = kSpan * r0 + ReverseLow(t, kGroupBits) * (n / kLanes * kSpan);
      const Twiddles w = StridedTwiddles<kSpan>(cos_table, sin_table, base);
#pragma GCC unroll 8
      for (int e = 2 * kSpan * t; e < 2 * kSpan * t + kSpan; ++e) {
        Butterfly(xr[e], xi[e], xr[e + kSpan], xi[e + kSpan], w);
      }
    }
  }

  template <int kSpan>
  static KELVRANE_INLINE void TileStagesFrom(F xr[kLanes], F xi[kLanes], int r0, int n,
                                             const float* cos_table, const float* sin_table) {
    TileStage<kSpan>(xr, xi, r0, n, cos_table, sin_table);
    if constexpr (kSpan > 1) TileStagesFrom<kSpan / 2>(xr, xi, r0, n, cos_table, sin_table);
  }

  // of[i] = i with its log2(kCount) bits reversed, for i < kCount.
  template <int kCount>
  struct ReversedIndices {
    int of[kCount];
  };
  template <int kCount>
  static constexpr ReversedIndices<kCount> Reversed() {
    ReversedIndices<kCount> order{};
    for (int i = 0; i < kCount; ++i) order.of[i] = ReverseLow(i, Log2(kCount));
    return order;
  }

  // The kLanes blocks of tile r0 (see LastStagesOfTile), transposed: vector
  // e holds point e of every block.
  static KELVRANE_INLINE void LoadTransposedTile(const float* re, const float* im, int m, int r0,
                                                 F xr[kLanes], F xi[kLanes]) {
    static constexpr ReversedIndices<kLanes> kReversed = Reversed<kLanes>();
    const int block_bits = m - kTileBits;
    // r0 is a multiple of kLanes, so rev(r0 + p) = rev(r0) + rev(p) shifted
    // to the top of the block number.
    const int first_block = static_cast<int>(ReverseBits(static_cast<uint32_t>(r0), block_bits));
    for (int p = 0; p < kLanes; ++p) {
      const int block = first_block + (kReversed.of[p] << (block_bits - kTileBits));
      xr[p] = V::LoadF(re + kLanes * block);
      xi[p] = V::LoadF(im + kLanes * block);
    }
    V::Transpose(xr);
    V::Transpose(xi);
  }

  // The stages of span kLanes/2 down to 1 of tile r0 (a multiple of kLanes),
  // then the division when `divide` is set. The tile is the kLanes blocks of
  // kLanes points b = rev(r0 + p), p = 0 .. kLanes-1, rev reversing the
  // m - kTileBits bits of a block number. In the stage of span h, block b
  // holds groups b*(kLanes/2)/h + t (t < kLanes/2/h), whose twiddle index is
  // h*rev(b) + rev(t)*(n*h/kLanes) = h*(r0 + p) + ...: transposed so that
  // vector e holds point e of every block, each butterfly pairs two vectors
  // and each twiddle vector is kLanes table entries h apart. On return
  // out_re/out_im hold the results in bit-reversed order: point e of block
  // rev(r0 + p) belongs at rev(e)*n/kLanes + r0 + p, so vector rev(q) is the
  // kLanes consecutive outputs from q*n/kLanes + r0.
  static void LastStagesOfTile(const float* re, const float* im, int m, int r0, bool divide,
                               const float* cos_table, const float* sin_table, F out_re[kLanes],
                               F out_im[kLanes]) {
    static constexpr ReversedIndices<kLanes> kReversed = Reversed<kLanes>();
    const int n = 1 << m;
    F xr[kLanes], xi[kLanes];
    LoadTransposedTile(re, im, m, r0, xr, xi);
    TileStagesFrom<kHalfLanes>(xr, xi, r0, n, cos_table, sin_table);
    const F divisor = V::SetF(static_cast<float>(n));
    for (int q = 0; q < kLanes; ++q) {
      const int source = kReversed.of[q];
      out_re[q] = divide ? V::DivF(xr[source], divisor) : xr[source];
      out_im[q] = divide ? V::DivF(xi[source], divisor) : xi[source];
    }
  }

  static void StoreTile(float* re, float* im, int row_stride, int r0, const F tile_re[kLanes],
                        const F tile_im[kLanes]) {
    for (int q = 0; q < kLanes; ++q) {
      V::StoreF(re + q * row_stride + r0, tile_re[q]);
      V::StoreF(im + q * row_stride + r0, tile_im[q]);
    }
  }

  // The last kTileBits stages, the bit-reversal permutation and the division
  // in one pass, for n >= kLanes^2. Tile r0 = kLanes*j reads the points
  // q*n/kLanes + kLanes*rev(j) + c (q, c < kLanes, rev over the
  // m - 2*kTileBits bits of j) and writes the points q*n/kLanes + kLanes*j + c,
  // so tiles j and rev(j) trade places: both are read before either is
  // written.
  static void LastStagesAndReorder(float* re, float* im, int m, int inverse, const float* cos_table,
                                   const float* sin_table) {
    const int n = 1 << m;
    const int row_stride = n / kLanes;
    const int tile_bits = m - 2 * kTileBits;
    const bool divide = inverse != 0;
    F first_re[kLanes], first_im[kLanes], second_re[kLanes], second_im[kLanes];
    for (int j = 0; j < (1 << tile_bits); ++j) {
      const int mirror = static_cast<int>(ReverseBits(j, tile_bits));
      if (mirror < j) continue;
      LastStagesOfTile(re, im, m, kLanes * j, divide, cos_table, sin_table, first_re, first_im);
      if (mirror != j) {
        LastStagesOfTile(re, im, m, kLanes * mirror, divide, cos_table, sin_table, second_re,
                         second_im);
        StoreTile(re, im, row_stride, kLanes * mirror, second_re, second_im);
      }
      StoreTile(re, im, row_stride, kLanes * j, first_re, first_im);
    }
  }

  // --- Stages from memory (traits with kStagesFromMemory set) ---
  //
  // On some processors the widening of a register and the joining of two
  // halves share one slow port with the narrowing, which every butterfly
  // needs four times per vector; widening straight from memory does not use
  // that port. So these stages take every b operand from memory, widened as
  // it is loaded, one stage per pass over data that stays in the level-1
  // cache: the large spans on a strip of columns held in a small scratch
  // array, the rest on blocks of the array itself, the last three on
  // transposed tiles in memory. Each butterfly is still Butterfly's
  // arithmetic on the same operands, and each point goes through the stages
  // in the same order.

  static constexpr bool StagesFromMemory() {
    if constexpr (requires { V::kStagesFromMemory; }) {
      return V::kStagesFromMemory;
    } else {
      return false;
    }
  }

  // Butterfly on the kLanes points at a and b, b widened as loaded: the
  // same operations on the same operands; the results are returned.
  static KELVRANE_INLINE void ButterflyFromMemory(const float* ar, const float* ai, const float* br,
                                                  const float* bi, const Twiddles& w, F* out_ar,
                                                  F* out_ai, F* out_br, F* out_bi) {
    H tr_lower, ti_lower, tr_upper, ti_upper;
    TwiddleProductWidened(V::LoadWidenH(br), V::LoadWidenH(bi), w.cos_lower, w.sin_lower, &tr_lower,
                          &ti_lower);
    TwiddleProductWidened(V::LoadWidenH(br + kHalfLanes), V::LoadWidenH(bi + kHalfLanes),
                          w.cos_upper, w.sin_upper, &tr_upper, &ti_upper);
    const F tr = V::Join(tr_lower, tr_upper);
    const F ti = V::Join(ti_lower, ti_upper);
    const F a_r = V::LoadF(ar);
    const F a_i = V::LoadF(ai);
    *out_br = V::SubF(a_r, tr);
    *out_bi = V::SubF(a_i, ti);
    *out_ar = V::AddF(a_r, tr);
    *out_ai = V::AddF(a_i, ti);
  }

  // Butterfly on the kLanes points at a and a + h, in place, b widened as
  // loaded.
  static KELVRANE_INLINE void ButterflyInMemory(float* ar, float* ai, int h, const Twiddles& w) {
    F out_ar, out_ai, out_br, out_bi;
    ButterflyFromMemory(ar, ai, ar + h, ai + h, w, &out_ar, &out_ai, &out_br, &out_bi);
    V::StoreF(ar + h, out_br);
    V::StoreF(ai + h, out_bi);
    V::StoreF(ar, out_ar);
    V::StoreF(ai, out_ai);
  }
  static KELVRANE_INLINE void ButterflyInMemory(float* ar, float* ai, int h, D c, D s) {
    ButterflyInMemory(ar, ai, h, Twiddles{c, c, s, s});
  }

  // Points per block of the stages from memory: their real and imaginary
  // parts fill half of a 32 KB level-1 data cache.
  static constexpr int kMemoryBlockPoints = 2048;
  // Columns per strip of the large spans: four 64-byte lines of each row.
  static constexpr int kStripColumns = 256 / static_cast<int>(sizeof(float));
  static constexpr int kMaxStripRows = (1 << 16) / kMemoryBlockPoints;
  // Groups of span kLanes in a block.
  static constexpr int kBlockGroups = kMemoryBlockPoints / (2 * kLanes);
  static constexpr int kBlockGroupBits = Log2(kBlockGroups);

  // Points per block for n points: all of them below a block.
  static constexpr int MemoryBlockPoints(int n) {
    return n < kMemoryBlockPoints ? n : kMemoryBlockPoints;
  }

  // The block stages read the twiddles u = h*k of every span h >= kLanes, so
  // those of span kLanes, u = kLanes*k for k < n/(2*kLanes), hold them all.
  // Read in table order they would take every line of both tables once per
  // stage, each a few entries wide; so PackTwiddles copies them, widened,
  // once per table, to rows: entry k at (k % blocks)*groups + k/blocks,
  // groups = T for span kLanes. A block b's group t of span h
  // (T = block/(2h) groups per block) reads u = rev(b*T + t) =
  // u0 + rev(t)*n/(2T), u0 = rev(b*T) < n/(2T), so
  // k = k0 + rev(t)*blocks*(groups/T) with k0 = u0/kLanes < blocks*groups/T:
  // entry (k0 % blocks)*groups + k0/blocks + rev(t)*groups/T, all in one row.
  static void PackBlockTwiddles(int m, int block, const float* cos_table, const float* sin_table,
                                CosSin* packed) {
    const int n = 1 << m;
    const int blocks = n / block;  // a power of two, as are the others
    const int groups = block / (2 * kLanes);
    for (int k = 0; k < n / (2 * kLanes); ++k) {
      packed[(k & (blocks - 1)) * groups + (k >> (m - Log2(block)))] =
          CosSin{cos_table[kLanes * k], sin_table[kLanes * k]};
    }
  }

  // The groups of span h of BlockStage; inlined where h is a constant, so
  // that the loop over its few vectors unrolls.
  static KELVRANE_INLINE void BlockGroups(float* re, float* im, int h, int count, const CosSin* row,
                                          int step, int shift) {
    static constexpr ReversedIndices<kBlockGroups> kOrder = Reversed<kBlockGroups>();
    for (int t = 0; t < count; ++t) {
      const CosSin w = row[step * (kOrder.of[t] >> shift)];
      const D c = V::SetD(w.cos);
      const D s = V::SetD(w.sin);
#pragma GCC unroll 4
      for (int j = 2 * h * t; j < 2 * h * t + h; j += kLanes) {
        ButterflyInMemory(re + j, im + j, h, c, s);
      }
    }
  }

  // Stage of span h (kLanes <= h < block) on block number `index` of `block`
  // points at re, im, with the twiddles of PackBlockTwiddles.
  static void BlockStage(float* re, float* im, int m, int block, int index, int h,
                         const CosSin* packed) {
    const int n = 1 << m;
    const int blocks = n / block;
    const int groups = block / (2 * kLanes);
    const int count = block / (2 * h);  // T
    const int step = groups / count;    // both powers of two
    const int k0 = GroupIndex(m, index * count) / kLanes;
    const CosSin* row = packed + (k0 & (blocks - 1)) * groups + (k0 >> (m - Log2(block)));
    // rev(t) over log2(T) bits from the reversal over kBlockGroupBits bits.
    const int shift = kBlockGroupBits - Log2(count);
    // The short groups with their loops unrolled.
    if (h == kLanes) return BlockGroups(re, im, kLanes, count, row, step, shift);
    if (h == 2 * kLanes) return BlockGroups(re, im, 2 * kLanes, count, row, step, shift);
    if (h == 4 * kLanes) return BlockGroups(re, im, 4 * kLanes, count, row, step, shift);
    BlockGroups(re, im, h, count, row, step, shift);
  }

  // The butterflies of the stage of span `span` rows on `rows` rows of
  // kStripColumns points, read at from_re/from_im with rows from_stride
  // apart and written to to_re/to_im with rows to_stride apart (which may
  // be where they were read). Group g is the rows of the whole stage's
  // group g.
  static void StripStage(const float* from_re, const float* from_im, int from_stride, float* to_re,
                         float* to_im, int to_stride, int rows, int span, int m,
                         const float* cos_table, const float* sin_table) {
    for (int g = 0; g < rows / (2 * span); ++g) {
      const int u = GroupIndex(m, g);
      const D c = V::SetD(cos_table[u]);
      const D s = V::SetD(sin_table[u]);
      const Twiddles w{c, c, s, s};
      for (int r = 2 * span * g; r < 2 * span * g + span; ++r) {
        const float* a_re = from_re + r * from_stride;
        const float* a_im = from_im + r * from_stride;
        const float* b_re = a_re + span * from_stride;
        const float* b_im = a_im + span * from_stride;
        float* out_a_re = to_re + r * to_stride;
        float* out_a_im = to_im + r * to_stride;
        float* out_b_re = out_a_re + span * to_stride;
        float* out_b_im = out_a_im + span * to_stride;
        for (int col = 0; col < kStripColumns; col += kLanes) {
          F ar, ai, br, bi;
          ButterflyFromMemory(a_re + col, a_im + col, b_re + col, b_im + col, w, &ar, &ai, &br,
                              &bi);
          V::StoreF(out_a_re + col, ar);
          V::StoreF(out_a_im + col, ai);
          V::StoreF(out_b_re + col, br);
          V::StoreF(out_b_im + col, bi);
        }
      }
    }
  }

  // The stages of span n/2 down to kLanes (n >= kLanes^2). The points
  // c + r*n/rows of a column c, r < rows, go through the stages of span n/2
  // down to n/rows by themselves, so a strip of kStripColumns columns takes
  // those stages on its own, in the same groups (group g of span n/2^(s+1)
  // is the rows r >> (log2(rows) - s) = g): its first stage reads the rows of
  // the array and writes them to contiguous scratch rows (a power-of-two
  // stride would put every row into one set of the level-1 cache), its last
  // writes them back. Then every block of n/rows points takes the smaller
  // spans, with the twiddles of PackBlockTwiddles.
  static void WideStagesFromMemory(float* re, float* im, int m, const float* cos_table,
                                   const float* sin_table, const CosSin* block_twiddles) {
    const int n = 1 << m;
    const int block = MemoryBlockPoints(n);
    const int rows = n / block;
    if (rows > 1) {
      // The imaginary rows start 1 KB past a multiple of 4 KB from the real
      // ones: loads and stores whose addresses differ by a multiple of 4 KB
      // are taken for dependent until their full addresses are known.
      alignas(64) float strip[2 * kMaxStripRows * kStripColumns + 256];
      float* strip_re = strip;
      float* strip_im = strip + kMaxStripRows * kStripColumns + 256;
      for (int column = 0; column < block; column += kStripColumns) {
        // The first stage reads the array and the last writes it back.
        float* const column_re = re + column;
        float* const column_im = im + column;
        for (int span = rows / 2; span >= 1; span /= 2) {
          const bool first = span == rows / 2, last = span == 1;
          StripStage(first ? column_re : strip_re, first ? column_im : strip_im,
                     first ? block : kStripColumns, last ? column_re : strip_re,
                     last ? column_im : strip_im, last ? block : kStripColumns, rows, span, m,
                     cos_table, sin_table);
          KeepInMemory(strip_re, strip_im);
        }
      }
    }
    for (int begin = 0; begin < n; begin += block) {
      for (int h = block / 2; h >= kLanes; h /= 2) {
        BlockStage(re + begin, im + begin, m, block, begin / block, h, block_twiddles);
      }
    }
  }

  // Makes the compiler store what it has written to the two arrays and load
  // again what is read after this point, rather than keep the values in
  // registers (which would need the slow widening of a register).
  static KELVRANE_INLINE void KeepInMemory(float* a, float* b) {
    asm volatile("" : : "r"(a), "r"(b) : "memory");
  }

  // A tile of LastStagesOfTile in memory: vector e of the transposed tile at
  // re + kLanes*e, and the imaginary part at im.
  struct MemoryTile {
    alignas(64) float re[kLanes * kLanes];
    alignas(64) float im[kLanes * kLanes];
  };

  static void LoadTile(const float* re, const float* im, int m, int r0, MemoryTile* tile) {
    F xr[kLanes], xi[kLanes];
    LoadTransposedTile(re, im, m, r0, xr, xi);
    for (int e = 0; e < kLanes; ++e) {
      V::StoreF(tile->re + kLanes * e, xr[e]);
      V::StoreF(tile->im + kLanes * e, xi[e]);
    }
    KeepInMemory(tile->re, tile->im);
  }

  // The twiddles of the tiles, packed by PackTwiddles: a tile's stage of
  // span h reads, for group t, table entries base + h*p (p < kLanes) with
  // base = h*r0 + rev(t)*(n*h/kLanes). For n = 2^16 the tables are 256 KB
  // and the arrays 512 KB, the size of the level-2 cache, and a mirrored
  // tile's entries lie far from those of the tiles around it; the copies,
  // in the order the tiles take them, are read once, front to back. Group
  // kHalfLanes/h - 1 + t of a tile: its kLanes cosines, then its sines.
  static constexpr int kTileTwiddleGroups = kLanes - 1;
  static constexpr int kTileTwiddleValues = 2 * kLanes * kTileTwiddleGroups;
  static constexpr int kMaxTileTwiddleValues = (1 << 16) / (kLanes * kLanes) * kTileTwiddleValues;

  template <int kSpan>
  static KELVRANE_INLINE Twiddles TileTwiddles(int t, const float* tile_twiddles) {
    constexpr int kGroups = kHalfLanes / kSpan;
    const float* group = tile_twiddles + 2 * kLanes * (kGroups - 1 + t);
    return Twiddles{V::LoadWidenH(group), V::LoadWidenH(group + kHalfLanes),
                    V::LoadWidenH(group + kLanes), V::LoadWidenH(group + kLanes + kHalfLanes)};
  }

  template <int kSpan>
  static void PackTileTwiddles(int r0, int n, const float* cos_table, const float* sin_table,
                               float* tile_twiddles) {
    constexpr int kGroups = kHalfLanes / kSpan;
    constexpr int kGroupBits = Log2(kGroups);
    for (int t = 0; t < kGroups; ++t) {
      const int base = kSpan * r0 + ReverseLow(t, kGroupBits) * (n / kLanes * kSpan);
      float* group = tile_twiddles + 2 * kLanes * (kGroups - 1 + t);
      for (int p = 0; p < kLanes; ++p) {
        group[p] = cos_table[base + kSpan * p];
        group[kLanes + p] = sin_table[base + kSpan * p];
      }
    }
    if constexpr (kSpan > 1)
      PackTileTwiddles<kSpan / 2>(r0, n, cos_table, sin_table, tile_twiddles);
  }

  // The stages of span kSpan down to 1 on the tile; the last one's results,
  // divided when `divide` is set, go straight to the output rows (vector e
  // to row rev(e), see LastStagesOfTile).
  template <int kSpan>
  static KELVRANE_INLINE void TileStagesInMemory(MemoryTile* tile, int r0, int n, bool divide,
                                                 const float* tile_twiddles, float* re, float* im) {
    static constexpr ReversedIndices<kLanes> kReversed = Reversed<kLanes>();
    constexpr int kGroups = kHalfLanes / kSpan;
    if constexpr (kSpan > 1) {
#pragma GCC unroll 8
      for (int t = 0; t < kGroups; ++t) {
        const Twiddles w = TileTwiddles<kSpan>(t, tile_twiddles);
#pragma GCC unroll 8
        for (int e = 2 * kSpan * t; e < 2 * kSpan * t + kSpan; ++e) {
          ButterflyInMemory(tile->re + kLanes * e, tile->im + kLanes * e, kLanes * kSpan, w);
        }
      }
      KeepInMemory(tile->re, tile->im);
      TileStagesInMemory<kSpan / 2>(tile, r0, n, divide, tile_twiddles, re, im);
    } else {
      const int row_stride = n / kLanes;
      const F divisor = V::SetF(static_cast<float>(n));
#pragma GCC unroll 8
      for (int t = 0; t < kGroups; ++t) {
        const Twiddles w = TileTwiddles<1>(t, tile_twiddles);
        F ar, ai, br, bi;
        const float* a_re = tile->re + kLanes * 2 * t;
        const float* a_im = tile->im + kLanes * 2 * t;
        ButterflyFromMemory(a_re, a_im, a_re + kLanes, a_im + kLanes, w, &ar, &ai, &br, &bi);
        if (divide) {
          ar = V::DivF(ar, divisor);
          ai = V::DivF(ai, divisor);
          br = V::DivF(br, divisor);
          bi = V::DivF(bi, divisor);
        }
        float* a_row_re = re + kReversed.of[2 * t] * row_stride + r0;
        float* a_row_im = im + kReversed.of[2 * t] * row_stride + r0;
        float* b_row_re = re + kReversed.of[2 * t + 1] * row_stride + r0;
        float* b_row_im = im + kReversed.of[2 * t + 1] * row_stride + r0;
        V::StoreF(a_row_re, ar);
        V::StoreF(a_row_im, ai);
        V::StoreF(b_row_re, br);
        V::StoreF(b_row_im, bi);
      }
    }
  }

  // The order of the tiles in LastStagesAndReorderFromMemory, in which both
  // halves of each line read (tiles j and j + 2^(tile_bits-1), which read
  // adjacent blocks) and written (tiles j and j+1) are used within four tiles
  // of each other: tile position i is tile j = bit 0 of i moved to the top,
  // the rest one place down (tile_bits >= 3).
  static int TileOfPosition(int i, int tile_bits) {
    return ((i & 1) << (tile_bits - 1)) | ((i >> 1) & 1) | ((i >> 2) << 1);
  }
  static int PositionOfTile(int j, int tile_bits) {
    return ((j >> (tile_bits - 1)) & 1) | ((j & 1) << 1) |
           (((j >> 1) & ((1 << (tile_bits - 2)) - 1)) << 2);
  }

  // Calls visit(j, rev(j)) for the tiles of LastStagesAndReorderFromMemory
  // in the order it takes them (by TileOfPosition, each pair once).
  template <class Visit>
  static KELVRANE_INLINE void VisitTiles(int m, Visit visit) {
    const int tile_bits = m - 2 * kTileBits;
    const bool paired = tile_bits >= 3;
    for (int i = 0; i < (1 << tile_bits); ++i) {
      const int j = paired ? TileOfPosition(i, tile_bits) : i;
      const int mirror = static_cast<int>(ReverseBits(j, tile_bits));
      if ((paired ? PositionOfTile(mirror, tile_bits) : mirror) < i) continue;
      visit(j, mirror);
    }
  }

  // The twiddles of the stages from memory for 2^m points (m >= 2*kTileBits):
  // the block stages', then the tiles', tile after tile.
  static void PackTwiddles(int m, const float* cos_table, const float* sin_table,
                           PackedTwiddles* packed) {
    static_assert((1 << 16) / (2 * kLanes) <= PackedTwiddles::kBlockPairs);
    static_assert(kMaxTileTwiddleValues <= PackedTwiddles::kTileFloats);
    const int n = 1 << m;
    if (n < kLanes * kLanes) return;
    PackBlockTwiddles(m, MemoryBlockPoints(n), cos_table, sin_table, packed->block);
    float* tiles = packed->tiles;
    VisitTiles(m, [&](int j, int mirror) {
      PackTileTwiddles<kHalfLanes>(kLanes * j, n, cos_table, sin_table, tiles);
      tiles += kTileTwiddleValues;
      if (mirror != j) {
        PackTileTwiddles<kHalfLanes>(kLanes * mirror, n, cos_table, sin_table, tiles);
        tiles += kTileTwiddleValues;
      }
    });
  }

  // LastStagesAndReorder with its tiles in memory, their stages from memory
  // and their twiddles, packed by PackTwiddles, widened as loaded.
  static void LastStagesAndReorderFromMemory(float* re, float* im, int m, int inverse,
                                             const float* packed) {
    const int n = 1 << m;
    const bool divide = inverse != 0;
    MemoryTile first, second;
    // Inlined: called once per tile pair, it made the whole transform about
    // 7% slower.
    VisitTiles(m, [&](int j, int mirror) KELVRANE_LAMBDA_INLINE {
      // Each tile writes where the other reads: both are loaded first.
      LoadTile(re, im, m, kLanes * j, &first);
      if (mirror != j) LoadTile(re, im, m, kLanes * mirror, &second);
      TileStagesInMemory<kHalfLanes>(&first, kLanes * j, n, divide, packed, re, im);
      packed += kTileTwiddleValues;
      if (mirror != j) {
        TileStagesInMemory<kHalfLanes>(&second, kLanes * mirror, n, divide, packed, re, im);
        packed += kTileTwiddleValues;
      }
    });
  }

  static void Transform(float* re, float* im, int m, int inverse, const float* cos_table,
                        const float* sin_table, [[maybe_unused]] const PackedTwiddles* packed) {
    const int n = 1 << m;
    if constexpr (StagesFromMemory()) {
      if (n >= kLanes * kLanes) {
        WideStagesFromMemory(re, im, m, cos_table, sin_table, packed->block);
        LastStagesAndReorderFromMemory(re, im, m, inverse, packed->tiles);
        return;
      }
    }
    if (n < 2 * kLanes) {
      for (int h = n / 2; h >= 1; h /= 2) ButterflyStage(re, im, n, h, cos_table, sin_table);
      ReorderPlain(re, im, m, inverse);
      return;
    }
    const int next_span = WideStages(re, im, m, cos_table, sin_table);
    if (n < kLanes * kLanes) {
      for (int h = next_span; h >= 1; h /= 2) {
        V::template NarrowStage<SimdKernels>(re, im, m, h, cos_table, sin_table);
      }
      ReorderPlain(re, im, m, inverse);
      return;
    }
    LastStagesAndReorder(re, im, m, inverse, cos_table, sin_table);
  }

  static constexpr KernelSet Set(const char* name) {
    if constexpr (StagesFromMemory()) {
      return KernelSet{name, Synthesize, Window, Transform, Magnitudes, PackTwiddles};
    } else {
      return KernelSet{name, Synthesize, Window, Transform, Magnitudes, nullptr};
    }
  }
};

}  // namespace fft_kernels
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_FFT_KERNELS_SIMD_H_
