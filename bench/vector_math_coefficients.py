#!/usr/bin/env python3
"""Derives the constants of bench/vector_math_impl.h (needs python3-mpmath).

pi/2 is cut into three parts and a rounded tail: the first part holds the
bits of pi/2 down to 2^-37 (38 bits), the second those from there down to
2^-53 (15 bits), the third the next 38 significant bits. n times any part is
exact in double for |n| < 2^15, and x - n*part1 - n*part2 is exact too (see
vector_math_impl.h).

The polynomials approximate, on |r| <= pi/4 with z = r*r,
  sin(r) = r + r^3 * S(z)         S of degree 6
  cos(r) = 1 - z/2 + z^2 * C(z)   C of degree 5
S and C interpolate the exact remainders (sin(r) - r)/r^3 and
(cos(r) - 1 + z/2)/z^2 at the Chebyshev nodes of [0, (pi/4)^2], which is
close to the minimax polynomial; the coefficients are then rounded to double
and the script prints the largest error of the rounded polynomials on a dense
grid, in units of 2^-53 of the result.

The fused form (AVX2, AVX-512) cuts pi/2 into pi/2 rounded to double, the
next 42 bits (n times them has at most 53 bits for |n| < 2^11) and the rest
rounded; its S has degree 5, fitted the same way on [0, (pi/4 (1 + 2^-20))^2]
(a little room for n rounded from x * 2/pi), and it shares C.
"""
import mpmath
from mpmath import mpf

mpmath.mp.prec = 256
BITS = 38


def truncate(value, lowest_bit):
    scale = mpf(2) ** -lowest_bit
    return mpmath.floor(value * scale) / scale


def split_half_pi():
    rest = mpmath.pi / 2
    parts = []
    for lowest_bit in (-37, -53, None):
        if lowest_bit is None:  # BITS significant bits
            lowest_bit = int(mpmath.floor(mpmath.log(rest, 2))) - (BITS - 1)
        part = truncate(rest, lowest_bit)
        parts.append(part)
        rest -= part
    parts.append(mpf(float(rest)))
    return parts


def chebyshev_fit(f, degree, top):
    nodes = [top / 2 * (1 - mpmath.cos(mpmath.pi * (2 * j + 1) / (2 * (degree + 1))))
             for j in range(degree + 1)]
    matrix = mpmath.matrix([[t ** p for p in range(degree + 1)] for t in nodes])
    values = mpmath.matrix([f(t) for t in nodes])
    return [float(c) for c in mpmath.lu_solve(matrix, values)]


def horner(coefficients, z):
    result = mpf(0)
    for c in reversed(coefficients):
        result = result * z + mpf(c)
    return result


def split_half_pi_fused():
    rest = mpmath.pi / 2
    first = mpf(float(rest))
    rest -= first
    lowest_bit = int(mpmath.floor(mpmath.log(rest, 2))) - 41  # 42 bits
    second = truncate(rest, lowest_bit)
    return [first, second, mpf(float(rest - second))]


def worst_error(s, top):
    worst = mpf(0)
    for j in range(1, 4001):
        r = mpmath.sqrt(top) * j / 4000
        exact = mpmath.sin(r)
        worst = max(worst, abs(r + r ** 3 * horner(s, r * r) - exact) / exact)
    return worst


def main():
    top = (mpmath.pi / 4) ** 2
    sin_rest = lambda z: (mpmath.sin(mpmath.sqrt(z)) - mpmath.sqrt(z)) / z ** mpf(1.5)
    cos_rest = lambda z: (mpmath.cos(mpmath.sqrt(z)) - 1 + z / 2) / z ** 2
    s = chebyshev_fit(sin_rest, 6, top)
    c = chebyshev_fit(cos_rest, 5, top)
    worst_s = worst_c = mpf(0)
    for j in range(1, 4001):
        r = mpmath.pi / 4 * j / 4000
        z = r * r
        exact_s, exact_c = mpmath.sin(r), mpmath.cos(r)
        worst_s = max(worst_s, abs(r + r ** 3 * horner(s, z) - exact_s) / exact_s)
        worst_c = max(worst_c, abs(1 - z / 2 + z * z * horner(c, z) - exact_c) / exact_c)
    for name, value in zip(("kHalfPi1", "kHalfPi2", "kHalfPi3", "kHalfPiTail"),
                           split_half_pi()):
        print(f"constexpr double {name} = {float(value).hex()};  // {mpmath.nstr(value, 20)}")
    for name, coefficients in (("kSin", s), ("kCos", c)):
        for p, value in enumerate(coefficients):
            print(f"constexpr double {name}{p} = {value.hex()};  // {value!r}")
    print(f"// largest approximation error: sin {float(worst_s * 2**53):.4f}, "
          f"cos {float(worst_c * 2**53):.4f} (units of 2^-53)")
    for name, value in zip(("kFusedHalfPi1", "kFusedHalfPi2", "kFusedHalfPi3"),
                           split_half_pi_fused()):
        print(f"constexpr double {name} = {float(value).hex()};  // {mpmath.nstr(value, 20)}")
    fused_top = (mpmath.pi / 4 * (1 + mpf(2) ** -20)) ** 2
    fused_s = chebyshev_fit(sin_rest, 5, fused_top)
    for p, value in enumerate(fused_s):
        print(f"constexpr double kFusedSin{p} = {value.hex()};  // {value!r}")
    print(f"// largest approximation error: fused sin "
          f"{float(worst_error(fused_s, fused_top) * 2**53):.4f} (units of 2^-53)")


if __name__ == "__main__":
    main()
