/*
 * Builds small sets on disk, loads them through LibraryData::load and checks what arrives: takes
 * with their padding and level curves, credit texts, the photo, or the error text. The fixture
 * gives each test an empty folder and an unused LibraryData; a test writes takes and an index
 * there, loads, and reads the result. Parameterised fixtures run one such sequence over a table of
 * cases. The tests of interpolation and level lookup skip the disk and build their take in memory
 * with the same padding. The last part feeds the loader files with false headers, links and names
 * leading outside, deep nesting and pipes, and expects bounded work and a set that keeps its good
 * takes.
 */
#include "library_fixture.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/gif_writer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <map>
#include <set>
#include <unistd.h>

namespace kova::test
{
namespace
{

/** Writes an image file, a PNG unless another format is named. */
template <typename Format = juce::PNGImageFormat>
void writeImage (const juce::File& file, const juce::Image& image)
{
    // JUCE opens an existing file for appending, so this helper needs a name that has not been
    // written yet.
    auto out = file.createOutputStream();
    ASSERT_NE (out, nullptr);
    ASSERT_TRUE (Format().writeImageToStream (image, *out));
}

// GoogleTest constructs the fixture anew for each test and each parameter, so neither files nor
// loaded takes carry over from one to the next.
struct SampleSetTest : ::testing::Test
{
    TempFolder dir;
    LibraryData set;

    // The null owner means that no thread can ask this load to stop; the cancelling test calls
    // set.load itself to pass one.
    bool load() { return set.load (dir.folder, nullptr); }

    // Takes the entries separated by commas but without the array's brackets, and lists them under
    // the one mode a set cannot load without.
    void largoIndex (const juce::String& samples)
    {
        writeIndex (dir.folder, "{\"modes\": [{\"key\": \"largo\", \"samples\": [" + samples + "]}]}");
    }
};

//==============================================================================
struct FormatCase { const char* file; bool lossless; };

struct TakeFormats : SampleSetTest, ::testing::WithParamInterface<FormatCase> {};

TEST_P (TakeFormats, ATakeInThisFormatLoads)
{
    const auto& param = GetParam();
    const int frames = 600;
    // At 0.05 radians a sample, one period is about 126 frames, so a level block of 441 frames
    // spans some three and a half periods and its RMS comes close to that of an endless sine.
    const auto audio = makeAudio (frames, [] (int i) { return 0.5f * std::sin ((float) i * 0.05f); });
    ASSERT_TRUE (writeAudioFile (dir / param.file, audio));
    largoIndex (juce::String ("{\"root\": 33, \"dyn\": 2, \"f\": \"") + param.file + "\"}");

    ASSERT_TRUE (load()) << set.error;
    ASSERT_EQ (set.count, 1);
    const auto& take = set.modes[0][0];
    EXPECT_EQ (take.root, 33);
    EXPECT_FLOAT_EQ (take.dyn, 2.0f);

    if (param.lossless)
    {
        ASSERT_EQ (take.length, frames);

        // Sample i of the take sits at data[i + 1], because one zero is kept in front of it.
        for (int i = 0; i < frames; ++i)
            ASSERT_NEAR (take.data[(size_t) i + 1], audio.getSample (0, i), 1.0e-5f) << i;
    }
    else
    {
        // A lossy codec may return extra frames and altered samples, so this branch checks the
        // level instead: a sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
        ASSERT_GE (take.length, frames);
        EXPECT_NEAR (take.peakRms, 0.5f / std::sqrt (2.0f), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P (BasicFormats, TakeFormats,
                          ::testing::Values (FormatCase { "a.wav", true }, FormatCase { "a.aiff", true },
                                             FormatCase { "a.flac", true }, FormatCase { "a.ogg", false }));

//==============================================================================
// Sets that must fail, with the exact text the about box shows.
struct FailureCase
{
    const char* what;
    const char* index;   // nullptr: no "index.json" at all
    const char* error;   // for a missing index, the folder's path follows
};

struct FailingSets : SampleSetTest, ::testing::WithParamInterface<FailureCase> {};

TEST_P (FailingSets, FailWithTheirText)
{
    const auto& param = GetParam();
    // One frame below the shortest take that loads, which is 64 frames, so "short.wav" exists and
    // decodes but gives no take.
    writeTake (dir / "short.wav", 63);
    writeTake (dir / "good.wav", 100);

    if (param.index != nullptr)
        writeIndex (dir.folder, param.index);

    // Without an index the text names the folder that was searched.
    const auto expected = juce::String (param.error) + (param.index != nullptr ? juce::String() : dir.folder.getFullPathName());
    EXPECT_FALSE (load());
    EXPECT_FALSE (set.ok);
    EXPECT_EQ (set.error, expected);
}

// The two texts about the index mark two stages. If "modes" is absent or no array, or the text
// cannot be parsed, the index has no modes; once there is an array, even an empty one, what counts
// is whether a usable Largo take came out of it. Keys match by exact case, so "Largo" gives none.
// GoogleTest allows only letters, digits and underscores in the generated names, hence the
// replaced spaces.
INSTANTIATE_TEST_SUITE_P (
    Index, FailingSets,
    ::testing::Values (
        FailureCase { "no index", nullptr, "No se encontraron las muestras en " },
        FailureCase { "modes is an object", R"({"modes": {"key": "largo", "samples": [{"f": "good.wav"}]}})", "index.json sin modos" },
        FailureCase { "no modes", R"({"sr": 44100})", "index.json sin modos" },
        FailureCase { "not JSON", R"({"modes": [ {"key": "largo", )", "index.json sin modos" },
        FailureCase { "top level array", R"([{"key": "largo", "samples": [{"f": "good.wav"}]}])", "index.json sin modos" },
        FailureCase { "empty modes", R"({"modes": []})", "Faltan las muestras del modo Largo" },
        FailureCase { "capital key", R"({"modes": [{"key": "Largo", "samples": [{"f": "good.wav"}]}]})", "Faltan las muestras del modo Largo" },
        FailureCase { "only short Largo", R"({"modes": [{"key": "largo", "samples": [{"f": "short.wav"}]}]})", "Faltan las muestras del modo Largo" },
        FailureCase { "missing Largo file", R"({"modes": [{"key": "largo", "samples": [{"f": "gone.wav"}]}]})", "Faltan las muestras del modo Largo" },
        FailureCase { "only other modes", R"({"modes": [{"key": "corto", "samples": [{"f": "good.wav"}]},
                                                        {"key": "real", "samples": [{"f": "good.wav"}]}]})", "Faltan las muestras del modo Largo" }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

// The name exists here, so a mere check for existence would accept it; the index has to be a
// regular file, and a directory gives the same text as no index.
TEST_F (SampleSetTest, AnIndexDirectoryCountsAsNoIndex)
{
    (dir / "index.json").createDirectory();
    EXPECT_FALSE (folderHasIndex (dir.folder));
    EXPECT_FALSE (load());
    EXPECT_EQ (set.error, "No se encontraron las muestras en " + dir.folder.getFullPathName());
}

//==============================================================================
struct LengthCase { int frames; int rmsEntries; };  // 0 entries: the take is skipped

struct TakeLengths : SampleSetTest, ::testing::WithParamInterface<LengthCase> {};

// The level curve has one RMS value for every 441 frames begun, so 441 frames give one entry and
// 442 give two.
TEST_P (TakeLengths, DecideLoadingAndTheLevelCurve)
{
    const auto& param = GetParam();
    writeTake (dir / "t.wav", param.frames);
    writeTake (dir / "anchor.wav", 100);  // keeps the set loadable when "t" is skipped
    largoIndex (R"({"f": "anchor.wav"}, {"root": 50, "f": "t.wav"})");

    ASSERT_TRUE (load());

    if (param.rmsEntries == 0)
    {
        EXPECT_EQ (set.count, 1);
        return;
    }

    ASSERT_EQ (set.count, 2);
    const auto& take = set.modes[0][1];
    EXPECT_EQ (take.length, param.frames);
    // The four extra values are one zero before the take and three after it, which let the
    // four-point interpolation read past both ends without a bounds check of its own.
    ASSERT_EQ (take.data.size(), (size_t) param.frames + 4);
    EXPECT_EQ (take.data.front(), 0.0f);

    for (size_t k = take.data.size() - 3; k < take.data.size(); ++k)
        EXPECT_EQ (take.data[k], 0.0f);

    EXPECT_EQ ((int) take.rms.size(), param.rmsEntries);

    // The last block holds only what is left of the take.
    const int lastStart = (param.rmsEntries - 1) * 441;
    double sum = 0.0;

    for (int i = lastStart; i < param.frames; ++i)
        sum += (double) take.data[(size_t) i + 1] * take.data[(size_t) i + 1];

    // The sum is divided by the frames really in the block; dividing by 441 would make a short
    // last block look far too quiet.
    EXPECT_NEAR (take.rms.back(), std::sqrt (sum / (param.frames - lastStart)), 1.0e-6);
    EXPECT_EQ (take.peakRms, *std::max_element (take.rms.begin(), take.rms.end()));
}

INSTANTIATE_TEST_SUITE_P (Edges, TakeLengths,
                          ::testing::Values (LengthCase { 63, 0 }, LengthCase { 64, 1 }, LengthCase { 441, 1 },
                                             LengthCase { 442, 2 }, LengthCase { 882, 2 }, LengthCase { 883, 3 }));

// The last block's single sample of -0.375 must count with its full level, 0.375. Spread over 441
// frames it would come to 0.375 / 21, about 0.018, and the peak would wrongly stay at 0.25.
TEST_F (SampleSetTest, TheSecondBlockOfA442FrameTakeIsItsLastSample)
{
    ASSERT_TRUE (writeAudioFile (dir / "t.wav", makeAudio (442, [] (int i) { return i == 441 ? -0.375f : 0.25f; })));
    largoIndex (R"({"f": "t.wav"})");

    ASSERT_TRUE (load());
    const auto& take = set.modes[0][0];
    ASSERT_EQ (take.rms.size(), 2u);
    EXPECT_FLOAT_EQ (take.rms[0], 0.25f);
    EXPECT_FLOAT_EQ (take.rms[1], 0.375f);
    EXPECT_FLOAT_EQ (take.peakRms, 0.375f);
}

// The curve of a silent take holds true zeros, two of them for 500 frames, while its peak stops at
// 1e-6. A peak is therefore above zero even when it is not the curve's maximum.
TEST_F (SampleSetTest, ASilentTakeKeepsTheLevelFloor)
{
    ASSERT_TRUE (writeAudioFile (dir / "t.wav", makeAudio (500, [] (int) { return 0.0f; })));
    largoIndex (R"({"f": "t.wav"})");

    ASSERT_TRUE (load());
    const auto& rms = set.modes[0][0].rms;
    EXPECT_EQ (std::vector<float> (rms.begin(), rms.end()), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ (set.modes[0][0].peakRms, 1.0e-6f);
}

TEST_F (SampleSetTest, AStereoTakeContributesItsLeftChannel)
{
    // The value function may stay empty because the channel function is used in its place. The
    // right channel is louder and negative: a mix of both would average to -0.25, which the sign
    // in data tells apart from the left channel's 0.25.
    ASSERT_TRUE (writeAudioFile (dir / "s.wav", makeAudio (300, {}, 2, [] (int c, int) { return c == 0 ? 0.25f : -0.75f; })));
    largoIndex (R"({"f": "s.wav"})");

    ASSERT_TRUE (load());
    const auto& take = set.modes[0][0];
    EXPECT_EQ (take.length, 300);
    EXPECT_FLOAT_EQ (take.data[1], 0.25f);
    EXPECT_FLOAT_EQ (take.data[300], 0.25f);
    EXPECT_FLOAT_EQ (take.peakRms, 0.25f);
}

//==============================================================================
TEST_F (SampleSetTest, DefaultsModeKeysAndOrder)
{
    for (auto* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav" })
        writeTake (dir / name, 100);

    (dir / "sub").createDirectory();
    writeTake (dir / "sub/f.wav", 100);

    // Five entries yield takes: "a.wav", "sub/f.wav", "c.wav", "d.wav" and "e.wav". The capital
    // "Corto", the mode without a key, the one without samples and the one whose samples are an
    // object are passed over without failing the set, and so are the absent file and the text file
    // within "real".
    writeIndex (dir.folder, R"({
        "sr": 48000,
        "extra": "ignored",
        "modes": [
            {"key": "largo", "samples": [{"f": "a.wav"}, {"root": 45, "dyn": -2.5, "f": "sub/f.wav"}]},
            {"key": "Corto", "samples": [{"f": "b.wav"}]},
            {"samples": [{"f": "b.wav"}]},
            {"key": "corto"},
            {"key": "corto", "samples": {"f": "b.wav"}},
            {"key": "real", "samples": [{"root": 52, "f": "c.wav"}, {"f": "missing.wav"}, {"f": "notes.txt"}]},
            {"key": "largo", "samples": [{"root": 47.0, "dyn": 1, "f": "d.wav"}]},
            {"key": "corto", "samples": [{"root": 38, "f": "e.wav"}]}
        ]})");
    ASSERT_TRUE ((dir / "notes.txt").replaceWithText ("not audio"));

    ASSERT_TRUE (load()) << set.error;
    EXPECT_TRUE (set.ok);
    EXPECT_TRUE (set.error.isEmpty());
    EXPECT_EQ (set.sampleRate, 48000.0);
    EXPECT_EQ (set.count, 5);

    ASSERT_EQ (set.modes[0].size(), 3u);
    // An entry without "root" gets 40, and one without "dyn" gets 0.
    EXPECT_EQ (set.modes[0][0].root, 40);
    EXPECT_EQ (set.modes[0][0].dyn, 0.0f);
    EXPECT_EQ (set.modes[0][1].root, 45);
    EXPECT_EQ (set.modes[0][1].dyn, -2.5f);
    // The second "largo" block is appended to the first rather than replacing it, and a root
    // written as 47.0 is read as the whole number 47.
    EXPECT_EQ (set.modes[0][2].root, 47);
    EXPECT_EQ (set.modes[0][2].dyn, 1.0f);

    ASSERT_EQ (set.modes[1].size(), 1u);
    EXPECT_EQ (set.modes[1][0].root, 38);
    ASSERT_EQ (set.modes[2].size(), 1u);
    EXPECT_EQ (set.modes[2][0].root, 52);
}

TEST_F (SampleSetTest, TheSampleRateDefaultsTo44100)
{
    writeTake (dir / "a.wav", 100);
    largoIndex (R"({"f": "a.wav"})");
    ASSERT_TRUE (load());
    EXPECT_EQ (set.sampleRate, 44100.0);
}

//==============================================================================
struct CreditCase
{
    const char* what;
    const char* credit;  // the JSON value of "credit", or nullptr for none
    const char* name;
    const char* instrument;
    const char* bio;
    const char* social;
    const char* socialUrl;
    const char* city;
};

struct CreditForms : SampleSetTest, ::testing::WithParamInterface<CreditCase> {};

// All six texts are compared in every case, so a value landing in the wrong field shows up as well
// as one that is lost.
TEST_P (CreditForms, FillTheCreditTexts)
{
    const auto& param = GetParam();
    writeTake (dir / "a.wav", 100);
    // Leaves the key out altogether when there is no credit, which is a different input from a
    // credit that is empty.
    const juce::String credit = param.credit != nullptr ? juce::String ("\"credit\": ") + param.credit + ", " : juce::String();
    writeIndex (dir.folder, "{" + credit + R"("modes": [{"key": "largo", "samples": [{"f": "a.wav"}]}]})");

    ASSERT_TRUE (load());
    // The expected texts hold UTF-8 such as "niña", which JUCE's plain constructor from a char
    // pointer does not take; it expects ASCII.
    EXPECT_EQ (set.name, juce::String::fromUTF8 (param.name));
    EXPECT_EQ (set.instrument, juce::String::fromUTF8 (param.instrument));
    EXPECT_EQ (set.bio, juce::String::fromUTF8 (param.bio));
    EXPECT_EQ (set.social, juce::String::fromUTF8 (param.social));
    EXPECT_EQ (set.social_url, juce::String::fromUTF8 (param.socialUrl));
    EXPECT_EQ (set.city, juce::String::fromUTF8 (param.city));
    EXPECT_FALSE (set.photo.isValid());
}

// A credit that is a bare string or number becomes the bio, while an array leaves all texts empty.
// Inside an object, numbers and booleans take their text form, so true reads "1" and false "0",
// whereas nested objects and arrays read as empty. A photo that does not exist leaves the other
// texts alone.
INSTANTIATE_TEST_SUITE_P (
    Index, CreditForms,
    ::testing::Values (
        CreditCase { "object", R"({"name": "Ana Ruiz", "instrument": "Bajo", "bio": "Toca desde niña.", "social": "@ana",
                                   "social_url": "https://example.com/ana", "city": "Córdoba", "other": 1})",
                     "Ana Ruiz", "Bajo", "Toca desde niña.", "@ana", "https://example.com/ana", "Córdoba" },
        CreditCase { "partial object with a number", R"({"name": "Ana", "city": 1984})", "Ana", "", "", "", "", "1984" },
        CreditCase { "plain string", R"("Una biografía sola")", "", "", "Una biografía sola", "", "", "" },
        CreditCase { "number", "7", "", "", "7", "", "", "" },
        CreditCase { "numbers and true or false in their text form", R"({"name": 12, "instrument": true, "bio": 1.5, "city": false})",
                     "12", "1", "1.5", "", "", "0" },
        CreditCase { "objects and arrays as empty", R"({"name": {"first": "Ana"}, "instrument": ["Bajo"], "bio": {},
                                                      "social": [], "social_url": {"url": "https://example.com"}, "city": [1]})",
                     "", "", "", "", "", "" },
        CreditCase { "array", R"(["Una biografía"])", "", "", "", "", "", "" },
        CreditCase { "missing photo", R"({"name": "Ana", "photo": "nadie.png"})", "Ana", "", "", "", "", "" },
        CreditCase { "absent", nullptr, "", "", "", "", "", "" }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST_F (SampleSetTest, APhotoInASubFolderIsDecoded)
{
    juce::Image image (juce::Image::RGB, 12, 8, true);
    // One coloured pixel off the diagonal on a black picture would expose swapped axes, and PNG
    // keeps its colour exactly.
    image.setPixelAt (3, 2, juce::Colours::orange);
    (dir / "img").createDirectory();
    writeImage (dir / "img/foto.png", image);
    writeTake (dir / "a.wav", 100);
    writeIndex (dir.folder, R"({"credit": {"name": "Ana", "photo": "img/foto.png"},
                                "modes": [{"key": "largo", "samples": [{"f": "a.wav"}]}]})");

    ASSERT_TRUE (load());
    ASSERT_TRUE (set.photo.isValid());
    EXPECT_EQ (set.photo.getWidth(), 12);
    EXPECT_EQ (set.photo.getHeight(), 8);
    EXPECT_EQ (set.photo.getPixelAt (3, 2).getARGB(), juce::Colours::orange.getARGB());
}

TEST_F (SampleSetTest, AnUndecodablePhotoIsNoError)
{
    ASSERT_TRUE ((dir / "foto.png").replaceWithText ("not an image"));
    writeTake (dir / "a.wav", 100);
    writeIndex (dir.folder, R"({"credit": {"photo": "foto.png"}, "modes": [{"key": "largo", "samples": [{"f": "a.wav"}]}]})");

    ASSERT_TRUE (load());
    EXPECT_FALSE (set.photo.isValid());
}

TEST_F (SampleSetTest, NamesLeadingOutOfTheSetFolderAreSkipped)
{
    // A take and a photo that sit beside the set, not in it.
    TempFolder outside;
    writeTake (outside / "stray.wav", 100);
    writeImage (outside / "foto.png", juce::Image (juce::Image::RGB, 4, 4, true));

    // Both temporary folders are made in the same parent, so this relative path really leads to
    // the other folder. The names below would open if they were followed; they are refused for
    // where they lead, not because nothing is there.
    const auto up = "../" + outside.folder.getFileName() + "/";
    writeTake (dir / "a.wav", 100);
    writeIndex (dir.folder, R"({"credit": {"photo": ")" + up + R"(foto.png"},
                                "modes": [{"key": "largo", "samples": [{"f": "a.wav"}, {"f": ")" + up + R"(stray.wav"},
                                                                       {"f": ")" + (outside / "stray.wav").getFullPathName() + R"("}]}]})");

    ASSERT_TRUE (load());
    EXPECT_EQ (set.count, 1);
    EXPECT_FALSE (set.photo.isValid());
}

// The limit is on the name's own bytes in the index and lies between 4096 and 4097: 2045 steps of
// "./" plus "xx.wav" make 4096 and are read, 2046 plus "x.wav" make 4097 and are not. Length alone
// decides, not where the name would end up after its steps are resolved.
TEST_F (SampleSetTest, NamesLongerThanAnyPathTheSystemOpensAreMissingTakes)
{
    struct Case { const char* what; juce::String name; bool read; };

    const Case cases[] = {
        { "a take in folders 1000 deep", juce::String::repeatedString ("d/", 1000) + "x.wav", true },
        { "steps that go nowhere", juce::String::repeatedString ("./", 2045) + "xx.wav", true },
        { "the same, a byte longer", juce::String::repeatedString ("./", 2046) + "x.wav", false },
        { "steps there and back", juce::String::repeatedString ("d/../", 820) + "x.wav", false },
        { "5000 steps into folders that do not exist", juce::String::repeatedString ("a/", 5000) + "x.wav", false },
    };

    // Creates the folders "d/d/..." 1000 deep. The case of steps there and back relies on the
    // topmost "d" too: with it in place that name points at a real file, leaving its 4105 bytes as
    // the reason to skip it.
    ASSERT_TRUE ((dir / cases[0].name).getParentDirectory().createDirectory());
    writeTake (dir / cases[0].name, 100);
    writeTake (dir / "x.wav", 100);
    writeTake (dir / "xx.wav", 100);

    juce::String samples = R"({"root": 20, "f": "x.wav"})";

    // Each case gets a root of its own, 30 plus its index, so the roots found after loading tell
    // which names were read.
    for (int i = 0; i < (int) std::size (cases); ++i)
        samples << ", {\"root\": " << (30 + i) << ", \"f\": \"" << cases[i].name << "\"}";

    largoIndex (samples);
    ASSERT_TRUE (load());

    std::set<int> roots;

    for (const auto& take : set.modes[0])
        roots.insert (take.root);

    for (int i = 0; i < (int) std::size (cases); ++i)
        EXPECT_EQ (roots.count (30 + i) == 1, cases[i].read) << cases[i].what << ", " << cases[i].name.getNumBytesAsUTF8() << " bytes";

    // The plain name of the same "x.wav" loads, which shows that the long names were not skipped
    // because of the file.
    EXPECT_EQ (roots.count (20), 1u);
}

//==============================================================================
TEST_F (SampleSetTest, TheOwnersExitRequestCancelsBetweenTakes)
{
    writeTake (dir / "a.wav", 100);
    largoIndex (R"({"f": "a.wav"}, {"f": "a.wav"})");

    // The thread is never started. Its exit flag can be set all the same, and the loader needs no
    // more than that flag.
    struct Owner : juce::Thread
    {
        Owner() : juce::Thread ("owner") {}
        void run() override {}
    } owner;

    // Set before the load begins, so the outcome does not depend on timing.
    owner.signalThreadShouldExit();
    EXPECT_FALSE (set.load (dir.folder, &owner));
    EXPECT_FALSE (set.ok);
    // Cancelling returns false like a failure but leaves the error empty, and that is how a caller
    // can tell the two apart.
    EXPECT_TRUE (set.error.isEmpty());
    EXPECT_EQ (set.count, 0);
}

//==============================================================================
// Interpolated reads and level lookups on a take built in memory.
Sample takeOf (std::vector<float> samples)
{
    Sample take;
    // The length is taken before the padding goes in. Five samples give a length of 5 and nine
    // values in data, with the same one zero in front and three behind as in a loaded take.
    take.length = (int) samples.size();
    samples.insert (samples.begin(), 0.0f);
    samples.insert (samples.end(), 3, 0.0f);
    take.data = std::move (samples);
    return take;
}

// Catmull-Rom halfway between y1 and y2.
float halfway (float y0, float y1, float y2, float y3)
{
    // At the midpoint the spline's weights are -1/16, 9/16, 9/16 and -1/16, which add up to 1, so
    // a constant signal keeps its level.
    return (-y0 + 9.0f * y1 + 9.0f * y2 - y3) / 16.0f;
}

TEST (SampleReads, WholePositionsReturnTheTakeSamples)
{
    const auto take = takeOf ({ 0.5f, -0.25f, 0.75f, 0.125f, -1.0f });

    for (int i = 0; i < take.length; ++i)
        EXPECT_FLOAT_EQ (take.readInterpolated (i), take.data[(size_t) i + 1]) << i;
}

TEST (SampleReads, HalfPositionsBlendFourNeighboursWithZerosBeyondBothEnds)
{
    const auto take = takeOf ({ 0.5f, -0.25f, 0.75f, 0.125f, -1.0f });

    struct Case { double pos; float expected; };

    // Position 0.5 uses the zero in front as its first neighbour and gives (4.5 - 2.25 - 0.75) /
    // 16 = 0.09375. Position 3.5 needs one zero behind the take and 4.5 needs two.
    for (const auto& c : { Case { 0.5, halfway (0.0f, 0.5f, -0.25f, 0.75f) },
                           Case { 2.5, halfway (-0.25f, 0.75f, 0.125f, -1.0f) },
                           Case { 3.5, halfway (0.75f, 0.125f, -1.0f, 0.0f) },
                           Case { 4.5, halfway (0.125f, -1.0f, 0.0f, 0.0f) } })
        EXPECT_NEAR (take.readInterpolated (c.pos), c.expected, 1.0e-6f) << c.pos;
}

TEST (SampleReads, AStraightLineStaysStraight)
{
    const auto take = takeOf ({ 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f });
    EXPECT_NEAR (take.readInterpolated (2.25), 0.225f, 1.0e-6f);
    EXPECT_NEAR (take.readInterpolated (3.75), 0.375f, 1.0e-6f);
}

TEST (SampleLevels, LookupsClampToTheCurve)
{
    Sample take = takeOf (std::vector<float> (1000, 0.0f));
    // Without a level curve the lookup gives 0 instead of reading an entry.
    EXPECT_EQ (take.rmsAt (100.0), 0.0f);

    take.rms = { 0.1f, 0.2f, 0.3f };

    struct Case { double pos; float expected; };

    // The block is the position divided by 441 and rounded down, so 440.9 is still in block 0 and
    // 441.0 in block 1. 1323 would be block 3 and is held at the last entry, 2. Positions of 1e12
    // either way lie outside the range of int and must end at the same limits.
    for (const auto& c : { Case { -5.0, 0.1f }, Case { -1.0e12, 0.1f }, Case { 0.0, 0.1f }, Case { 440.9, 0.1f },
                           Case { 441.0, 0.2f }, Case { 999.0, 0.3f }, Case { 1323.0, 0.3f }, Case { 1.0e12, 0.3f } })
        EXPECT_EQ (take.rmsAt (c.pos), c.expected) << c.pos;
}

//==============================================================================
// Hostile sets: what a folder fetched from elsewhere may hold.
namespace hostile
{
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (file.loadFileAsData (data));
        return data;
    }

    void putLittleEndian (juce::MemoryBlock& data, size_t at, juce::uint32 value)
    {
        // The lowest byte goes first, as RIFF files store their numbers: 0x30000000 is written as
        // 00 00 00 30.
        for (size_t i = 0; i < 4; ++i)
            data[at + i] = (char) (value >> (8 * i));
    }

    /** A WAV file whose data chunk claims another number of bytes. */
    void claimDataBytes (const juce::File& file, juce::uint32 bytes)
    {
        auto data = bytesOf (file);
        // The size is passed along because the file holds zero bytes, at which a string built from
        // the pointer alone would end.
        const auto text = std::string (static_cast<const char*> (data.getData()), data.getSize());
        const auto chunk = text.find ("data");
        ASSERT_NE (chunk, std::string::npos);
        // In a RIFF chunk the four-byte size follows the four-byte name. The audio and the file's
        // length stay as they are; only the claim changes.
        putLittleEndian (data, chunk + 4, bytes);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    }

    /** A FLAC file whose stream information claims 2^32 - 1 frames. */
    void claimFlacFrames (const juce::File& file)
    {
        auto data = bytesOf (file);
        ASSERT_EQ (std::string (static_cast<const char*> (data.getData()), 4), "fLaC");
        // The stream information starts at byte 8, after the marker and a block header, and its
        // frame count begins in the lower half of byte 21. The upper half belongs to the sample
        // format and has to survive, hence the mask.
        data[21] = (char) (data[21] & 0xf0);   // the top four of the 36 bits

        for (size_t i = 22; i < 26; ++i)
            data[i] = (char) 0xff;

        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    }

    /** A GIF whose first image declares the given size, with one pixel of data. */
    void writeGif (const juce::File& file, int width, int height)
    {
        juce::MemoryOutputStream out;
        out << "GIF89a";
        // JUCE writes shorts lowest byte first, which is the order GIF uses, and 20000 still fits
        // a signed short.
        out.writeShort ((short) width);
        out.writeShort ((short) height);
        out.writeByte ((char) 0x80);   // a global palette of two colours
        out.writeByte (0);
        out.writeByte (0);

        for (const int c : { 0, 0, 0, 255, 128, 0 })
            out.writeByte ((char) c);

        out << ",";
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort ((short) width);
        out.writeShort ((short) height);
        out.writeByte (0);

        for (const int b : { 2, 2, 0x4c, 0x01, 0, (int) ';' })   // code size, one block of image data, the end
            out.writeByte ((char) b);

        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }
}

struct ClaimCase
{
    const char* what;
    // The extension chooses the format the take is written in before it is damaged.
    const char* file;
    std::function<void (const juce::File&)> damage;
};

struct TakeClaims : SampleSetTest, ::testing::WithParamInterface<ClaimCase> {};

// A take is bounded by what its file holds, whatever its header claims: a
// 1 kB file claiming 2^28 frames must not take a gigabyte.
TEST_P (TakeClaims, AreBoundedByTheFile)
{
    const auto& param = GetParam();
    const auto file = dir / param.file;
    ASSERT_TRUE (writeAudioFile (file, makeAudio (300, [] (int i) { return (float) (i % 50) / 100.0f; })));
    param.damage (file);
    largoIndex (juce::String ("{\"f\": \"") + param.file + "\"}");

    ASSERT_TRUE (load()) << set.error;
    ASSERT_EQ (set.count, 1);
    const auto& take = set.modes[0][0];

    // The frames that are there are all read, and a file of a few hundred
    // bytes makes a take of a few megabytes at most.
    ASSERT_LT (file.getSize(), 2000);
    // At three bytes a frame, the file size divided by three estimates its frames, and the 20
    // taken off allow for bytes that are not audio. A file of 900 bytes must give at least 280
    // frames; from 960 bytes on, the 300 frames written are the bound.
    EXPECT_GE (take.length, juce::jmin (300, (int) (file.getSize() / 3) - 20));
    // About two million frames, or 8 MiB as floats, far below what the headers claim.
    EXPECT_LE (take.length, 2 << 20);

    // Stops at 200 because the shortened WAV loses its last 300 bytes, which are 100 frames of 24
    // bits.
    for (int i = 0; i < juce::jmin (take.length, 200); ++i)
        ASSERT_NEAR (take.data[(size_t) i + 1], (float) (i % 50) / 100.0f, 1.0e-5f) << i;
}

// The claim is in bytes, so 2^28 frames of three bytes are written as 3 << 28. The caret is
// replaced as well as the spaces, since test names may not contain it.
INSTANTIATE_TEST_SUITE_P (
    Headers, TakeClaims,
    ::testing::Values (
        ClaimCase { "a WAV claiming 2^28 frames", "a.wav", [] (const juce::File& f) { hostile::claimDataBytes (f, 3u << 28); } },
        ClaimCase { "a WAV claiming 2^31 frames", "b.wav", [] (const juce::File& f) { hostile::claimDataBytes (f, 0xfffffffcu); } },
        ClaimCase { "a WAV cut short", "c.wav", [] (const juce::File& f) { ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), f.getSize() - 300), 0); } },
        ClaimCase { "a FLAC claiming 2^32 frames", "d.flac", [] (const juce::File& f) { hostile::claimFlacFrames (f); } }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').replaceCharacter ('^', 'e').toStdString(); });

TEST_F (SampleSetTest, SamplesThatAreNotFiniteBecomeSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The positions fall in both level blocks: 3, 10 and 99 in the first, 450 in the second. A
    // single NaN left in a block would turn its whole RMS into NaN.
    const std::map<int, float> poison { { 3, nan }, { 10, inf }, { 99, -inf }, { 450, nan } };

    // A float WAV holds any bit pattern.
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::OutputStream> out ((dir / "f.wav").createOutputStream().release());
        ASSERT_NE (out, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created, and if creation fails the stream
        // still belongs to the caller. Letting go after the check therefore avoids both a leak and
        // a double delete.
        out.release();

        auto audio = makeAudio (500, [&] (int i) { return poison.count (i) != 0 ? poison.at (i) : 0.25f; });
        // The writer is destroyed at the end of this block, which completes the file before the
        // set is loaded.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
    largoIndex (R"({"f": "f.wav"})");

    ASSERT_TRUE (load());
    const auto& take = set.modes[0][0];
    ASSERT_EQ (take.length, 500);

    // Only the poisoned samples change, to zero. Their neighbours keep 0.25 exactly, as a float
    // file stores it without rounding.
    for (int i = 0; i < take.length; ++i)
        ASSERT_EQ (take.data[(size_t) i + 1], poison.count (i) != 0 ? 0.0f : 0.25f) << i;

    for (const float level : take.rms)
        EXPECT_TRUE (std::isfinite (level));

    EXPECT_TRUE (std::isfinite (take.peakRms));
}

TEST_F (SampleSetTest, AFileListedManyTimesIsDecodedOnce)
{
    writeTake (dir / "t.wav", 1000);
    (dir / "sub").createDirectory();
    ASSERT_TRUE ((dir / "t.wav").createSymbolicLink (dir / "alias.wav", true));

    // 2000 entries under four names of the same file, at roots and levels of their own.
    juce::String samples;

    // The spellings take turns, so recognising a file needs more than comparing names: "./" and
    // "sub/.." must be resolved, and the link followed to its target.
    for (int i = 0; i < 2000; ++i)
    {
        const char* names[] = { "t.wav", "./t.wav", "sub/../t.wav", "alias.wav" };
        samples << (i > 0 ? "," : "") << "{\"root\": " << (20 + i % 60) << ", \"dyn\": " << (i % 7)
                << ", \"f\": \"" << names[i % 4] << "\"}";
    }

    largoIndex (samples);

    ASSERT_TRUE (load());
    ASSERT_EQ (set.count, 2000);
    const auto& first = set.modes[0][0];

    for (const auto& take : set.modes[0])
    {
        // Equal addresses, not just equal contents, show that the entries share one buffer for the
        // audio and one for the levels.
        ASSERT_EQ (take.data.data(), first.data.data());
        ASSERT_EQ (take.rms.data(), first.rms.data());
        ASSERT_EQ (take.length, 1000);
    }

    // Root and level still belong to the entry: the last one has root 20 + 19 = 39 and level 4,
    // and it came in through the link.
    EXPECT_EQ (set.modes[0][1999].root, 20 + 1999 % 60);
    EXPECT_EQ (set.modes[0][1999].dyn, (float) (1999 % 7));
}

TEST_F (SampleSetTest, LinksLeadingOutOfTheSetFolderAreRefused)
{
    TempFolder outside;
    writeTake (outside / "stray.wav", 100);
    writeImage (outside / "foto.png", juce::Image (juce::Image::RGB, 4, 4, true));

    writeTake (dir / "a.wav", 100);
    ASSERT_TRUE ((outside / "stray.wav").createSymbolicLink (dir / "link.wav", true));
    // Here the folder is the link, so "elsewhere/stray.wav" has no ".." in it and looks like a
    // path inside the set; the link has to be resolved to see where it ends.
    ASSERT_TRUE (outside.folder.createSymbolicLink (dir / "elsewhere", true));
    ASSERT_TRUE ((outside / "foto.png").createSymbolicLink (dir / "foto.png", true));
    ASSERT_TRUE ((dir / "a.wav").createSymbolicLink (dir / "inside.wav", true));

    writeIndex (dir.folder, R"({"credit": {"photo": "foto.png"},
                                "modes": [{"key": "largo", "samples": [{"f": "a.wav"}, {"f": "link.wav"}, {"f": "elsewhere/stray.wav"},
                                                                       {"root": 50, "f": "inside.wav"}]}]})");

    ASSERT_TRUE (load());
    ASSERT_EQ (set.count, 2);
    EXPECT_EQ (set.modes[0][1].root, 50);   // a link that stays inside is followed
    EXPECT_FALSE (set.photo.isValid());
}

TEST_F (SampleSetTest, PhotosDeclaringMorePixelsThanAnyPhotoAreNotDecoded)
{
    writeTake (dir / "a.wav", 100);

    // Each a set of its own; a photo refused is no error.
    const auto loadWithPhoto = [this] (const juce::String& name)
    {
        // Rewrites the index on every call, while the take and the photos written so far stay in
        // the folder. Loading into a new LibraryData means that a photo found came from this load.
        writeIndex (dir.folder, R"({"credit": {"photo": ")" + name + R"("}, "modes": [{"key": "largo", "samples": [{"f": "a.wav"}]}]})");
        LibraryData withPhoto;
        EXPECT_TRUE (withPhoto.load (dir.folder, nullptr));
        return withPhoto.photo;
    };

    // A whole picture: one whose codes stop short of its size is damaged.
    const auto smallGif = gifFromImage (juce::Image (juce::Image::RGB, 5, 3, true));
    ASSERT_TRUE ((dir / "small.gif").replaceWithData (smallGif.getData(), smallGif.getSize()));
    const auto small = loadWithPhoto ("small.gif");
    ASSERT_TRUE (small.isValid());
    EXPECT_EQ (small.getWidth(), 5);
    EXPECT_EQ (small.getHeight(), 3);

    writeImage<juce::JPEGImageFormat> (dir / "foto.jpg", juce::Image (juce::Image::RGB, 7, 6, true));
    EXPECT_EQ (loadWithPhoto ("foto.jpg").getWidth(), 7);

    // 20000 x 20000 pixels would take more than a gigabyte to decode into.
    hostile::writeGif (dir / "huge.gif", 20000, 20000);
    // The file itself has just 35 bytes, so the refusal has to rest on the size it declares, not
    // on the size of the file.
    EXPECT_FALSE (loadWithPhoto ("huge.gif").isValid());
}

TEST_F (SampleSetTest, RootsBeyondTheIntRangeSaturate)
{
    writeTake (dir / "a.wav", 100);
    // 1e400 is beyond even a double and becomes infinity, which ends at the largest int like 1e10.
    // -2147483648 is the smallest int itself and needs no clamping.
    largoIndex (R"({"root": 40, "f": "a.wav"}, {"root": 1e10, "f": "a.wav"}, {"root": -1e10, "f": "a.wav"},
                   {"root": -2147483648, "f": "a.wav"}, {"root": 1e400, "f": "a.wav"})");

    ASSERT_TRUE (load());
    ASSERT_EQ (set.count, 5);
    EXPECT_EQ (set.modes[0][1].root, std::numeric_limits<int>::max());
    EXPECT_EQ (set.modes[0][2].root, std::numeric_limits<int>::min());
    EXPECT_EQ (set.modes[0][3].root, std::numeric_limits<int>::min());
    EXPECT_EQ (set.modes[0][4].root, std::numeric_limits<int>::max());

    // None of them is near any note: the low notes find no take.
    EXPECT_TRUE (set.noteMaps[0][0].candidates.empty());
    // The candidates are indices into the mode's takes, so 0 is the take with root 40. The
    // distance from note 28 to the smallest int does not fit an int, so a plain int subtraction
    // would overflow and could make that take seem near.
    EXPECT_EQ (set.noteMaps[0][28].candidates, std::vector<int> { 0 });
}

TEST_F (SampleSetTest, AnIndexNestedTooDeeplyIsUnreadable)
{
    writeTake (dir / "a.wav", 100);
    const auto deep = juce::String::repeatedString ("[", 70000) + juce::String::repeatedString ("]", 70000);

    // The second text has a proper Largo mode and nests deeply only under a key the loader has no
    // use for; even so the whole index is refused, with the same text as one that cannot be
    // parsed.
    for (const auto& text : { deep, R"({"modes": [{"key": "largo", "samples": [{"f": "a.wav"}]}], "x": )" + deep + "}" })
    {
        writeIndex (dir.folder, text);
        EXPECT_FALSE (load());
        EXPECT_EQ (set.error, "index.json sin modos");
    }

    // As deep as a set may nest, it loads.
    const auto nested = juce::String::repeatedString ("[", 60) + juce::String::repeatedString ("]", 60);
    writeIndex (dir.folder, R"({"modes": [{"key": "largo", "samples": [{"f": "a.wav"}]}], "x": )" + nested + "}");
    EXPECT_TRUE (load()) << set.error;
}

TEST_F (SampleSetTest, PipesAreNotRead)
{
    writeTake (dir / "a.wav", 100);

    {
        // A pipe named as a take is skipped without waiting on it.
        FifoProbe pipe (dir / "pipe.wav");
        ASSERT_TRUE (pipe.wasMade());
        // The pipe comes first, so the take after it can load only if the pipe was passed over.
        // Opening a pipe for reading normally blocks until somebody opens it for writing, which
        // nobody here does.
        largoIndex (R"({"f": "pipe.wav"}, {"f": "a.wav"})");
        ASSERT_TRUE (load());
        EXPECT_EQ (set.count, 1);
        EXPECT_FALSE (pipe.wasOpened());
    }

    // The regular index has to go first, since the pipe is made under the same name.
    ASSERT_TRUE ((dir / "index.json").deleteFile());
    FifoProbe pipe (dir / "index.json");
    ASSERT_TRUE (pipe.wasMade());
    EXPECT_FALSE (folderHasIndex (dir.folder));
    EXPECT_FALSE (load());
    // A pipe in place of the index counts as no index at all, just as a directory does, so the
    // text names the folder.
    EXPECT_EQ (set.error, "No se encontraron las muestras en " + dir.folder.getFullPathName());
    EXPECT_FALSE (pipe.wasOpened());
}

} // namespace
} // namespace kova::test
