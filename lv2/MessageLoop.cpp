// Each handle holds a counted reference to one process-wide JUCE object, a message thread or a
// host-driven event loop, created with the first handle and destroyed with the last.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "lv2/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace lv2port
{

struct MessageThreadUser::Shared
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

MessageThreadUser::MessageThreadUser() : shared (std::make_unique<Shared>()) {}
// Defaulted here, not in the header, because unique_ptr can delete Shared only where its
// definition is complete.
MessageThreadUser::~MessageThreadUser() = default;

struct HostDrivenMessages::Shared
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessages::HostDrivenMessages() : shared (std::make_unique<Shared>()) {}
HostDrivenMessages::~HostDrivenMessages() = default;

void HostDrivenMessages::dispatchPending() { shared->loop->processPendingEvents(); }

} // namespace lv2port
