#pragma once

#include "framework/preset_manager.h"

#include <vector>

namespace kova
{

/** The 16 factory presets, in program order. */
std::vector<zel::FactoryPreset> buildFactoryPresets();

} // namespace kova
