// Fuzzes loading a sample set: any bytes as "index.json" in a folder that
// holds one short take (under every name the synthesised set uses) and a
// photo; the loaded set then serves take choices and reads. Seeds: the
// synthesised set's own "index.json".

#include "tests/fuzz/fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kova::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto folder = kova::fuzz::setFolder();

    if (! folder.getChildFile ("index.json").replaceWithData (data, size))
        kova::fuzz::fail ("cannot write index.json");

    kova::LibraryData set;

    if (! set.load (folder, nullptr))
        return 0;

    if (set.count != (int) (set.modes[0].size() + set.modes[1].size() + set.modes[2].size()))
        kova::fuzz::fail ("the take count does not match the takes");

    std::uint32_t rng = 12345;
    const kova::Sample* last = nullptr;
    float sum = 0.0f;

    for (int mode = 0; mode < kova::LibraryData::numModes; ++mode)
    {
        for (int note = 0; note < kova::LibraryData::numNotes; note += 3)
        {
            const auto pick = set.pickSample (mode, note, (float) note / 127.0f, rng, last);

            for (const auto* take : { pick.sample, pick.partner })
                if (take != nullptr)
                    sum += take->readInterpolated (0.5 * take->length) + take->rmsAt (take->length - 1);
        }
    }

    if (! std::isfinite (sum))
        kova::fuzz::fail ("a take reads a value that is not finite");

    return 0;
}
