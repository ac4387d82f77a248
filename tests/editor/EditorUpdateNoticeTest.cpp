/*
 * Runs a real processor and editor against a local server that answers the update check, then
 * looks at the update button. The server and the environment variable are set up before the
 * processor is built, and the message loop is pumped until the answer has had its effect.
 */
#include "editor/PluginEditor.h"

#include "support/LocalHttpServer.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::pumpUntil;

namespace
{

/** The local server answering every request with this version reply. */
std::unique_ptr<testing_support::LocalHttpServer> versionServer (const juce::String& body)
{
    auto server = std::make_unique<testing_support::LocalHttpServer>();
    server->answer ({ 200, body });
    return server;
}

/** Points the processor's update check at the server while the processor is built. */
struct ServiceAddress
{
    explicit ServiceAddress (const juce::String& base) { setenv ("TESKREVERB_UPDATE_URL", base.toRawUTF8(), 1); }
    ~ServiceAddress() { unsetenv ("TESKREVERB_UPDATE_URL"); }
};

TEST (EditorUpdateNotice, NewerVersionShowsTheUpdateButtonWithItsVersion)
{
    const auto server = versionServer (R"({"version":"1.0.4"})");
    // Locals are destroyed in reverse order, so the editor and processor go before the variable is
    // cleared and the server stops.
    ServiceAddress address (server->base());
    TeskReverbProcessor processor;
    TeskReverbEditor editor (processor);

    EXPECT_FALSE (editor.updateButton.isVisible());
    ASSERT_TRUE (pumpUntil ([&] { return editor.updateButton.isVisible(); }, 5000));
    EXPECT_EQ (editor.updateButton.getButtonText(), "Update 1.0.4");
}

TEST (EditorUpdateNotice, SameVersionLeavesTheButtonHiddenAndBlank)
{
    const auto server = versionServer (R"({"version":"1.0.3"})");
    ServiceAddress address (server->base());
    TeskReverbProcessor processor;
    TeskReverbEditor editor (processor);

    // The button is hidden before a reply as well, so the test first waits until the version is
    // known; otherwise it could pass without one.
    ASSERT_TRUE (pumpUntil ([&] { return processor.updateChecker.latestVersion() == "1.0.3"; }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1100); // at least one refresh of the notice
    EXPECT_FALSE (editor.updateButton.isVisible());
    EXPECT_TRUE (editor.updateButton.getButtonText().isEmpty());
}

} // namespace
