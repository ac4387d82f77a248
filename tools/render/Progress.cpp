/*
 * Draws one line on stderr that overwrites itself, throttled by the clock. update sets drawn, and
 * finish, which the destructor also calls, erases the line only when drawn is set, so a second
 * call does nothing.
 */
#include "tools/render/Progress.h"

#include <cstdio>
#include <unistd.h>

namespace render
{

ProgressBar::ProgressBar (bool shouldDraw, juce::String text)
    : enabled (shouldDraw), label (std::move (text)), startMs (juce::Time::getMillisecondCounterHiRes())
{
}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::stderrIsTerminal() { return ::isatty (STDERR_FILENO) == 1; }

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Updates that come too soon are dropped, not queued; the next one shows the newer fraction.
    if (now - startMs < 250 || (drawn && now - lastDrawMs < 100))
        return;
    lastDrawMs = now;
    drawn = true;

    constexpr int width = 30;
    const double f = juce::jlimit (0.0, 1.0, fraction);
    // A fraction of 0.5 gives 15 '#' and 15 dots.
    const int filled = static_cast<int> (f * width);
    juce::String bar = "\r" + label + " [" + juce::String::repeatedString ("#", filled)
                       + juce::String::repeatedString (".", width - filled) + "] "
                       + juce::String (juce::roundToInt (f * 100)).paddedLeft (' ', 3) + "%";
    std::fputs (bar.toRawUTF8(), stderr);
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    if (! drawn)
        return;
    std::fputs ("\r\033[K", stderr);
    std::fflush (stderr);
    drawn = false;
}

} // namespace render
