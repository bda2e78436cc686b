// Draws the editor's images and the plug-in's icon and writes them into a folder, each image
// at 1x and at the higher resolutions the editor draws from on scaled displays (name@2x.png,
// name@3x.png):
//   orvo-artwork <output folder>    (normally resources/img)
#include "platform/graphics/PngCodec.h"
#include "tools/artwork/IconArtwork.h"
#include "tools/artwork/KnobArtwork.h"
#include "tools/artwork/MetalArtwork.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try
    {
        for (int scale : {1, 2, 3})
        {
            const std::string suffix = scale == 1 ? ".png" : "@" + std::to_string(scale) + "x.png";
            Orvo::writePng(folder + "/metal" + suffix, Orvo::drawMetalPanel(scale));
            Orvo::writePng(folder + "/uni-small" + suffix, Orvo::drawKnobStrip(20, false, scale));
            Orvo::writePng(folder + "/bi-small" + suffix, Orvo::drawKnobStrip(19, true, scale));
            Orvo::writePng(folder + "/stereo-title" + suffix, Orvo::drawStereoTitle(scale));
        }
        Orvo::writePluginIconFile(folder + "/PlugIn.ico");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-artwork: %s\n", e.what());
        return 1;
    }
    return 0;
}
