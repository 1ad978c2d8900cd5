// halvane-make-images: draws the editor's twelve pictures procedurally and writes them as PNG files
// (8-bit RGBA) into a folder, normally resources/ of the source tree, from which the plug-in embeds
// them. Deterministic: the same program writes the same files.
//
//   build/tools/halvane-make-images resources
//
// Every picture is a function of the pixel position, evaluated at several points per pixel and
// averaged, so edges are smooth at 1x. The pictures are drawn scaled down to a tenth and less on
// the panel (a 521-pixel knob cap becomes a 54-pixel knob), where JUCE resamples bilinearly: detail
// that must survive that (the pointer, the teeth, the lever) is drawn several source pixels wide,
// and the fine texture (grooves, brushing) is kept faint so that it cannot alias into a pattern.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>

namespace
{
constexpr double kPi = 3.14159265358979323846;

//==============================================================================
// Colour arithmetic, premultiplied, in float.
struct Rgba
{
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;

    Rgba operator+ (const Rgba& o) const { return { r + o.r, g + o.g, b + o.b, a + o.a }; }
    Rgba operator* (double k) const { return { r * k, g * k, b * k, a * k }; }
};

/** A straight (not premultiplied) colour with an alpha, premultiplied. */
Rgba colour (double r, double g, double b, double a = 1.0)
{
    return { r * a, g * a, b * a, a };
}

/** A grey metal value with the panel's faint blue tint. */
Rgba steel (double v, double a = 1.0)
{
    return colour (v * 0.94, v * 0.97, v * 1.03, a);
}

/** Porter-Duff "over". */
Rgba over (const Rgba& top, const Rgba& bottom)
{
    return top + bottom * (1.0 - top.a);
}

double clamp01 (double x) { return std::clamp (x, 0.0, 1.0); }

double smoothstep (double edge0, double edge1, double x)
{
    const double t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

double mix (double a, double b, double t) { return a + (b - a) * t; }

//==============================================================================
// Deterministic noise: an integer hash, smooth value noise and sums of octaves.
std::uint32_t hash (std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    auto h = static_cast<std::uint64_t> (x) * 0x9e3779b97f4a7c15ull
           ^ static_cast<std::uint64_t> (y) * 0xc2b2ae3d27d4eb4full
           ^ static_cast<std::uint64_t> (seed) * 0x165667b19e3779f9ull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t> (h);
}

double hash01 (std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    return hash (x, y, seed) / 4294967296.0;
}

/** Value noise in [0, 1) with smooth interpolation between integer lattice points. */
double valueNoise (double x, double y, std::uint32_t seed)
{
    const double fx = std::floor (x), fy = std::floor (y);
    const auto ix = static_cast<std::int64_t> (fx), iy = static_cast<std::int64_t> (fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3.0 - 2.0 * tx), sy = ty * ty * (3.0 - 2.0 * ty);
    const double top = mix (hash01 (ix, iy, seed), hash01 (ix + 1, iy, seed), sx);
    const double bottom = mix (hash01 (ix, iy + 1, seed), hash01 (ix + 1, iy + 1, seed), sx);
    return mix (top, bottom, sy);
}

/** Octaves of value noise, each twice as fine and half as strong; result in about [0, 1). */
double fractalNoise (double x, double y, int octaves, std::uint32_t seed)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o)
    {
        sum += weight * valueNoise (x, y, seed + static_cast<std::uint32_t> (o) * 101u);
        total += weight;
        x *= 2.0;
        y *= 2.0;
        weight *= 0.5;
    }
    return sum / total;
}

//==============================================================================
// Rendering: a shader gives the premultiplied colour at a point (pixel units, origin at the top
// left corner of the picture); each pixel averages an n x n grid of points.
using Shader = std::function<Rgba (double x, double y)>;

juce::Image render (int width, int height, int samplesPerAxis, const Shader& shader)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const double step = 1.0 / samplesPerAxis;
    const double weight = 1.0 / (samplesPerAxis * samplesPerAxis);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            Rgba sum;
            for (int j = 0; j < samplesPerAxis; ++j)
                for (int i = 0; i < samplesPerAxis; ++i)
                    sum = sum + shader (x + (i + 0.5) * step, y + (j + 0.5) * step);
            sum = sum * weight;

            const double a = clamp01 (sum.a);
            const auto straight = [a] (double c) { return static_cast<float> (a > 0.0 ? clamp01 (c / a) : 0.0); };
            pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (straight (sum.r), straight (sum.g),
                                                                       straight (sum.b), static_cast<float> (a)));
        }
    return image;
}

/** Polar coordinates about the picture's centre: radius in pixels and the angle clockwise from up. */
struct Polar
{
    double dx, dy, r, angle;
};

Polar polarAbout (double x, double y, double cx, double cy)
{
    const double dx = x - cx, dy = y - cy;
    return { dx, dy, std::hypot (dx, dy), std::atan2 (dx, -dy) };
}

/** Distance from a point to the segment a-b. */
double segmentDistance (double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = clamp01 (((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    return std::hypot (px - (ax + t * vx), py - (ay + t * vy));
}

//==============================================================================
// Image 0: the knob cap. A dark machined cap with fine concentric lathe grooves, a chamfer, a
// toothed rim on a round dark base, and a white pointer from near the centre straight up. Its
// shading is rotationally symmetric (every tooth alike): the cap turns with the knob while the
// sheen and the dome, which carry the directional light, stay put.
Rgba knobCap (double x, double y)
{
    constexpr double cx = 521.0 / 2.0, cy = 527.0 / 2.0;
    constexpr double baseRadius = 256.0, toothRoot = 221.0, toothTip = 243.0, faceRadius = 199.0;
    constexpr int numTeeth = 30;

    const auto p = polarAbout (x, y, cx, cy);
    if (p.r > baseRadius)
        return {};

    // Tooth outline: flat tips and roots joined by straight flanks.
    const double phase = std::fmod ((p.angle / (2.0 * kPi) + 1.0) * numTeeth, 1.0);
    const double rise = smoothstep (0.12, 0.30, phase) * (1.0 - smoothstep (0.62, 0.80, phase));
    const double outline = toothRoot + (toothTip - toothRoot) * rise;

    Rgba c;
    if (p.r > outline)
    {
        // The base between the teeth, in their shadow, with a lit lip at its edge.
        const double occlusion = 0.55 + 0.45 * smoothstep (0.0, 10.0, p.r - outline);
        const double lip = smoothstep (baseRadius - 7.0, baseRadius - 2.5, p.r) * (1.0 - smoothstep (baseRadius - 1.5, baseRadius, p.r));
        c = steel ((0.075 + 0.12 * lip) * occlusion);
    }
    else if (p.r > faceRadius + 12.0)
    {
        // Teeth: the flank that leads clockwise catches more light than the trailing one; a
        // thin bright edge runs along the outline.
        const double leading = smoothstep (0.10, 0.30, phase) * (1.0 - smoothstep (0.30, 0.42, phase));
        const double trailing = smoothstep (0.55, 0.66, phase) * (1.0 - smoothstep (0.66, 0.82, phase));
        const double edge = 1.0 - smoothstep (0.0, 3.0, outline - p.r);
        const double outward = smoothstep (faceRadius + 12.0, toothTip, p.r);
        c = steel (0.15 + 0.05 * outward + 0.10 * leading - 0.05 * trailing + 0.13 * edge);
    }
    else if (p.r > faceRadius)
    {
        // Chamfer from the face down to the rim, with a dark step at the face's edge.
        const double t = (p.r - faceRadius) / 12.0;
        const double step = 1.0 - smoothstep (0.0, 0.25, t);
        c = steel (mix (0.30, 0.19, t) * (1.0 - 0.75 * step));
    }
    else
    {
        // The face: dark anodised metal turned on a lathe; grooves every 6 px, kept faint.
        const double grooves = 0.016 * std::sin (2.0 * kPi * p.r / 6.0);
        const double lathe = 0.03 * (valueNoise (p.r / 4.0, 0.5, 11u) - 0.5);
        const double rolloff = 0.05 * smoothstep (faceRadius - 14.0, faceRadius, p.r);
        const double hubRing = 0.05 * (1.0 - smoothstep (0.0, 2.0, std::abs (p.r - 30.0)));
        c = steel (0.125 + grooves + lathe - rolloff - hubRing);
    }

    // The pointer: a white line, 20 px wide with round ends, from near the centre up to the face's
    // edge, inside a thin dark outline that keeps it clear when the knob is drawn small.
    const double d = segmentDistance (p.dx, -p.dy, 0.0, 44.0, 0.0, 186.0);
    constexpr double halfWidth = 10.0;
    if (d < halfWidth + 4.0)
    {
        const double outlineShade = 1.0 - 0.55 * (1.0 - smoothstep (halfWidth, halfWidth + 4.0, d));
        c = c * outlineShade;
        c.a = 1.0;
        if (d < halfWidth)
        {
            const double v = 0.97 - 0.12 * std::pow (d / halfWidth, 4.0);
            c = colour (v, v, v * 0.985);
        }
    }
    return c;
}

//==============================================================================
// Image 1: the sheen. Light grey brushed-metal highlight in the bow-tie shape concentric lathe
// marks give under a light from the top left; translucent everywhere (no opaque pixel).
Rgba knobSheen (double x, double y)
{
    constexpr double cx = 363.0 / 2.0, cy = 367.0 / 2.0, radius = 178.0;
    const auto p = polarAbout (x, y, cx, cy);
    if (p.r > radius)
        return {};

    const double towardLight = std::cos (p.angle + kPi / 4.0);   // +1 at the top left, -1 at the bottom right
    const double lobe = std::pow (std::abs (towardLight), 10.0) * (towardLight > 0.0 ? 1.0 : 0.45);
    const double wide = std::pow (std::abs (towardLight), 2.0) * (towardLight > 0.0 ? 1.0 : 0.4);
    const double radial = smoothstep (radius, radius * 0.55, p.r) * smoothstep (8.0, 60.0, p.r);
    const double brushing = 0.85 + 0.15 * valueNoise (p.r / 5.0, 0.5, 23u);

    const double alpha = std::min (0.78, (0.05 + 0.50 * lobe + 0.14 * wide) * radial * brushing);
    return colour (0.86, 0.87, 0.89, alpha);
}

//==============================================================================
// Image 2: the knob's soft round drop shadow.
Rgba knobShadow (double x, double y)
{
    const auto p = polarAbout (x, y, 591.0 / 2.0, 573.0 / 2.0);
    const double fall = 1.0 - smoothstep (205.0, 286.0, p.r);
    return colour (0.0, 0.0, 0.0, 0.9 * fall * fall);
}

//==============================================================================
// Image 3: the dome. Dark grey, lighter in the middle, darker toward the rim.
Rgba knobDome (double x, double y)
{
    const auto p = polarAbout (x, y, 521.0 / 2.0, 527.0 / 2.0);
    constexpr double radius = 255.0;
    if (p.r > radius)
        return {};
    const double u = p.r / radius;
    const double spot = std::exp (-(u * u) / (0.28 * 0.28));
    return steel (0.07 + 0.38 * spot + 0.06 * (1.0 - u * u));
}

//==============================================================================
// Images 4 and 5: a chromed bat-handle toggle switch on a hexagonal nut, seen from the front, its
// lever thrown to the left (off) or to the right (on). The light comes from the top left in both.

/** A chrome reflection across a cylinder: s is the position across it (-1 at the edge toward the
    light, +1 at the other): a broad bright band near the lit side, a darker middle, a reflected
    light near the far edge. The bands are wide so that they survive being drawn small. */
double chromeAcross (double s)
{
    return 0.34 + 0.58 * std::exp (-std::pow ((s + 0.30) / 0.36, 2.0)) + 0.22 * std::exp (-std::pow ((s - 0.62) / 0.24, 2.0))
           - 0.16 * std::pow (s, 4.0);
}

/** A chrome sphere: (nx, ny) is the normal's projection on the screen, within the unit disc. */
double chromeSphere (double nx, double ny)
{
    const double nz = std::sqrt (std::max (0.0, 1.0 - nx * nx - ny * ny));
    const double lit = std::max (0.0, (-nx - ny) * 0.62 + nz * 0.48);
    return 0.30 + 0.30 * nz + 0.50 * std::pow (lit, 6.0) - 0.10 * (nx * nx + ny * ny);
}

Rgba toggleSwitch (double x, double y, bool thrownRight)
{
    constexpr double cx = 100.0, cy = 106.0;
    const double side = thrownRight ? 1.0 : -1.0;

    // The lever: a bat handle from the pivot, up and out to one side, widening to a ball end.
    const double tipX = cx + side * 80.0, tipY = cy - 36.0;
    const double length = std::hypot (tipX - cx, tipY - cy);
    const double ux = (tipX - cx) / length, uy = (tipY - cy) / length;   // along the lever
    const double vx = -uy, vy = ux;                                      // across it
    constexpr double ballRadius = 17.0;

    // Signed distance to the lever's outline (negative inside), the ball end included.
    auto leverDistance = [&] (double px, double py)
    {
        const double t = clamp01 (((px - cx) * ux + (py - cy) * uy) / length);
        const double halfWidth = 10.0 + 3.0 * t;
        const double shaft = segmentDistance (px, py, cx, cy, tipX, tipY) - halfWidth;
        return std::min (shaft, std::hypot (px - tipX, py - tipY) - ballRadius);
    };

    const double dx = x - cx, dy = y - cy;

    // Shadows on the panel: the nut's and the lever's, down and to the right, soft.
    const double nutShadow = 1.0 - smoothstep (58.0, 80.0, std::hypot (dx - 5.0, dy - 7.0));
    const double leverShadow = 1.0 - smoothstep (-3.0, 10.0, leverDistance (x - 8.0, y - 11.0));
    Rgba c = colour (0.0, 0.0, 0.0, 0.55 * std::max (nutShadow, leverShadow));

    // Hexagonal nut, flats at the top and bottom, chamfered edges lit from the top left.
    constexpr double apothem = 62.0 * 0.8660254;
    double nearest = -1e9, normalX = 0.0, normalY = 0.0;
    for (int k = 0; k < 6; ++k)
    {
        const double a = kPi / 2.0 + k * kPi / 3.0;
        const double proj = dx * std::cos (a) + dy * std::sin (a);
        if (proj > nearest)
        {
            nearest = proj;
            normalX = std::cos (a);
            normalY = std::sin (a);
        }
    }
    const double inside = apothem - nearest;   // distance in from the nearest flat
    if (inside > 0.0)
    {
        const double lightDot = -(normalX + normalY) * 0.7071;
        const double v = inside < 8.0 ? 0.30 + 0.20 * lightDot                                  // chamfer
                                      : 0.30 - 0.05 * std::hypot (dx, dy) / 55.0
                                            + 0.03 * (valueNoise (x / 14.0, y / 1.5, 31u) - 0.5);   // top face
        const double edge = 1.0 - smoothstep (0.0, 2.5, inside);
        c = over (steel (v * (1.0 - 0.5 * edge)), c);
    }

    // Threaded collar with a soft lit ring, then the pivot ball.
    const double r = std::hypot (dx, dy);
    if (r < 32.0)
    {
        const double ring = std::exp (-std::pow ((r - 26.0) / 3.5, 2.0)) * (0.5 - 0.5 * (dx + dy) / (r * 1.4142 + 1e-9));
        const double v = 0.17 + 0.16 * ring - 0.06 * smoothstep (28.0, 32.0, r);
        c = over (steel (v), c);
    }
    if (r < 19.0)
        c = over (steel (chromeSphere (dx / 19.0, dy / 19.0)), c);

    // Lever: chrome cylinder, then the ball end.
    const double dLever = leverDistance (x, y);
    if (dLever < 0.0)
    {
        const double ballDistance = std::hypot (x - tipX, y - tipY);
        double v;
        if (ballDistance < ballRadius)
            v = chromeSphere ((x - tipX) / ballRadius, (y - tipY) / ballRadius);
        else
        {
            const double t = clamp01 ((dx * ux + dy * uy) / length);
            double s = (dx * vx + dy * vy) / (10.0 + 3.0 * t);   // -1 .. 1 across the shaft
            if (vx + vy > 0.0)
                s = -s;                                          // -1 on the side toward the light
            v = chromeAcross (std::clamp (s, -1.0, 1.0));
        }
        v *= 1.0 - 0.25 * (1.0 - smoothstep (0.0, 3.0, -dLever));   // soft darkening at the silhouette
        c = over (colour (v * 0.97, v * 0.99, v * 1.02), c);
    }
    return c;
}

//==============================================================================
// Lamps: a lens in a dark bezel (images 6, 7, 10) or a lit core with its glow (image 11).

/** Lens colour: lit (hot orange-red core fading to deep red) or unlit (dark red glass). u is the
    radius as a fraction of the lens radius; a glint sits at the top left. */
Rgba lens (double u, double dx, double dy, double lensRadius, bool lit)
{
    Rgba c;
    if (lit)
    {
        const double core = std::exp (-(u * u) / (0.42 * 0.42));
        c = colour (mix (0.82, 1.0, core), mix (0.10, 0.72, core), mix (0.06, 0.52, core));
    }
    else
    {
        const double body = 1.0 - 0.45 * u * u;
        c = colour (0.30 * body, 0.045 * body, 0.04 * body);
    }
    const double glint = std::exp (-(std::pow ((dx / lensRadius + 0.35) / 0.22, 2.0) + std::pow ((dy / lensRadius + 0.38) / 0.16, 2.0)));
    return over (colour (1.0, 1.0, 1.0, (lit ? 0.45 : 0.35) * glint), c);
}

Rgba bezelLamp (double x, double y, double width, double height, double lensRadius, double bezelRadius, bool lit)
{
    const double cx = width / 2.0, cy = height / 2.0;
    const auto p = polarAbout (x, y, cx, cy);
    if (p.r > bezelRadius)
        return {};
    if (p.r > lensRadius)
    {
        // Bezel ring, lit from the top left, with a dark inner edge where it meets the glass.
        const double lightDot = -(p.dx + p.dy) / (p.r * 1.4142 + 1e-9);
        const double inner = 1.0 - smoothstep (0.0, 1.2, p.r - lensRadius);
        return steel (0.24 + 0.16 * lightDot - 0.16 * inner);
    }
    return lens (p.r / lensRadius, p.dx, p.dy, lensRadius, lit);
}

Rgba glowingLamp (double x, double y)
{
    constexpr double size = 79.0, coreRadius = 24.0;
    const auto p = polarAbout (x, y, size / 2.0, size / 2.0);
    if (p.r <= coreRadius)
        return lens (p.r / coreRadius, p.dx, p.dy, coreRadius, true);
    const double fall = 1.0 - smoothstep (coreRadius, size / 2.0, p.r);
    return colour (1.0, 0.25, 0.12, 0.55 * fall * fall);
}

//==============================================================================
// Image 9: the group-button plate. A dark rounded plate inside a thin lighter rim.
Rgba buttonPlate (double x, double y)
{
    // The rim is 20 source pixels wide: about 2.5 px on a 22-pixel button, and still hit by the
    // bilinear samples when the window is at half size.
    constexpr double width = 210.0, height = 172.0, inset = 3.0, corner = 34.0, rim = 20.0;

    // Signed distance to a rounded rectangle (negative inside).
    auto roundedBoxDistance = [] (double px, double py, double halfW, double halfH, double radius)
    {
        const double qx = std::abs (px) - (halfW - radius), qy = std::abs (py) - (halfH - radius);
        return std::hypot (std::max (qx, 0.0), std::max (qy, 0.0)) + std::min (std::max (qx, qy), 0.0) - radius;
    };

    const double px = x - width / 2.0, py = y - height / 2.0;
    const double d = roundedBoxDistance (px, py, width / 2.0 - inset, height / 2.0 - inset, corner);
    if (d > 0.0)
        return {};

    const double vertical = py / (height / 2.0);   // -1 at the top
    if (d > -rim)
    {
        const double t = -d / rim;   // 0 at the outer edge, 1 at the inner
        const double v = 0.36 - 0.10 * vertical - 0.08 * t - 0.12 * (1.0 - smoothstep (0.0, 0.08, t));
        return steel (v);
    }
    const double innerShadow = 1.0 - smoothstep (0.0, 10.0, -d - rim);
    const double v = 0.105 - 0.03 * vertical - 0.05 * innerShadow * (vertical < 0.0 ? 1.0 : 0.4);
    return steel (v);
}

//==============================================================================
// Image 8: the panel background, 2400 x 1320. Brushed dark steel, slightly aged: long horizontal
// brushing, faint patches of patina and wear, a few fine scratches, darker toward the edges.
class PanelBackground
{
public:
    PanelBackground()
    {
        // Scratches: long faint lines, mostly along the brushing, a few across it.
        for (std::uint32_t i = 0; i < 70; ++i)
        {
            Scratch s;
            s.x = hash01 (i, 1, 901u) * 2400.0;
            s.y = hash01 (i, 2, 901u) * 1320.0;
            const bool across = hash01 (i, 3, 901u) < 0.25;
            const double angle = across ? (hash01 (i, 4, 901u) - 0.5) * 2.4 : (hash01 (i, 4, 901u) - 0.5) * 0.10;
            const double length = across ? 20.0 + 90.0 * hash01 (i, 5, 901u) : 120.0 + 600.0 * hash01 (i, 5, 901u);
            s.ex = s.x + length * std::cos (angle);
            s.ey = s.y + length * std::sin (angle);
            s.strength = 0.015 + 0.035 * hash01 (i, 6, 901u);
            scratches.push_back (s);
        }
    }

    Rgba operator() (double x, double y) const
    {
        // Brushing: noise stretched along x, several scales.
        const double brush = 0.50 * valueNoise (x / 260.0, y / 1.3, 101u)
                           + 0.30 * valueNoise (x / 90.0, y / 0.8, 102u)
                           + 0.20 * valueNoise (x / 700.0, y / 3.0, 103u);
        // Wear and patina: soft patches across the plate.
        const double patches = fractalNoise (x / 380.0, y / 380.0, 4, 201u);
        const double patina = fractalNoise (x / 520.0 + 17.0, y / 520.0, 3, 202u);
        // Darker toward the edges.
        const double ex = std::min (x, 2400.0 - x) / 2400.0, ey = std::min (y, 1320.0 - y) / 1320.0;
        const double vignette = 0.86 + 0.14 * smoothstep (0.0, 0.22, std::min (ex, ey));

        double v = (0.155 + 0.045 * (brush - 0.5) + 0.035 * (patches - 0.5)) * vignette;
        for (const auto& s : scratches)
        {
            const double d = segmentDistance (x, y, s.x, s.y, s.ex, s.ey);
            if (d < 1.5)
                v += s.strength * (1.0 - d / 1.5);
        }
        // Speckles of dust and pitting.
        if (hash01 (static_cast<std::int64_t> (x), static_cast<std::int64_t> (y), 301u) < 0.0006)
            v -= 0.03;

        // Patina warms some patches a little, toward a brownish grey.
        const double warm = 0.04 * smoothstep (0.5, 0.75, patina);
        return colour (v * (0.93 + warm), v * (0.97 + warm * 0.4), v * (1.04 - warm));
    }

private:
    struct Scratch
    {
        double x = 0, y = 0, ex = 0, ey = 0, strength = 0;
    };
    std::vector<Scratch> scratches;
};

//==============================================================================
struct Picture
{
    const char* fileName;
    int width, height;
    int samplesPerAxis;
    Shader shader;
};

/** The twelve pictures in the order the plug-in embeds them. */
std::vector<Picture> pictures()
{
    return {
        { "knob_cap.png", 521, 527, 4, knobCap },
        { "knob_sheen.png", 363, 367, 3, knobSheen },
        { "knob_shadow.png", 591, 573, 2, knobShadow },
        { "knob_dome.png", 521, 527, 3, knobDome },
        { "toggle_off.png", 200, 200, 4, [] (double x, double y) { return toggleSwitch (x, y, false); } },
        { "toggle_on.png", 200, 200, 4, [] (double x, double y) { return toggleSwitch (x, y, true); } },
        { "toggle_lamp_lit.png", 35, 35, 6, [] (double x, double y) { return bezelLamp (x, y, 35.0, 35.0, 11.5, 17.0, true); } },
        { "toggle_lamp_unlit.png", 35, 35, 6, [] (double x, double y) { return bezelLamp (x, y, 35.0, 35.0, 11.5, 17.0, false); } },
        { "panel_background.png", 2400, 1320, 1, PanelBackground() },
        { "group_button_plate.png", 210, 172, 3, buttonPlate },
        { "group_lamp_unlit.png", 35, 36, 6, [] (double x, double y) { return bezelLamp (x, y, 35.0, 36.0, 11.0, 15.0, false); } },
        { "group_lamp_lit.png", 79, 79, 4, glowingLamp },
    };
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return false;
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: halvane-make-images OUTPUT_FOLDER [FILE_NAME]\n"
                     "Draws the editor's twelve pictures and writes them as PNG files into OUTPUT_FOLDER\n"
                     "(all of them, or only the one named).\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.isDirectory())
    {
        std::cerr << "halvane-make-images: not a folder: " << folder.getFullPathName() << "\n";
        return 1;
    }
    const juce::String only = argc == 3 ? juce::String::fromUTF8 (argv[2]) : juce::String();

    for (const auto& picture : pictures())
    {
        if (only.isNotEmpty() && only != picture.fileName)
            continue;
        const auto image = render (picture.width, picture.height, picture.samplesPerAxis, picture.shader);
        const auto file = folder.getChildFile (picture.fileName);
        if (! writePng (image, file))
        {
            std::cerr << "halvane-make-images: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << picture.fileName << "  " << picture.width << " x " << picture.height << "\n";
    }
    return 0;
}
