#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kova
{

/** base raised to exponent, for a positive base, worked through a logarithm
    and an exponential in double precision and then rounded to float: within
    one unit in the last place of std::pow, and nearly always equal to it,
    without a call into the maths library. Per-sample work (the compressor's
    gain) uses it. */
inline float power (float base, float exponent) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (base);
    const auto biased = (int) (bits >> 23);

    // Zero, subnormals, negatives, infinities and NaN are left to the library.
    if (biased == 0 || biased >= 255)
        return std::pow (base, exponent);

    // log2 (base): the exponent, and the mantissa moved into
    // [sqrt (1/2), sqrt (2)), whose logarithm the atanh series gives with
    // |t| <= 0.1716, so that six terms leave an error under 1e-12.
    int whole = biased - 127;
    auto m = (double) std::bit_cast<float> ((bits & 0x007FFFFFu) | 0x3F800000u);

    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++whole;
    }

    const double t = (m - 1.0) / (m + 1.0);
    const double t2 = t * t;
    const double lnM = 2.0 * t * (1.0 + t2 * (1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (1.0 / 7.0 + t2 * (1.0 / 9.0 + t2 * (1.0 / 11.0))))));
    const double y = (double) exponent * ((double) whole + lnM * 1.4426950408889634);

    // Beyond the float range either way the library says what it gives.
    if (! (y > -150.0 && y < 129.0))
        return std::pow (base, exponent);

    // 2^y: the nearest whole power as exponent bits, the rest, in
    // [-ln 2 / 2, ln 2 / 2], by its series to the ninth power (the next
    // term is below 1e-11).
    const int k = (int) (y + 1024.5) - 1024;
    const double u = (y - (double) k) * 0.6931471805599453;
    const double e = 1.0 + u * (1.0 + u * (1.0 / 2.0 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0 + u * (1.0 / 720.0
                   + u * (1.0 / 5040.0 + u * (1.0 / 40320.0 + u * (1.0 / 362880.0)))))))));
    const auto scale = std::bit_cast<double> ((std::uint64_t) (k + 1023) << 52);
    return (float) (e * scale);
}

} // namespace kova
