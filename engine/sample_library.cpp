#include "engine/sample_library.h"
#include "framework/input_guards.h"
#include "framework/photo_decoder.h"
#include "framework/shell_folders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

namespace kova
{

namespace
{
    constexpr const char* modeKeys[LibraryData::numModes] = { "largo", "corto", "real" };
    constexpr int minimumFrames = 64;

    int modeForKey (const juce::String& key)
    {
        for (int m = 0; m < LibraryData::numModes; ++m)
            if (key == modeKeys[m])
                return m;

        return -1;
    }

    juce::File dataFolderUnder (const juce::File& documents)
    {
        return documents.getChildFile ("NUBARO").getChildFile ("KOVA");
    }

    /** A file named by "index.json", or none when it lies outside the set's
        folder (by its name or through a link): a set fetched from elsewhere
        must not make the instrument read whatever else the user's files
        hold. */
    juce::File fileInSet (const juce::File& folder, const juce::String& name)
    {
        // Refused before JUCE builds a path of it, which costs the square of
        // the name's steps.
        if (name.getNumBytesAsUTF8() > (size_t) zel::maxPathBytes)
            return {};

        const auto file = folder.getChildFile (name);
        return zel::liesInside (file, folder) ? file : juce::File();
    }

    // Texts of loads that failed for want of memory or for another error
    // thrown while decoding.
    constexpr const char* outOfMemoryError = "Memoria insuficiente para cargar las muestras";
    constexpr const char* decodingError = "No se pudieron cargar las muestras";

    /** The stored samples folder is one path. */
    constexpr juce::int64 maxStoredPathBytes = 64 << 10;

    /** An index of thousands of takes takes a few hundred kilobytes. */
    constexpr juce::int64 maxIndexBytes = 64 << 20;

    /** Photos are shown a few hundred pixels wide; a header may declare any
        size, and the decoder allocates what it declares. A photo's file is
        compressed: 64 MiB of it hold a picture far larger than a screen. */
    constexpr zel::PhotoLimits photoLimits { 64 << 20, 40'000'000 };

    /** The most frames a take file can hold. Formats that store samples as
        they are hold no more than their bytes allow, whatever the header
        claims (beyond that the reader only pads with zeros). Compressed
        formats are held to a generous ratio, with a floor so that short,
        highly compressible takes always pass. */
    juce::int64 framesTheFileCanHold (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                      juce::int64 fileBytes)
    {
        bool compressed = true;

        for (auto* format : formats)
            if (format->getFormatName() == reader.getFormatName())
                compressed = format->isCompressed();

        if (compressed)
            return juce::jmax ((juce::int64) 1 << 20, fileBytes * 64);

        const auto bytesPerFrame = (juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8);
        return bytesPerFrame > 0 ? fileBytes / bytesPerFrame : 0;
    }

    /** Decodes one take; nothing when the file cannot be read or is too short
        to interpolate and measure. Samples that are not finite numbers
        become silence: one would poison every filter it passes through. */
    std::optional<Sample> readTake (juce::AudioFormatManager& formats, const juce::File& file)
    {
        if (! zel::isRegularFile (file))
            return std::nullopt;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->numChannels < 1)
            return std::nullopt;

        const auto frames = juce::jmin (reader->lengthInSamples, framesTheFileCanHold (formats, *reader, file.getSize()));

        if (frames < minimumFrames || frames > std::numeric_limits<int>::max() - 4)
            return std::nullopt;

        const auto length = (int) frames;
        std::vector<float> samples;
        samples.reserve ((size_t) length + 4);
        samples.push_back (0.0f);

        // Read in pieces of at most a million values, so that a file of many
        // channels never needs a buffer of all of them at once.
        const int piece = juce::jmax (1, (1 << 20) / (int) reader->numChannels);
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, juce::jmin (piece, length));

        for (int start = 0; start < length; start += piece)
        {
            const int n = juce::jmin (piece, length - start);

            if (! reader->read (&buffer, 0, n, start, true, true))
                return std::nullopt;

            const float* source = buffer.getReadPointer (0);

            for (int i = 0; i < n; ++i)
                samples.push_back (std::isfinite (source[i]) ? source[i] : 0.0f);
        }

        // One zero before the take and three after it, so every four-point
        // read near either end finds its neighbours.
        samples.insert (samples.end(), 3, 0.0f);

        Sample take;
        take.length = length;

        std::vector<float> levels;
        levels.reserve ((size_t) ((length + Sample::blockSize - 1) / Sample::blockSize));

        for (int b = 0; b < length; b += Sample::blockSize)
        {
            const int n = juce::jmin (Sample::blockSize, length - b);
            double sum = 0.0;

            for (int k = 1; k <= n; ++k)
                sum += (double) samples[(size_t) (b + k)] * (double) samples[(size_t) (b + k)];

            const auto level = (float) std::sqrt (sum / n);
            levels.push_back (level);
            take.peakRms = juce::jmax (take.peakRms, level);
        }

        take.data = std::move (samples);
        take.rms = std::move (levels);
        return take;
    }

    /** A credit value as text: numbers and true or false in their text
        form; an object or array (to JUCE an array is an object too), whose
        text form is a memory address or "[Array]", as no text at all, so
        that the card's fallback shows. */
    juce::String creditText (const juce::var& value)
    {
        return value.isObject() ? juce::String() : value.toString();
    }

    /** A photo decoded, unless its header declares more pixels than any
        photo needs or it is damaged. */
    juce::Image readPhoto (const juce::File& file)
    {
        const auto size = zel::declaredImageSize (file);

        if (! size || size->width <= 0 || size->height <= 0 || size->width * size->height > photoLimits.maxPixels)
            return {};

        return zel::readPhotoFile (file, photoLimits);
    }

    /** "root" as an int; a number beyond the int range saturates rather
        than wrapping to the far end. */
    int readRoot (const juce::var& value)
    {
        if (! value.isDouble())
            return (int) value;

        const auto d = (double) value;

        if (std::isnan (d))
            return 40;

        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    }

    // The root nearest to a note among a list's takes, at most maxDistance
    // away; the lower root wins a tie.
    std::optional<int> nearestRoot (const std::vector<Sample>& takes, int note, int maxDistance)
    {
        std::optional<int> best;
        auto bestDistance = std::numeric_limits<std::int64_t>::max();

        for (const auto& take : takes)
        {
            // In 64 bits: a root near the ends of the int range must not wrap
            // round to a small distance.
            const auto distance = std::abs ((std::int64_t) take.root - note);

            if (distance > maxDistance)
                continue;

            if (distance < bestDistance || (distance == bestDistance && take.root < *best))
            {
                best = take.root;
                bestDistance = distance;
            }
        }

        return best;
    }
}

//==============================================================================
bool LibraryData::load (const juce::File& folder, juce::Thread* owner)
{
    ok = false;
    count = 0;

    if (! folderHasIndex (folder))
    {
        error = "No se encontraron las muestras en " + folder.getFullPathName();
        return false;
    }

    // Unreadable, oversized or too deeply nested, the index counts as no JSON.
    const auto text = zel::readTextFile (folder.getChildFile ("index.json"), maxIndexBytes);
    const auto index = text ? zel::parseJsonText (*text) : juce::var();

    sampleRate = (double) index.getProperty ("sr", 44100.0);

    const auto credit = index.getProperty ("credit", {});

    if (credit.isObject())
    {
        name       = creditText (credit.getProperty ("name", {}));
        instrument = creditText (credit.getProperty ("instrument", {}));
        bio        = creditText (credit.getProperty ("bio", {}));
        social     = creditText (credit.getProperty ("social", {}));
        social_url = creditText (credit.getProperty ("social_url", {}));
        city       = creditText (credit.getProperty ("city", {}));

        const auto photoFile = fileInSet (folder, credit.getProperty ("photo", {}).toString());

        if (photoFile.existsAsFile())
            photo = readPhoto (photoFile);
    }
    else
    {
        bio = creditText (credit);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto* modeList = index.getProperty ("modes", {}).getArray();

    if (modeList == nullptr)
    {
        error = "index.json sin modos";
        return false;
    }

    // Every file is decoded once, however many entries name it (by whatever
    // path); the entries share its samples.
    std::map<juce::String, std::optional<Sample>> decoded;

    for (const auto& modeObject : *modeList)
    {
        const int mode = modeForKey (modeObject.getProperty ("key", {}).toString());
        const auto* samples = modeObject.getProperty ("samples", {}).getArray();

        if (mode < 0 || samples == nullptr)
            continue;

        for (const auto& entry : *samples)
        {
            if (owner != nullptr && owner->threadShouldExit())
                return false;

            const auto file = fileInSet (folder, entry.getProperty ("f", {}).toString());
            const auto key = zel::resolveLinks (file).getFullPathName();

            auto known = decoded.find (key);

            if (known == decoded.end())
                known = decoded.emplace (key, readTake (formats, file)).first;

            if (const auto& take = known->second)
            {
                modes[mode].push_back (*take);
                modes[mode].back().root = readRoot (entry.getProperty ("root", 40));
                modes[mode].back().dyn = (float) entry.getProperty ("dyn", 0.0);
                ++count;
            }
        }
    }

    if (modes[0].empty())
    {
        error = "Faltan las muestras del modo Largo";
        return false;
    }

    buildNoteMaps();
    ok = true;
    return true;
}

//==============================================================================
void LibraryData::buildNoteMaps()
{
    const auto& largo = modes[0];

    for (int m = 0; m < numModes; ++m)
    {
        for (int n = 0; n < numNotes; ++n)
        {
            auto& map = noteMaps[m][n];
            map.candidates.clear();
            map.sourceMode = m;

            // Exact roots first, the mode's own before Largo's; then one
            // semitone of transposition within the mode, then up to an
            // octave when borrowing Largo takes.
            auto root = nearestRoot (modes[m], n, 0);

            if (! root && m != 0)
            {
                if ((root = nearestRoot (largo, n, 0)))
                    map.sourceMode = 0;
            }

            if (! root)
                root = nearestRoot (modes[m], n, 1);

            if (! root)
            {
                map.sourceMode = 0;
                root = nearestRoot (largo, n, 12);
            }

            if (! root)
                continue;

            const auto& source = modes[map.sourceMode];

            for (int k = 0; k < (int) source.size(); ++k)
                if (source[(size_t) k].root == *root)
                    map.candidates.push_back (k);
        }
    }

    for (int n = 0; n < numNotes; ++n)
    {
        realPartner[n] = -1;

        if (const auto root = nearestRoot (largo, n, 1))
        {
            for (int k = 0; k < (int) largo.size(); ++k)
            {
                if (largo[(size_t) k].root == *root)
                {
                    realPartner[n] = k;
                    break;
                }
            }
        }
    }
}

PickResult LibraryData::pickSample (int mode, int note, float velocity,
                                    std::uint32_t& rngState, const Sample*& lastPicked) const noexcept
{
    PickResult result;

    if (! ok)
        return result;

    mode = juce::jlimit (0, numModes - 1, mode);
    note = juce::jlimit (0, numNotes - 1, note);

    const auto& map = noteMaps[mode][note];

    if (map.candidates.empty())
        return result;

    const auto& takes = modes[map.sourceMode];
    const float target = (velocity - 0.65f) * 12.0f;

    int best = -1, second = -1;
    float bestDistance = 1.0e9f, secondDistance = 1.0e9f;

    for (const int k : map.candidates)
    {
        const float distance = std::abs (takes[(size_t) k].dyn - target);

        if (distance < bestDistance)
        {
            second = best;
            secondDistance = bestDistance;
            best = k;
            bestDistance = distance;
        }
        else if (distance < secondDistance)
        {
            second = k;
            secondDistance = distance;
        }
    }

    // A "dyn" so far off that no distance beats the starting one must still
    // not leave the note without a take (nor index before the list).
    int chosen = best >= 0 ? best : map.candidates.front();

    // Two takes of nearly the same dynamic share the note at random, but the
    // same one never plays twice in a row.
    if (second >= 0 && secondDistance - bestDistance < 3.0f)
    {
        rngState = rngState * 1664525u + 1013904223u;
        chosen = (rngState & 0x10000u) != 0 ? best : second;

        if (&takes[(size_t) chosen] == lastPicked)
            chosen = (chosen == best ? second : best);
    }

    result.sample = &takes[(size_t) chosen];
    result.fellBack = (map.sourceMode == 0 && mode != 0);
    lastPicked = result.sample;

    if (mode == 2 && ! result.fellBack && realPartner[note] >= 0)
        result.partner = &modes[0][(size_t) realPartner[note]];

    return result;
}

//==============================================================================
juce::File userDataFolder()
{
    return dataFolderUnder (zel::userDocumentsFolder());
}

bool folderHasIndex (const juce::File& folder)
{
    // A pipe of that name would block the loader for ever.
    return zel::isRegularFile (folder.getChildFile ("index.json"));
}

juce::File findLibraryFolder()
{
    return findLibraryFolder (zel::userDocumentsFolder(), zel::publicDocumentsFolder());
}

juce::File findLibraryFolder (const juce::File& userDocuments, const juce::File& publicDocuments)
{
    // The variable is trusted as it stands: a wrong folder shows up as the
    // load's error rather than being silently replaced by another set.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KOVA_LIB", {});

    if (fromEnvironment.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment);

    const auto userData = dataFolderUnder (userDocuments);
    juce::Array<juce::File> candidates;

    // Read as any file from outside: a pipe of that name would block the
    // first instrument's construction for ever.
    const auto stored = zel::readTextFile (userData.getChildFile ("carpeta_muestras.txt"), maxStoredPathBytes).value_or ("").trim();

    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored))
        candidates.add (juce::File (stored));

    for (const auto& documents : { userDocuments, publicDocuments })
    {
        const auto root = dataFolderUnder (documents);
        candidates.add (root.getChildFile ("Muestras"));
        candidates.add (root.getChildFile ("KOVA_Muestras"));
        candidates.add (root);
        candidates.add (root.getChildFile ("Muestras").getChildFile ("KOVA_Muestras"));
    }

    for (const auto& candidate : candidates)
        if (folderHasIndex (candidate))
            return candidate;

    return userData.getChildFile ("Muestras");
}

//==============================================================================
SharedLibrary::SharedLibrary()
    : SharedLibrary (findLibraryFolder())
{
}

SharedLibrary::SharedLibrary (const juce::File& initialFolder)
    : juce::Thread ("KOVA muestras")
{
    requestLoad (initialFolder);
    startThread();
}

SharedLibrary::~SharedLibrary()
{
    // A running load notices the exit request before its next take.
    stopThread (stopTimeoutMs);
}

SharedLibrary::InstanceHolder& SharedLibrary::holder()
{
    static InstanceHolder h;
    return h;
}

std::shared_ptr<SharedLibrary> SharedLibrary::getShared()
{
    auto& h = holder();

    // Held while a new library searches and starts, so a second caller waits
    // for it and shares it instead of starting a loader of its own.
    const juce::SpinLock::ScopedLockType sl (h.instanceLock);

    if (auto live = h.instance.lock())
        return live;

    auto made = std::make_shared<SharedLibrary>();
    h.instance = made;
    return made;
}

void SharedLibrary::requestLoad (const juce::File& folder)
{
    {
        const juce::ScopedLock sl (lock);
        requestedFolder = folder;
        requestPending = true;
    }

    // Raised only after the request is recorded, and cleared by the loader
    // only under the lock with nothing pending, so it is never false while a
    // request waits.
    loading = true;
    notify();
}

void SharedLibrary::run()
{
    while (! threadShouldExit())
    {
        juce::File folder;
        bool taken = false;

        {
            const juce::ScopedLock sl (lock);

            if (requestPending)
            {
                folder = requestedFolder;
                requestPending = false;
                taken = true;
            }
            else
            {
                loading = false;
            }
        }

        if (! taken)
        {
            // A notify() sent since the check above leaves the event
            // signalled, so this returns at once and the request is seen.
            wait (-1);
            continue;
        }

        // Whatever a load throws (out of memory above all: a set can hold
        // more than the machine has) fails that load alone; the loader stays
        // to serve the next request.
        std::unique_ptr<LibraryData> set;
        juce::String error;

        try
        {
            set = std::make_unique<LibraryData>();

            if (set->load (folder, this))
            {
                // Room to publish it, made now so that publishing cannot throw.
                const juce::ScopedLock sl (lock);
                loadedSets.reserve (loadedSets.size() + 1);
            }
            else
            {
                error = set->error;
                set.reset();
            }
        }
        catch (const std::bad_alloc&)
        {
            set.reset();
            error = outOfMemoryError;
        }
        catch (...)
        {
            set.reset();
            error = decodingError;
        }

        const juce::ScopedLock sl (lock);
        loadedFolder = folder;
        lastError = error;

        if (set != nullptr)
        {
            current = set.get();
            loadedSets.push_back (std::move (set));
        }

        if (! requestPending)
            loading = false;
    }
}

} // namespace kova
