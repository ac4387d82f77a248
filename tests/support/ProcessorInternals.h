#pragma once

#include "plugin/PluginProcessor.h"

#include <cstring>
#include <stdexcept>

namespace tesk
{

/** The one seam through which tests reach past the processor's interface: the switching engine it
    drives, the chunk length it prepared and the framework's state tree. Tools and benchmarks never use it. */
struct ProcessorInternals
{
    static const SwitchingEngine& engine (const TeskReverbProcessor& p) { return p.engine; }

    /** The longest run of frames process() hands the engine at once. */
    static int chunkLength (const TeskReverbProcessor& p) { return p.maxChunk; }

    /** The type of the framework's state tree (the root of a saved state). */
    static juce::String stateType (const TeskReverbProcessor& p) { return p.apvts.state.getType().toString(); }
};

/** The parameter whose host id is id; throws std::invalid_argument when there is none. */
inline Param paramWithId (const char* id)
{
    for (int i = 0; i < numParams; ++i)
        if (std::strcmp (paramInfo (static_cast<Param> (i)).id, id) == 0)
            return static_cast<Param> (i);
    throw std::invalid_argument (id);
}

} // namespace tesk
