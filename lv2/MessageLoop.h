#pragma once

// The framework's message loop inside a host: a thread of its own while only
// plug-in instances exist, the host's UI thread (through idle calls) while an
// editor is open.

#include <memory>

namespace lv2port
{

/** Keeps the shared message thread running for as long as one of these lives. */
class MessageThreadUser
{
public:
    MessageThreadUser();
    ~MessageThreadUser();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

/** While one of these lives, the calling (host UI) thread is the message thread. */
class HostDrivenMessages
{
public:
    HostDrivenMessages();
    ~HostDrivenMessages();

    /** Delivers every pending message, timer and window event. */
    void dispatchPending();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

} // namespace lv2port
