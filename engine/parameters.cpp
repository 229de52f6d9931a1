/*
 * Defines the plugin's parameters and turns their live values into a plain copy for the engine.
 * The layout function builds the list that the processor's constructor hands to the value tree;
 * the constructor then walks the id list to cache a pointer to each value along with its range and
 * default. Snapshots read through those cached arrays by enum index, while string lookups search
 * the id list first. The enum, the id list and the order of the layout calls must therefore stay
 * in step.
 */
#include "engine/processor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kova
{

const juce::StringArray& styleChoices()
{
    // Position is meaning: the stored value is an index into this list, so the order must match
    // the Style enum. Reordering the names would make saved states select another style.
    static const juce::StringArray list { "Largo", "Corto", "Bass Real", "Synth", "808" };
    return list;
}

const juce::StringArray& ampChoices()
{
    static const juce::StringArray list { "Limpio", "Tubo", "DI" };
    return list;
}

const std::array<juce::String, numParams>& parameterIds()
{
    // Adding a parameter means extending this list, ParamId and numParams together. A list one id
    // short still compiles and leaves an empty string at the end, for which the processor's
    // constructor would find no parameter.
    static const std::array<juce::String, numParams> ids {
        "style", "tone", "drive", "comp", "sub", "glide", "amp", "clean", "level",
        "edel", "eatk", "ehold", "edec", "esus", "erel",
        "mono", "legato", "slide", "fret", "bend"
    };
    return ids;
}

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    void addChoiceParameter (Layout& layout, const juce::String& id, const juce::String& name,
                             const juce::StringArray& choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
    }

    /** A switch reports its value snapped to off or on. JUCE's switch keeps
        whatever normalised value a host sets (0.46, say) while the tree
        stores it snapped, so a restored state that matches the snapped value
        changed nothing and the host read the stale 0.46 back. */
    struct SwitchParameter final : juce::AudioParameterBool
    {
        using juce::AudioParameterBool::AudioParameterBool;

        // Since get() applies the switch's threshold, a host that sets 0.7 reads back 1.0, the
        // same value the tree holds.
        float getValue() const override { return get() ? 1.0f : 0.0f; }
    };

    void addBoolParameter (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { id, 1 }, name, defaultValue));
    }

    void addFloatParameter (Layout& layout, const juce::String& id, const juce::String& name,
                            juce::NormalisableRange<float> range, float defaultValue, const juce::String& unit)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withLabel (unit)));
    }

    juce::NormalisableRange<float> linear (float start, float end)
    {
        return { start, end, 0.0f, 1.0f };
    }

    /** A range whose normalised middle falls on the given centre value; the
        factor is worked out in single precision, as the range itself is. */
    juce::NormalisableRange<float> centred (float start, float end, float centre)
    {
        // A skewed range maps a proportion p to start + (end - start) * p^(1/skew), so solving for
        // p = 0.5 gives this quotient. For 0 to 1 centred on 0.12 it is -0.693 / -2.120, about
        // 0.327. The centre must lie strictly between start and end, or the logarithm or the
        // division breaks down.
        const float skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
        return { start, end, 0.0f, skew };
    }
}

} // namespace kova

// Static because it runs in the constructor's initialiser list, while the processor's members are
// still being built.
juce::AudioProcessorValueTreeState::ParameterLayout KovaProcessor::createParameterLayout()
{
    using namespace kova;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addChoiceParameter (layout, "style", "Style", styleChoices(), 2);
    addFloatParameter (layout, "tone", "Tone", linear (0.0f, 1.0f), 0.46f, "");
    addFloatParameter (layout, "drive", "Drive", linear (0.0f, 1.0f), 0.0f, "");
    addFloatParameter (layout, "comp", "Compressor", linear (0.0f, 1.0f), 0.2f, "");
    addFloatParameter (layout, "sub", "Sub", linear (0.0f, 1.0f), 0.0f, "");
    addFloatParameter (layout, "glide", "Glide", centred (0.0f, 1.0f, 0.12f), 0.0f, "s");
    addChoiceParameter (layout, "amp", "Amp", ampChoices(), 0);
    addFloatParameter (layout, "clean", "Cleanup", linear (0.0f, 1.0f), 0.0f, "");
    addFloatParameter (layout, "level", "Volume", linear (-24.0f, 6.0f), -3.0f, "dB");
    addFloatParameter (layout, "edel", "Env Delay", centred (0.0f, 2.0f, 0.25f), 0.0f, "s");
    addFloatParameter (layout, "eatk", "Env Attack", centred (0.0f, 2.0f, 0.1f), 0.0f, "s");
    addFloatParameter (layout, "ehold", "Env Hold", centred (0.0f, 3.0f, 0.3f), 0.0f, "s");
    // The lower end is above zero, and the snapshot clamps to it, so the engine never receives a
    // decay shorter than 0.02 s.
    addFloatParameter (layout, "edec", "Env Decay", centred (0.02f, 6.0f, 0.6f), 1.0f, "s");
    addFloatParameter (layout, "esus", "Env Sustain", linear (0.0f, 1.0f), 1.0f, "");
    addFloatParameter (layout, "erel", "Env Release", centred (0.01f, 3.0f, 0.3f), 0.25f, "s");
    addBoolParameter (layout, "mono", "Mono", true);
    addBoolParameter (layout, "legato", "Legato", false);
    addBoolParameter (layout, "slide", "Slide", false);
    addBoolParameter (layout, "fret", "Fret Noise", false);
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "bend", 1 }, "Bend Range", 1, 12, 2,
                                                           juce::AudioParameterIntAttributes().withLabel ("st")));
    return layout;
}

std::atomic<float>* KovaProcessor::getRawParameter (const juce::String& paramId) const
{
    const auto& ids = kova::parameterIds();
    const auto found = std::find (ids.begin(), ids.end(), paramId);

    if (found == ids.end())
        throw std::out_of_range ("no parameter " + paramId.toStdString());

    // The position in the id list is also the index into the cached pointers, which the
    // constructor filled in the same order.
    return paramValues[(size_t) std::distance (ids.begin(), found)];
}

kova::ParamSnapshot KovaProcessor::readParamSnapshot() const
{
    using kova::ParamId;

    const auto plain = [this] (ParamId id)
    {
        // A value no parameter can hold (not a number, an infinity, past
        // its range) never reaches the engine.
        const auto& bounds = paramBounds[(size_t) id];
        // Loaded once into a local, so the check and the clamp see the same value even if another
        // thread writes meanwhile. For "level", 9 becomes 6, but an infinity becomes the default
        // of -3, not the nearer end.
        const float value = getRawParameter (id)->load();
        return std::isfinite (value) ? juce::jlimit (bounds.start, bounds.end, value) : bounds.fallback;
    };
    const auto on = [&plain] (ParamId id) { return plain (id) > 0.5f; };

    kova::ParamSnapshot s;
    // Indices are held as floats, so they are rounded: 1.9999 gives 2, where a cast would give 1.
    s.style  = juce::roundToInt (plain (ParamId::style));
    s.tone   = plain (ParamId::tone);
    s.drive  = plain (ParamId::drive);
    s.comp   = plain (ParamId::comp);
    s.sub    = plain (ParamId::sub);
    s.glide  = plain (ParamId::glide);
    s.amp    = juce::roundToInt (plain (ParamId::amp));
    s.clean  = plain (ParamId::clean);
    s.level  = plain (ParamId::level);
    s.mono   = on (ParamId::mono);
    s.legato = on (ParamId::legato);
    s.slide  = on (ParamId::slide);
    s.fret   = on (ParamId::fret);
    s.edel   = plain (ParamId::edel);
    s.eatk   = plain (ParamId::eatk);
    s.ehold  = plain (ParamId::ehold);
    s.edec   = plain (ParamId::edec);
    s.esus   = plain (ParamId::esus);
    s.erel   = plain (ParamId::erel);
    s.bend   = juce::roundToInt (plain (ParamId::bend));
    return s;
}
