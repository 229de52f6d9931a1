/*
 * Builds the table of factory sounds that the preset manager's type carries: each entry pairs a
 * display name with a list of parameter ids and values. Nothing is applied or checked here, and
 * the function keeps no state, so each call builds a new vector that belongs to the caller.
 */
#include "engine/factory_presets.h"

namespace kova
{

// The names pass through one small helper, so that plain and accented ones are decoded in the same
// way; a name added without it would depend on how the string class reads raw bytes. The ids need
// no such care, as they are plain ASCII.
std::vector<zel::FactoryPreset> buildFactoryPresets()
{
    // Names with accents are UTF-8 in this source file and must be read as such.
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };

    // Position matters, as the list is in program order: Tumbao is the sixth entry, at index 5,
    // and an entry inserted before it would move it to 6. Default carries no values at all. The
    // lists after it each give style, tone, drive, comp, sub, glide, mono and legato.
    return {
        { utf8 ("Default"), {} },
        { utf8 ("Bass Real"), { { "style", 2 }, { "tone", 0.5f }, { "drive", 0 }, { "comp", 0.2f }, { "sub", 0 },
                               { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { utf8 ("Bass Real Tubo"), { { "style", 2 }, { "tone", 0.56f }, { "drive", 0.42f }, { "comp", 0.55f }, { "sub", 0.15f },
                                    { "glide", 0 }, { "amp", 1 }, { "clean", 0.35f }, { "mono", 1 }, { "legato", 0 } } },
        { utf8 ("Bass Real Cálido"), { { "style", 2 }, { "tone", 0.4f }, { "drive", 0.05f }, { "comp", 0.3f }, { "sub", 0 },
                                      { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { utf8 ("Bass Real Brillante"), { { "style", 2 }, { "tone", 0.62f }, { "drive", 0.1f }, { "comp", 0.4f }, { "sub", 0 },
                                         { "glide", 0 }, { "amp", 2 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { utf8 ("Tumbao"), { { "style", 2 }, { "tone", 0.45f }, { "drive", 0 }, { "comp", 0.25f }, { "sub", 0 },
                            { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 } } },
        { utf8 ("Largo Sostenido"), { { "style", 0 }, { "tone", 0.48f }, { "drive", 0 }, { "comp", 0.3f }, { "sub", 0 },
                                     { "glide", 0 }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 0 },
                                     { "erel", 0.6f } } },
        { utf8 ("Corto Dembow"), { { "style", 1 }, { "tone", 0.5f }, { "drive", 0.25f }, { "comp", 0.6f }, { "sub", 0.45f },
                                  { "glide", 0 }, { "amp", 1 }, { "clean", 0.4f }, { "mono", 1 }, { "legato", 0 },
                                  { "erel", 0.12f } } },
        { utf8 ("Reggaetón Sub"), { { "style", 0 }, { "tone", 0.3f }, { "drive", 0.15f }, { "comp", 0.6f }, { "sub", 0.7f },
                                   { "glide", 0 }, { "amp", 0 }, { "clean", 0.35f }, { "mono", 1 }, { "legato", 0 } } },
        { utf8 ("Pop Apagado"), { { "style", 1 }, { "tone", 0.45f }, { "drive", 0.2f }, { "comp", 0.55f }, { "sub", 0.3f },
                                 { "glide", 0 }, { "amp", 0 }, { "clean", 0.4f }, { "mono", 1 }, { "legato", 0 },
                                 { "erel", 0.12f } } },
        { utf8 ("R&B Legato"), { { "style", 0 }, { "tone", 0.36f }, { "drive", 0.12f }, { "comp", 0.55f }, { "sub", 0.45f },
                                { "glide", 0.08f }, { "amp", 0 }, { "clean", 0.3f }, { "mono", 1 }, { "legato", 1 } } },
        { utf8 ("Slide Real"), { { "style", 2 }, { "tone", 0.5f }, { "drive", 0 }, { "comp", 0.3f }, { "sub", 0 },
                                { "glide", 0.12f }, { "amp", 0 }, { "clean", 0 }, { "mono", 1 }, { "legato", 1 },
                                { "slide", 1 }, { "fret", 1 } } },
        { utf8 ("Trap 808 Glide"), { { "style", 4 }, { "glide", 0.14f }, { "drive", 0.45f }, { "sub", 0 }, { "comp", 0.4f },
                                    { "amp", 1 }, { "tone", 0.55f }, { "mono", 1 }, { "legato", 1 } } },
        { utf8 ("Drill 808 Slide"), { { "style", 4 }, { "glide", 0.22f }, { "drive", 0.7f }, { "tone", 0.7f }, { "comp", 0.55f },
                                     { "sub", 0 }, { "mono", 1 }, { "legato", 1 } } },
        { utf8 ("Synth Moog"), { { "style", 3 }, { "tone", 0.45f }, { "drive", 0.3f }, { "comp", 0.4f }, { "sub", 0.3f },
                                { "glide", 0.06f }, { "mono", 1 }, { "legato", 1 } } },
        { utf8 ("Synth Ácido"), { { "style", 3 }, { "tone", 0.72f }, { "drive", 0.5f }, { "glide", 0.1f }, { "comp", 0.3f },
                                 { "sub", 0.15f }, { "mono", 1 }, { "legato", 1 } } },
    };
}

} // namespace kova
