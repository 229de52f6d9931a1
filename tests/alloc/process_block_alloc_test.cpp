// Counts heap allocations made by the audio thread's processBlock. The global
// allocation functions are replaced for this whole binary; only allocations
// made on the counting thread while counting is on are counted, so the
// sample loader's thread cannot disturb the figure.

#include "tests/support/audio_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Per thread, so switching it on here leaves allocations made by other threads uncounted.
    thread_local bool counting = false;
    std::atomic<long> allocations { 0 };

    void* allocate (std::size_t size)
    {
        if (counting)
            allocations.fetch_add (1);

        // malloc (0) may return null, which would look like exhausted memory; asking for one byte
        // avoids that.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (counting)
            allocations.fetch_add (1);

        const auto a = (std::size_t) alignment;

        // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
        // requires: 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
        if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms must return null on failure, so the exception from allocate is caught here;
// the attempt is still counted.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every replaced form of new takes its memory from malloc or aligned_alloc, and free accepts both.
// Replacing only some of these forms could pair free with memory from another allocator.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
    // Switches counting on for one block of code, and off again even if that code throws. Scopes
    // must not be nested, since the inner one's end would stop the outer one's counting.
    struct CountScope
    {
        CountScope() { counting = true; }
        ~CountScope() { counting = false; }
    };
}

// Plays MIDI through one processor in nine settings, each with two channels and then one, and
// expects no allocation inside processBlock. State may carry over between cases because the
// processor is reused. Parameter changes, preparation and stream building allocate freely, as they
// run outside the counting scope.
TEST (ProcessBlockAllocations, NoneInAnyStyleOverABusyStream)
{
    kova::test::TempFolder temp;
    ASSERT_GT (kova::makeSampleSet (temp.folder), 0);

    KovaProcessor processor;
    ASSERT_TRUE (kova::loadSampleSet (processor, temp.folder));

    constexpr int blockSize = 256;

    struct Case { int style; bool mono, legato, slide, fret; int amp; };
    // Styles 0, 2, 3 and 4 run both mono and polyphonic, style 1 only mono; each amp value from 0
    // to 2 appears three times.
    const Case cases[] = {
        { 0, true, false, false, true, 0 }, { 1, true, false, false, true, 1 }, { 2, true, true, true, true, 2 },
        { 3, true, true, false, false, 0 }, { 4, true, true, true, false, 1 },
        { 0, false, false, false, true, 2 }, { 2, false, false, false, false, 1 },
        { 3, false, false, false, false, 2 }, { 4, false, false, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        processor.setParameterById ("style", (float) c.style);
        processor.setParameterById ("mono", c.mono ? 1.0f : 0.0f);
        processor.setParameterById ("legato", c.legato ? 1.0f : 0.0f);
        processor.setParameterById ("slide", c.slide ? 1.0f : 0.0f);
        processor.setParameterById ("fret", c.fret ? 1.0f : 0.0f);
        processor.setParameterById ("amp", (float) c.amp);
        processor.setParameterById ("comp", 0.5f);
        processor.setParameterById ("sub", 0.4f);
        processor.setParameterById ("clean", 0.3f);
        processor.setParameterById ("drive", 0.5f);

        for (const int channels : { 2, 1 })
        {
            processor.prepareToPlay (48000.0, blockSize);
            // The first argument varies with style and channel count: style 2 gives 16 for two
            // channels and 15 for one. The mono and polyphonic cases of a style therefore pass the
            // same arguments.
            auto stream = kova::test::midiBlocks (kova::test::randomMidi ((unsigned) (c.style * 7 + channels), 2.0, 20, 100, 0.004), 48000.0, blockSize);
            juce::AudioBuffer<float> buffer (channels, blockSize);

            allocations = 0;

            for (auto& midi : stream)
            {
                // Covers just the call below, so the total sums processBlock's allocations over
                // the whole stream and nothing else.
                const CountScope scope;
                processor.processBlock (buffer, midi);
            }

            // A failed expectation does not end the test, so the remaining combinations still run
            // and report.
            EXPECT_EQ (allocations.load(), 0) << "style " << c.style << ", " << channels << " channel(s)";
        }
    }
}

// Proves that the counter works, since a zero in the test above would mean nothing if the replaced
// operators were not in use.
TEST (ProcessBlockAllocations, CounterSeesAllocations)
{
    allocations = 0;
    {
        const CountScope scope;
        auto* p = new std::vector<int> (100);
        delete p;
    }
    // One allocation is for the vector object and one for its 100 ints; the delete adds nothing,
    // because only allocations are counted.
    EXPECT_EQ (allocations.load(), 2);
}
