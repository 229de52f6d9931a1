#include "editor/credits.h"
#include "tests/editor/content/surface_test_support.h"
#include "tests/support/recording_context.h"

// The credits card's photo box as drawn: what fills it, and the gradient
// that darkens its foot under the city.

namespace
{

using Kind = kova::test::DrawnShape::Kind;

// The photo box at the design size: card origin (240, 150) plus (30, 30).
const juce::Rectangle<float> photoBox (270.0f, 180.0f, 255.0f, 340.0f);

struct PhotoCard
{
    explicit PhotoCard (const juce::Image& photo)
    {
        library.set.photo = photo;
        library.show (photo.isValid() ? State::loaded : State::missing);
        credits.setBounds (0, 0, 1200, 700);
        credits.show();
    }

    using State = kova::test::ControlledLibrary::State;

    KovaProcessor processor;
    kova::test::ControlledLibrary library { processor };
    kova::ui::Credits credits { processor };
};

TEST (CreditsPhoto, TheFootOfThePhotoBoxDarkensFromTwoHundredAndFiftyToThreeHundredAndSeventy)
{
    juce::Image photo (juce::Image::RGB, 300, 200, true, juce::SoftwareImageType());
    photo.clear (photo.getBounds(), juce::Colour (0xFF3080C0));

    struct Case
    {
        const char* what;
        juce::Image photo;
    };

    for (const auto& c : { Case { "without a photo", {} }, Case { "with a landscape photo", photo } })
    {
        SCOPED_TRACE (c.what);
        PhotoCard card (c.photo);
        const kova::test::Recording recording (card.credits);
        const auto& shapes = recording.context->shapes;

        // What covers the box first: the photo, or the placeholder colour.
        const auto cover = std::find_if (shapes.begin(), shapes.end(), [] (const auto& s)
        {
            return s.kind == Kind::image || (s.kind == Kind::fillRect && s.bounds == photoBox);
        });

        ASSERT_NE (cover, shapes.end());

        if (c.photo.isValid())
        {
            // 340 / 200 = 1.7 times: 510 wide, centred on the box.
            EXPECT_EQ (cover->kind, Kind::image);
            EXPECT_EQ (cover->bounds, juce::Rectangle<float> (142.5f, 180.0f, 510.0f, 340.0f));
        }
        else
        {
            EXPECT_EQ (cover->fill.colour.getARGB(), 0xFF241008u);
        }

        // Then, over the whole box, the vertical gradient.
        ASSERT_NE (cover + 1, shapes.end());
        const auto& shade = *(cover + 1);
        EXPECT_EQ (shade.kind, Kind::fillRect);
        EXPECT_EQ (shade.bounds, photoBox);
        ASSERT_NE (shade.fill.gradient, nullptr);

        const auto& gradient = *shade.fill.gradient;
        const auto [from, to] = kova::test::gradientEnds (shade.fill);
        EXPECT_FALSE (gradient.isRadial);
        EXPECT_EQ (gradient.getNumColours(), 2);
        EXPECT_EQ (gradient.getColour (0).getARGB(), 0x00000000u);
        EXPECT_EQ (gradient.getColour (1).getARGB(), 0xCC0D0503u);
        EXPECT_EQ (from.x, to.x);
        EXPECT_FLOAT_EQ (from.y, 400.0f);
        EXPECT_FLOAT_EQ (to.y, 520.0f);
    }
}

} // namespace
