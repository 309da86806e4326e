#include "bench/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bench/kernel_path.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELVRANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELVRANE_SANITIZED 1
#endif
#endif

namespace kelvrane {
namespace vector_math {
namespace {

// The angle literals of the signal and the window, as the engine writes them.
constexpr double kSignalPi = 3.14159265358979;
constexpr double kWindowTwoPi = 6.28318530717958;
constexpr int kSignalSamples = 65536;
constexpr int kIterations = 400;

using ArrayFunction = void (*)(const double*, double*, int);

struct Form {
  std::string name;
  ArrayFunction sin;
  ArrayFunction cos;
  int twin;  // the form that must agree bit for bit (same arithmetic)
};

void ScalarSin(const double* in, double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = Sin(in[i]);
}
void ScalarCos(const double* in, double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = Cos(in[i]);
}

// Every form this processor can run. The portable arrays must agree with the
// scalar form, and the AVX-512 form (fused multiply-adds) with the AVX2 one
// where both run.
std::vector<Form> Forms() {
  std::vector<Form> forms = {{"scalar", ScalarSin, ScalarCos, 0},
                             {"portable", SinArray, CosArray, 0}};
#if defined(__x86_64__) || defined(_M_X64)
  const bool avx2 = KernelPathSupported(KernelPath::kAvx2);
  if (avx2) forms.push_back({"avx2", SinArrayAvx2, CosArrayAvx2, 2});
  if (KernelPathSupported(KernelPath::kAvx512)) {
    const int index = static_cast<int>(forms.size());
    forms.push_back({"avx512", SinArrayAvx512, CosArrayAvx512, avx2 ? 2 : index});
  }
#endif
  return forms;
}

// Position of a float on the number line in float steps (+0 and -0 share 0).
int64_t FloatPosition(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits < 0 ? -static_cast<int64_t>(bits & INT32_MAX) : bits;
}

int64_t DoublePosition(double d) {
  int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits < 0 ? -(bits & INT64_MAX) : bits;
}

// Differences between one form and the C library over a set of arguments.
struct Tally {
  int64_t values = 0;
  int64_t float_mismatches = 0;
  int64_t max_float_steps = 0;
  int64_t double_mismatches = 0;
  int64_t max_double_ulps = 0;
  int64_t unlike_twin = 0;  // results that differ from the twin form's bits

  void Add(double ours, double reference, double twin) {
    ++values;
    const int64_t steps = std::llabs(FloatPosition(static_cast<float>(ours)) -
                                     FloatPosition(static_cast<float>(reference)));
    if (steps != 0) ++float_mismatches;
    if (steps > max_float_steps) max_float_steps = steps;
    const int64_t ulps = std::llabs(DoublePosition(ours) - DoublePosition(reference));
    if (ulps != 0) ++double_mismatches;
    if (ulps > max_double_ulps) max_double_ulps = ulps;
    if (std::memcmp(&ours, &twin, sizeof ours) != 0) ++unlike_twin;
  }

  void Check(const std::string& what) const {
    std::printf(
        "[ measured ] %s: %lld values, %lld differ after rounding to float "
        "(at most %lld float steps); in double %lld differ from glibc, by at "
        "most %lld ulps\n",
        what.c_str(), static_cast<long long>(values), static_cast<long long>(float_mismatches),
        static_cast<long long>(max_float_steps), static_cast<long long>(double_mismatches),
        static_cast<long long>(max_double_ulps));
    EXPECT_LE(max_float_steps, 1) << what;
    // At most one value in 10^8 may round to another float.
    EXPECT_LE(float_mismatches * 100000000, values) << what;
    EXPECT_LE(max_double_ulps, 1) << what;
    EXPECT_EQ(unlike_twin, 0) << what << ": forms with the same arithmetic must agree";
  }
};

// Compares every form's sin and cos of `angles` with std::sin and std::cos.
void Compare(const std::vector<Form>& forms, const std::vector<double>& angles,
             std::vector<Tally>* sin_tallies, std::vector<Tally>* cos_tallies) {
  const int count = static_cast<int>(angles.size());
  std::vector<double> sin_reference(angles.size()), cos_reference(angles.size());
  for (size_t i = 0; i < angles.size(); ++i) {
    sin_reference[i] = std::sin(angles[i]);
    cos_reference[i] = std::cos(angles[i]);
  }
  // Results per form; a form's twin comes before it.
  std::vector<std::vector<double>> sines(forms.size()), cosines(forms.size());
  for (size_t f = 0; f < forms.size(); ++f) {
    sines[f].resize(angles.size());
    cosines[f].resize(angles.size());
    forms[f].sin(angles.data(), sines[f].data(), count);
    forms[f].cos(angles.data(), cosines[f].data(), count);
    const size_t twin = static_cast<size_t>(forms[f].twin);
    for (size_t i = 0; i < angles.size(); ++i) {
      (*sin_tallies)[f].Add(sines[f][i], sin_reference[i], sines[twin][i]);
      (*cos_tallies)[f].Add(cosines[f][i], cos_reference[i], cosines[twin][i]);
    }
  }
}

// The reference is glibc's sine, correctly rounded to float on these angles;
// MinGW's goes through the x87 unit and misses by up to 25 float steps.
#ifdef _WIN32
#define SKIP_WITHOUT_TRUSTED_C_LIBRARY_SINE() \
  GTEST_SKIP() << "the C library's sine is no reference here"
#else
#define SKIP_WITHOUT_TRUSTED_C_LIBRARY_SINE() static_cast<void>(0)
#endif

// Every angle the signal takes in iterations 0 .. 399, the whole domain.
// Sanitizer builds run far slower and take every 16th iteration.
TEST(VectorMath, SignalAnglesRoundToTheSameFloatsAsTheCLibrary) {
  SKIP_WITHOUT_TRUSTED_C_LIBRARY_SINE();
#ifdef KELVRANE_SANITIZED
  constexpr int kIterationStep = 16;
#else
  constexpr int kIterationStep = 1;
#endif
  const std::vector<Form> forms = Forms();
  std::vector<Tally> sin_tallies(forms.size()), cos_tallies(forms.size());
  std::vector<double> angles(kSignalSamples);
  for (int k = 0; k < kIterations; k += kIterationStep) {
    const double denominator = k + 180.0;
    for (int i = 0; i < kSignalSamples; ++i) angles[i] = (i * kSignalPi) / denominator;
    Compare(forms, angles, &sin_tallies, &cos_tallies);
  }
  for (size_t f = 0; f < forms.size(); ++f) {
    sin_tallies[f].Check(forms[f].name + " sin, signal angles");
    cos_tallies[f].Check(forms[f].name + " cos, signal angles");
  }
}

// The window's angles d*i and 2d*i and the twiddle tables' d*i and -d*i for
// 65536 points. Those of smaller sizes are among them: d for n points is
// 2pi/n, and dividing by a power of two is exact, so (2pi/n)*i is the same
// double as (2pi/65536)*(i*65536/n).
TEST(VectorMath, WindowAndTwiddleAnglesRoundToTheSameFloatsAsTheCLibrary) {
  SKIP_WITHOUT_TRUSTED_C_LIBRARY_SINE();
  const double d = kWindowTwoPi / 65536;
  std::vector<double> angles;
  for (int i = 0; i < 32768; ++i) {
    angles.push_back(d * i);
    angles.push_back((d + d) * i);
    angles.push_back((-d) * i);
  }
  const std::vector<Form> forms = Forms();
  std::vector<Tally> sin_tallies(forms.size()), cos_tallies(forms.size());
  Compare(forms, angles, &sin_tallies, &cos_tallies);
  for (size_t f = 0; f < forms.size(); ++f) {
    sin_tallies[f].Check(forms[f].name + " sin, window and twiddle angles");
    cos_tallies[f].Check(forms[f].name + " cos, window and twiddle angles");
  }
}

// The window weights themselves, for every size and the three cosine
// windows: the weight is formed from the cosine in double and only then
// rounded to float, so a last-bit difference in the cosine could still move
// a weight to the next float.
TEST(VectorMath, WindowWeightsRoundToTheSameFloatsAsWithTheCLibrary) {
  const auto weight = [](int type, double c1, double c2) {
    const double w = type == 0   ? c1 * 0.5 + 0.5
                     : type == 1 ? c1 * 0.46 + 0.54
                                 : (c1 * 0.5 + 0.42) + c2 * 0.08;
    return static_cast<float>(w);
  };
  for (const Form& form : Forms()) {
    int64_t weights = 0, differing = 0, max_steps = 0;
    for (int n = 4; n <= 65536; n *= 2) {
      const double d = kWindowTwoPi / n;
      std::vector<double> once, twice;
      for (int i = 1; i < n / 2; ++i) {
        once.push_back(d * i);
        twice.push_back((d + d) * i);
      }
      const int count = static_cast<int>(once.size());
      std::vector<double> cos_once(once.size()), cos_twice(twice.size());
      form.cos(once.data(), cos_once.data(), count);
      form.cos(twice.data(), cos_twice.data(), count);
      for (int i = 0; i < count; ++i) {
        for (int type = 0; type < 3; ++type) {
          const float ours = weight(type, cos_once[i], cos_twice[i]);
          const float library = weight(type, std::cos(once[i]), std::cos(twice[i]));
          const int64_t steps = std::llabs(FloatPosition(ours) - FloatPosition(library));
          ++weights;
          if (steps != 0) ++differing;
          if (steps > max_steps) max_steps = steps;
        }
      }
    }
    std::printf("[ measured ] %s window weights: %lld weights, %lld differ\n", form.name.c_str(),
                static_cast<long long>(weights), static_cast<long long>(differing));
    EXPECT_LE(max_steps, 1) << form.name;
    EXPECT_LE(differing * 100000000, weights) << form.name;
  }
}

// Arguments at the edges of the method: zeros, values where the result is
// the argument itself, multiples of pi/2 as doubles (whose reduced argument
// is tiny), the range limit and beyond, where the C library takes over.
TEST(VectorMath, EdgeArgumentsMatchTheCLibrary) {
  SKIP_WITHOUT_TRUSTED_C_LIBRARY_SINE();
  const double inf = std::numeric_limits<double>::infinity();
  const double limit = kFastRangeLimit;
  const std::vector<double> arguments = {0.0,
                                         -0.0,
                                         4.9e-324,
                                         -2.2e-308,
                                         1e-200,
                                         -1e-9,
                                         0.7853981633974483,
                                         1.5707963267948966,
                                         -1.5707963267948966,
                                         3.141592653589793,
                                         4.71238898038469,
                                         6.283185307179586,
                                         1000 * 3.141592653589793,
                                         20860 * 1.5707963267948966,
                                         std::nextafter(limit, 0.0),
                                         limit,
                                         -limit,
                                         std::nextafter(limit, inf),
                                         1e6,
                                         -1e22,
                                         1.7976931348623157e308};
  for (const Form& form : Forms()) {
    std::vector<double> sines(arguments.size()), cosines(arguments.size());
    form.sin(arguments.data(), sines.data(), static_cast<int>(arguments.size()));
    form.cos(arguments.data(), cosines.data(), static_cast<int>(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i) {
      SCOPED_TRACE(form.name + " x = " + std::to_string(arguments[i]));
      const double x = arguments[i];
      const bool outside = !(std::fabs(x) <= limit);
      // Beyond the range the library's own result, bit for bit; inside, at
      // most one ulp from it.
      const int64_t max_ulps = outside ? 0 : 1;
      EXPECT_LE(std::llabs(DoublePosition(sines[i]) - DoublePosition(std::sin(x))), max_ulps);
      EXPECT_LE(std::llabs(DoublePosition(cosines[i]) - DoublePosition(std::cos(x))), max_ulps);
      EXPECT_EQ(std::signbit(sines[i]), std::signbit(std::sin(x)));
    }
  }
}

TEST(VectorMath, InfinitiesAndNanGiveNan) {
  const double inf = std::numeric_limits<double>::infinity();
  const double arguments[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN()};
  for (const Form& form : Forms()) {
    double out[3];
    form.sin(arguments, out, 3);
    for (double y : out) EXPECT_TRUE(std::isnan(y)) << form.name;
    form.cos(arguments, out, 3);
    for (double y : out) EXPECT_TRUE(std::isnan(y)) << form.name;
  }
}

// Every count up to two AVX-512 vectors and a bit: whole vectors, tails of
// every length, nothing written past the end, and in place. Each element
// must be what the form gives for it in a long array.
TEST(VectorMath, ArraysOfAnyLengthMatchTheLongArray) {
  std::vector<double> in(19);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.37 * static_cast<double>(i) - 2.0;
  in[5] = 1e9;  // one lane outside the range among lanes inside it
  const int size = static_cast<int>(in.size());
  for (const Form& form : Forms()) {
    // Each value once in lane 0 of a whole vector (of up to 8 lanes).
    std::vector<double> spread(8 * in.size(), 0.0), spread_sines(8 * in.size());
    std::vector<double> spread_cosines(8 * in.size());
    for (int i = 0; i < size; ++i) spread[8 * i] = in[i];
    form.sin(spread.data(), spread_sines.data(), 8 * size);
    form.cos(spread.data(), spread_cosines.data(), 8 * size);
    for (int count = 0; count <= size; ++count) {
      SCOPED_TRACE(form.name + " count " + std::to_string(count));
      std::vector<double> out(count + 1, 42.0);
      form.sin(in.data(), out.data(), count);
      for (int i = 0; i < count; ++i) EXPECT_EQ(out[i], spread_sines[8 * i]) << i;
      EXPECT_EQ(out[count], 42.0) << "wrote past the end";
      std::vector<double> inout(in.begin(), in.begin() + count);
      form.cos(inout.data(), inout.data(), count);
      for (int i = 0; i < count; ++i) EXPECT_EQ(inout[i], spread_cosines[8 * i]) << i;
    }
  }
}

}  // namespace
}  // namespace vector_math
}  // namespace kelvrane
