// The LV2 wrapper as hostile and sloppy hosts drive it, through a raw host on
// the C API (no lilv): rates and block lengths no host should send, the UI
// opened twice, resized without bound, embedded in what is not a window and
// on a bare X server, and the UI's writes to the host. One table per surface;
// each row is named after the damage it once did. Xlib's default error
// handler stays installed, as in most hosts: an X error that reaches it ends
// the test program.

#include "RawHost.h"

#include "engine/Params.h"
#include "support/AddressSpaceLimit.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <sys/resource.h>

namespace lv2raw
{
namespace
{
using tesk::Param;

const Library& library()
{
    static const Library l;
    return l;
}

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

/** The largest resident set the process has had, in MB. */
long peakResidentMb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct LifecycleCase
{
    const char* name;
    double rate;
    int32_t announcedBlock; // bufsz:maxBlockLength; 0: no features at all
    uint32_t runBlock;
    bool supported;
};

class Lv2HostLifecycle : public ::testing::TestWithParam<LifecycleCase>
{
};

// A rate outside the supported range is refused at instantiate; within it any
// announced block length prepares a bounded buffer, and blocks longer than the
// one announced run.
TEST_P (Lv2HostLifecycle, RefusedOrRunsWithinBoundedMemory)
{
    const auto& c = GetParam();
    Instance instance (library(), c.rate, c.announcedBlock);
    if (! c.supported)
    {
        EXPECT_EQ (instance.handle, nullptr);
        return;
    }
    ASSERT_NE (instance.handle, nullptr);
    instance.activateAndRun (c.runBlock);
    EXPECT_TRUE (allFinite (instance.out[0]) && allFinite (instance.out[1]));
    EXPECT_GT (*std::max_element (instance.out[0].begin(), instance.out[0].end()), 0.0f) << "the impulse plays";
    EXPECT_LT (peakResidentMb(), 1024);
}

// Run by Lv2HostMemory.AnInstanceWhoseMemoryCannotBeHadIsRefusedAtInstantiate in a child process.
TEST (Lv2HostMemoryChild, DISABLED_InstantiatedUnderAnAddressSpaceLimit)
{
    const auto& plugin = library(); // loaded before the limit, as a host has its plug-ins loaded
    ASSERT_TRUE (testing_support::limitAddressSpace());
    {
        Instance refused (plugin, 48000, 512);
        EXPECT_EQ (refused.handle, nullptr) << "refused where the host expects it, not at activate";
    }
    testing_support::liftAddressSpaceLimit();
    Instance instance (plugin, 48000, 512);
    ASSERT_NE (instance.handle, nullptr);
    instance.activateAndRun (4096);
    EXPECT_GT (*std::max_element (instance.out[0].begin(), instance.out[0].end()), 0.0f) << "the impulse plays";
}

TEST (Lv2HostMemory, AnInstanceWhoseMemoryCannotBeHadIsRefusedAtInstantiate)
{
    // std::bad_alloc once escaped activate and the host aborted.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps far more than the limit leaves";
#endif
    EXPECT_EQ (testing_support::runTestInChild ("Lv2HostMemoryChild.DISABLED_InstantiatedUnderAnAddressSpaceLimit", 48),
               0);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P (
    HostileHosts, Lv2HostLifecycle,
    ::testing::Values (LifecycleCase { "InfinityAbortedActivateWithALengthError", inf, 512, 512, false },
                       LifecycleCase { "MinusInfinityFellBackSilently", -inf, 512, 512, false },
                       LifecycleCase { "NaNFellBackSilently", std::nan (""), 512, 512, false },
                       LifecycleCase { "ZeroFellBackSilently", 0.0, 512, 512, false },
                       LifecycleCase { "TenToTheNineteenAbortedActivate", 1e19, 512, 512, false },
                       LifecycleCase { "TenToTheThreeHundredAbortedActivate", 1e300, 512, 512, false },
                       LifecycleCase { "RoundingToZeroHungRun", 0.4, 512, 512, false },
                       LifecycleCase { "TwoGigahertzTookTenGigabytesInActivate", 2e9, 512, 512, false },
                       LifecycleCase { "JustBelowTheLowestRate", 7999.0, 512, 512, false },
                       LifecycleCase { "JustAboveTheHighestRate", 768001.0, 512, 512, false },
                       LifecycleCase { "LowestRate", 8000.0, 512, 512, true },
                       LifecycleCase { "FractionalRate", 44099.9, 512, 512, true },
                       LifecycleCase { "HighestRate", 768000.0, 512, 512, true },
                       LifecycleCase { "IntMaxBlockReservedSixteenGigabytes", 48000.0, INT_MAX, 4096, true },
                       LifecycleCase { "NegativeBlockLength", 48000.0, -5, 300, true },
                       LifecycleCase { "NoFeaturesAtAll", 48000.0, 0, 5000, true },
                       LifecycleCase { "BlockLongerThanAnnounced", 48000.0, 64, 20000, true }),
    [] (const auto& test) { return std::string (test.param.name); });

/** An instance and its host's window (main has made the desktop's atoms). */
class Lv2HostUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (instance.handle, nullptr);
        instance.activateAndRun (64);
    }

    /** Sends every control port's host value, as hosts do when a UI opens. */
    void sendAllPorts (Ui& ui)
    {
        for (uint32_t i = 0; i < controlCount; ++i)
            ui.portEvent (firstControl + i, instance.controls[i]);
    }

    XHost display;
    Instance instance { library(), 48000.0, 512 };
};

// Regression: both UIs deleted the one editor the processor had; the second's
// cleanup then used freed memory.
TEST_F (Lv2HostUi, SecondUiOpenedBeforeTheFirstClosesUsedAFreedEditor)
{
    auto first = std::make_unique<Ui> (library(), instance, display.parent);
    ASSERT_NE (first->handle, nullptr);
    Ui second (library(), instance, display.parent);
    first->idleFor (20);
    first.reset();
    if (second.handle != nullptr)
        second.idleFor (50);
}

// Regression: a host size went straight to the editor (583 MB at 16000 x 9000,
// an integer overflow in the framework's bitmap beyond).
TEST_F (Lv2HostUi, HostResizeIsClampedToTheEditorsLimits)
{
    Ui ui (library(), instance, display.parent);
    ASSERT_NE (ui.handle, nullptr);
    for (auto [w, h] :
         { std::pair { 16000, 9000 }, { 23200, 23200 }, { 1000000, 10 }, { INT_MAX, INT_MAX }, { -5, 0 } })
    {
        ui.resize (w, h);
        ui.idleFor (30);
        const auto [width, height] = display.sizeOf (reinterpret_cast<uintptr_t> (ui.widget));
        EXPECT_LE (width, 2240u) << w << " x " << h;
        EXPECT_LE (height, 1360u) << w << " x " << h;
        EXPECT_GT (width, 0u);
    }
    EXPECT_LT (peakResidentMb(), 1024);
}

// Regression: Xlib's default handler ended the host on the BadWindow the
// embedding caused.
TEST_F (Lv2HostUi, ParentThatIsNotAWindowEndedTheHost)
{
    const auto notAWindow = display.parent + 0x1234;
    Ui ui (library(), instance, notAWindow);
    EXPECT_EQ (ui.handle, nullptr);
    Ui afterwards (library(), instance, display.parent);
    EXPECT_NE (afterwards.handle, nullptr) << "a refused UI leaves the next one working";
}

// Regression: opening wrote 7 ports rounded (6500 -> 6499.9995, 0 -> -4.986e-07)
// and each host change came back rounded (3.2 -> 3.1999998).
TEST_F (Lv2HostUi, OpeningAndHostChangesWriteNothing)
{
    instance.controls[Param::hiCut] = 6500.0f;
    instance.controls[Param::dryDb] = 0.0f;
    instance.run (64);
    Ui ui (library(), instance, display.parent);
    ASSERT_NE (ui.handle, nullptr);
    sendAllPorts (ui);
    ui.idleFor (200);
    EXPECT_EQ (ui.writes.size(), 0u) << "first write: port " << (ui.writes.empty() ? 0 : ui.writes[0].port);

    for (float decay : { 3.2f, 7.5f, 0.3f })
    {
        instance.controls[Param::decay] = decay;
        // Either order: the host's port event before or after the block that takes the value over.
        ui.portEvent (firstControl + Param::decay, decay);
        instance.run (64);
        ui.idleFor (60);
    }
    EXPECT_EQ (ui.writes.size(), 0u) << "first write: port " << (ui.writes.empty() ? 0 : ui.writes[0].port);
}

// A click on the precision switch, as the user makes it (through the X
// server's input), writes that port once with its new value.
TEST_F (Lv2HostUi, UserClickWritesThePortItMovesOnce)
{
    Ui ui (library(), instance, display.parent);
    ASSERT_NE (ui.handle, nullptr);
    sendAllPorts (ui);
    ui.resize (1120, 680);
    ui.idleFor (200);
    ASSERT_EQ (display.sizeOf (reinterpret_cast<uintptr_t> (ui.widget)), std::pair (1120u, 680u));

    // The switch sits at the header's right end in the editor's 100 % layout.
    display.click (1062, 34);
    ui.idleFor (200);

    ASSERT_EQ (ui.writes.size(), 1u);
    EXPECT_EQ (ui.writes[0].port, firstControl + Param::precision);
    EXPECT_EQ (ui.writes[0].value, 64.0f);
}

// Regression: on an X server where no window manager has made its atoms,
// setting the window's properties failed with BadAtom and Xlib's default
// handler ended the host. Runs alone on a fresh server, with --bare-x.
TEST (Lv2HostBareX, UiOpensOnAServerWithoutAWindowManagerAndTheHostRuns)
{
    XHost display;
    ASSERT_FALSE (display.hasAtom ("_NET_WM_WINDOW_TYPE")) << "the server is not bare";
    Instance instance (library(), 48000.0, 512);
    instance.activateAndRun (64);
    Ui ui (library(), instance, display.parent);
    ASSERT_NE (ui.handle, nullptr) << "only the window manager's hints are missing";
    ui.idleFor (100);
    EXPECT_EQ (display.sizeOf (reinterpret_cast<uintptr_t> (ui.widget)), std::pair (1120u, 680u));
}

} // namespace
} // namespace lv2raw

int main (int argc, char** argv)
{
    testing_support::useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);

    // The framework reads the server's atoms once, when the first instance is
    // made: a desktop's are made first, unless the bare server is the case.
    // The connection stays open, or the server would reset and lose them.
    const bool bare = argc > 1 && std::string (argv[1]) == "--bare-x";
    std::optional<lv2raw::XHost> desktop;
    if (bare)
        ::testing::GTEST_FLAG (filter) = "Lv2HostBareX.*";
    else
    {
        if (::testing::GTEST_FLAG (filter) == "*")
            ::testing::GTEST_FLAG (filter) = "-Lv2HostBareX.*";
        desktop.emplace().internDesktopAtoms();
    }
    return RUN_ALL_TESTS();
}
