#pragma once

#include <cstdint>

namespace kova
{

/** The step shared by every random generator of the engine. */
inline std::uint32_t lcgStep (std::uint32_t state) noexcept
{
    return state * 1664525u + 1013904223u;
}

} // namespace kova
