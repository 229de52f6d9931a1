/*
 * Builds the about box from the build stamp and the state of the sample library. aboutText loads
 * the set pointer once and branches on it, so one text never mixes the loaded and unloaded forms.
 * aboutBox wraps that text as it stood at the call.
 */
#include "editor/content/about_box.h"

#include "engine/processor.h"

namespace kova::ui
{

// The compiler fixes both stamps when it compiles this source, so a build that reuses its object
// file keeps the older date and time.
juce::String buildDate() { return __DATE__; }
juce::String buildTime() { return __TIME__; }

juce::String aboutText (const SharedLibrary& library)
{
    juce::String text;
    text << "KOVA " << KovaProcessor::stateVersion << "  (sonido natural v5)\n"
         << "Compilado: " << buildDate() << "  " << buildTime() << "\n\n";

    // The set and the flag are atomics and a published set never changes;
    // only the strings the loader rewrites need the lock.
    const auto* set = library.current.load();
    juce::String fromLibrary;

    if (set != nullptr)
    {
        {
            // The lock is held only for the copy; the text is assembled after its release.
            const juce::ScopedLock sl (library.lock);
            fromLibrary = library.loadedFolder.getFullPathName();
        }

        text << "Muestras cargadas: " << set->count << " tomas\n"
             << "Carpeta: " << fromLibrary;
    }
    else
    {
        const bool loading = library.loading.load();

        {
            const juce::ScopedLock sl (library.lock);
            fromLibrary = library.lastError;
        }

        text << "Muestras: NO cargadas";

        if (loading)
            text << juce::String (juce::CharPointer_UTF8 (" (cargando\xe2\x80\xa6)"));

        text << "\n" << fromLibrary;
    }

    return text;
}

juce::MessageBoxOptions aboutBox (const SharedLibrary& library)
{
    return juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::InfoIcon, "Acerca de KOVA",
                                                   aboutText (library));
}

} // namespace kova::ui
