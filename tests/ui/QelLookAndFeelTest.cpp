// The look-and-feel: its twelve embedded pictures (sizes, alpha, what each must show for the
// drawing that uses it) and the drawing rules that decide what the user sees: where a knob sits in
// its box and how its cap turns, the toggle switch's layout, group-button lamps, fixed colours.

#include "ui/Palette.h"
#include "ui/QelLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using halvane::ui::QelLookAndFeel;

namespace
{
// A half turn in radians; wrappedDifference uses twice this to fold angle differences into one
// turn.
constexpr double kPi = 3.14159265358979323846;

// One row per embedded picture: the index the look-and-feel serves it under, the file it was made
// from in the resources folder, and its expected width and height in pixels.
struct ImageSpec
{
    QelLookAndFeel::ImageIndex index;
    const char* fileName;
    int width, height;
};

// The first test checks that this table has exactly numImages rows, so an image index added
// without a row here fails that test.
const ImageSpec kImages[] = {
    { QelLookAndFeel::knobCap, "knob_cap.png", 521, 527 },
    { QelLookAndFeel::knobSheen, "knob_sheen.png", 363, 367 },
    { QelLookAndFeel::knobShadow, "knob_shadow.png", 591, 573 },
    { QelLookAndFeel::knobDome, "knob_dome.png", 521, 527 },
    { QelLookAndFeel::toggleOff, "toggle_off.png", 200, 200 },
    { QelLookAndFeel::toggleOn, "toggle_on.png", 200, 200 },
    { QelLookAndFeel::toggleLampLit, "toggle_lamp_lit.png", 35, 35 },
    { QelLookAndFeel::toggleLampUnlit, "toggle_lamp_unlit.png", 35, 35 },
    { QelLookAndFeel::panelBackground, "panel_background.png", 2400, 1320 },
    { QelLookAndFeel::groupButtonPlate, "group_button_plate.png", 210, 172 },
    { QelLookAndFeel::groupLampUnlit, "group_lamp_unlit.png", 35, 36 },
    { QelLookAndFeel::groupLampLit, "group_lamp_lit.png", 79, 79 },
};

// Unweighted mean of the three colour channels in 0 to 1, ignoring alpha; pure red gives 1/3 and
// white gives 1.
float brightness (juce::Colour c) { return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f; }

/** Centroid of the pixels brighter than a threshold (opaque enough to count), relative to a point. */
juce::Point<double> brightCentroid (const juce::Image& image, float threshold, juce::Point<double> origin)
{
    // Each counted pixel adds its centre (x + 0.5, y + 0.5), so the centroid is in the same
    // continuous coordinates as an origin given as width / 2.
    double sx = 0.0, sy = 0.0, n = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Pixels at half alpha or less are skipped, so faint antialiased edges cannot pull the
            // centroid; both tests must hold for a pixel to count.
            if (c.getFloatAlpha() > 0.5f && brightness (c) > threshold)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                n += 1.0;
            }
        }
    // With no qualifying pixel the result is (0, 0) instead of a division by zero, which makes a
    // pointer test that needs a large offset fail rather than crash.
    return n > 0.0 ? juce::Point<double> (sx / n - origin.x, sy / n - origin.y) : juce::Point<double>();
}

/** Clockwise angle from up of a screen vector, in (-pi, pi]. */
double angleFromUp (juce::Point<double> v) { return std::atan2 (v.x, -v.y); }

// std::remainder by a full turn returns a value in [-pi, pi], so angles on either side of the seam
// compare as close: a = 3.1 and b = -3.1 give 6.2 - 2pi, about -0.083.
double wrappedDifference (double a, double b)
{
    return std::remainder (a - b, 2.0 * kPi);
}

// Each test gets its own look-and-feel; image() hands back a reference to a picture that
// look-and-feel holds.
class LookAndFeelTest : public ::testing::Test
{
protected:
    // The reference stays valid only as long as the fixture's laf.
    const juce::Image& image (QelLookAndFeel::ImageIndex index) { return laf.getImage (index); }

    QelLookAndFeel laf;
};
} // namespace

//==============================================================================
TEST_F (LookAndFeelTest, TwelveEmbeddedImagesAreRgbaPngsOfTheirSizes)
{
    // Guards the table against an image index that has no row.
    ASSERT_EQ (std::size (kImages), static_cast<size_t> (QelLookAndFeel::numImages));
    // The PNG files are read from the resources folder next to the test data folder, independent
    // of the copies built into the look-and-feel.
    const auto resources = juce::File (HALVANE_TEST_DATA_DIR).getSiblingFile ("resources");

    for (const auto& expected : kImages)
    {
        const auto& img = image (expected.index);
        ASSERT_TRUE (img.isValid()) << expected.fileName;
        EXPECT_EQ (img.getWidth(), expected.width) << expected.fileName;
        EXPECT_EQ (img.getHeight(), expected.height) << expected.fileName;
        EXPECT_TRUE (img.hasAlphaChannel()) << expected.fileName;

        // The file itself: PNG, 8 bits per channel, colour type 6 (RGBA).
        juce::MemoryBlock data;
        ASSERT_TRUE (resources.getChildFile (expected.fileName).loadFileAsData (data)) << expected.fileName;
        // Byte 25 is the last one read, so at least 26 bytes must be present.
        ASSERT_GT (data.getSize(), 26u);
        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        // The first four bytes of the PNG signature.
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG", 4), 0) << expected.fileName;
        // Bytes 24 and 25 are the bit depth and colour type, reached past the 8-byte signature,
        // the header chunk's length and type, and its width and height.
        EXPECT_EQ (bytes[24], 8) << expected.fileName;
        EXPECT_EQ (bytes[25], 6) << expected.fileName;
    }
}

TEST_F (LookAndFeelTest, ScaledCopiesAverageThePictureInsteadOfSamplingIt)
{
    // Pictures are drawn from copies at the size drawn. A copy at an eighth of the size is the
    // mean of each 8 x 8 block (premultiplied), not one pixel picked from it: picking would
    // alias fine detail such as the cap's grip and the switch's lever.
    struct Case { QelLookAndFeel::ImageIndex index; int width, height; };
    // Each size divides its picture exactly and equally on both axes: 200 / 25 = 8, 200 / 50 = 4,
    // and 2400 / 300 = 1320 / 165 = 8, so every copy pixel covers one whole square block.
    for (const auto& c : { Case { QelLookAndFeel::toggleOff, 25, 25 }, Case { QelLookAndFeel::toggleOn, 50, 50 },
                           Case { QelLookAndFeel::panelBackground, 300, 165 } })
    {
        const auto& original = laf.getImage (c.index);
        const auto& copy = laf.scaledImage (c.index, c.width, c.height);
        ASSERT_TRUE (copy.isValid());
        ASSERT_EQ (copy.getWidth(), c.width);
        ASSERT_EQ (copy.getHeight(), c.height);
        // The same address on a second call shows scaledImage keeps one copy per index and size
        // rather than remaking it.
        EXPECT_EQ (&copy, &laf.scaledImage (c.index, c.width, c.height)) << "made once per size";

        // Taken from the widths alone, which is correct only because each case scales both axes by
        // the same factor.
        const int block = original.getWidth() / c.width;
        double worst = 0.0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Slot 0 sums alpha and slots 1 to 3 sum alpha-weighted colour, so transparent
                // pixels contribute no colour to the mean.
                double sum[4] {};
                for (int j = 0; j < block; ++j)
                    for (int i = 0; i < block; ++i)
                    {
                        const auto p = original.getPixelAt (x * block + i, y * block + j);
                        const auto a = p.getFloatAlpha();
                        sum[0] += a;
                        sum[1] += a * p.getFloatRed();
                        sum[2] += a * p.getFloatGreen();
                        sum[3] += a * p.getFloatBlue();
                    }
                const auto q = copy.getPixelAt (x, y);
                const auto n = static_cast<double> (block * block);
                // The copy's pixel is weighted by its own alpha in the same way, so both sides are
                // premultiplied values.
                const double got[4] { q.getFloatAlpha(), q.getFloatAlpha() * q.getFloatRed(), q.getFloatAlpha() * q.getFloatGreen(),
                                      q.getFloatAlpha() * q.getFloatBlue() };
                for (int k = 0; k < 4; ++k)
                    worst = std::max (worst, std::abs (got[k] - sum[k] / n));
            }
        // No premultiplied channel may be off by more than 6 of 255 from the block mean; sampling
        // a single pixel would typically miss this on detailed pictures.
        EXPECT_LT (worst, 6.0 / 255.0) << c.index;
    }
}

TEST_F (LookAndFeelTest, CornerResizerIsAGripOfDotsInTheVeryCorner)
{
    // The window's resize corner lies over the footer: it draws a few gold dots in its last
    // 12 x 12 pixels and leaves the rest clear, dim at rest and in the accent under the mouse.
    struct Case { bool over; juce::uint32 colour; };
    // The same grip at rest (dim gold) and under the mouse (accent).
    for (const auto& c : { Case { false, 0xff8a6e32 }, Case { true, 0xffd4a84b } })
    {
        // Created cleared to transparent, so any pixel the resizer leaves alone keeps alpha 0.
        juce::Image corner (juce::Image::ARGB, 18, 18, true);
        {
            juce::Graphics g (corner);
            laf.drawCornerResizer (g, 18, 18, c.over, false);
        }
        int dots = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
            {
                const auto p = corner.getPixelAt (x, y);
                // In an 18 x 18 corner only the bottom-right 12 x 12 square (x and y from 6) may
                // be drawn.
                if (x < 6 || y < 6)
                {
                    EXPECT_EQ (p.getAlpha(), 0) << x << "," << y;
                }
                else if (p.getAlpha() > 0)
                {
                    ++dots;
                    // Only red and green are compared with the expected colour; blue is not
                    // checked.
                    EXPECT_NEAR (p.getRed(), juce::Colour (c.colour).getRed(), 3);
                    EXPECT_NEAR (p.getGreen(), juce::Colour (c.colour).getGreen(), 3);
                }
            }
        // Between 12 and 40 drawn pixels: a handful of small dots, neither nothing nor a filled
        // patch.
        EXPECT_GE (dots, 12) << c.over;
        EXPECT_LE (dots, 40) << c.over;
    }
}

// The sheen is laid over the cap, so it must never be fully opaque yet must reach above a quarter
// opacity somewhere.
TEST_F (LookAndFeelTest, SheenHasNoOpaquePixelButIsVisible)
{
    const auto& sheen = image (QelLookAndFeel::knobSheen);
    int maxAlpha = 0;
    for (int y = 0; y < sheen.getHeight(); ++y)
        for (int x = 0; x < sheen.getWidth(); ++x)
            maxAlpha = std::max (maxAlpha, static_cast<int> (sheen.getPixelAt (x, y).getAlpha()));
    EXPECT_LT (maxAlpha, 255);
    EXPECT_GT (maxAlpha, 64);
}

TEST_F (LookAndFeelTest, KnobLayersAreRoundAndCentredSoTheyTurnAboutTheKnobsCentre)
{
    for (const auto index : { QelLookAndFeel::knobCap, QelLookAndFeel::knobShadow, QelLookAndFeel::knobDome, QelLookAndFeel::knobSheen })
    {
        const auto& img = image (index);
        // Centre at half the picture's size and reach the smaller half; for the 591 x 573 shadow,
        // cx is 295.5, cy 286.5 and reach 286.5.
        const double cx = img.getWidth() / 2.0, cy = img.getHeight() / 2.0;
        const double reach = std::min (cx, cy);

        // Alpha along the four axes from the centre matches at every radius (round, centred).
        for (double r = 0.2 * reach; r < reach; r += 0.1 * reach)
        {
            // Offsets are added to the fractional centre and truncated to whole pixels, so
            // opposite samples can sit one pixel off symmetric; the 0.06 tolerance absorbs that.
            const auto alphaAt = [&] (double dx, double dy)
            { return img.getPixelAt (static_cast<int> (cx + dx), static_cast<int> (cy + dy)).getFloatAlpha(); };
            const float left = alphaAt (-r, 0), right = alphaAt (r, 0), up = alphaAt (0, -r), down = alphaAt (0, r);
            EXPECT_NEAR (left, right, 0.06f) << index << " r " << r;
            EXPECT_NEAR (up, down, 0.06f) << index << " r " << r;
            EXPECT_NEAR (left, up, 0.06f) << index << " r " << r;
        }
        // Nothing in the corners.
        EXPECT_EQ (img.getPixelAt (0, 0).getAlpha(), 0) << index;
        // Both the top-left and bottom-right corners must be fully transparent, as a round layer
        // leaves them.
        EXPECT_EQ (img.getPixelAt (img.getWidth() - 1, img.getHeight() - 1).getAlpha(), 0) << index;
    }

    // The shadow is black and dense at the centre.
    const auto centre = image (QelLookAndFeel::knobShadow).getPixelAt (295, 286);
    // (295, 286) is the truncated centre of the 591 x 573 shadow.
    EXPECT_GT (centre.getFloatAlpha(), 0.8f);
    EXPECT_LT (brightness (centre), 0.05f);
}

TEST_F (LookAndFeelTest, KnobCapPointerIsWhiteAndPointsStraightUp)
{
    const auto& cap = image (QelLookAndFeel::knobCap);
    // For the 521 x 527 cap the centre is (260.5, 263.5); the later pixel checks use (260, 263).
    const juce::Point<double> centre (cap.getWidth() / 2.0, cap.getHeight() / 2.0);

    // Only near-white pixels count, so this is the centroid of the pointer alone; screen y grows
    // downwards, so y below -60 means well above the centre.
    const auto pointer = brightCentroid (cap, 0.85f, centre);
    EXPECT_NEAR (pointer.x, 0.0, 2.0);
    EXPECT_LT (pointer.y, -60.0);

    // White along the pointer, dark cap elsewhere at the same distance.
    EXPECT_GT (brightness (cap.getPixelAt (260, 263 - 120)), 0.85f);
    // Below, left and right of the centre at the same 120-pixel distance the cap must be dark, so
    // the white is only on the upward side.
    for (const auto& p : { juce::Point<int> (260, 263 + 120), juce::Point<int> (260 - 120, 263), juce::Point<int> (260 + 120, 263) })
        EXPECT_LT (brightness (cap.getPixelAt (p.x, p.y)), 0.3f) << p.toString();
}

TEST_F (LookAndFeelTest, ToggleImagesThrowTheLeverLeftWhenOffAndRightWhenOn)
{
    // side is -1 for off and +1 for on; the product above 15 means the lever's bright centroid
    // lies more than 15 px to that side of the 200 x 200 picture's centre.
    for (const auto& [index, side] : { std::pair { QelLookAndFeel::toggleOff, -1.0 }, std::pair { QelLookAndFeel::toggleOn, 1.0 } })
    {
        const auto& img = image (index);
        const auto lever = brightCentroid (img, 0.75f, { 100.0, 100.0 });
        EXPECT_GT (lever.x * side, 15.0) << index;
        // Both bottom corners are transparent in either state.
        EXPECT_EQ (img.getPixelAt (0, 199).getAlpha(), 0) << index;
        EXPECT_EQ (img.getPixelAt (199, 199).getAlpha(), 0) << index;
    }
}

TEST_F (LookAndFeelTest, LampsAreRedAndTheLitOnesBrighter)
{
    // The lens colour is read at the picture's middle pixel, e.g. (39, 39) in the 79 x 79 lit
    // group lamp.
    const auto lensColour = [this] (QelLookAndFeel::ImageIndex index)
    { const auto& img = image (index); return img.getPixelAt (img.getWidth() / 2, img.getHeight() / 2); };

    for (const auto& [lit, unlit] : { std::pair { QelLookAndFeel::toggleLampLit, QelLookAndFeel::toggleLampUnlit },
                                      std::pair { QelLookAndFeel::groupLampLit, QelLookAndFeel::groupLampUnlit } })
    {
        const auto on = lensColour (lit), off = lensColour (unlit);
        EXPECT_GT (on.getFloatRed(), 0.9f) << lit;
        EXPECT_LT (off.getFloatRed(), 0.4f) << unlit;
        for (const auto c : { on, off })
        {
            EXPECT_EQ (c.getAlpha(), 255);
            // Red above 1.5 times blue marks a red hue for lit and unlit lenses alike, with opaque
            // alpha.
            EXPECT_GT (c.getFloatRed(), 1.5f * c.getFloatBlue());
        }
    }

    // The lit group lamp's glow is translucent around an opaque core.
    const auto& glow = image (QelLookAndFeel::groupLampLit);
    // 30 px above the lit group lamp's middle, in the glow outside the opaque core.
    const auto halo = glow.getPixelAt (39, 39 - 30);
    EXPECT_GT (halo.getAlpha(), 0);
    EXPECT_LT (halo.getAlpha(), 255);
    EXPECT_GT (halo.getFloatRed(), 0.8f);
}

TEST_F (LookAndFeelTest, PanelBackgroundIsOpaqueDarkBrushedMetal)
{
    const auto& bg = image (QelLookAndFeel::panelBackground);
    double sum = 0.0, alongBrushing = 0.0, acrossBrushing = 0.0;
    int n = 0;
    // Every seventh pixel, stopping short of the last row and column so the right and lower
    // neighbours stay inside the picture.
    for (int y = 0; y < bg.getHeight() - 1; y += 7)
        for (int x = 0; x < bg.getWidth() - 1; x += 7)
        {
            const auto c = bg.getPixelAt (x, y);
            ASSERT_EQ (c.getAlpha(), 255) << x << ", " << y;
            const float v = brightness (c);
            sum += v;
            alongBrushing += std::abs (brightness (bg.getPixelAt (x + 1, y)) - v);
            acrossBrushing += std::abs (brightness (bg.getPixelAt (x, y + 1)) - v);
            ++n;
        }
    const double mean = sum / n;
    EXPECT_GT (mean, 0.08);
    EXPECT_LT (mean, 0.3);
    // Brushed: the grain runs horizontally, so neighbours along a row differ much less than
    // neighbours across rows, and there is grain at all.
    EXPECT_GT (acrossBrushing / n, 0.002);
    // Horizontal grain: along-row differences must total less than half the across-row ones.
    EXPECT_LT (alongBrushing, 0.5 * acrossBrushing);
}

TEST_F (LookAndFeelTest, GroupButtonPlateIsDarkInsideALighterRim)
{
    const auto& plate = image (QelLookAndFeel::groupButtonPlate);
    // (105, 86) is the middle of the 210 x 172 plate; (105, 8) lies in its top rim.
    const auto middle = plate.getPixelAt (105, 86);
    const auto rim = plate.getPixelAt (105, 8);
    EXPECT_EQ (middle.getAlpha(), 255);
    EXPECT_EQ (rim.getAlpha(), 255);
    EXPECT_GT (brightness (rim), brightness (middle) + 0.1f);
    EXPECT_EQ (plate.getPixelAt (0, 0).getAlpha(), 0);
}

//==============================================================================
namespace
{
// Draws into a transparent image with a default slider's rotary angles, the same angles the
// turning test uses to compute its expectation; position is the proportion of travel from 0 to 1.
juce::Image drawKnob (QelLookAndFeel& laf, int boxWidth, int boxHeight, float position)
{
    juce::Image img (juce::Image::ARGB, boxWidth, boxHeight, true);
    juce::Graphics g (img);
    juce::Slider slider;
    const auto rotary = slider.getRotaryParameters();
    laf.drawRotarySlider (g, 0, 0, boxWidth, boxHeight, position, rotary.startAngleRadians, rotary.endAngleRadians, slider);
    return img;
}
} // namespace

TEST_F (LookAndFeelTest, KnobSitsAtTheTopOfATallBoxAndCentredInAWideOne)
{
    // The knob's diameter is the box's smaller side: a 64 x 100 box puts its centre 32 px down
    // from the top, a 100 x 64 box puts it at the horizontal middle.
    const struct { int w, h; double cx, cy; } cases[] = {
        { 64, 100, 32.0, 32.0 },   // taller than wide: centre size/2 below the top
        { 100, 64, 50.0, 32.0 },   // wider than tall: centred horizontally
        { 64, 64, 32.0, 32.0 },
    };
    for (const auto& c : cases)
    {
        const auto img = drawKnob (laf, c.w, c.h, 0.5f);
        // At mid travel the pointer points up from the centre.
        const auto pointer = brightCentroid (img, 0.55f, { c.cx, c.cy });
        EXPECT_NEAR (pointer.x, 0.0, 1.0) << c.w << "x" << c.h;
        EXPECT_LT (pointer.y, -6.0) << c.w << "x" << c.h;
        // The knob body is opaque at its centre and nothing is drawn far below it.
        EXPECT_EQ (img.getPixelAt (static_cast<int> (c.cx), static_cast<int> (c.cy)).getAlpha(), 255);
        // For the 100-tall box, y = 80 is 16 px below the bottom of the 64-pixel knob, so it must
        // stay transparent.
        if (c.h > 90)
        {
            EXPECT_EQ (img.getPixelAt (static_cast<int> (c.cx), 80).getAlpha(), 0);
        }
    }
}

TEST_F (LookAndFeelTest, KnobCapTurnsFromTheStartAngleToTheEndAngle)
{
    juce::Slider slider;
    const auto rotary = slider.getRotaryParameters();
    for (const float position : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        const auto img = drawKnob (laf, 64, 64, position);
        // The expected angle is linear in position: 0.5 gives the midpoint of the start and end
        // angles.
        const double expected = rotary.startAngleRadians + position * (rotary.endAngleRadians - rotary.startAngleRadians);
        const auto pointer = brightCentroid (img, 0.55f, { 32.0, 32.0 });
        // angleFromUp is clockwise from up, matching the slider's angles; 0.12 rad is about 7
        // degrees, after wrapping so angles near the seam still match.
        EXPECT_NEAR (wrappedDifference (angleFromUp (pointer), expected), 0.0, 0.12) << position;
    }
}

TEST_F (LookAndFeelTest, TallToggleKeepsA36PixelSwitchAndA16PixelLampAtItsMiddle)
{
    juce::ToggleButton toggle ("EQ");
    toggle.setSize (130, 60);
    juce::Image img (juce::Image::ARGB, 130, 60, true);
    juce::Graphics g (img);
    laf.drawToggleButton (g, toggle, false, false);

    // Switch fitted into (20, 12, 36, 36); lamp into (0, 22, 16, 16).
    EXPECT_GT (img.getPixelAt (38, 30).getAlpha(), 0);
    // 10 and 50 lie just above and below the switch's 12 to 48 rows at its middle column.
    EXPECT_EQ (img.getPixelAt (38, 10).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (38, 50).getAlpha(), 0);
    // The lamp covers rows 22 to 38 around column 8, so rows 20 and 40 are outside it.
    EXPECT_GT (img.getPixelAt (8, 30).getAlpha(), 200);
    EXPECT_EQ (img.getPixelAt (8, 20).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (8, 40).getAlpha(), 0);
}

TEST_F (LookAndFeelTest, GroupButtonShowsTheLitLampExactlyWhenOnAndIgnoresHover)
{
    juce::TextButton button ("MED");
    // The button is given a radio group id, and the lamp pixel checked below is at (5, 11), near
    // its left edge.
    button.setRadioGroupId (1004);
    button.setSize (90, 22);

    // Draws both background and text, as the button's own paint would, into a fresh transparent
    // image each time so no earlier state shows through.
    const auto draw = [&] (bool on, bool highlighted, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image img (juce::Image::ARGB, 90, 22, true);
        juce::Graphics g (img);
        laf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        laf.drawButtonText (g, button, highlighted, down);
        return img;
    };

    const auto off = draw (false, false, false), on = draw (true, false, false);
    const auto lampOff = off.getPixelAt (5, 11), lampOn = on.getPixelAt (5, 11);
    EXPECT_GT (lampOn.getFloatRed(), 0.8f);
    EXPECT_LT (lampOff.getFloatRed(), 0.4f);

    // In each toggle state, hovered and hovered-and-pressed drawings must match the plain one
    // pixel for pixel.
    for (const bool state : { false, true })
    {
        const auto plain = draw (state, false, false);
        for (const auto& [highlighted, down] : { std::pair { true, false }, std::pair { true, true } })
        {
            const auto other = draw (state, highlighted, down);
            bool same = true;
            for (int y = 0; y < 22 && same; ++y)
                for (int x = 0; x < 90 && same; ++x)
                    same = plain.getPixelAt (x, y) == other.getPixelAt (x, y);
            EXPECT_TRUE (same) << "on " << state << ", hover " << highlighted << ", down " << down;
        }
    }
}

TEST_F (LookAndFeelTest, ActionButtonBodyDependsOnHoverPressAndOnState)
{
    juce::TextButton button ("SAVE");
    button.setSize (116, 22);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);   // ignored

    const auto bodyAt = [&] (bool on, bool highlighted, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image img (juce::Image::ARGB, 116, 22, true);
        juce::Graphics g (img);
        // The background is filled first because the body and its shadow are translucent and only
        // show their colour over it.
        g.fillAll (halvane::ui::kBgColour);
        laf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        return img.getPixelAt (8, 12);
    };

    // Expected: the body over the shadow (66060810) over the background, composited by hand.
    const auto over = [] (juce::Colour top, juce::Colour bottom) { return bottom.interpolatedWith (top.withAlpha (1.0f), top.getFloatAlpha()); };
    const auto underBody = over (juce::Colour (0x66060810), halvane::ui::kBgColour);
    // A button that is on (a zoom button showing the window's size) looks held down.
    const auto pressed = over (juce::Colour (0x598a6e32), underBody);
    // Pressing or being on gives the pressed body, whatever the hover; hover alone gives the
    // lighter body.
    const struct { bool on, highlighted, down; juce::Colour body; } cases[] = {
        { false, false, false, juce::Colour (0xff181c22) },
        { false, true, false, juce::Colour (0xff282e39) },
        { false, true, true, pressed },
        { false, false, true, pressed },
        { true, false, false, pressed },
        { true, true, false, pressed },
    };
    for (const auto& c : cases)
    {
        const auto got = bodyAt (c.on, c.highlighted, c.down);
        EXPECT_NEAR (got.getRed(), c.body.getRed(), 3) << c.on << c.highlighted << c.down;
        EXPECT_NEAR (got.getGreen(), c.body.getGreen(), 3) << c.on << c.highlighted << c.down;
        EXPECT_NEAR (got.getBlue(), c.body.getBlue(), 3) << c.on << c.highlighted << c.down;
    }
}

TEST_F (LookAndFeelTest, PresetBoxBodyIgnoresTheBoxsColours)
{
    juce::ComboBox box;
    box.setSize (240, 22);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::green);

    // The body colour is compared exactly; pressed is slightly darker than at rest, and neither
    // uses the box's red or green.
    for (const auto& [down, expected] : { std::pair { false, juce::Colour (0xff181c22) }, std::pair { true, juce::Colour (0xff15191e) } })
    {
        juce::Image img (juce::Image::ARGB, 240, 22, true);
        juce::Graphics g (img);
        laf.drawComboBox (g, 240, 22, down, 0, 0, 0, 0, box);
        EXPECT_EQ (img.getPixelAt (100, 11), expected) << down;
        // x = 231 lies right of the divider, where the grey arrow is drawn.
        EXPECT_GT (img.getPixelAt (231, 11).getRed(), 0x60);   // the grey arrow, right of the divider
    }
}

TEST_F (LookAndFeelTest, AccentLinesAreLeftOutOfNarrowMenusAndDialogs)
{
    // Draws the menu background at a given width into a 40 x 20 image and reads (8, 1), the row
    // where the accent line runs.
    const auto menuPixel = [this] (int width)
    {
        juce::Image img (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (img);
        laf.drawPopupMenuBackground (g, width, 20);
        return img.getPixelAt (8, 1);
    };
    EXPECT_NE (menuPixel (17), menuPixel (16));   // a 17-pixel menu has its accent line, 16 not
    // 16 and 15 draw the same pixel, so the accent line starts exactly at 17 pixels wide.
    EXPECT_EQ (menuPixel (16), menuPixel (15));
}
