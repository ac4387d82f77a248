#pragma once

// The impulse view's offline render: the parameter snapshot it renders from
// and the response of a private engine at 48 kHz, reduced to what the view draws.

#include "engine/Params.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tesk
{
class Engine;
}

/** What the impulse view renders and how. */
namespace tui::impulse
{
constexpr double renderRate = 48000;
constexpr int renderBlock = 512;
constexpr int envelopeBlock = 96; // 2 ms at 48000 Hz
constexpr int rawCaptureExtra = 5760; // 120 ms at 48000 Hz
constexpr double minLength = 0.5;
constexpr double maxLength = 52; // the longest decay with the longest predelay, whole

using Snapshot = std::array<double, tesk::numParams>;

/** The render snapshot of raw parameter values: "precision" as 32 or 64, the
    four output controls always 0 so they never cause a render. */
Snapshot snapshotOf (const std::array<float, tesk::numParams>& raw);

/** True when every element is equal (a NaN counts as different). */
bool sameSnapshot (const Snapshot& a, const Snapshot& b);

/** Render length in seconds: decay × 1.25 + predelay + 0.2 s, within [0.5, 52]. */
double renderLength (double decay, double predelayMs);

/** Samples of the raw response kept for the early markers: predelay + 120 ms. */
int rawCaptureLength (double predelayMs);

/** Gives a fresh engine the snapshot the way the processor gives its engine
    parameters, forces wet-only output at unity gain and prepares it at 48 kHz. */
void configureEngine (tesk::Engine& engine, const Snapshot& s);

/** One rendered impulse response. */
struct Render
{
    std::vector<float> envelope; // dB relative to the loudest 2 ms block
    std::vector<float> rawLeft, rawRight;
    double lengthSeconds = 1.0;
};

/** Renders the response of the snapshot through a private engine; nothing
    when shouldStop() turns true before a block. */
std::optional<Render> render (const Snapshot& s, const std::function<bool()>& shouldStop);
} // namespace tui::impulse
