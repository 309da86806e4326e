// The reference engine: a verbatim copy of the plain scalar transform and
// signal, kept as the oracle that the optimised kernels are checked against
// and as the baseline that the benchmarks compare with. Never optimise it.
//
// ReferenceFftAnalyzer has CFftAnalyzer's operations with the same contract
// (see bench/fft_analyzer.h); ReferenceSynthesizeSignal has that of
// SynthesizeSignal (see bench/signal.h).
#ifndef KELVRANE_TESTS_BENCH_REFERENCE_REFERENCE_ENGINE_H_
#define KELVRANE_TESTS_BENCH_REFERENCE_REFERENCE_ENGINE_H_

#include <cstdint>

namespace kelvrane {

class ReferenceFftAnalyzer {
 public:
  static constexpr int kMaxPoints = 65536;

  ReferenceFftAnalyzer();
  ~ReferenceFftAnalyzer();
  ReferenceFftAnalyzer(const ReferenceFftAnalyzer&) = delete;
  ReferenceFftAnalyzer& operator=(const ReferenceFftAnalyzer&) = delete;

  int Analyze(float* samples, int n, int window, int padding, int inverse);
  int ApplyWindow(float* samples, int n, int window);
  int ZeroPad(float* samples, int n, int padding);
  void PrepareTwiddles(int n, double sign);
  void Transform(float* re, float* im, int m, int inverse);
  int PowerOfTwo(int e);
  int FloorLog2(int v);

 private:
  int32_t m_nTableSize = 0;
  float* m_pSinTable;
  float* m_pCosTable;
  float* m_pReal;
  float* m_pImag;
  double m_dTableSign = 0.0;
};

void ReferenceSynthesizeSignal(int k, float* out);

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_BENCH_REFERENCE_REFERENCE_ENGINE_H_
