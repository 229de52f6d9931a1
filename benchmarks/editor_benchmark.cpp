// What the editor costs the message thread: a full frame painted into a
// software image, the repaint work of one animation tick while a note
// sounds, the keyboard's share of that tick, and opening the editor (its
// surface, layout and cached images); and the credits card's first paint of
// a set whose texts run to a megabyte.
//
// Targets: a full frame within 8 ms at 1200 x 700, a tick's work within
// 2 ms, opening within 300 ms, the credits card within 20 ms.

#include "editor/credits.h"
#include "editor/editor_window.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

/** A processor whose meters say a note sounds, as the audio thread leaves
    them while one plays. */
KovaProcessor& soundingProcessor()
{
    static KovaProcessor processor;
    processor.meterLevel = 0.5f;
    processor.meterNote = 40.0f;
    return processor;
}

std::unique_ptr<KovaEditor> openEditor (int width)
{
    auto editor = std::make_unique<KovaEditor> (soundingProcessor());
    editor->setSize (width, juce::roundToInt ((float) width * 700.0f / 1200.0f));
    editor->sizeDirty = false;
    return editor;
}

void fullFrame (benchmark::State& state)
{
    const auto editor = openEditor ((int) state.range (0));
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (600, 350));
    }
}

void tickWhileSounding (benchmark::State& state)
{
    const auto editor = openEditor (1200);
    auto& content = *editor->content;
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    // What a tick invalidates while a note sounds: the string area, the
    // keyboard and the two strips.
    juce::RectangleList<int> dirty;
    dirty.add (content.stringArea);

    for (auto* child : std::initializer_list<juce::Component*> { &content.keys, &content.pitchStrip, &content.modStrip })
        dirty.add (child->getBounds());

    for (auto _ : state)
    {
        editor->tickContent();

        juce::Graphics g (frame);
        g.reduceClipRegion (dirty);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (400, 300));
    }
}

// The keyboard alone, as a tick repaints it with a few keys down: every
// key drawn afresh, or the unlit white keys copied from their image.
void keyboard (benchmark::State& state)
{
    const auto editor = openEditor (1200);
    auto& keys = editor->content->keys;
    keys.drawFromUnlitImage = state.range (0) != 0;
    soundingProcessor().keyboardState.noteOn (1, 40, 0.8f);
    soundingProcessor().keyboardState.noteOn (1, 42, 0.8f);
    juce::Image frame (juce::Image::ARGB, keys.getWidth(), keys.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        keys.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (40, 30));
    }

    soundingProcessor().keyboardState.allNotesOff (0);
}

void openTheEditor (benchmark::State& state)
{
    const bool pictureCached = state.range (0) != 0;

    for (auto _ : state)
    {
        if (! pictureCached)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }

        auto editor = std::make_unique<KovaEditor> (soundingProcessor());
        benchmark::DoNotOptimize (editor->content->background2x.getPixelAt (0, 0));

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// The card painted for a set it has not shown before: every round publishes
// a set of its own, whose texts the glyph cache has not yet seen. Its
// biography is a megabyte of prose, or of emoji under a name of as many
// combining accents.
void creditsWithHugeTexts (benchmark::State& state)
{
    const bool emojiAndAccents = state.range (0) != 0;
    auto& library = *soundingProcessor().library;

    // The loader's own search must be over, or it could publish a set of its own.
    while (library.loading.load())
        juce::Thread::sleep (1);

    constexpr int megabyte = 1 << 20;
    const auto name = emojiAndAccents ? "A" + juce::String::repeatedString (juce::String::charToString (0x0301), 100'000)
                                      : juce::String ("Ana Ruiz");
    const auto bio = emojiAndAccents ? juce::String::repeatedString (juce::String::charToString (0x1F600), 100'000)
                                     : juce::String::repeatedString (juce::String::fromUTF8 ("Tocó en orquestas y en estudios durante años. "),
                                                                     megabyte / 47);

    kova::ui::Credits credits (soundingProcessor());
    credits.setBounds (0, 0, 1200, 700);
    juce::Image frame (juce::Image::ARGB, 1200, 700, true, juce::SoftwareImageType());

    auto* const before = library.current.load();
    std::unique_ptr<kova::LibraryData> shown;
    int round = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto next = std::make_unique<kova::LibraryData>();
        next->ok = true;
        next->name = juce::String (round) + name;
        next->bio = juce::String (round) + " " + bio;
        ++round;
        library.current = next.get();
        shown = std::move (next);
        state.ResumeTiming();

        juce::Graphics g (frame);
        credits.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (600, 300));
    }

    library.current = before;
}

BENCHMARK (fullFrame)->Arg (1200)->Arg (1920)->Unit (benchmark::kMillisecond);
BENCHMARK (tickWhileSounding)->Unit (benchmark::kMillisecond);
BENCHMARK (keyboard)->ArgName ("fromImage")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (openTheEditor)->ArgName ("pictureCached")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (creditsWithHugeTexts)->ArgName ("emojiAndAccents")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
