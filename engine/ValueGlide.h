#pragma once

// A few values of the network that glide frame by frame to the goals a mapping gives them, so
// that a mapping never steps them.

#include <algorithm>
#include <cstddef>

namespace tesk::detail
{

/** N values moving in a straight line to their goals over a set number of frames. */
template <typename T, std::size_t N> struct ValueGlide
{
    T now[N] = {};
    T goal[N] = {};
    T step[N] = {};
    int left = 0; // frames of the glide to go

    /** Takes new goals: at once with snap, otherwise gliding there from where the values stand over `frames`. */
    void setGoals (const T (&goals)[N], int frames, bool snap)
    {
        std::copy (goals, goals + N, goal);
        const bool same = std::equal (goals, goals + N, now);
        if (snap || same)
        {
            std::copy (goals, goals + N, now);
            left = 0;
            return;
        }
        for (std::size_t k = 0; k < N; ++k)
            step[k] = (goal[k] - now[k]) / static_cast<T> (frames);
        left = frames;
    }

    /** True while the values move. */
    bool moving() const { return left > 0; }

    /** One frame on; at the glide's end the values are the goals exactly. */
    void advance()
    {
        if (--left == 0)
            std::copy (goal, goal + N, now);
        else
            for (std::size_t k = 0; k < N; ++k)
                now[k] += step[k];
    }
};

} // namespace tesk::detail
