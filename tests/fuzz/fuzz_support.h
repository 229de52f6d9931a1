#pragma once

// What the fuzz targets share: one-time set-up of a process that fuzzes the
// instrument, and the checks run after every input.
//
// Each target defines LLVMFuzzerTestOneInput (and LLVMFuzzerInitialize,
// which calls initialise()); libFuzzer drives it in the fuzzing build, the
// mutation driver (mutation_driver.cpp) in the ordinary one.

#include "engine/processor.h"

#include <cstddef>
#include <cstdint>

namespace kova::fuzz
{

/** Once per process: JUCE, a private HOME (nothing reaches the real user's
    documents), a small synthesised sample set published as KOVA_LIB, and
    a sample-set folder for the index target. */
void initialise();

/** A private folder, removed when the process ends normally. */
juce::File workFolder();

/** A folder holding one short take, "t.wav", a small photo, "foto.png", and
    every file that the synthesised set's "index.json" names, each a link to
    "t.wav": the names of the seeds resolve, and every load decodes one
    take. */
juce::File setFolder();

/** The instrument every target drives, created on first use with the
    sample set loaded. */
KovaProcessor& processor();

/** Puts the processor back to the same start before each input: factory
    preset 1, compare slot A. */
void resetProcessor();

/** Plays a few notes in every handling the parameters allow and ends the
    process (a crash libFuzzer reports) when an output sample is not finite
    or a parameter holds a value that is not. */
void playAndCheck();

/** Ends the process with a message: a finding. */
[[noreturn]] void fail (const char* what);

} // namespace kova::fuzz
