#include "editor/PluginEditor.h"

#include "support/AddressSpaceLimit.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using testing_support::pumpUntil;

// Run by EditorMemoryNotice.ASilentReverbForWantOfMemorySaysSoUntilItPlays in a child process.
TEST (EditorMemoryNoticeChild, DISABLED_PreparedUnderAnAddressSpaceLimit)
{
    TeskReverbProcessor processor;
    TeskReverbEditor editor (processor);
    ASSERT_TRUE (testing_support::limitAddressSpace());
    processor.prepareToPlay (48000, 512);
    testing_support::liftAddressSpaceLimit();
    ASSERT_FALSE (processor.memoryFailure().isEmpty());

    ASSERT_TRUE (pumpUntil ([&] { return editor.statusLine.shown().isNotEmpty(); }, 3000));
    EXPECT_EQ (editor.statusLine.shown(), "The reverb is silent: " + processor.memoryFailure() + ".");

    processor.prepareToPlay (48000, 512); // the memory is there again
    ASSERT_EQ (processor.memoryFailure(), "");
    EXPECT_TRUE (pumpUntil ([&] { return editor.statusLine.shown().isEmpty(); }, 3000));
}

TEST (EditorMemoryNotice, ASilentReverbForWantOfMemorySaysSoUntilItPlays)
{
    // A reverb that could not have its memory once played silence with no word in the editor.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps far more than the limit leaves";
#endif
    EXPECT_EQ (
        testing_support::runTestInChild ("EditorMemoryNoticeChild.DISABLED_PreparedUnderAnAddressSpaceLimit", 48), 0);
}
