// Fuzzes loading a user preset file: any bytes as a ".zelp" file, loaded,
// then played. Seeds: the factory presets saved as files.

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kova::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto file = kova::fuzz::workFolder().getChildFile ("fuzzed.zelp");

    if (! file.replaceWithData (data, size))
        kova::fuzz::fail ("cannot write the preset file");

    kova::fuzz::resetProcessor();
    kova::fuzz::processor().presets.loadPresetFile (file);
    kova::fuzz::playAndCheck();
    return 0;
}
