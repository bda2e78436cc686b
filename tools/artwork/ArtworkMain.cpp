// Draws the editor's images and the plug-in's icon and writes them into a folder:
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
        Orvo::writePng(folder + "/metal.png", Orvo::drawMetalPanel());
        Orvo::writePng(folder + "/uni-small.png", Orvo::drawKnobStrip(20, false));
        Orvo::writePng(folder + "/bi-small.png", Orvo::drawKnobStrip(19, true));
        Orvo::writePluginIconFile(folder + "/PlugIn.ico");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-artwork: %s\n", e.what());
        return 1;
    }
    return 0;
}
