// A plain mutation loop for the fuzz targets where libFuzzer is not linked
// (the ordinary build, which the test command runs). It takes libFuzzer's
// options that matter for a bounded run and reads the same seeds and
// dictionaries:
//
//   kova_fuzz_<target> [-runs=N] [-seed=S] [-max_len=L] [-timeout=S] [-dict=FILE] seed-folder-or-file...
//
// Every seed runs once as it is; then N mutants, each made by stacking a
// few mutations on a seed or on an earlier mutant. The run is repeatable
// for a given seed. A finding ends the process (the targets abort), as does
// an input that runs longer than the time-out.

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" __attribute__ ((weak)) size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    juce::Random rng;
    std::vector<Bytes> dictionary;
    std::vector<Bytes> seeds;

    Bytes bytesOf (const char* text) { return Bytes (text, text + std::strlen (text)); }

    // Tokens that matter to the readers under test, beside any dictionary.
    const std::vector<Bytes>& builtInTokens()
    {
        static const std::vector<Bytes> tokens = [] {
            std::vector<Bytes> t;

            for (const auto* s : { "nan", "inf", "-inf", "1e999", "-1e309", "1e10", "-2147483648", "2147483647", "4294967296",
                                   "0", "-0", "0.5", "\"", "'", "<", ">", "/>", "</", "&", "&amp;", "&#x3c;", "&#9999999999999;",
                                   "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "[", "]", "{", "}", ":", ",", "\\u0000",
                                   "\\uD800", "<!DOCTYPE a SYSTEM \"/dev/zero\"><a>&e;</a>", "/dev/zero", "../", "/" })
                t.push_back (bytesOf (s));

            return t;
        }();

        return tokens;
    }

    const Bytes& anyToken()
    {
        const auto& builtIn = builtInTokens();
        const auto n = (int) (builtIn.size() + dictionary.size());
        const auto k = rng.nextInt (n);
        return k < (int) builtIn.size() ? builtIn[(size_t) k] : dictionary[(size_t) k - builtIn.size()];
    }

    size_t anyPosition (const Bytes& b) { return (size_t) rng.nextInt ((int) b.size() + 1); }

    void insert (Bytes& b, size_t at, const Bytes& what, size_t maxSize)
    {
        const auto room = maxSize > b.size() ? maxSize - b.size() : 0;
        b.insert (b.begin() + (std::ptrdiff_t) at, what.begin(), what.begin() + (std::ptrdiff_t) std::min (room, what.size()));
    }

    void mutateOnce (Bytes& b, size_t maxSize)
    {
        switch (rng.nextInt (9))
        {
            case 0:   // flip a bit
                if (! b.empty())
                    b[(size_t) rng.nextInt ((int) b.size())] ^= (std::uint8_t) (1 << rng.nextInt (8));
                break;

            case 1:   // a byte set to anything
                if (! b.empty())
                    b[(size_t) rng.nextInt ((int) b.size())] = (std::uint8_t) rng.nextInt (256);
                break;

            case 2:   // a range removed
                if (! b.empty())
                {
                    const auto at = (size_t) rng.nextInt ((int) b.size());
                    const auto n = std::min (b.size() - at, (size_t) 1 + (size_t) rng.nextInt (32));
                    b.erase (b.begin() + (std::ptrdiff_t) at, b.begin() + (std::ptrdiff_t) (at + n));
                }
                break;

            case 3:   // random bytes inserted
            {
                Bytes noise ((size_t) 1 + (size_t) rng.nextInt (8));

                for (auto& x : noise)
                    x = (std::uint8_t) rng.nextInt (256);

                insert (b, anyPosition (b), noise, maxSize);
                break;
            }

            case 4:   // a range copied elsewhere
                if (! b.empty())
                {
                    const auto at = (size_t) rng.nextInt ((int) b.size());
                    const auto n = std::min (b.size() - at, (size_t) 1 + (size_t) rng.nextInt (64));
                    const Bytes chunk (b.begin() + (std::ptrdiff_t) at, b.begin() + (std::ptrdiff_t) (at + n));
                    insert (b, anyPosition (b), chunk, maxSize);
                }
                break;

            case 5:   // a token inserted
                insert (b, anyPosition (b), anyToken(), maxSize);
                break;

            case 6:   // a token written over the bytes at a place
            {
                const auto& token = anyToken();
                const auto at = anyPosition (b);
                const auto n = std::min (b.size() - at, token.size());
                b.erase (b.begin() + (std::ptrdiff_t) at, b.begin() + (std::ptrdiff_t) (at + n));
                insert (b, at, token, maxSize);
                break;
            }

            case 7:   // the tail of another seed spliced in
            {
                const auto& other = seeds[(size_t) rng.nextInt ((int) seeds.size())];
                const auto at = anyPosition (b);
                const auto from = (size_t) rng.nextInt ((int) other.size() + 1);
                b.resize (at);
                insert (b, at, Bytes (other.begin() + (std::ptrdiff_t) from, other.end()), maxSize);
                break;
            }

            default:  // a run of one opening, deep enough to test any nesting limit
            {
                static const char* openings[] = { "<a>", "[", "{\"a\":", "<P a='1'>", "[{\"f\":" };
                const auto opening = bytesOf (openings[rng.nextInt ((int) std::size (openings))]);
                const auto copies = rng.nextBool() ? 1 + rng.nextInt (100) : 1 + rng.nextInt (100000);
                Bytes run;

                for (int i = 0; i < copies && run.size() < maxSize; ++i)
                    run.insert (run.end(), opening.begin(), opening.end());

                insert (b, anyPosition (b), run, maxSize);
                break;
            }
        }
    }

    //==========================================================================
    // Dictionary lines as libFuzzer reads them: name="value" or "value",
    // with \\, \" and \xNN escapes; '#' starts a comment.
    void readDictionary (const juce::File& file)
    {
        juce::StringArray lines;
        file.readLines (lines);

        for (auto line : lines)
        {
            line = line.trim();

            if (line.isEmpty() || line.startsWithChar ('#') || ! line.containsChar ('"'))
                continue;

            const auto quoted = line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
            const auto raw = quoted.toStdString();
            Bytes value;

            for (size_t i = 0; i < raw.size(); ++i)
            {
                if (raw[i] == '\\' && i + 1 < raw.size())
                {
                    if (raw[i + 1] == 'x' && i + 3 < raw.size())
                    {
                        value.push_back ((std::uint8_t) std::stoi (raw.substr (i + 2, 2), nullptr, 16));
                        i += 3;
                    }
                    else
                    {
                        value.push_back ((std::uint8_t) raw[++i]);
                    }
                }
                else
                {
                    value.push_back ((std::uint8_t) raw[i]);
                }
            }

            if (! value.empty())
                dictionary.push_back (value);
        }
    }

    void addSeed (const juce::File& file)
    {
        juce::MemoryBlock data;

        if (file.loadFileAsData (data))
            seeds.emplace_back (static_cast<const std::uint8_t*> (data.getData()),
                                static_cast<const std::uint8_t*> (data.getData()) + data.getSize());
    }

    /** The resident size in megabytes, to show that a long run does not grow. */
    long residentMegabytes()
    {
        long pages = 0, resident = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;

            std::fclose (statm);
        }

        return resident * ::sysconf (_SC_PAGESIZE) / (1024 * 1024);
    }

    int timeoutSeconds = 20;
    const Bytes* running = nullptr;

    void write (const char* text) { [[maybe_unused]] auto ignored = ::write (2, text, std::strlen (text)); }

    // On a finding the input that caused it is left in the working folder
    // as "crash-input", as libFuzzer leaves its "crash-" files.
    void keepInputAndDie (int signalNumber)
    {
        if (signalNumber == SIGALRM)
            write ("kova fuzz finding: an input ran past the time-out\n");

        if (running != nullptr)
        {
            const int fd = ::open ("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);

            if (fd >= 0)
            {
                [[maybe_unused]] auto ignored = ::write (fd, running->data(), running->size());
                ::close (fd);
                write ("the input is in crash-input\n");
            }
        }

        std::signal (SIGABRT, SIG_DFL);
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber == SIGALRM ? SIGABRT : signalNumber);
    }

    void run (const Bytes& input)
    {
        running = &input;
        ::alarm ((unsigned int) timeoutSeconds);
        LLVMFuzzerTestOneInput (input.data(), input.size());
        ::alarm (0);
        running = nullptr;
    }
}

// The mutator libFuzzer offers a custom mutator, here made of the mutations above.
extern "C" size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize)
{
    Bytes b (data, data + size);
    mutateOnce (b, maxSize);
    std::copy (b.begin(), b.end(), data);
    return b.size();
}

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);   // progress shows as it comes, also into a file

    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    long runs = 1000;
    juce::int64 seed = 1;
    size_t maxLength = 4096;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg.startsWith ("-runs="))          runs = arg.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
        else if (arg.startsWith ("-seed="))     seed = arg.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
        else if (arg.startsWith ("-max_len="))  maxLength = (size_t) arg.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
        else if (arg.startsWith ("-timeout="))  timeoutSeconds = arg.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        else if (arg.startsWith ("-dict="))     readDictionary (juce::File (arg.fromFirstOccurrenceOf ("=", false, false)));
        else if (arg.startsWith ("-"))          continue;   // other libFuzzer options mean nothing here
        else
        {
            const juce::File given (juce::File::getCurrentWorkingDirectory().getChildFile (arg));

            if (given.isDirectory())
            {
                auto files = given.findChildFiles (juce::File::findFiles, false);
                files.sort();

                for (const auto& f : files)
                    addSeed (f);
            }
            else
            {
                addSeed (given);
            }
        }
    }

    if (seeds.empty())
    {
        std::fprintf (stderr, "no seeds: give folders or files of seed inputs\n");
        return 2;
    }

    for (const int signalNumber : { SIGALRM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        std::signal (signalNumber, keepInputAndDie);

    rng.setSeed (seed);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (const auto& s : seeds)
        run (s);

    // Mutants of mutants reach further than mutants of seeds alone.
    std::vector<Bytes> recent;

    for (long i = 0; i < runs; ++i)
    {
        const bool fromRecent = ! recent.empty() && rng.nextInt (3) == 0;
        Bytes input = fromRecent ? recent[(size_t) rng.nextInt ((int) recent.size())]
                                 : seeds[(size_t) rng.nextInt ((int) seeds.size())];

        if (input.size() > maxLength)
            input.resize (maxLength);

        for (int n = 1 + rng.nextInt (4); --n >= 0;)
        {
            const auto size = input.size();
            input.resize (maxLength);
            const auto used = LLVMFuzzerCustomMutator != nullptr
                                  ? LLVMFuzzerCustomMutator (input.data(), size, maxLength, (unsigned int) rng.nextInt())
                                  : LLVMFuzzerMutate (input.data(), size, maxLength);
            input.resize (used);
        }

        run (input);

        if ((i + 1) % 100000 == 0)
            std::printf ("#%ld mutants, %ld MB resident\n", i + 1, residentMegabytes());

        if (recent.size() < 256)
            recent.push_back (std::move (input));
        else
            recent[(size_t) rng.nextInt ((int) recent.size())] = std::move (input);
    }

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::printf ("%ld inputs (%zu seeds, %ld mutants) in %.1f s, %ld MB resident, no findings\n",
                 (long) seeds.size() + runs, seeds.size(), runs, seconds, residentMegabytes());
    return 0;
}
