/*
 * Turns a caller's samples into magnitudes in the caller's own buffer: window, pad, copy into the
 * engine's split arrays, transform there, write back. The arithmetic runs in the active kernel
 * set, while this code keeps the storage and the twiddle tables. Tables stay valid between calls
 * of the same size and direction, so repeated transforms skip the trigonometry.
 */
#include "bench/fft_analyzer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "bench/fft_kernels.h"
#include "bench/scalar_sine.h"

namespace kelvrane {
namespace {

using fft_kernels::kTwoPi;
// Allocation and release must both pass this alignment, as aligned new[] requires.
constexpr std::align_val_t kAlign{64};

}  // namespace

void CFftAnalyzer::AlignedFree::operator()(float* block) const {
  ::operator delete[](block, kAlign);
}
void CFftAnalyzer::AlignedFree::operator()(fft_kernels::PackedTwiddles* block) const {
  ::operator delete[](block, kAlign);
}

namespace {

// Each block is owned as soon as it exists, so a later allocation that
// throws frees the earlier ones.
template <typename Block>
Block Allocate(int count) {
  // The floats start uninitialised, so each array must be filled before it is read.
  return Block(new (kAlign) typename Block::element_type[static_cast<size_t>(count)]);
}

}  // namespace

// m_pImag is derived from m_pReal, so m_pReal must stay declared before it in the class.
CFftAnalyzer::CFftAnalyzer()
    : m_pSinTable(Allocate<FloatBlock>(kMaxPoints / 2)),
      m_pCosTable(Allocate<FloatBlock>(kMaxPoints / 2)),
      m_pReal(Allocate<FloatBlock>(kImagOffset + kMaxPoints)),
      m_pImag(m_pReal.get() + kImagOffset) {
  // Asks about any runnable set, not just the active one, so the block exists even if a packing
  // set becomes active later.
  if (fft_kernels::AnyKernelsPackTwiddles()) {
    m_pPacked = Allocate<PackedBlock>(1);
  }
}

CFftAnalyzer::~CFftAnalyzer() = default;

int CFftAnalyzer::PowerOfTwo(int e) {
  if (e > 30) return 0;
  int value = 1;
  for (int i = 0; i < e; ++i) value *= 2;
  return value;
}

int CFftAnalyzer::FloorLog2(int v) {
  int count = -1;
  while (v != 0) {
    v /= 2;
    ++count;
  }
  return count;
}

int CFftAnalyzer::Analyze(float* samples, int n, int window, int padding, int inverse) {
  // The round trip rejects other sizes: 48 gives exponent 5, and 32 != 48.
  if (n < 1 || PowerOfTwo(FloorLog2(n)) != n || n > kMaxPoints) return 0;
  ApplyWindow(samples, n, window);
  const int length = ZeroPad(samples, n, padding);
  const int m = FloorLog2(length);
  std::memset(m_pImag, 0, sizeof(float) * static_cast<size_t>(length));
  std::memcpy(m_pReal.get(), samples, sizeof(float) * static_cast<size_t>(length));
  Transform(m_pReal.get(), m_pImag, m, inverse);
  const int half = length / 2;
  fft_kernels::ActiveKernels().magnitudes(m_pReal.get(), m_pImag, samples, half);
  return half;
}

int CFftAnalyzer::ApplyWindow(float* samples, int n, int window) {
  if (n < 1 || window < 0 || window > 3) return 1;
  fft_kernels::ActiveKernels().window(samples, n, window);
  samples[n - 1] = 0.0f;
  samples[0] = 0.0f;
  return 1;
}

int CFftAnalyzer::ZeroPad(float* samples, int n, int padding) {
  if (n < 1 || n >= kMaxPoints) return n;
  int length;
  int offset;
  if (padding == 1 || (padding == 2 && n == kMaxPoints / 2)) {
    length = 2 * n;
    offset = n / 2;
  } else if (padding == 2) {
    length = 4 * n;
    offset = 3 * n / 2;
  } else {
    return n;
  }
  // Source and destination overlap, so the copy runs from the end: with n = 8 and offset 4, a
  // forward copy would overwrite samples[4] before reading it. The zero fills must follow, since
  // the first one clears part of the source.
  for (int i = n - 1; i >= 0; --i) samples[offset + i] = samples[i];
  for (int i = 0; i < offset; ++i) samples[i] = 0.0f;
  for (int i = offset + n; i < length; ++i) samples[i] = 0.0f;
  return length;
}

void CFftAnalyzer::PrepareTwiddles(int n, double sign) {
  if (n < 2 || n > kMaxPoints) return;
  if (m_nTableSize == n && m_dTableSign == sign) return;
  m_nTableSize = n;
  m_dTableSign = sign;
  // New tables make the packed copy stale; clearing this makes Transform pack again.
  m_pPackedBy = nullptr;
  const double d = kTwoPi / n;
  const double signed_step = sign * d;
  for (int i = 0; i < n / 2; ++i) {
    // Cosine is even, so only the sine table carries the direction.
    m_pCosTable[i] = static_cast<float>(ScalarCos(d * i));
    m_pSinTable[i] = static_cast<float>(ScalarSin(signed_step * i));
  }
}

void CFftAnalyzer::Transform(float* re, float* im, int m, int inverse) {
  if (m < 0 || m > 16) return;
  const int n = PowerOfTwo(m);
  PrepareTwiddles(n, inverse ? -1.0 : 1.0);
  const fft_kernels::KernelSet& kernels = fft_kernels::ActiveKernels();
  const fft_kernels::PackedTwiddles* packed = nullptr;
  if (kernels.pack_twiddles != nullptr) {
    // Each set has its own packed layout, so a change of active set also forces repacking.
    if (m_pPackedBy != kernels.pack_twiddles) {
      kernels.pack_twiddles(m, m_pCosTable.get(), m_pSinTable.get(), m_pPacked.get());
      m_pPackedBy = kernels.pack_twiddles;
    }
    packed = m_pPacked.get();
  }
  kernels.transform(re, im, m, inverse, m_pCosTable.get(), m_pSinTable.get(), packed);
}

}  // namespace kelvrane
