/*
 * Checks a table of expected texts against recordings of the surface's drawing. The test walks the
 * rows and, at a scene's first row, has the fixture bring the surface into that scene and record
 * it; later rows of the scene reuse that recording. A row's text is looked up in its recording and
 * must be found exactly once, then its typeface, height, kerning, opacity and fill are compared.
 * Where the row gives an area, the expected position comes from running JUCE's glyph layout again
 * with the same font, so no glyph coordinates are written down here.
 */
#include "tests/editor/content/surface_test_support.h"
#include "tests/support/recording_context.h"

#include "editor/accent.h"
#include "editor/credits.h"
#include "framework/shared_gfx.h"

#include <map>

// Every fixed text the surface, its controls and the credits card draw, read
// back from the drawing as text: the words, their font, their colour and
// where JUCE's layout of them in their area puts the first glyph.

namespace
{

// The states the surface is recorded in. A value is both the key of a recording in the test and
// what record() turns into a library state, an open tab or an open credits card, so a new value
// needs handling there and a name in sceneName().
enum class Scene { missingSet, loadingSet, loadedSet, envelopeTab, credits, creditsOfASet };

// Names the scene in failure messages, where the bare enum value would say little.
const char* sceneName (Scene scene)
{
    switch (scene)
    {
        case Scene::missingSet:    return "no set";
        case Scene::loadingSet:    return "loading";
        case Scene::loadedSet:     return "set loaded";
        case Scene::envelopeTab:   return "envelope tab";
        case Scene::credits:       return "credits without a set";
        case Scene::creditsOfASet: return "credits of a set";
    }

    // Reached only by a value outside the enumerators; it gives the function a result on that path
    // too.
    return "";
}

// The numbers are those makeFont() takes as its style: 1 medium, 2 bold, 0 falling to regular. The
// enum is unscoped so that a value passes as that int without a cast.
enum Style { regular = 0, medium = 1, bold = 2 };

/** How a text is laid out: one line in an area with a justification, the
    credits biography's fitted lines in its integer box, or (for texts whose
    place the controls compute) not checked. */
enum class Layout { line, fitted, unchecked };

// One expected text. It is filled as an aggregate, so the order of the fields is the order of the
// values in the table, and a row for a single centred line can stop after its area.
struct Row
{
    Scene scene;
    const char* text;   // UTF-8
    float height;
    Style style;
    // Extra space between glyphs as a fraction of the font height, in JUCE's sense: 0.2 at height
    // 25 adds 5 units after a glyph.
    float kerning;
    juce::uint32 colour;   // 0: the title's gradient
    // In the surface's units. Rows marked unchecked leave it empty, as their position is not
    // compared.
    juce::Rectangle<float> area;
    juce::Justification justification = juce::Justification::centred;
    Layout layout = Layout::line;
};

// Short names that keep a table row on one line.
constexpr auto left = juce::Justification::centredLeft;
constexpr auto right = juce::Justification::centredRight;
constexpr auto centred = juce::Justification::centred;
constexpr juce::uint32 accent = kova::ui::accent, white = 0xFFFFFFFF;

// The credits card at the design size: card origin (240, 150), text column (555, 184).
constexpr float x0 = 240.0f, y0 = 150.0f, X = x0 + 315.0f, Y = y0 + 34.0f;

// The two literals join into one string, since the card's biography is looked up as a single text
// and not line by line.
const char* const fallbackBio = "Cada nota de los modos Bass Real, Largo y Corto es una toma real, tocada por un bajista "
                                "y limpiada nota por nota para KOVA.";

// The credit texts of the loaded set in the last scene.
const char* const setName = "Martín Olivera";
const char* const setInstrument = "Bajo eléctrico de cuatro cuerdas";
const char* const setBio = "Grabó cada toma en su casa.";
const char* const setSocial = "@kova.muestras";
const char* const setCity = "Montevideo";
const char* const presetName = "Tumbao";

// Rows may stand in any order, because a scene's recording is kept for the whole test. A text must
// occur once in its scene, so one that is drawn twice there cannot be listed. Credits areas are
// offsets from the card or its text column: "Cerrar" at x0 + 565, y0 + 332 lies at (805, 482), the
// name at X, Y + 22 at (555, 206).
const Row rows[] = {
    // The header.
    { Scene::missingSet, "KOVA", 25.0f, bold, 0.2f, 0, { 66, 10, 140, 32 }, left },
    { Scene::missingSet, "BASS", 7.5f, medium, 0.34f, accent, { 67, 40, 100, 10 }, left },
    { Scene::missingSet, "‹", 15.0f, regular, 0, 0x80FFFFFF, { 456, 14, 34, 36 } },
    { Scene::missingSet, "›", 15.0f, regular, 0, 0x80FFFFFF, { 710, 14, 34, 36 } },
    { Scene::missingSet, presetName, 13.0f, bold, 0, white, { 456, 17, 288, 19 } },
    { Scene::missingSet, "Bajo · por VANTO", 9.5f, regular, 0, 0x99FFFFFF, { 456, 35, 288, 13 } },
    { Scene::missingSet, "A", 10.5f, bold, 0, accent, { 1056, 16, 25, 30 } },
    { Scene::missingSet, "/", 10.5f, regular, 0, 0x80FFFFFF, { 1052, 16, 50, 30 } },
    { Scene::missingSet, "B", 10.5f, regular, 0, 0xB3FFFFFF, { 1073, 16, 25, 30 } },
    { Scene::missingSet, "Ajustes", 10.5f, regular, 0, white, { 1122, 16, 42, 30 } },

    // The surface's own captions, the status line in its three states and the range.
    { Scene::missingSet, "MODO", 11.0f, medium, 0.16f, 0x99FFFFFF, { 832, 94, 120, 16 }, left },
    { Scene::missingSet, "Faltan las muestras · elegir carpeta", 10.5f, regular, 0, 0xFFFFB36B, { 950, 92, 206, 20 }, right },
    { Scene::loadingSet, "Cargando muestras…", 10.5f, regular, 0, 0xB3FFFFFF, { 950, 92, 206, 20 }, right },
    { Scene::loadedSet, "Bajo real · créditos", 10.5f, regular, 0, 0xB3FFFFFF, { 950, 92, 206, 20 }, right },
    { Scene::missingSet, "Rango C1 a G4", 10.5f, regular, 0, 0xB3FFFFFF, { 640, 528, 290, 18 }, right },

    // The strips, the knobs and sliders of the sound tab, and the tabs.
    { Scene::missingSet, "Pitch", 10.5f, regular, 0, 0xB3FFFFFF, { 40, 528, 42, 18 }, left },
    { Scene::missingSet, "Mod", 10.5f, regular, 0, 0xB3FFFFFF, { 154, 528, 42, 18 }, left },
    { Scene::missingSet, "Tono", 10.5f, regular, 0, 0xB3FFFFFF, { 832, 310, 108, 15 } },
    { Scene::missingSet, "Drive", 10.5f, regular, 0, 0xB3FFFFFF, { 940, 310, 108, 15 } },
    { Scene::missingSet, "Compresor", 10.5f, regular, 0, 0xB3FFFFFF, { 1048, 310, 108, 15 } },
    { Scene::missingSet, "Sub", 10.5f, regular, 0, 0xB3FFFFFF, { 832, 410, 108, 15 } },
    { Scene::missingSet, "Glide", 10.5f, regular, 0, 0xB3FFFFFF, { 940, 410, 108, 15 } },
    { Scene::missingSet, "Sin glide", 11.5f, bold, 0, white, { 940, 423, 108, 16 } },
    { Scene::missingSet, "Amp", 10.5f, regular, 0, 0xB3FFFFFF, { 1048, 410, 108, 15 } },
    { Scene::missingSet, "Limpio", 11.5f, bold, 0, white, { 1048, 423, 108, 16 } },
    { Scene::missingSet, "Limpieza", 10.5f, regular, 0, 0xBFFFFFFF, { 832, 448, 194.4f, 16 }, left },
    { Scene::missingSet, "Apagada", 10.5f, regular, 0, 0xBFFFFFFF, { 961.6f, 448, 194.4f, 16 }, right },
    { Scene::missingSet, "Volumen", 10.5f, regular, 0, 0xB3FFFFFF, { 946, 528, 54, 18 }, left },
    { Scene::missingSet, "Sonido", 11.0f, medium, 0, white, {}, centred, Layout::unchecked },
    { Scene::missingSet, "Envolvente", 11.0f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Sonido", 11.0f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Envolvente", 11.0f, medium, 0, white, {}, centred, Layout::unchecked },

    // The style chips (Bass Real chosen) and the toggles (mono on).
    { Scene::missingSet, "Bass Real", 11.5f, medium, 0, white, {}, centred, Layout::unchecked },
    { Scene::missingSet, "Largo", 11.5f, medium, 0, 0xCCFFFFFF, {}, centred, Layout::unchecked },
    { Scene::missingSet, "Corto", 11.5f, medium, 0, 0xCCFFFFFF, {}, centred, Layout::unchecked },
    { Scene::missingSet, "Synth", 11.5f, medium, 0, 0xCCFFFFFF, {}, centred, Layout::unchecked },
    { Scene::missingSet, "808", 11.5f, medium, 0, 0xCCFFFFFF, {}, centred, Layout::unchecked },
    { Scene::missingSet, "Mono", 10.5f, medium, 0, white, {}, left, Layout::unchecked },
    { Scene::missingSet, "Legato", 10.5f, regular, 0, 0xB3FFFFFF, {}, left, Layout::unchecked },
    { Scene::missingSet, "Slide", 10.5f, regular, 0, 0xB3FFFFFF, {}, left, Layout::unchecked },
    { Scene::missingSet, "Ruido trastes", 10.5f, regular, 0, 0xB3FFFFFF, {}, left, Layout::unchecked },

    // The envelope knobs, in their smaller font.
    { Scene::envelopeTab, "Retraso", 9.24f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Ataque", 9.24f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Retención", 9.24f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Caída", 9.24f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Sostén", 9.24f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },
    { Scene::envelopeTab, "Suelta", 9.24f, regular, 0, 0xB3FFFFFF, {}, centred, Layout::unchecked },

    // The credits card without a set: the fallbacks.
    { Scene::credits, "Tomas de bajo reales", 12.0f, medium, 0, accent, { X, Y, 370, 18 }, left },
    { Scene::credits, "Bajista invitado", 34.0f, bold, 0, white, { X, Y + 22, 370, 44 }, left },
    { Scene::credits, fallbackBio, 13.0f, regular, 0, 0xD9FFFFFF, { X, Y + 100, 370, 100 },
      juce::Justification::topLeft, Layout::fitted },
    { Scene::credits, "Idea y producción: VANTO · NUBARO", 11.0f, regular, 0, 0x80FFFFFF, { X, Y + 302, 240, 26 }, left },
    { Scene::credits, "Cerrar", 12.0f, medium, 0, white, { x0 + 565, y0 + 332, 120, 34 } },

    // The credits card of a set: its own texts.
    { Scene::creditsOfASet, "Tomas de bajo reales", 12.0f, medium, 0, accent, { X, Y, 370, 18 }, left },
    { Scene::creditsOfASet, setName, 34.0f, bold, 0, white, { X, Y + 22, 370, 44 }, left },
    { Scene::creditsOfASet, setInstrument, 13.0f, regular, 0, 0xB3FFFFFF, { X, Y + 68, 370, 20 }, left },
    { Scene::creditsOfASet, setBio, 13.0f, regular, 0, 0xD9FFFFFF, { X, Y + 100, 370, 100 },
      juce::Justification::topLeft, Layout::fitted },
    { Scene::creditsOfASet, setSocial, 12.5f, medium, 0, white, { X + 36, Y + 214, 194, 32 }, left },
    { Scene::creditsOfASet, setCity, 11.5f, medium, 0, white, { x0 + 46, y0 + 336, 223, 20 }, left },
    { Scene::creditsOfASet, "Idea y producción: VANTO · NUBARO", 11.0f, regular, 0, 0x80FFFFFF, { X, Y + 302, 240, 26 }, left },
    { Scene::creditsOfASet, "Cerrar", 12.0f, medium, 0, white, { x0 + 565, y0 + 332, 120, 34 } },
};

/** Where JUCE's own layout of the text in the area puts the first glyph's
    baseline origin: one line as drawText lays it out, or the fitted lines
    of drawFittedText in the integer box. */
juce::Point<float> expectedOrigin (const Row& row, const juce::String& text, const juce::Font& font)
{
    // Both branches read glyph 0, so the text must yield at least one glyph.
    juce::GlyphArrangement layout;

    if (row.layout == Layout::fitted)
    {
        // The size comes from the enclosing integer box, but the position is rounded, not floored.
        // An x of 10.6 with width 20 is enclosed by 10 to 31, which gives width 21, placed at 11.
        // The biography's area is whole numbers already and stays as it is.
        const auto box = row.area.getSmallestIntegerContainer().toFloat().withPosition (
            (float) juce::roundToInt (row.area.getX()), (float) juce::roundToInt (row.area.getY()));
        // At most five lines, with a minimum horizontal scale of 1, so glyphs are not squeezed to
        // make the text fit.
        layout.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), row.justification, 5, 1.0f);
        // The box's position went into the layout, so this is already a point on the surface,
        // unlike the result for a single line below.
        return { layout.getGlyph (0).getLeft(), layout.getGlyph (0).getBaselineY() };
    }

    // Laid out from the origin and cut at the area's width, without an ellipsis.
    layout.addCurtailedLineOfText (font, text, 0.0f, 0.0f, row.area.getWidth(), false);
    layout.justifyGlyphs (0, layout.getNumGlyphs(), 0.0f, 0.0f, row.area.getWidth(), row.area.getHeight(), row.justification);
    return row.area.getPosition() + juce::Point<float> (layout.getGlyph (0).getLeft(), layout.getGlyph (0).getBaselineY());
}

// Identifies a font by its typeface object, not by its name. This works because makeFont() hands
// out references to the shared embedded typefaces; the height of 10 plays no part in the
// comparison. Returning words lets a mismatch read as "medium" against "bold" instead of two
// pointers.
juce::String styleName (const juce::Font& font)
{
    for (const auto style : { regular, medium, bold })
        if (font.getTypefacePtr() == zel::makeFont (10.0f, style).getTypefacePtr())
            return style == regular ? "regular" : style == medium ? "medium" : "bold";

    // A font on none of the embedded typefaces, such as a system fallback, is reported with its
    // own name and style, which can match none of the expected words.
    return "a typeface of its own (" + font.getTypefaceName() + " " + font.getTypefaceStyle() + ")";
}

// Adds to the surface fixture the step from a scene to its recording.
class DrawnTexts : public kova::test::SurfaceTest
{
protected:
    /** What the surface draws in one scene. */
    std::unique_ptr<kova::test::Recording> record (Scene scene)
    {
        makeSurface();
        // The header rows expect this preset name, and A highlighted with B dimmed, so both are
        // set here and not left to defaults.
        processor.presets.currentName = juce::String::fromUTF8 (presetName);
        processor.abIndex = 0;

        auto& set = library.set;
        const bool ownCredits = scene == Scene::creditsOfASet;
        // One fixture serves all scenes of the test, so the fields are emptied as well as filled;
        // otherwise the texts of a set recorded earlier would replace the fallbacks expected in a
        // later scene.
        set.name = ownCredits ? juce::String::fromUTF8 (setName) : juce::String();
        set.instrument = ownCredits ? juce::String::fromUTF8 (setInstrument) : juce::String();
        set.bio = ownCredits ? juce::String::fromUTF8 (setBio) : juce::String();
        set.social = ownCredits ? juce::String::fromUTF8 (setSocial) : juce::String();
        set.city = ownCredits ? juce::String::fromUTF8 (setCity) : juce::String();

        using State = kova::test::ControlledLibrary::State;
        // The envelope tab and the credits without a set also run with the set missing; the
        // credits of a set need it loaded.
        library.show (scene == Scene::loadingSet ? State::loading
                      : scene == Scene::loadedSet || ownCredits ? State::loaded
                                                                : State::missing);

        if (scene == Scene::envelopeTab)
            content->showTab (1);

        if (scene == Scene::credits || ownCredits)
            content->credits->show();

        // Made last, when library, tab and card are all in the scene's state.
        return std::make_unique<kova::test::Recording> (*content);
    }
};

TEST_F (DrawnTexts, EveryFixedTextReadsAsWrittenInItsFontColourAndPlace)
{
    // Owns the recordings until the test ends, so the drawn texts referred to below stay alive.
    std::map<Scene, std::unique_ptr<kova::test::Recording>> scenes;

    for (const auto& row : rows)
    {
        // The table holds UTF-8 bytes, and texts such as "Retención" or "‹" would be misread by
        // the plain char constructor, which expects ASCII.
        const auto text = juce::String::fromUTF8 (row.text);
        SCOPED_TRACE (juce::String (sceneName (row.scene)) + ": \"" + text + "\"");

        // The first access to a scene inserts a null pointer, which is what triggers the recording
        // below.
        auto& recording = scenes[row.scene];

        if (recording == nullptr)
            recording = record (row.scene);

        const auto found = recording->context->find (text);

        // None found means the words differ or are not drawn; several would leave it open which
        // one to check. The row is given up but the loop goes on, so one run reports all rows that
        // fail, and front() is not called on an empty result.
        if (found.size() != 1)
        {
            ADD_FAILURE() << "drawn " << found.size() << " times; the scene's texts are:\n"
                          << recording->context->allTexts().joinIntoString ("\n");
            continue;
        }

        const auto& drawn = *found.front();
        // Used both for the typeface comparison and for the expected layout, where the kerning
        // changes the line's width and with it a centred or right-aligned start.
        const auto font = zel::makeFont (row.height, row.style).withExtraKerningFactor (row.kerning);

        EXPECT_EQ (styleName (drawn.font), styleName (font));
        EXPECT_FLOAT_EQ (drawn.font.getHeight(), row.height);
        EXPECT_FLOAT_EQ (drawn.font.getExtraKerningFactor(), row.kerning);
        // Dimmed texts carry their transparency in the colour's alpha, 0x99 being 60 percent, and
        // not in the context's opacity.
        EXPECT_EQ (drawn.opacity, 1.0f);

        // Zero can serve as the mark for the gradient because it would be a fully transparent
        // colour, which no visible text has.
        if (row.colour != 0)
        {
            EXPECT_EQ (drawn.fill.gradient, nullptr);
            EXPECT_EQ (drawn.fill.colour.getARGB(), row.colour) << drawn.fill.colour.toDisplayString (true);
        }
        else if (drawn.fill.gradient == nullptr)
        {
            ADD_FAILURE() << "drawn in a plain colour, not the title's gradient";
        }
        else
        {
            // The title fades from white at y 16 to the accent at y 50.
            const auto& gradient = *drawn.fill.gradient;
            const auto [from, to] = kova::test::gradientEnds (drawn.fill);
            EXPECT_FALSE (gradient.isRadial);
            // With exactly two stops, the first and last colours checked next describe the whole
            // fade.
            EXPECT_EQ (gradient.getNumColours(), 2);
            EXPECT_EQ (gradient.getColour (0).getARGB(), white);
            EXPECT_EQ (gradient.getColour (gradient.getNumColours() - 1).getARGB(), accent);
            EXPECT_EQ (from, juce::Point<float> (0.0f, 16.0f));
            EXPECT_EQ (to, juce::Point<float> (0.0f, 50.0f));
        }

        if (row.layout != Layout::unchecked)
        {
            const auto expected = expectedOrigin (row, text, font);
            // The tolerance absorbs float rounding between the two layouts while still catching a
            // shift far below one unit.
            EXPECT_NEAR (drawn.origin().x, expected.x, 0.01f);
            EXPECT_NEAR (drawn.origin().y, expected.y, 0.01f);
        }
    }
}

} // namespace
