#include "engine/dsp/sine_table.h"

#include <array>

namespace kova
{

const float* sineTable()
{
    // A function-local static: the first caller fills it under the language's
    // thread-safe initialisation, every later caller shares it read-only.
    static const auto table = []
    {
        std::array<float, 4097> t {};

        for (int i = 0; i <= 4096; ++i)
            t[(size_t) i] = std::sin ((float) i * 6.2831855f * 0.000244140625f);

        return t;
    }();

    return table.data();
}

const SineSegment* sineSegments()
{
    static const auto segments = []
    {
        const float* t = sineTable();
        std::array<SineSegment, 4096> s {};

        for (size_t i = 0; i < s.size(); ++i)
            s[i] = { t[i], t[i + 1] - t[i] };

        return s;
    }();

    return segments.data();
}

} // namespace kova
