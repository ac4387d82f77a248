// teskreverb-render: the TeskReverb processor on the command line.

#include "tools/render/AudioFiles.h"
#include "tools/render/Paths.h"
#include "tools/render/Tool.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <new>

int main (int argc, char** argv)
{
    render::installInterruptCleanup();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (render::argumentText (argv[i])); // any bytes: file names need not be UTF-8

    try
    {
        // The message manager alone: no window and no display are needed.
        juce::ScopedJuceInitialiser_GUI juce;
        return render::runTool (args);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs ("teskreverb-render: not enough memory for start-up\n", stderr);
        return render::exitFailed;
    }
}
