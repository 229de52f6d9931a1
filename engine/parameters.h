#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace kova
{

/** The playing styles, in the order of the "style" parameter's indices. */
enum class Style
{
    largo,
    corto,
    bassReal,
    synth,
    drum808
};

/** Largo, Corto and Bass Real play takes (or the modal string without one). */
inline bool isSampledStyle (Style style) noexcept
{
    return style < Style::synth;
}

/** The style a "style" index names; anything past the list is the last. */
inline Style styleFromIndex (int index) noexcept
{
    return (Style) juce::jlimit (0, (int) Style::drum808, index);
}

/** The amplifier characters, in the order of the "amp" parameter's indices. */
enum class AmpCharacter
{
    clean,
    tube,
    di
};

/** The 20 parameters in host order; each indexes parameterIds() and the
    processor's arrays of parameter values and bounds. */
enum class ParamId
{
    style, tone, drive, comp, sub, glide, amp, clean, level,
    edel, eatk, ehold, edec, esus, erel,
    mono, legato, slide, fret, bend
};

constexpr int numParams = 20;

/** The style names, in the order of Style. */
const juce::StringArray& styleChoices();

/** The amplifier character names, in the order of AmpCharacter. */
const juce::StringArray& ampChoices();

/** The 20 parameter ids in host order. Built once, by the first processor's
    constructor, so the audio thread can look parameters up without making
    strings (a juce::String made from a literal allocates). */
const std::array<juce::String, numParams>& parameterIds();

inline const juce::String& parameterId (ParamId id)
{
    return parameterIds()[(size_t) id];
}

/** A block's plain-value copy of every parameter, in each one's own units;
    style and amp are the parameters' indices. */
struct ParamSnapshot
{
    int style = 2;
    float tone = 0.46f;
    float drive = 0.0f;
    float comp = 0.2f;
    float sub = 0.0f;
    float glide = 0.0f;
    float clean = 0.0f;
    float level = -3.0f;
    int amp = 0;
    bool mono = true;
    bool legato = false;
    bool slide = false;
    bool fret = false;
    float edel = 0.0f;
    float eatk = 0.0f;
    float ehold = 0.0f;
    float edec = 1.0f;
    float esus = 1.0f;
    float erel = 0.25f;
    int bend = 2;
};

} // namespace kova
