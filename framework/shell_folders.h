#pragma once

#include <juce_core/juce_core.h>

namespace zel
{

/** The user's own documents folder, as the platform's shell names it
    (JUCE's user documents location). An empty path when the platform
    cannot supply one.
*/
inline juce::File userDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

/** The documents folder shared by every user of the machine (JUCE's common
    documents location). An empty path when the platform cannot supply one.
*/
inline juce::File publicDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
}

} // namespace zel
