// CFftAnalyzer: the spectrum engine whose calls the benchmark counts.
//
// Numeric conventions, stated once for the whole engine:
// - Every array holds single-precision floats. Angle steps, sines, cosines,
//   window weights, the twiddle products and the magnitudes are computed in
//   double precision and rounded once to float where each step says so.
// - 2*pi is the decimal literal 6.28318530717958 (about 6.2e-15 below the
//   double nearest 2*pi), in the window as in the twiddle tables.
// - Sizes, type codes and indices are 32-bit signed; halvings truncate.
// - Transform(re, im, m, inverse) computes, in place and with the output in
//   natural order, X[k] = sum_t x[t] * (cos(d*t*k) + s*sin(d*t*k)*i) with
//   d = 6.28318530717958 / n and s = -1 when `inverse` is set (the result is
//   then divided by n), s = +1 otherwise.
//
// Ownership and threads: an engine owns fixed storage for transforms of up to
// kMaxPoints points, reserved by the constructor; no call allocates. One
// engine serves one thread at a time and shares nothing with other engines.
//
// Failure: nothing throws or reports. Analyze() returns 0 for a refused size
// and then has changed nothing. Every step is safe to call on its own: none
// writes outside the engine's storage or the caller's samples.
#ifndef KELVRANE_BENCH_FFT_ANALYZER_H_
#define KELVRANE_BENCH_FFT_ANALYZER_H_

#include <cstdint>
#include <memory>

#include "bench/fft_kernels.h"

namespace kelvrane {

class CFftAnalyzer {
 public:
  static constexpr int kMaxPoints = 65536;
  // The work arrays share one block, the imaginary one starting 2 KB past the
  // end of the real one. Separate large blocks tend to start at the same
  // offset within a 4 KB page, so that re[i] and im[i] fall into the same set
  // of the level-1 cache; the transform's last stages read and write 16 rows
  // of both arrays 16 KB apart at once, and that doubles the rows competing
  // for one set.
  static constexpr int kImagOffset = kMaxPoints + 512;

  CFftAnalyzer();
  ~CFftAnalyzer();
  CFftAnalyzer(const CFftAnalyzer&) = delete;
  CFftAnalyzer& operator=(const CFftAnalyzer&) = delete;

  // Windows the n samples, pads them to L points (see ZeroPad), transforms
  // them and writes the L/2 magnitudes of the first half of the spectrum over
  // samples[0 .. L/2-1]; samples[L/2 .. L-1] keep the windowed, padded input.
  // `samples` must have room for L floats. Returns L/2, or 0 when n is not a
  // power of two from 1 to kMaxPoints (samples and tables untouched).
  int Analyze(float* samples, int n, int window, int padding, int inverse);

  // Window types: 0 Hann, 1 Hamming, 2 Blackman, 3 triangular; any other value
  // leaves the samples as they are. Weights run outward from the middle, so
  // samples n/2-1 and n/2 share w(1); samples 0 and n-1 are set to 0.
  // Sizes below 1 change nothing. Returns 1.
  int ApplyWindow(float* samples, int n, int window);

  // Padding types: 0 none; 1 doubles the length with the samples centred;
  // 2 quadruples it (doubles it for n = 32768). n = 65536 is never padded, nor
  // is a size outside 1..kMaxPoints or a padding type other than 0, 1, 2.
  // Returns the padded length L; `samples` must have room for it.
  int ZeroPad(float* samples, int n, int padding);

  // Builds the twiddle tables for n points and direction sign `sign` (+1.0 or
  // -1.0) unless they are already current for both. Sizes outside
  // 2..kMaxPoints build nothing (a 1-point transform needs no table).
  void PrepareTwiddles(int n, double sign);

  // Radix-2 decimation in time over 2^m points of two split arrays, in place.
  // m outside 0..16 does nothing.
  void Transform(float* re, float* im, int m, int inverse);

  // 2^e for e in 0..30; 1 for a negative e, 0 above 30.
  int PowerOfTwo(int e);
  // The number of halvings that bring v to 0, minus 1: -1 for 0, 0 for 1,
  // 15 for 65535, 16 for 65536.
  int FloorLog2(int v);

 private:
  // Frees a block of the engine's aligned storage.
  struct AlignedFree {
    void operator()(float* block) const;
    void operator()(fft_kernels::PackedTwiddles* block) const;
  };
  using FloatBlock = std::unique_ptr<float[], AlignedFree>;
  using PackedBlock = std::unique_ptr<fft_kernels::PackedTwiddles[], AlignedFree>;

  int32_t m_nTableSize = 0;   // size the tables were built for; 0 = none
  FloatBlock m_pSinTable;     // kMaxPoints/2 entries
  FloatBlock m_pCosTable;     // kMaxPoints/2 entries
  FloatBlock m_pReal;         // kMaxPoints entries, then m_pImag's block
  float* m_pImag;             // kMaxPoints entries, inside m_pReal's block
  double m_dTableSign = 0.0;  // direction the sine table was built for
  // The active kernels' copies of the tables' entries (see
  // KernelSet::pack_twiddles; 512 KB), null when no kernel set of this
  // processor makes them; m_pPackedBy is the packing function that made them
  // from the current tables, null when none did.
  PackedBlock m_pPacked;  // one entry
  decltype(fft_kernels::KernelSet::pack_twiddles) m_pPackedBy = nullptr;
};

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_FFT_ANALYZER_H_
