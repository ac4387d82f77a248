// Any bytes as the body of the update service's reply: the version is taken
// without a crash or a stack overflow, and is either empty or a plain version.

#include "FuzzSupport.h"

#include "plugin/UpdateChecker.h"
#include "plugin/Utf8Text.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The checker makes the body's text exactly so from the bytes it received.
    const auto body = tesk::wellFormedUtf8Prefix (data, size);
    const auto version = tesk::UpdateChecker::versionFromReply (200, body);
    if (version.isNotEmpty()
        && (! version.containsOnly ("0123456789.") || version.length() > tesk::UpdateChecker::maxVersionLength))
        fuzzing::fail ("a version that is not a plain version");
    return 0;
}
