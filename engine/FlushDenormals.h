#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tesk::detail
{

/** Flush-to-zero and denormals-are-zero for the life of the object. */
class ScopedFlushDenormals
{
public:
    // Writing the control register stalls the pipeline, and a host (or the plug-in around the
    // engine) has usually set both flags already: then it is left alone.
    ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        if ((saved & flags) != flags)
            _mm_setcsr (saved | flags);
#endif
    }
    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        if ((saved & flags) != flags)
            _mm_setcsr (saved);
#endif
    }
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    static constexpr unsigned int flags = 0x8040u;
    unsigned int saved = 0;
};

} // namespace tesk::detail
