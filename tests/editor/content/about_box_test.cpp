// The about box's text in each state of the sample library: a loaded set,
// none, and one loading after a failed load. The library is a real one whose
// loader has settled; the test then sets what the loader would publish.

#include "editor/content/about_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <thread>

using namespace kova;
using namespace kova::ui;

namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    class AboutBoxTest : public ::testing::Test
    {
    protected:
        AboutBoxTest()
        {
            const auto giveUp = juce::Time::getMillisecondCounter() + 10000;

            while (library.loading.load() && juce::Time::getMillisecondCounter() < giveUp)
                juce::Thread::sleep (1);

            EXPECT_FALSE (library.loading.load()) << "the loader never settled";
        }

        ~AboutBoxTest() override { library.current = nullptr; }

        void publish (int count, const juce::File& folder)
        {
            set.ok = true;
            set.count = count;
            library.current = &set;
            const juce::ScopedLock sl (library.lock);
            library.loadedFolder = folder;
            library.lastError = {};
        }

        void fail (const juce::String& error)
        {
            const juce::ScopedLock sl (library.lock);
            library.lastError = error;
        }

        static juce::String header()
        {
            return "KOVA 1.0.0  (sonido natural v5)\nCompilado: " + buildDate() + "  " + buildTime() + "\n\n";
        }

        LibraryData set;
        SharedLibrary library { juce::File() };
    };
}

TEST_F (AboutBoxTest, BuildDateAndTimeAreInTheCompilersFormat)
{
    const std::regex date ("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) (20[0-9]{2})");
    const std::regex time ("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");

    EXPECT_TRUE (std::regex_match (buildDate().toStdString(), date)) << buildDate();
    EXPECT_TRUE (std::regex_match (buildTime().toStdString(), time)) << buildTime();
}

TEST_F (AboutBoxTest, TextInEachLibraryState)
{
    const juce::File folder ("/home/bajista/KOVA_Muestras");
    const juce::String error ("No se pudo leer index.json");

    publish (412, folder);
    EXPECT_EQ (aboutText (library), header() + "Muestras cargadas: 412 tomas\nCarpeta: " + folder.getFullPathName());

    // A later load that fails leaves the set in use; the text keeps showing
    // it while a further load runs.
    library.loading = true;
    fail (error);
    EXPECT_EQ (aboutText (library), header() + "Muestras cargadas: 412 tomas\nCarpeta: " + folder.getFullPathName());

    library.current = nullptr;
    library.loading = false;
    fail ({});
    EXPECT_EQ (aboutText (library), header() + "Muestras: NO cargadas\n");

    fail (error);
    EXPECT_EQ (aboutText (library), header() + "Muestras: NO cargadas\n" + error);

    library.loading = true;
    EXPECT_EQ (aboutText (library), header() + "Muestras: NO cargadas (cargando" + ellipsis + ")\n" + error);
}

TEST_F (AboutBoxTest, IsAnInformationBoxWithOneDefaultButton)
{
    publish (7, juce::File ("/muestras"));
    const auto box = aboutBox (library);

    EXPECT_EQ (box.getTitle(), "Acerca de KOVA");
    EXPECT_EQ (box.getMessage(), aboutText (library));
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (box.getNumButtons(), 1);
    EXPECT_EQ (box.getButtonText (0), "OK");
    EXPECT_EQ (box.getAssociatedComponent(), nullptr);
}

TEST_F (AboutBoxTest, ReadsTheLibrarysTextOnlyUnderItsLock)
{
    for (const bool loaded : { true, false })
    {
        SCOPED_TRACE (loaded ? "loaded" : "not loaded");

        if (loaded)
            publish (3, juce::File ("/muestras"));
        else
            library.current = nullptr;

        // While the loader (here: another thread) holds the lock, the text
        // cannot be made; it is made as soon as the lock is free.
        std::promise<void> locked, release;
        std::thread loader ([&]
        {
            const juce::ScopedLock sl (library.lock);
            locked.set_value();
            release.get_future().wait();
        });

        locked.get_future().wait();
        auto text = std::async (std::launch::async, [&] { return aboutText (library); });
        EXPECT_EQ (text.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout);

        release.set_value();
        loader.join();
        EXPECT_TRUE (text.get().startsWith ("KOVA "));
    }
}
