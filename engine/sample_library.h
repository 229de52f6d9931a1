#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace kova
{

/** Floats shared by every take that one audio file serves: a file that
    "index.json" names many times is decoded, and held, once.

    Read like a std::vector<float>. Written like one too while a take is
    being built (copies share until one of them is written, which then gets
    its own); a published set is only ever read.
*/
class SharedSamples
{
public:
    SharedSamples() = default;
    SharedSamples (std::vector<float> samples) : values (std::make_shared<std::vector<float>> (std::move (samples))) {}
    SharedSamples (std::initializer_list<float> samples) : SharedSamples (std::vector<float> (samples)) {}

    const float* data() const noexcept          { return values != nullptr ? values->data() : nullptr; }
    size_t size() const noexcept                { return values != nullptr ? values->size() : 0; }
    bool empty() const noexcept                 { return size() == 0; }
    float operator[] (size_t i) const noexcept  { return (*values)[i]; }
    float front() const noexcept                { return values->front(); }
    float back() const noexcept                 { return values->back(); }
    const float* begin() const noexcept         { return data(); }
    const float* end() const noexcept           { return data() + size(); }

    float& operator[] (size_t i)                { return own()[i]; }
    float& back()                               { return own().back(); }
    void assign (size_t n, float value)         { own().assign (n, value); }
    void push_back (float value)                { own().push_back (value); }

private:
    std::vector<float>& own()
    {
        if (values == nullptr)
            values = std::make_shared<std::vector<float>>();
        else if (values.use_count() > 1)
            values = std::make_shared<std::vector<float>> (*values);

        return *values;
    }

    std::shared_ptr<std::vector<float>> values;
};

/** One recorded take, held completely in memory.

    The take's samples sit between one leading and three trailing zeros, so
    the four-point interpolator can read past both ends without tests.
*/
struct Sample
{
    SharedSamples data;  // length + 4 values; take sample i is data[i + 1]
    SharedSamples rms;   // RMS of each block of 441 take samples
    int root = 40;
    int length = 0;
    float dyn = 0.0f;
    float peakRms = 1.0e-6f;

    /** Catmull-Rom read at a fractional position; valid for 0 <= pos < length + 1,
        without bounds tests (callers keep pos inside the take). */
    float readInterpolated (double pos) const noexcept
    {
        return interpolate (data.data(), pos);
    }

    /** The same read in a take's values, for loops that fetch them once. */
    static float interpolate (const float* values, double pos) noexcept
    {
        const auto i = (int) pos;
        const auto t = (float) (pos - (double) i);
        const float* y = values + i;

        const float c1 = 0.5f * (y[2] - y[0]);
        const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
        const float c3 = 1.5f * (y[1] - y[2]) + 0.5f * (y[3] - y[0]);
        return y[1] + t * (c1 + t * (c2 + t * c3));
    }

    /** Four reads at once, each exactly interpolate (values, pos[lane]) *
        gain * scale[lane]: the same operations on four lanes, so the results
        are the same to the bit. */
    static void interpolateFour (const float* values, const double* pos, float gain, const float* scale, float* out) noexcept
    {
       #if defined (__SSE2__) || defined (_M_X64)
        const int i0 = (int) pos[0], i1 = (int) pos[1], i2 = (int) pos[2], i3 = (int) pos[3];
        __m128 y0 = _mm_loadu_ps (values + i0);
        __m128 y1 = _mm_loadu_ps (values + i1);
        __m128 y2 = _mm_loadu_ps (values + i2);
        __m128 y3 = _mm_loadu_ps (values + i3);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3);

        const __m128d t01 = _mm_sub_pd (_mm_set_pd (pos[1], pos[0]), _mm_set_pd ((double) i1, (double) i0));
        const __m128d t23 = _mm_sub_pd (_mm_set_pd (pos[3], pos[2]), _mm_set_pd ((double) i3, (double) i2));
        const __m128 t = _mm_movelh_ps (_mm_cvtpd_ps (t01), _mm_cvtpd_ps (t23));

        const auto k = [] (float x) { return _mm_set1_ps (x); };
        const __m128 c1 = _mm_mul_ps (k (0.5f), _mm_sub_ps (y2, y0));
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (k (2.5f), y1)), _mm_mul_ps (k (2.0f), y2)),
                                      _mm_mul_ps (k (0.5f), y3));
        const __m128 c3 = _mm_add_ps (_mm_mul_ps (k (1.5f), _mm_sub_ps (y1, y2)), _mm_mul_ps (k (0.5f), _mm_sub_ps (y3, y0)));
        const __m128 y = _mm_add_ps (y1, _mm_mul_ps (t, _mm_add_ps (c1, _mm_mul_ps (t, _mm_add_ps (c2, _mm_mul_ps (t, c3))))));
        _mm_storeu_ps (out, _mm_mul_ps (_mm_mul_ps (y, k (gain)), _mm_loadu_ps (scale)));
       #else
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = interpolate (values, pos[lane]) * gain * scale[lane];
       #endif
    }

    /** The block level at a sample position, clamped to the first and last
        blocks; 0 for a take without a level curve. */
    float rmsAt (double pos) const noexcept
    {
        if (rms.empty())
            return 0.0f;

        const double k = pos / (double) blockSize;

        if (! (k >= 1.0))
            return rms.front();

        if (k >= (double) rms.size())
            return rms.back();

        return rms[(size_t) k];
    }

    static constexpr int blockSize = 441;
};

/** The takes that can serve one note in one mode. */
struct NoteMap
{
    int sourceMode = 0;            // the map's own mode, or 0 when it borrows Largo takes
    std::vector<int> candidates;   // indices into LibraryData::modes[sourceMode], ascending
};

/** The outcome of a take choice. */
struct PickResult
{
    const Sample* sample = nullptr;   // null when no take serves the note
    const Sample* partner = nullptr;  // "Bass Real" only: the Largo take to hand over to
    bool fellBack = false;            // a Largo take stands in for Corto or Bass Real
};

/** One sample set: the takes of the three modes (0 "largo", 1 "corto",
    2 "real"), the credits shown by the editor, and the note maps.

    Filled once on the loader thread, then read without locks and never
    changed; pointers to its takes stay valid for the set's whole life.
*/
struct LibraryData
{
    static constexpr int numModes = 3;
    static constexpr int numNotes = 128;

    /** Fills this empty set from a folder holding "index.json". When an owner
        thread is given, its exit request cancels the load between takes. */
    bool load (const juce::File& folder, juce::Thread* owner);

    /** Works out which takes serve each note of each mode, and each note's
        "Bass Real" partner. */
    void buildNoteMaps();

    /** Chooses the take for a note-on. Touches nothing but the caller's
        random state and last pick; no locks, no allocation. */
    PickResult pickSample (int mode, int note, float velocity,
                           std::uint32_t& rngState, const Sample*& lastPicked) const noexcept;

    bool ok = false;
    int count = 0;
    double sampleRate = 44100.0;
    juce::String error;
    juce::String name;
    juce::String instrument;
    juce::String bio;
    juce::String social;
    juce::String social_url;
    juce::String city;
    juce::Image photo;
    std::vector<Sample> modes[numModes];
    NoteMap noteMaps[numModes][numNotes];
    int realPartner[numNotes] = {};
};

/** Documents/NUBARO/KOVA of the current user; not created. */
juce::File userDataFolder();

/** True when the folder holds "index.json" as a regular file. */
bool folderHasIndex (const juce::File& folder);

/** The folder to load at start: "KOVA_LIB", then the stored choice, then the
    default folders under the user's and the public documents folders. */
juce::File findLibraryFolder();

/** The same search over the given documents folders, which lets the search
    be exercised without the machine's real folders. */
juce::File findLibraryFolder (const juce::File& userDocuments, const juce::File& publicDocuments);

/** The process-wide sample library: one loader thread per process, shared by
    every instrument instance.

    The newest successfully loaded set is published through `current`, which
    the audio thread reads without locks. Every set ever published stays alive
    until the library itself goes, so readers never see a freed set.
*/
class SharedLibrary final : public juce::Thread
{
public:
    /** Searches the sample folder, queues its load and starts the loader. */
    SharedLibrary();

    /** Queues the given folder instead of searching for one. */
    explicit SharedLibrary (const juce::File& initialFolder);

    ~SharedLibrary() override;

    /** The live library of this process, created when there is none. */
    static std::shared_ptr<SharedLibrary> getShared();

    /** Asks the loader to load a folder; a request made while a load runs
        replaces any request still waiting. */
    void requestLoad (const juce::File& folder);

    void run() override;

    juce::CriticalSection lock;            // guards the next five members
    juce::File requestedFolder;
    juce::File loadedFolder;
    juce::String lastError;
    bool requestPending = false;
    std::vector<std::unique_ptr<LibraryData>> loadedSets;

    std::atomic<LibraryData*> current { nullptr };
    std::atomic<bool> loading { true };

    static constexpr int stopTimeoutMs = 5000;

private:
    struct InstanceHolder
    {
        juce::SpinLock instanceLock;
        std::weak_ptr<SharedLibrary> instance;
    };

    static InstanceHolder& holder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedLibrary)
};

} // namespace kova
