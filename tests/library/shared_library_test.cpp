#include "library_fixture.h"
#include "engine/processor.h"
#include "tests/support/address_space.h"
#include "tests/support/fifo_probe.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kova::test
{
namespace
{

/** Sets (or, with nullptr, unsets) an environment variable for one scope. */
struct ScopedEnv
{
    // Only the pointer to the name is kept, so the name must outlive the guard; the string
    // literals used here do. Guards on the same variable nest, because destruction in reverse
    // order brings back each earlier value in turn.
    ScopedEnv (const char* nameIn, const char* value) : name (nameIn)
    {
        // The old value is copied before setenv runs, since the pointer getenv returns may not
        // survive a change to the environment.
        if (const char* old = std::getenv (name))
            previous = old;

        // setenv copies the value, so callers may pass toRawUTF8() of a temporary string that is
        // gone once the constructor's statement ends.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnv()
    {
        // The optional tells a variable that was unset from one that was set but empty, and each
        // is restored as it was.
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// Counts this process's threads by the name the Linux kernel holds for them. That name is cut to
// 15 characters, so a longer argument would never match; "KOVA muestras" has 13 and fits.
int threadsNamed (const std::string& name)
{
    int n = 0;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        // A thread can end between being listed and being read. Its file then yields no line, and
        // it is not counted.
        std::ifstream comm (task.path() / "comm");
        std::string line;

        if (std::getline (comm, line) && line == name)
            ++n;
    }

    return n;
}

/** The process's virtual memory size in bytes. */
std::vector<juce::String> creditNames (SharedLibrary& library)
{
    const juce::ScopedLock sl (library.lock);
    std::vector<juce::String> names;

    for (const auto& set : library.loadedSets)
        names.push_back (set->name);

    return names;
}

//==============================================================================
// The search over given documents folders. Folder tokens: "U:" and "P:" are
// NUBARO/KOVA under the user's and the public documents, "X:" lies outside
// both; a trailing "!" makes "index.json" a directory instead of a file.
struct SearchCase
{
    // Becomes the test's name once spaces are turned into underscores, so it must be unique and
    // hold only letters, digits and spaces.
    const char* what;
    // An empty string is a case of its own: the variable is then set, but has no content.
    const char* env;      // nullptr: unset
    const char* stored;   // content of carpeta_muestras.txt, with {X:...} tokens; nullptr: no file
    // Tokens of the folders that get an index before the search runs. Folders named only in env,
    // stored or expected are not created for the case.
    std::vector<const char*> indexed;
    const char* expected;
};

struct FolderSearch : ::testing::TestWithParam<SearchCase>
{
    TempFolder user, pub, outside;

    // Turns a token into a path without touching the disk. "U:Muestras!" loses its "!", leaves
    // "Muestras" after the colon and gives NUBARO/KOVA/Muestras under the user's folder.
    juce::File resolve (juce::String token) const
    {
        token = token.trimCharactersAtEnd ("!");
        const auto rest = token.fromFirstOccurrenceOf (":", false, false);
        const auto base = token.startsWith ("U:") ? user.folder.getChildFile ("NUBARO/KOVA")
                        : token.startsWith ("P:") ? pub.folder.getChildFile ("NUBARO/KOVA")
                                                  : outside.folder;
        // A bare "U:", "P:" or "X:" stands for the base folder itself.
        return rest.isEmpty() ? base : base.getChildFile (rest);
    }

    // Replaces one distinct token per pass until no "{" is left, so case texts must close every
    // brace and the temporary paths must contain none. Text around a token stays: "  {X:set}\r\n"
    // keeps its blanks and line break, which is what that case is about.
    juce::String expand (juce::String text) const
    {
        while (text.contains ("{"))
        {
            const auto token = text.fromFirstOccurrenceOf ("{", false, false).upToFirstOccurrenceOf ("}", false, false);
            text = text.replace ("{" + token + "}", resolve (token).getFullPathName());
        }

        return text;
    }
};

TEST_P (FolderSearch, FindsTheFolderInOrder)
{
    const auto& c = GetParam();

    for (const auto* token : c.indexed)
    {
        const auto index = resolve (token).getChildFile ("index.json");
        // Both create calls also make the missing parent folders. The file form is given minimal
        // content, while the directory form only occupies the name.
        ASSERT_TRUE (juce::String (token).endsWith ("!") ? index.createDirectory().wasOk()
                                                         : (index.create().wasOk() && index.replaceWithText ("{}")));
    }

    if (c.stored != nullptr)
    {
        // Creating the file also creates NUBARO/KOVA, which need not exist yet when a case puts no
        // index under the user's documents.
        const auto file = user.folder.getChildFile ("NUBARO/KOVA/carpeta_muestras.txt");
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (file.replaceWithText (expand (c.stored)));
    }

    // Set last, so the guard covers just the search. The expanded temporary lives until the
    // constructor returns, which is long enough.
    const ScopedEnv env ("KOVA_LIB", c.env != nullptr ? expand (c.env).toRawUTF8() : nullptr);

    EXPECT_EQ (findLibraryFolder (user.folder, pub.folder).getFullPathName(), resolve (c.expected).getFullPathName());
}

// Most cases set one candidate against the next in rank, so swapping two neighbours in the search
// makes a case fail. The resulting order is the environment, the stored path, then Muestras,
// KOVA_Muestras, the root and Muestras/KOVA_Muestras under the user's documents, then the public
// documents. With no index anywhere the answer is still U:Muestras.
INSTANTIATE_TEST_SUITE_P (
    Order, FolderSearch,
    ::testing::Values (
        SearchCase { "env wins without an index", "{X:none}", "{X:set}", { "X:set", "U:Muestras" }, "X:none" },
        SearchCase { "empty env counts as unset", "", nullptr, { "U:Muestras" }, "U:Muestras" },
        SearchCase { "stored absolute path with line break", nullptr, "  {X:set}\r\n", { "X:set", "U:Muestras" }, "X:set" },
        SearchCase { "stored relative path is ignored", nullptr, "set", { "X:set", "U:KOVA_Muestras" }, "U:KOVA_Muestras" },
        SearchCase { "stored folder without index is skipped", nullptr, "{X:empty}", { "P:" }, "P:" },
        SearchCase { "Muestras before KOVA_Muestras", nullptr, nullptr, { "U:KOVA_Muestras", "U:Muestras" }, "U:Muestras" },
        SearchCase { "KOVA_Muestras before the root", nullptr, nullptr, { "U:", "U:KOVA_Muestras" }, "U:KOVA_Muestras" },
        SearchCase { "the root before the nested folder", nullptr, nullptr, { "U:Muestras/KOVA_Muestras", "U:" }, "U:" },
        SearchCase { "the nested folder", nullptr, nullptr, { "U:Muestras/KOVA_Muestras" }, "U:Muestras/KOVA_Muestras" },
        SearchCase { "user documents before public", nullptr, nullptr, { "P:Muestras", "U:Muestras/KOVA_Muestras" }, "U:Muestras/KOVA_Muestras" },
        SearchCase { "public documents", nullptr, nullptr, { "P:KOVA_Muestras" }, "P:KOVA_Muestras" },
        SearchCase { "an index directory does not count", nullptr, nullptr, { "U:Muestras!", "P:Muestras" }, "P:Muestras" },
        SearchCase { "nothing found falls back", nullptr, "{X:empty}", {}, "U:Muestras" }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (FolderSearchDocuments, TheUsersDocumentsFolderComesFromHome)
{
    TempFolder home, elsewhere;
    // HOME and XDG_CONFIG_HOME both point into the temporary home, so a lookup through either
    // stays there. KOVA_LIB is unset because a value from the calling shell would win over
    // everything tested below.
    const ScopedEnv homeEnv ("HOME", home.folder.getFullPathName().toRawUTF8());
    const ScopedEnv configEnv ("XDG_CONFIG_HOME", (home / ".config").getFullPathName().toRawUTF8());
    const ScopedEnv libEnv ("KOVA_LIB", nullptr);

    EXPECT_EQ (userDataFolder(), home / "Documents/NUBARO/KOVA");

    writeSmallSet (home / "Documents/NUBARO/KOVA/KOVA_Muestras", "A");
    EXPECT_EQ (findLibraryFolder(), home / "Documents/NUBARO/KOVA/KOVA_Muestras");

    // The stored choice is read from the user's data folder.
    writeSmallSet (elsewhere.folder, "B");
    // The data folder already exists, because the set above was written beneath it. The stored
    // path must now win over that set's KOVA_Muestras.
    ASSERT_TRUE ((home / "Documents/NUBARO/KOVA/carpeta_muestras.txt").replaceWithText (elsewhere.folder.getFullPathName()));
    EXPECT_EQ (findLibraryFolder(), elsewhere.folder);

    // A documents folder moved through the desktop's user directories.
    ASSERT_TRUE ((home / "Papeles").createDirectory().wasOk());
    ASSERT_TRUE ((home / ".config").createDirectory().wasOk());
    // The entry is written with $HOME, so it leads to Papeles only if the redirected home is used
    // to expand it.
    ASSERT_TRUE ((home / ".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papeles\"\n"));
    EXPECT_EQ (userDataFolder(), home / "Papeles/NUBARO/KOVA");

    // The folder is never created: the variable decides even then. This guard ends before libEnv,
    // so the variable goes back to unset first and then to its value from before the test.
    const ScopedEnv set ("KOVA_LIB", (home / "anywhere").getFullPathName().toRawUTF8());
    EXPECT_EQ (findLibraryFolder(), home / "anywhere");
}

TEST (FolderSearchDocuments, ARelativeEnvironmentFolderIsTakenFromTheWorkingFolder)
{
    TempFolder work, user, pub;
    // The working folder is shared by the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (work.folder.setAsCurrentWorkingDirectory());

    {
        // Neither folder exists, so "sets/.." has to be resolved from the text of the path alone,
        // leaving "mine" under the working folder.
        const ScopedEnv env ("KOVA_LIB", "sets/../mine");
        EXPECT_EQ (findLibraryFolder (user.folder, pub.folder), work / "mine");
    }

    previous.setAsCurrentWorkingDirectory();
}

TEST (FolderSearchDocuments, AStoredChoiceThatIsAPipeIsNotRead)
{
    TempFolder user, pub;
    writeSmallSet (user / "NUBARO/KOVA/Muestras", "A");
    const ScopedEnv env ("KOVA_LIB", nullptr);

    // The first instrument's construction would wait on it for ever.
    FifoProbe pipe (user / "NUBARO/KOVA/carpeta_muestras.txt");
    // Without the pipe there would be no stored choice at all, and the checks below would pass
    // without testing anything.
    ASSERT_TRUE (pipe.wasMade());
    EXPECT_EQ (findLibraryFolder (user.folder, pub.folder), user / "NUBARO/KOVA/Muestras");
    // The right folder alone would not show that the pipe was left alone; this checks that the
    // search did not open it on the way.
    EXPECT_FALSE (pipe.wasOpened());
}

TEST (FolderSearchDocuments, FolderHasIndexWantsARegularFile)
{
    TempFolder dir;
    EXPECT_FALSE (folderHasIndex (dir.folder));
    ASSERT_TRUE ((dir / "index.json").createDirectory().wasOk());
    EXPECT_FALSE (folderHasIndex (dir.folder));
    // The directory has to go before a regular file can take the same name.
    ASSERT_TRUE ((dir / "index.json").deleteRecursively());
    ASSERT_TRUE ((dir / "index.json").replaceWithText ("{}"));
    EXPECT_TRUE (folderHasIndex (dir.folder));
    EXPECT_FALSE (folderHasIndex (dir / "missing"));
}

//==============================================================================
TEST (SharedLibraryLoads, TheFirstLoadIsPublished)
{
    TempFolder setA;
    writeSmallSet (setA.folder, "A");

    SharedLibrary library (setA.folder);

    // The loader may finish before this thread looks, so what is checked is
    // the flag's sequence: it never reads false before the set is published,
    // and once it is false the published set stays the same.
    LibraryData* seen = nullptr;
    ASSERT_TRUE (waitUntil ([&]
    {
        // The flag must be read before the pointer. The other way round, the loader could publish
        // and drop the flag between the two reads, and a correct library would show a null pointer
        // together with loading false.
        const bool loading = library.loading.load();
        auto* published = library.current.load();

        EXPECT_TRUE (loading || published != nullptr);

        if (seen != nullptr)
            EXPECT_EQ (published, seen);

        if (! loading)
            seen = published;

        return ! loading;
    }));

    auto* set = library.current.load();
    EXPECT_EQ (set, seen);
    ASSERT_NE (set, nullptr);
    EXPECT_TRUE (set->ok);
    EXPECT_EQ (set->name, "A");

    // Unlike the two atomics read above, these fields are plain data shared with the loader and
    // need the lock.
    const juce::ScopedLock sl (library.lock);
    EXPECT_EQ (library.loadedFolder, setA.folder);
    EXPECT_TRUE (library.lastError.isEmpty());
    EXPECT_FALSE (library.requestPending);
    // Must hold before the element is accessed below. The published raw pointer is the one owned
    // by this entry.
    ASSERT_EQ (library.loadedSets.size(), 1u);
    EXPECT_EQ (library.loadedSets[0].get(), set);
}

TEST (SharedLibraryLoads, NoSetFoundLeavesNothingPublished)
{
    TempFolder empty;

    SharedLibrary library (empty.folder);
    ASSERT_TRUE (waitIdle (library));

    EXPECT_EQ (library.current.load(), nullptr);
    const juce::ScopedLock sl (library.lock);
    EXPECT_EQ (library.lastError, "No se encontraron las muestras en " + empty.folder.getFullPathName());
    // The folder is recorded although its load failed, so loadedFolder names the last folder
    // tried, not the source of a published set.
    EXPECT_EQ (library.loadedFolder, empty.folder);
    EXPECT_TRUE (library.loadedSets.empty());
}

TEST (SharedLibraryLoads, AFailedReloadKeepsTheEarlierSet)
{
    TempFolder setA, broken;
    writeSmallSet (setA.folder, "A");
    // Here "modes" is an empty object with no mode to load, which leads to the "index.json sin
    // modos" error checked below.
    writeIndex (broken.folder, R"({"modes": {}})");

    SharedLibrary library (setA.folder);
    ASSERT_TRUE (waitIdle (library));
    auto* first = library.current.load();
    ASSERT_NE (first, nullptr);

    {
        // Holding the library's lock keeps the loader from taking the request,
        // so the flag is seen raised while the request waits.
        const juce::ScopedLock sl (library.lock);
        // juce::CriticalSection is re-entrant, so this thread can make the request while it holds
        // the lock. The block must end before waitIdle, as the loader needs the lock to go on.
        library.requestLoad (broken.folder);
        EXPECT_TRUE (library.loading);
        EXPECT_TRUE (library.requestPending);
    }

    ASSERT_TRUE (waitIdle (library));

    EXPECT_EQ (library.current.load(), first);
    EXPECT_EQ (first->name, "A");
    EXPECT_EQ (first->modes[0].size(), 1u);

    const juce::ScopedLock sl (library.lock);
    EXPECT_EQ (library.lastError, "index.json sin modos");
    // After a failure the two differ on purpose of the check: loadedFolder is the broken folder,
    // while current still points to the set from setA.
    EXPECT_EQ (library.loadedFolder, broken.folder);
    EXPECT_EQ (library.loadedSets.size(), 1u);
}

TEST (SharedLibraryLoads, ReloadingAFolderMakesANewSetAndKeepsTheOld)
{
    TempFolder setA;
    writeSmallSet (setA.folder, "A");

    SharedLibrary library (setA.folder);
    ASSERT_TRUE (waitIdle (library));
    auto* first = library.current.load();
    // A raw pointer into the first set, kept across the reload to show that replacing the current
    // set does not free the earlier one.
    const Sample* take = &first->modes[0][0];

    library.requestLoad (setA.folder);
    ASSERT_TRUE (waitIdle (library));

    auto* second = library.current.load();
    EXPECT_NE (second, first);
    EXPECT_EQ (creditNames (library), (std::vector<juce::String> { "A", "A" }));
    EXPECT_EQ (take->length, 200);  // the older set is still alive
}

TEST (SharedLibraryLoads, RequestsDuringALoadKeepOnlyTheNewest)
{
    TempFolder setA, setB, setC;
    writeSmallSet (setA.folder, "A", 50);
    writeSmallSet (setB.folder, "B");
    writeSmallSet (setC.folder, "C", 50);

    SharedLibrary library (setA.folder);

    // Once the loader has taken A, holding the lock keeps A's result from
    // being recorded, so both requests surely arrive while A is loading.
    ASSERT_TRUE (waitUntil ([&] { const juce::ScopedLock sl (library.lock); return ! library.requestPending; }));
    {
        const juce::ScopedLock sl (library.lock);
        // B is still waiting when C arrives and is replaced by it. The set already being loaded is
        // not dropped, hence the names "A", "C" below with no "B".
        library.requestLoad (setB.folder);
        library.requestLoad (setC.folder);
        EXPECT_TRUE (library.loading);
    }

    // "loading" may only drop once the last request is done: watch it
    // closely, so a drop between A and C is seen.
    while (library.loading)
        std::this_thread::yield();

    {
        const juce::ScopedLock sl (library.lock);
        EXPECT_EQ (library.loadedFolder, setC.folder);
        EXPECT_FALSE (library.requestPending);
    }

    EXPECT_EQ (creditNames (library), (std::vector<juce::String> { "A", "C" }));
    EXPECT_EQ (library.current.load()->name, "C");
}

//==============================================================================
struct ProcessWideLibrary : ::testing::Test
{
    TempFolder setA, setB;

    void SetUp() override
    {
        writeSmallSet (setA.folder, "A");
        writeSmallSet (setB.folder, "B");
    }
};

TEST_F (ProcessWideLibrary, InstrumentsShareOneLibraryAndOneLoader)
{
    {
        // Declared before the processors, so the variable still names setA while they are built
        // and until they are destroyed.
        const ScopedEnv env ("KOVA_LIB", setA.folder.getFullPathName().toRawUTF8());
        auto first = std::make_unique<KovaProcessor>();
        ASSERT_TRUE (waitIdle (*first->library));
        ASSERT_TRUE (waitUntil ([] { return threadsNamed ("KOVA muestras") == 1; }));

        // The second instrument finds the set loaded and loads nothing.
        auto second = std::make_unique<KovaProcessor>();
        EXPECT_EQ (second->library, first->library);
        // Checked straight after construction, without waiting: a second load would show here as a
        // raised flag, or below as a second credit.
        EXPECT_FALSE (second->library->loading);
        EXPECT_EQ (second->library->current.load()->name, "A");
        EXPECT_EQ (creditNames (*second->library).size(), 1u);
        EXPECT_EQ (threadsNamed ("KOVA muestras"), 1);

        // One going keeps the library for the other.
        first.reset();
        EXPECT_EQ (second->library->current.load()->name, "A");
        EXPECT_EQ (threadsNamed ("KOVA muestras"), 1);
    }

    // Both gone: the loader stops, and the next instrument searches afresh.
    EXPECT_TRUE (waitUntil ([] { return threadsNamed ("KOVA muestras") == 0; }));

    // The second folder shows that the old library is really gone. Had it survived, the third
    // instrument would get "A", or more than one credit.
    const ScopedEnv env ("KOVA_LIB", setB.folder.getFullPathName().toRawUTF8());
    KovaProcessor third;
    ASSERT_TRUE (waitIdle (*third.library));
    EXPECT_EQ (third.library->current.load()->name, "B");
    EXPECT_EQ (creditNames (*third.library).size(), 1u);
}

TEST_F (ProcessWideLibrary, ConcurrentFirstUsesShareOneInstance)
{
    const ScopedEnv env ("KOVA_LIB", setA.folder.getFullPathName().toRawUTF8());
    std::shared_ptr<SharedLibrary> got[4];
    std::vector<std::thread> threads;

    // Each thread writes only its own slot, so the array needs no lock; the joins below make the
    // writes visible before they are compared.
    for (auto& g : got)
        threads.emplace_back ([&g] { g = SharedLibrary::getShared(); });

    for (auto& t : threads)
        t.join();

    for (auto& g : got)
        EXPECT_EQ (g, got[0]);

    // One credit for four callers shows that the folder was loaded once, not once per thread.
    ASSERT_TRUE (waitIdle (*got[0]));
    EXPECT_EQ (creditNames (*got[0]).size(), 1u);
}

//==============================================================================
// Requests from one thread, loads on the loader, and a reader that takes the
// current set and picks takes as the audio thread does; run under the thread
// sanitizer, this is what shows the protocol race-free.
TEST_F (ProcessWideLibrary, ReadersPickWhileSetsAreReplaced)
{
    auto library = std::make_shared<SharedLibrary> (setA.folder);
    std::atomic<bool> stop { false };
    std::atomic<int> picks { 0 };

    std::thread reader ([&]
    {
        std::uint32_t rng = 12345;
        const Sample* last = nullptr;
        float sum = 0.0f;

        while (! stop)
        {
            // The pointer is read once per round, so all 50 notes, 20 to 69, use one set even if
            // another is published meanwhile. This relies on replaced sets staying alive, as
            // nothing here holds a lock or a reference.
            if (auto* set = library->current.load())
            {
                for (int note = 20; note < 70; ++note)
                {
                    // note % 3 goes through modes 0, 1 and 2, and the same rng and last are handed
                    // on from pick to pick, across a change of set too.
                    const auto pick = set->pickSample (note % 3, note, 0.8f, rng, last);

                    if (pick.sample != nullptr)
                        sum += pick.sample->readInterpolated (10.5) + pick.sample->rmsAt (150.0);
                }

                ++picks;
            }
        }

        // Using the sum keeps the sample reads from being optimised away.
        EXPECT_TRUE (std::isfinite (sum));
    });

    std::thread watcher ([&]
    {
        while (! stop)
        {
            const juce::ScopedLock sl (library->lock);
            // Both folders hold valid sets, so no load in this test may leave an error. Taking the
            // lock over and over also makes this thread compete with the loader.
            EXPECT_TRUE (library->lastError.isEmpty());
            juce::ignoreUnused (library->loadedFolder.getFullPathName());
        }
    });

    std::thread requester ([&]
    {
        for (int i = 0; i < 30; ++i)
        {
            // Even rounds ask for B and odd ones for A. The last round is i = 29, which is why the
            // set left at the end must be "A".
            library->requestLoad (i % 2 == 0 ? setB.folder : setA.folder);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The requester is joined first, since an idle library means the last load is done only when
    // no more requests can come.
    requester.join();
    EXPECT_TRUE (waitIdle (*library));
    // The reader may not have seen a set yet, and stopping it too early would leave nothing
    // tested.
    EXPECT_TRUE (waitUntil ([&] { return picks > 0; }));
    stop = true;
    reader.join();
    watcher.join();

    EXPECT_EQ (library->current.load()->name, "A");  // the last request
    // Only a lower bound can be checked: a waiting request is replaced by a newer one, so the
    // number of loads depends on timing.
    EXPECT_GE (creditNames (*library).size(), 2u);

}

// A set can need more memory than there is. That load fails with an error
// the about box can show, and the loader serves the next request.
TEST_F (ProcessWideLibrary, ALoadOutOfMemoryFailsAndTheLoaderGoesOn)
{
   #if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit set here";
   #endif

    // An 8-bit take of 2^28 frames: the file holds them (as a sparse file
    // it takes no disk), so decoding it needs a gigabyte of floats.
    TempFolder huge;
    {
        constexpr juce::uint32 frames = 1u << 28;
        juce::MemoryOutputStream header;
        header << "RIFF";
        header.writeInt ((int) (36 + frames));
        header << "WAVEfmt ";
        header.writeInt (16);
        header.writeShort (1);       // PCM
        header.writeShort (1);       // one channel
        header.writeInt (44100);
        header.writeInt (44100);     // bytes per second
        header.writeShort (1);       // bytes per frame
        header.writeShort (8);       // bits
        header << "data";
        header.writeInt ((int) frames);

        const auto take = huge / "huge.wav";
        ASSERT_TRUE (take.replaceWithData (header.getData(), header.getDataSize()));
        ASSERT_EQ (::truncate (take.getFullPathName().toRawUTF8(), (off_t) (44 + frames)), 0);
        writeIndex (huge.folder, R"({"modes": [{"key": "largo", "samples": [{"f": "huge.wav"}]}]})");
    }

    SharedLibrary library (setA.folder);
    ASSERT_TRUE (waitIdle (library));
    auto* first = library.current.load();

    bool idle = false;

    {
        // Room for what the process holds now and a little more, not for the take.
        AddressSpaceLimit limit (256u << 20);
        ASSERT_TRUE (limit.isSet());
        library.requestLoad (huge.folder);
        idle = waitIdle (library);
    }

    ASSERT_TRUE (idle);

    {
        const juce::ScopedLock sl (library.lock);
        EXPECT_EQ (library.lastError, "Memoria insuficiente para cargar las muestras");
        EXPECT_EQ (library.loadedFolder, huge.folder);
        EXPECT_EQ (library.loadedSets.size(), 1u);
    }

    EXPECT_EQ (library.current.load(), first);

    library.requestLoad (setB.folder);
    ASSERT_TRUE (waitIdle (library));
    EXPECT_EQ (library.current.load()->name, "B");
    EXPECT_EQ (threadsNamed ("KOVA muestras"), 1);
}

TEST_F (ProcessWideLibrary, GoingWhileALoadRunsStopsTheLoader)
{
    TempFolder big;
    writeSmallSet (big.folder, "Big", 1000);

    auto library = std::make_shared<SharedLibrary> (setA.folder);
    ASSERT_TRUE (waitIdle (*library));
    ASSERT_EQ (threadsNamed ("KOVA muestras"), 1);

    // Once the loader has taken the request, the load is under way. On a
    // machine busy elsewhere the whole load can end before this thread looks;
    // then it is asked for again.
    bool underWay = false;

    for (int attempt = 0; attempt < 20 && ! underWay; ++attempt)
    {
        library->requestLoad (big.folder);
        ASSERT_TRUE (waitUntil ([&] { const juce::ScopedLock sl (library->lock); return ! library->requestPending; }));
        underWay = library->loading;
    }

    EXPECT_TRUE (underWay);

    library.reset();
    EXPECT_EQ (threadsNamed ("KOVA muestras"), 0);
}

} // namespace
} // namespace kova::test
