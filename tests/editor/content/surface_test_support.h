#pragma once

// The surface's tests: a processor whose sample library the test sets to
// each of its states, and a log of the repaints a component asks for.

#include "editor/content.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kova::test
{

/** A sample library of the test's own, installed in the processor, whose
    published set and loading flag the test sets. Its loader is given no
    folder, so it fails at once and then waits; after that nothing else
    writes the two atomics. */
class ControlledLibrary
{
public:
    enum class State { missing, loading, loaded, loadedAndLoading };

    explicit ControlledLibrary (KovaProcessor& processor)
        : library (std::make_shared<SharedLibrary> (juce::File()))
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;

        while (library->loading.load() && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (1);

        EXPECT_FALSE (library->loading.load()) << "the loader never settled";
        set.ok = true;
        set.count = 1;
        processor.library = library;
    }

    ~ControlledLibrary() { library->current = nullptr; }

    void show (State state)
    {
        library->current = (state == State::loaded || state == State::loadedAndLoading) ? &set : nullptr;
        library->loading = state == State::loading || state == State::loadedAndLoading;
    }

    LibraryData set;
    std::shared_ptr<SharedLibrary> library;
};

/** Records the repaints a visible component asks for: "all" for the whole
    component, else the area as "x,y,w,h". The requests stop here and reach
    no parent or window. */
class RepaintLog
{
public:
    explicit RepaintLog (juce::Component& c) : component (&c)
    {
        c.setCachedComponentImage (new Recorder (entries));
    }

    ~RepaintLog()
    {
        if (component != nullptr)
            component->setCachedComponentImage (nullptr);
    }

    std::vector<std::string> take()
    {
        auto result = *entries;
        entries->clear();
        return result;
    }

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (std::shared_ptr<std::vector<std::string>> e) : log (std::move (e)) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { log->push_back ("all"); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { log->push_back (area.toString().toStdString()); return false; }
        void releaseResources() override {}

        std::shared_ptr<std::vector<std::string>> log;
    };

    juce::Component::SafePointer<juce::Component> component;
    std::shared_ptr<std::vector<std::string>> entries = std::make_shared<std::vector<std::string>>();
};

/** A surface over a processor whose library the test controls, shown (as
    the editor shows it) so that its repaints are asked for. */
class SurfaceTest : public ::testing::Test
{
protected:
    void makeSurface()
    {
        content = std::make_unique<kova::ui::Content> (processor);
        content->setVisible (true);
    }

    void SetUp() override { makeSurface(); }

    KovaProcessor processor;
    ControlledLibrary library { processor };
    std::unique_ptr<kova::ui::Content> content;
};

} // namespace kova::test
