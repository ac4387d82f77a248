/*
 * Renders the logo in two ways: as SVG text built from the editor's grid, tile and bar values, and
 * as pixels through the editor's own drawing routine.
 */
#include "tools/icon/LogoIcon.h"

#include "editor/Widgets.h"

#include <cstdio>

namespace icon
{
namespace
{
juce::String number (float v)
{
    // %g drops trailing zeros: 64.0f becomes "64" and 2.5f stays "2.5".
    char text[32];
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (v));
    return text;
}

// The false leaves alpha out, so a colour of 0xffFF8000 becomes "#ff8000".
juce::String hex (juce::Colour c) { return "#" + c.toDisplayString (false).toLowerCase(); }

juce::String roundedRect (float x, float y, float w, float h, float corner, juce::Colour c)
{
    return "  <rect x=\"" + number (x) + "\" y=\"" + number (y) + "\" width=\"" + number (w) + "\" height=\""
           + number (h) + "\" rx=\"" + number (corner) + "\" fill=\"" + hex (c) + "\"/>\n";
}
} // namespace

juce::String logoSvg()
{
    namespace logo = tui::logo;
    const auto side = number (logo::grid);
    auto svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side + "\" viewBox=\"0 0 "
               + side + " " + side + "\">\n";
    // SVG paints in document order, so the tile must come before the bars.
    svg << roundedRect (0, 0, logo::grid, logo::grid, logo::tileCorner, logo::tileColour());
    for (const auto& bar : logo::bars())
        svg << roundedRect (bar.x, bar.y, logo::barWidth, logo::barHeight, logo::barCorner, bar.colour);
    return svg + "</svg>\n";
}

juce::Image logoImage (int size)
{
    // Starts fully transparent, in plain memory rather than a native image type.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    tui::drawLogoMark (g, image.getBounds().toFloat());
    return image;
}

} // namespace icon
