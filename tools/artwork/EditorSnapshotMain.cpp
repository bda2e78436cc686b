// Writes a picture of the plugin's editor, drawn offscreen:
//   orvo-editor-snapshot <output.png> [--scale S] [index=value ...]
// Each index=value sets parameter index (0 to 9) to a plain value first, as
// the editor would; without any the editor shows the first factory preset.
// --scale draws it at display scale S (1 to 3).
#include "platform/graphics/EditorSnapshot.h"
#include "plugin/OrvoVedidizOredevodur.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output.png> [--scale S] [index=value ...]\n", argv[0]);
        return 2;
    }
    try
    {
        auto plug = std::make_unique<Orvo::OrvoVedidizOredevodur>(Orvo::IPlugInstanceInfo{});
        plug->restorePreset(0);
        double scale = 1.0;
        for (int i = 2; i < argc; ++i)
        {
            const std::string arg = argv[i];
            if (arg == "--scale" && i + 1 < argc)
            {
                char* end = nullptr;
                scale = std::strtod(argv[++i], &end);
                if (*end != '\0' || !(scale >= 1.0 && scale <= 3.0))
                {
                    std::fprintf(stderr, "orvo-editor-snapshot: the scale must be 1 to 3\n");
                    return 2;
                }
                continue;
            }
            const size_t eq = arg.find('=');
            char* end = nullptr;
            const long index = eq == std::string::npos ? -1 : std::strtol(arg.c_str(), &end, 10);
            Orvo::IParam* param = index >= 0 ? plug->getParam(static_cast<int>(index)) : nullptr;
            if (!param || end != arg.c_str() + eq)
            {
                std::fprintf(stderr, "orvo-editor-snapshot: bad setting '%s'\n", arg.c_str());
                return 2;
            }
            param->setClamped(std::strtod(arg.c_str() + eq + 1, nullptr));
            plug->parameterChanged(static_cast<int>(index));
        }
        plug->waitForSettledState();
        Orvo::renderEditorPng(*plug, argv[1], scale);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "orvo-editor-snapshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
