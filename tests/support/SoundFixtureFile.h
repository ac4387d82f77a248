#pragma once

// The committed fingerprint of the reverb's sound (tests/engine/data/sound-fixture.txt), framework-free:
// the factory presets' plain parameter values and, per case and window of the impulse response, its
// sketch. A line per entry, fields apart by tabs:
//   preset <name> <25 plain values in table order>
//   sketch <case> <window index> <sketch values>
// '#' starts a comment line. See docs/sound-fixture.md.

#include "engine/Params.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sound_fixture
{

/** Where the fixture lives in the source tree. */
inline std::string path() { return TESK_SOUND_FIXTURE_PATH; }

/** True when the environment asks the tests to rewrite the fixture rather than check it. */
inline bool regenerating()
{
    const char* value = std::getenv ("TESK_REGENERATE_SOUND_FIXTURE");
    return value != nullptr && std::string (value) == "1";
}

/** A factory preset as the plug-in hands it to the engine: one plain value per parameter. */
struct Preset
{
    std::string name;
    std::array<double, tesk::numParams> values {};
};

/** The whole file: presets in factory order, sketches by case name and window index. */
struct File
{
    std::vector<Preset> presets;
    std::map<std::string, std::map<int, std::vector<double>>> sketches;
};

inline std::vector<std::string> splitTabs (const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in (line);
    for (std::string field; std::getline (in, field, '\t');)
        fields.push_back (field);
    return fields;
}

inline std::vector<double> numbers (const std::string& text)
{
    std::vector<double> values;
    std::istringstream in (text);
    for (std::string word; in >> word;)
        values.push_back (std::strtod (word.c_str(), nullptr));
    return values;
}

/** Reads the fixture; a missing file or unknown lines give an empty or partial result. */
inline File read()
{
    File file;
    std::ifstream in (path());
    for (std::string line; std::getline (in, line);)
    {
        const auto fields = splitTabs (line);
        if (fields.size() == 3 && fields[0] == "preset")
        {
            Preset preset { fields[1], {} };
            const auto values = numbers (fields[2]);
            for (size_t i = 0; i < values.size() && i < preset.values.size(); ++i)
                preset.values[i] = values[i];
            file.presets.push_back (preset);
        }
        else if (fields.size() == 4 && fields[0] == "sketch")
            file.sketches[fields[1]][std::atoi (fields[2].c_str())] = numbers (fields[3]);
    }
    return file;
}

/** value in text that reads back as the same double. */
inline std::string exact (double value)
{
    std::ostringstream out;
    out.precision (17);
    out << value;
    return out.str();
}

/** value to ten significant digits: far below the tolerance of any comparison, and short. */
inline std::string rounded (double value)
{
    std::ostringstream out;
    out.precision (10);
    out << value;
    return out.str();
}

/** Writes file over the committed fixture. */
inline bool write (const File& file)
{
    std::ofstream out (path());
    out << "# The reverb's sound, pinned: see docs/sound-fixture.md. Rewritten only with\n"
           "# TESK_REGENERATE_SOUND_FIXTURE=1; never edit by hand.\n";
    for (const auto& preset : file.presets)
    {
        out << "preset\t" << preset.name << '\t';
        for (size_t i = 0; i < preset.values.size(); ++i)
            out << (i > 0 ? " " : "") << exact (preset.values[i]);
        out << '\n';
    }
    for (const auto& [name, windows] : file.sketches)
        for (const auto& [window, values] : windows)
        {
            out << "sketch\t" << name << '\t' << window << '\t';
            for (size_t i = 0; i < values.size(); ++i)
                out << (i > 0 ? " " : "") << rounded (values[i]);
            out << '\n';
        }
    return static_cast<bool> (out);
}

} // namespace sound_fixture
