// Without libFuzzer (any compiler): feeds every file of the folders given on
// the command line to the fuzz target once, so the committed corpus runs as
// an ordinary test.

#include "FuzzSupport.h"

#include <cstdio>

int main (int argc, char** argv)
{
    int inputs = 0;
    for (int a = 1; a < argc; ++a)
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[a]));
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
                return 1;
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++inputs;
        }
    }
    std::printf ("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
