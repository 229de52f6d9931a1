#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class KovaProcessor;

namespace kova::ui
{

/** The style choice index shown by each chip position, left to right:
    "Bass Real", "Largo", "Corto", "Synth", "808". */
inline constexpr std::array<int, 5> styleChipOrder { 2, 0, 1, 3, 4 };

/** The captions of the four note-handling toggles, whose parameters are
    "mono", "legato", "slide" and "fret". */
const std::array<juce::String, 4>& toggleLabels();

/** The playing-style selector: a row of five chips over a row of four
    note-handling toggles. The chips of the sampled styles carry a dot that
    tells whether a sample set is loaded. Clicking the toggles keeps them
    consistent: legato needs mono, slide needs mono and legato, and slide
    gives a glide time to an instrument that has none. */
class StyleChips : public juce::Component
{
public:
    explicit StyleChips (KovaProcessor& processor);
    ~StyleChips() override;

    /** The rectangle of chip position 0 to 4. */
    juce::Rectangle<float> chipBounds (int position) const;

    /** The rectangle of toggle 0 to 3; each is as wide as its caption needs
        plus an equal share of what the row leaves over. */
    juce::Rectangle<float> toggleBounds (int toggle) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    /** The chip position (0 to 4) or 10 + toggle under a point, else -1. */
    int itemAt (juce::Point<float>) const;
    bool isOn (int toggle) const;
    void setToggle (int toggle, bool on);
    void giveSlideAGlide();
    void paintChip (juce::Graphics&, int position, int style, bool selected) const;
    void paintToggle (juce::Graphics&, int toggle) const;

    KovaProcessor& processor;
    std::unique_ptr<juce::ParameterAttachment> styleAttachment;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> toggleAttachments;
    int hovered = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleChips)
};

} // namespace kova::ui
