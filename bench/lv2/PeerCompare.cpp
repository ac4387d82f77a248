// Ours against a peer in the same raw lilv host and the same run: 30 s of pink noise at 48 kHz per
// case, each block size in turn, the plug-ins interleaved, thread CPU read only at the start and
// end of each run, so that no host's own per-call cost is counted. Prints the realtime factors
// (medians of the repeats), their ratio and each plug-in's cost per run() beyond its per-frame work.

#include "bench/lv2/LilvRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000;

struct Options
{
    double seconds = 30;
    int repeats = 3;
    std::vector<int> blocks { 16, 64, 512, 4096 };
    std::vector<std::string> uris;
};

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::atof (argv[++i]);
        else if (a == "--repeats" && i + 1 < argc)
            o.repeats = std::max (1, std::atoi (argv[++i]));
        else if (a == "--blocks" && i + 1 < argc)
        {
            o.blocks.clear();
            for (char* s = std::strtok (argv[++i], ","); s != nullptr; s = std::strtok (nullptr, ","))
                o.blocks.push_back (std::atoi (s));
        }
        else
            o.uris.push_back (a);
    }
    return o;
}

/** Thread CPU seconds for one pass over the noise in blocks of `block`, through a fresh instance. */
double timeOnePass (bench::LilvSession& world, const LilvPlugin* plugin, int block,
                    const std::vector<float> (&noise)[2])
{
    bench::LilvRunner runner (world, plugin, rate, block);
    const auto frames = static_cast<uint32_t> (noise[0].size());
    const auto n = static_cast<uint32_t> (block);
    const double start = bench::threadSeconds();
    for (uint32_t at = 0; at + n <= frames; at += n)
    {
        runner.feed (noise[0].data() + at, noise[1].data() + at);
        runner.run (n);
    }
    return bench::threadSeconds() - start;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    auto options = parse (argc, argv);
    if (options.uris.empty())
    {
        std::fprintf (stderr, "usage: %s [--seconds S] [--repeats N] [--blocks 16,64,...] URI [PEER-URI...]\n",
                      argv[0]);
        return 2;
    }
    bench::LilvSession world;
    std::vector<const LilvPlugin*> plugins;
    for (const auto& uri : options.uris)
    {
        plugins.push_back (world.find (uri));
        if (plugins.back() == nullptr)
        {
            std::fprintf (stderr, "no plug-in %s on LV2_PATH\n", uri.c_str());
            return 1;
        }
    }
    const auto frames = static_cast<std::size_t> (options.seconds * rate);
    const std::vector<float> noise[2] = { bench::pinkNoise (frames, 1), bench::pinkNoise (frames, 2) };

    // seconds[plug-in][block]: the median CPU time of one pass
    std::vector<std::vector<double>> seconds (plugins.size());
    for (const int block : options.blocks)
    {
        std::vector<std::vector<double>> runs (plugins.size());
        for (int r = 0; r < options.repeats; ++r)
            for (std::size_t p = 0; p < plugins.size(); ++p)
                runs[p].push_back (timeOnePass (world, plugins[p], block, noise));
        for (std::size_t p = 0; p < plugins.size(); ++p)
            seconds[p].push_back (median (runs[p]));
    }

    std::printf ("| block |");
    for (std::size_t p = 0; p < plugins.size(); ++p)
        std::printf (" %s |", p == 0 ? "ours" : ("peer " + std::to_string (p)).c_str());
    for (std::size_t p = 1; p < plugins.size(); ++p)
        std::printf (" ours / peer %zu |", p);
    std::printf ("\n|---|");
    for (std::size_t p = 0; p < 2 * plugins.size() - 1; ++p)
        std::printf ("---|");
    std::printf ("\n");
    for (std::size_t b = 0; b < options.blocks.size(); ++b)
    {
        const int block = options.blocks[b];
        const std::size_t whole = frames / static_cast<std::size_t> (block) * static_cast<std::size_t> (block);
        const double audio = static_cast<double> (whole) / rate;
        std::printf ("| %d |", block);
        for (std::size_t p = 0; p < plugins.size(); ++p)
            std::printf (" %.0fx |", audio / seconds[p][b]);
        for (std::size_t p = 1; p < plugins.size(); ++p)
            std::printf (" %.2f |", seconds[p][b] / seconds[0][b]);
        std::printf ("\n");
    }

    // Cost per call beyond the per-frame work, from the smallest and the largest block:
    // t(b) = F f + (F / b) c for F frames.
    const auto smallest = std::min_element (options.blocks.begin(), options.blocks.end()) - options.blocks.begin();
    const auto largest = std::max_element (options.blocks.begin(), options.blocks.end()) - options.blocks.begin();
    if (smallest != largest)
    {
        const double f = static_cast<double> (frames);
        const double calls = f / options.blocks[static_cast<std::size_t> (smallest)]
                             - f / options.blocks[static_cast<std::size_t> (largest)];
        for (std::size_t p = 0; p < plugins.size(); ++p)
            std::printf (
                "%s: %.3f us per run() beyond the per-frame work\n", options.uris[p].c_str(),
                1e6 * (seconds[p][static_cast<std::size_t> (smallest)] - seconds[p][static_cast<std::size_t> (largest)])
                    / calls);
    }
    return 0;
}
