#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

/** A one-reply-at-a-time HTTP server on 127.0.0.1 answering every request with the same JSON body. */
class VersionServer : private juce::Thread
{
public:
    explicit VersionServer (juce::String replyBody) : juce::Thread ("version server"), body (std::move (replyBody))
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~VersionServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (2000);
    }

    juce::String address() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            juce::String request;
            char buffer[1024];
            while (! request.contains ("\r\n\r\n") && client->waitUntilReady (true, 2000) == 1)
            {
                const int n = client->read (buffer, sizeof (buffer), false);
                if (n <= 0)
                    break;
                request += juce::String::fromUTF8 (buffer, n);
            }
            const auto reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                               + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
            client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket listener;
    juce::String body;
};

/** Points the processor's update check at the server while the processor is built. */
struct ServiceAddress
{
    explicit ServiceAddress (const juce::String& base) { setenv ("TESKREVERB_UPDATE_URL", base.toRawUTF8(), 1); }
    ~ServiceAddress() { unsetenv ("TESKREVERB_UPDATE_URL"); }
};

bool waitFor (const std::function<bool()>& condition, int ms)
{
    for (int waited = 0; waited < ms && ! condition(); waited += 50)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return condition();
}

TEST (EditorUpdateNotice, NewerVersionShowsTheUpdateButtonWithItsVersion)
{
    VersionServer server (R"({"version":"1.0.4"})");
    ServiceAddress address (server.address());
    TeskReverbProcessor processor;
    TeskReverbEditor editor (processor);

    EXPECT_FALSE (editor.updateButton.isVisible());
    ASSERT_TRUE (waitFor ([&] { return editor.updateButton.isVisible(); }, 5000));
    EXPECT_EQ (editor.updateButton.getButtonText(), "Update 1.0.4");
}

TEST (EditorUpdateNotice, SameVersionLeavesTheButtonHiddenAndBlank)
{
    VersionServer server (R"({"version":"1.0.3"})");
    ServiceAddress address (server.address());
    TeskReverbProcessor processor;
    TeskReverbEditor editor (processor);

    ASSERT_TRUE (waitFor ([&] { return processor.updateChecker.latestVersion() == "1.0.3"; }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1100); // at least one refresh of the notice
    EXPECT_FALSE (editor.updateButton.isVisible());
    EXPECT_TRUE (editor.updateButton.getButtonText().isEmpty());
}

} // namespace
