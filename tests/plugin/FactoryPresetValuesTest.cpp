// The factory presets' values in the sound fixture (tests/engine/data/sound-fixture.txt) are the ones
// the processor hands its engine after loading each preset, so that the framework-free engine tests
// drive the engine exactly as the plug-in does. With TESK_REGENERATE_SOUND_FIXTURE=1 this test
// rewrites those values from the factory document (then regenerate the sketches in the engine tests;
// see docs/sound-fixture.md).

#include "PresetsTestSupport.h"
#include "plugin/HostValue.h"
#include "support/SoundFixtureFile.h"

namespace
{
/** The plain values the processor passes to its engine: each host parameter's value, converted. */
std::array<double, tesk::numParams> engineValues (TeskReverbProcessor& proc)
{
    std::array<double, tesk::numParams> values {};
    for (int i = 0; i < tesk::numParams; ++i)
    {
        const auto p = static_cast<tesk::Param> (i);
        values[static_cast<size_t> (i)] = tesk::plainFromHost (p, presets_test::plain (proc, p));
    }
    return values;
}

/** Every factory preset, each loaded into a processor of its own. */
std::vector<sound_fixture::Preset> factoryPresets()
{
    std::vector<sound_fixture::Preset> presets;
    const int count = TeskReverbProcessor().presets.factoryCount();
    for (int index = 0; index < count; ++index)
    {
        TeskReverbProcessor proc;
        EXPECT_TRUE (proc.presets.load (index));
        presets.push_back (
            { proc.presets.entries()[static_cast<size_t> (index)]->name.toStdString(), engineValues (proc) });
    }
    return presets;
}
} // namespace

TEST (FactoryPresetValues, SoundFixtureHoldsWhatTheProcessorPassesToItsEngine)
{
    auto file = sound_fixture::read();
    const auto presets = factoryPresets();
    if (sound_fixture::regenerating())
    {
        file.presets = presets;
        ASSERT_TRUE (sound_fixture::write (file)) << sound_fixture::path();
        return;
    }
    ASSERT_EQ (file.presets.size(), presets.size()) << sound_fixture::path();
    for (size_t n = 0; n < presets.size(); ++n)
    {
        EXPECT_EQ (file.presets[n].name, presets[n].name);
        for (int i = 0; i < tesk::numParams; ++i)
            EXPECT_EQ (file.presets[n].values[static_cast<size_t> (i)], presets[n].values[static_cast<size_t> (i)])
                << presets[n].name << ", " << tesk::paramInfo (static_cast<tesk::Param> (i)).id;
    }
}
