#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace kova
{

namespace detail
{
    /** Zero, subnormals, negatives, infinities and NaN are left to the
        library (their biased exponent, sign included, is 0 or 255 and up). */
    inline bool seriesTakes (std::uint32_t bits) noexcept
    {
        const auto biased = bits >> 23;
        return biased != 0 && biased < 255;
    }

    /** log2 of a float the series takes: the exponent, and the mantissa
        moved into [sqrt (1/2), sqrt (2)), whose logarithm the atanh series
        gives with |t| <= 0.1716, so that six terms leave an error under
        1e-12. */
    inline double log2Of (std::uint32_t bits) noexcept
    {
        auto m = (double) std::bit_cast<float> ((bits & 0x007FFFFFu) | 0x3F800000u);
        const bool high = m > 1.4142135623730951;
        m = high ? m * 0.5 : m;
        const int whole = (int) (bits >> 23) - 127 + (high ? 1 : 0);

        const double t = (m - 1.0) / (m + 1.0);
        const double t2 = t * t;
        const double lnM = 2.0 * t * (1.0 + t2 * (1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (1.0 / 7.0 + t2 * (1.0 / 9.0 + t2 * (1.0 / 11.0))))));
        return (double) whole + lnM * 1.4426950408889634;
    }

    /** Beyond the float range either way the library says what it gives. */
    inline bool exponentFits (double y) noexcept
    {
        return y > -150.0 && y < 129.0;
    }

    /** 2^y rounded to float, for a y that fits: the nearest whole power as
        exponent bits, the rest, in [-ln 2 / 2, ln 2 / 2], by its series to
        the ninth power (the next term is below 1e-11). */
    inline float exp2Of (double y) noexcept
    {
        const int k = (int) (y + 1024.5) - 1024;
        const double u = (y - (double) k) * 0.6931471805599453;
        const double e = 1.0 + u * (1.0 + u * (1.0 / 2.0 + u * (1.0 / 6.0 + u * (1.0 / 24.0 + u * (1.0 / 120.0 + u * (1.0 / 720.0
                       + u * (1.0 / 5040.0 + u * (1.0 / 40320.0 + u * (1.0 / 362880.0)))))))));
        const auto scale = std::bit_cast<double> ((std::uint64_t) (k + 1023) << 52);
        return (float) (e * scale);
    }
}

/** base raised to exponent, for a positive base, worked through a logarithm
    and an exponential in double precision and then rounded to float: within
    one unit in the last place of std::pow, and nearly always equal to it,
    without a call into the maths library. */
inline float power (float base, float exponent) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (base);

    if (! detail::seriesTakes (bits))
        return std::pow (base, exponent);

    const double y = (double) exponent * detail::log2Of (bits);

    if (! detail::exponentFits (y))
        return std::pow (base, exponent);

    return detail::exp2Of (y);
}

#if defined (__SSE2__) || defined (_M_X64)
namespace detail
{
    /** Sixteen doubles as eight SSE2 pairs. Each value's series is a long
        chain of dependent steps; with sixteen in one go, every step has
        eight independent instructions to overlap. */
    constexpr int pairs = 8;
    constexpr int lanes = 2 * pairs;

    struct Lanes
    {
        __m128d v[pairs];
    };

    /** The lanes' exponents and whole numbers, four 32-bit values a register. */
    struct Words
    {
        __m128i v[pairs / 2];
    };

    template <typename Op>
    inline Lanes each (Lanes a, Lanes b, Op op) noexcept
    {
        Lanes r;

        for (int i = 0; i < pairs; ++i)
            r.v[i] = op (a.v[i], b.v[i]);

        return r;
    }

    inline Lanes all (double x) noexcept                 { Lanes r; for (auto& v : r.v) v = _mm_set1_pd (x); return r; }
    inline Lanes operator+ (Lanes a, Lanes b) noexcept   { return each (a, b, [] (__m128d x, __m128d y) { return _mm_add_pd (x, y); }); }
    inline Lanes operator- (Lanes a, Lanes b) noexcept   { return each (a, b, [] (__m128d x, __m128d y) { return _mm_sub_pd (x, y); }); }
    inline Lanes operator* (Lanes a, Lanes b) noexcept   { return each (a, b, [] (__m128d x, __m128d y) { return _mm_mul_pd (x, y); }); }
    inline Lanes operator/ (Lanes a, Lanes b) noexcept   { return each (a, b, [] (__m128d x, __m128d y) { return _mm_div_pd (x, y); }); }

    inline Lanes fromWords (const Words& x) noexcept
    {
        Lanes r;

        for (int i = 0; i < pairs / 2; ++i)
        {
            r.v[2 * i] = _mm_cvtepi32_pd (x.v[i]);
            r.v[2 * i + 1] = _mm_cvtepi32_pd (_mm_shuffle_epi32 (x.v[i], _MM_SHUFFLE (3, 2, 3, 2)));
        }

        return r;
    }

    inline Lanes fromFloats (const __m128* x) noexcept
    {
        Lanes r;

        for (int i = 0; i < pairs / 2; ++i)
        {
            r.v[2 * i] = _mm_cvtps_pd (x[i]);
            r.v[2 * i + 1] = _mm_cvtps_pd (_mm_movehl_ps (x[i], x[i]));
        }

        return r;
    }

    /** Truncated towards zero, as (int) does. */
    inline Words truncated (const Lanes& x) noexcept
    {
        Words r;

        for (int i = 0; i < pairs / 2; ++i)
            r.v[i] = _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.v[2 * i]), _mm_cvttpd_epi32 (x.v[2 * i + 1]));

        return r;
    }

    /** power of a group of bases, each lane through the steps of log2Of and
        exp2Of in their order; false, with nothing written, when the series
        cannot take one of them or its result does not fit. */
    inline bool powerOfGroup (const float* base, float exponent, float* out) noexcept
    {
        __m128 mantissas[pairs / 2];
        Words wholes;
        auto outside = _mm_setzero_si128();

        for (int i = 0; i < pairs / 2; ++i)
        {
            const auto bits = _mm_castps_si128 (_mm_loadu_ps (base + 4 * i));
            const auto biased = _mm_srli_epi32 (bits, 23);
            outside = _mm_or_si128 (outside, _mm_or_si128 (_mm_cmpeq_epi32 (biased, _mm_setzero_si128()),
                                                           _mm_cmpgt_epi32 (biased, _mm_set1_epi32 (254))));

            // m > sqrt (2) holds for exactly the mantissas above 0x3504F3;
            // such an m is halved by taking one off its exponent, which is
            // exact, and the whole part counts one more (the mask is -1).
            const auto mantissa = _mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF));
            const auto high = _mm_cmpgt_epi32 (mantissa, _mm_set1_epi32 (0x3504F3));
            const auto exponentBits = _mm_add_epi32 (_mm_set1_epi32 (0x3F800000), _mm_and_si128 (high, _mm_set1_epi32 (-0x00800000)));
            mantissas[i] = _mm_castsi128_ps (_mm_or_si128 (mantissa, exponentBits));
            wholes.v[i] = _mm_sub_epi32 (_mm_sub_epi32 (biased, _mm_set1_epi32 (127)), high);
        }

        if (_mm_movemask_epi8 (outside) != 0)
            return false;

        const auto m = fromFloats (mantissas);
        const auto t = (m - all (1.0)) / (m + all (1.0));
        const auto t2 = t * t;
        const auto lnM = all (2.0) * t * (all (1.0) + t2 * (all (1.0 / 3.0) + t2 * (all (1.0 / 5.0) + t2 * (all (1.0 / 7.0)
                       + t2 * (all (1.0 / 9.0) + t2 * all (1.0 / 11.0))))));
        const auto y = all ((double) exponent) * (fromWords (wholes) + lnM * all (1.4426950408889634));

        auto fits = _mm_castsi128_pd (_mm_set1_epi32 (-1));

        for (const auto& v : y.v)
            fits = _mm_and_pd (fits, _mm_and_pd (_mm_cmpgt_pd (v, _mm_set1_pd (-150.0)), _mm_cmplt_pd (v, _mm_set1_pd (129.0))));

        if (_mm_movemask_pd (fits) != 3)
            return false;

        auto k = truncated (y + all (1024.5));

        for (auto& v : k.v)
            v = _mm_sub_epi32 (v, _mm_set1_epi32 (1024));

        const auto u = (y - fromWords (k)) * all (0.6931471805599453);
        const auto e = all (1.0) + u * (all (1.0) + u * (all (1.0 / 2.0) + u * (all (1.0 / 6.0) + u * (all (1.0 / 24.0)
                     + u * (all (1.0 / 120.0) + u * (all (1.0 / 720.0) + u * (all (1.0 / 5040.0) + u * (all (1.0 / 40320.0)
                     + u * all (1.0 / 362880.0)))))))));

        for (int i = 0; i < pairs / 2; ++i)
        {
            // 2^k as a double: (k + 1023) << 52 is the upper word
            // (k + 1023) << 20 over a lower word of zeros.
            const auto upper = _mm_slli_epi32 (_mm_add_epi32 (k.v[i], _mm_set1_epi32 (1023)), 20);
            const auto low = _mm_mul_pd (e.v[2 * i], _mm_castsi128_pd (_mm_unpacklo_epi32 (_mm_setzero_si128(), upper)));
            const auto high = _mm_mul_pd (e.v[2 * i + 1], _mm_castsi128_pd (_mm_unpackhi_epi32 (_mm_setzero_si128(), upper)));
            _mm_storeu_ps (out + 4 * i, _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)));
        }

        return true;
    }
}
#endif

/** power of many bases to one exponent: out[i] is power (base[i], exponent)
    to the bit, base and out may be the same. Per-sample work (the
    compressor's gains) uses it: on SSE2 the values go through in groups,
    side by side. */
inline void power (const float* base, float exponent, float* out, int numValues) noexcept
{
    int i = 0;

   #if defined (__SSE2__) || defined (_M_X64)
    for (; i + detail::lanes <= numValues; i += detail::lanes)
        if (! detail::powerOfGroup (base + i, exponent, out + i))
            for (int j = i; j < i + detail::lanes; ++j)
                out[j] = power (base[j], exponent);
   #endif

    for (; i < numValues; ++i)
        out[i] = power (base[i], exponent);
}

} // namespace kova
