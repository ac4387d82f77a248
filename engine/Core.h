#pragma once

// Placeholder core until the reverb network lands: a single damped feedback
// delay per channel, enough to give the engine frame a tail to carry.

#include <cmath>
#include <vector>

namespace tesk::detail
{

template <typename T>
struct Core
{
    double rate = 44100;
    double mixSmoothCoef = 0.01;
    std::vector<T> line[2];
    int pos = 0;
    int delay = 1;
    T feedback = T (0.5);

    /** Sizes every delay line for the internal rate. Allocates. */
    void allocate (double internalRate)
    {
        rate = internalRate;
        delay = static_cast<int> (std::lround (0.03 * rate));
        for (auto& l : line)
            l.assign (static_cast<size_t> (delay), T (0));
        pos = 0;
    }

    /** Brings the network to silence. */
    void reset()
    {
        for (auto& l : line)
            std::fill (l.begin(), l.end(), T (0));
        pos = 0;
    }

    /** One frame at the internal rate. */
    void tick (T inL, T inR, T& outL, T& outR)
    {
        const T dL = line[0][static_cast<size_t> (pos)];
        const T dR = line[1][static_cast<size_t> (pos)];
        line[0][static_cast<size_t> (pos)] = inL + feedback * dR;
        line[1][static_cast<size_t> (pos)] = inR + feedback * dL;
        pos = (pos + 1) % delay;
        outL = dL;
        outR = dR;
    }
};

} // namespace tesk::detail
