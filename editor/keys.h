#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KovaProcessor;

namespace kova::ui
{

/** The on-screen keyboard, C1 to C7, playing one note at a time on MIDI
    channel 1 through the processor's keyboard state.

    The velocity comes from how low on the key the click lands, a drag slides
    from key to key, and every note held in the keyboard state is drawn
    pressed, whichever channel or source played it.
*/
class Keys : public juce::Component
{
public:
    explicit Keys (KovaProcessor& processorToPlay);

    /** Ends the note the mouse holds, so an editor closed in the middle of a
        press leaves nothing sounding. */
    ~Keys() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The key's rectangle in this component's coordinates. */
    juce::Rectangle<float> keyBounds (int note) const;

    /** The note under a point, black keys first; -1 when no key holds it. */
    int noteAt (juce::Point<float> position) const;

    /** Starts the note under the mouse, with the velocity of the height on the key. */
    void pressNote (const juce::MouseEvent&);

    /** Ends the held note, if any. */
    void releaseNote();

    KovaProcessor& processor;
    int heldNote = -1;

    static constexpr int lowestNote = 24;
    static constexpr int highestNote = 96;
    static constexpr int numWhiteKeys = 43;
    static constexpr int lastBrightNote = 67;
    static constexpr int midiChannel = 1;

    static bool isBlack (int note) noexcept;

private:
    float whiteKeyWidth() const noexcept { return (float) getWidth() / (float) numWhiteKeys; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keys)
};

} // namespace kova::ui
