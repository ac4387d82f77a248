/*
 * Serves one connection at a time on a background thread: run() polls the listener, and serve()
 * reads a request, records it, waits while hanging is set and then sends the reply. Tests steer it
 * from their own thread, with lock guarding reply and received and an atomic flag for hanging.
 * Waits are cut into steps of 10 or 20 ms, so that the thread soon notices a request to stop.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace testing_support
{

/** A small HTTP server on 127.0.0.1: records each request, answers with the
    canned reply, or holds the connection open while `hanging` is set. */
class LocalHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        int declaredLength = -1; // -1: the body's own length
    };

    LocalHttpServer() : juce::Thread ("local http server")
    {
        // Port 0 lets the system pick a free port, which base() then reports; the listener is set
        // up before the thread that polls it starts.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        stopThread (4000);
    }

    juce::String base() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    void answer (Reply r)
    {
        const juce::ScopedLock sl (lock);
        reply = std::move (r);
    }

    void setHanging (bool h) { hanging = h; }

    juce::StringArray requests() const
    {
        const juce::ScopedLock sl (lock);
        return received;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
            if (listener.waitUntilReady (true, 20) == 1)
                if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
                    serve (*connection);
    }

    void serve (juce::StreamingSocket& connection)
    {
        juce::String request;
        char buffer[1024];
        // Stops at the blank line that ends the headers, or after 150 passes counted as 20 ms
        // each; what has arrived by then is recorded.
        for (int waited = 0; ! request.contains ("\r\n\r\n") && waited < 3000 && ! threadShouldExit(); waited += 20)
        {
            if (connection.waitUntilReady (true, 20) != 1)
                continue;
            const auto n = connection.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;
            request += juce::String::fromUTF8 (buffer, n);
        }
        {
            const juce::ScopedLock sl (lock);
            received.add (request);
        }

        while (hanging && ! threadShouldExit())
            wait (10);
        if (threadShouldExit())
            return;

        // Copied after the hold, so a reply set while hanging still counts, and written without
        // the lock.
        Reply r;
        {
            const juce::ScopedLock sl (lock);
            r = reply;
        }
        const auto body = r.body.toStdString();
        // A declared length of 10 with the body "{}" leaves the client 8 bytes short when the
        // connection closes.
        const auto length = r.declaredLength >= 0 ? r.declaredLength : (int) body.size();
        const auto head = "HTTP/1.1 " + std::to_string (r.status) + " Canned\r\n"
                          + "Content-Type: application/json\r\nContent-Length: " + std::to_string (length)
                          + "\r\nConnection: close\r\n\r\n";
        const auto whole = head + body;
        connection.write (whole.data(), (int) whole.size());
    }

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    Reply reply;
    juce::StringArray received;
    std::atomic<bool> hanging { false };
};

} // namespace testing_support
