#include "plugin/UpdateChecker.h"

#include "plugin/JsonScan.h"
#include "plugin/Utf8Text.h"

#include <cstring>
#include <optional>

#ifndef TESK_UPDATE_SERVICE_BASE
#define TESK_UPDATE_SERVICE_BASE ""
#endif
#ifndef TESK_UPDATE_LATEST_PATH
#define TESK_UPDATE_LATEST_PATH "/api/reverb/latest"
#endif

namespace tesk
{

/** What the checker and its request job share. The job holds it by shared_ptr
    and writes only under `lock` while `alive`; the checker's destructor clears
    `alive` and cancels the request in flight under the same lock. */
struct UpdateChecker::Shared
{
    juce::CriticalSection lock;
    bool alive = true;
    UpdateChecker* owner = nullptr;
    juce::String latestVersion;
    juce::WebInputStream* inFlight = nullptr;
    std::atomic<bool> busy { false };
};

namespace
{

const char* const productHeader = "X-Tesk-Product: teskreverb/" JucePlugin_VersionString;

/** One worker thread for every checker of the process. It is not owned by a
    checker, so a checker's destructor never waits for a request; the framework
    deletes it at shut-down, after the checkers have cancelled their requests. */
class RequestWorker : public juce::DeletedAtShutdown
{
public:
    ~RequestWorker() override { clearSingletonInstance(); }

    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RequestWorker)
};

juce::String trimmedBase (juce::String base)
{
    base = base.trim();
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);
    return base;
}

juce::String rootedPath (juce::String path)
{
    path = path.trim();
    return path.isEmpty() || path.startsWithChar ('/') ? path : "/" + path;
}

/** Scheme, host and port of an address as a URL parser reads them. */
struct Authority
{
    juce::String scheme, host;
    int port = 0; ///< 0 when the address names none
};

/** The parts of base ("scheme://host[:port][/path]"), or nothing when it has
    user information ('@'), a query or fragment, a host that is not a plain
    name or an IPv4 address, or a port outside 1 to 65535. */
std::optional<Authority> parseAuthority (const juce::String& base)
{
    const auto schemeEnd = base.indexOf ("://");
    if (schemeEnd <= 0 || base.containsAnyOf ("@?#\\%"))
        return {};

    Authority a;
    a.scheme = base.substring (0, schemeEnd).toLowerCase();
    const auto rest = base.substring (schemeEnd + 3);
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false);
    a.host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    if (a.host.isEmpty() || ! a.host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-.")
        || a.host.startsWithChar ('.') || a.host.startsWithChar ('-'))
        return {};

    if (authority.containsChar (':'))
    {
        const auto port = authority.fromFirstOccurrenceOf (":", false, false);
        if (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789"))
            return {};
        a.port = port.getIntValue();
        if (a.port < 1 || a.port > 65535)
            return {};
    }
    return a;
}

bool isPlainVersion (const juce::String& v)
{
    if (v.isEmpty() || v.length() > UpdateChecker::maxVersionLength || ! v.containsOnly ("0123456789."))
        return false;

    for (const auto& part : juce::StringArray::fromTokens (v, ".", ""))
        if (part.length() > UpdateChecker::maxPartDigits)
            return false;
    return true;
}

/** Leading decimal digits of a version part, as atoi reads them (saturating). */
juce::int64 partValue (const juce::String& part)
{
    auto s = part.trimStart();
    bool negative = false;
    if (s.startsWithChar ('-') || s.startsWithChar ('+'))
    {
        negative = s[0] == '-';
        s = s.substring (1);
    }
    juce::int64 value = 0;
    for (auto c : s)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min<juce::int64> (value * 10 + (c - '0'), (juce::int64) 1e15);
    }
    return negative ? -value : value;
}

/** The whole reply body, or nothing when it is unreadable, too long or too slow. */
std::optional<juce::String> readBody (juce::WebInputStream& stream, juce::uint32 deadline)
{
    juce::MemoryOutputStream body;
    char chunk[256]; // small reads keep the deadline check close to the clock

    while (! stream.isExhausted())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return {};
        const auto n = stream.read (chunk, (int) sizeof (chunk));
        if (n <= 0)
            break;
        if (body.getDataSize() + (size_t) n > (size_t) UpdateChecker::maxReplyBytes)
            return {};
        body.write (chunk, (size_t) n);
    }

    if (stream.isError())
        return {};
    return tesk::wellFormedUtf8Prefix (body.getData(), body.getDataSize());
}

/** Sends the request and returns the version of a good reply, else empty. */
juce::String fetchVersion (juce::WebInputStream& stream)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) UpdateChecker::requestTimeoutMs;

    if (! stream.connect (nullptr) || juce::Time::getMillisecondCounter() > deadline)
        return {};

    const auto body = readBody (stream, deadline);
    return body ? UpdateChecker::versionFromReply (stream.getStatusCode(), *body) : juce::String();
}

void runRequest (const std::shared_ptr<UpdateChecker::Shared>& shared, const juce::URL& url)
{
    juce::WebInputStream stream (url, false);
    stream.withExtraHeaders (productHeader)
        .withConnectionTimeout (UpdateChecker::requestTimeoutMs)
        .withNumRedirectsToFollow (0);

    {
        const juce::ScopedLock sl (shared->lock);
        if (! shared->alive)
        {
            shared->busy = false;
            return;
        }
        shared->inFlight = &stream;
    }

    const auto version = fetchVersion (stream);

    {
        const juce::ScopedLock sl (shared->lock);
        shared->inFlight = nullptr;

        if (shared->alive && version.isNotEmpty())
        {
            shared->latestVersion = version;
            juce::MessageManager::callAsync ([shared] {
                UpdateChecker* owner = nullptr;
                {
                    const juce::ScopedLock inner (shared->lock);
                    owner = shared->alive ? shared->owner : nullptr;
                }
                if (owner != nullptr)
                    owner->sendChangeMessage();
            });
        }
    }
    shared->busy = false;
}

} // namespace

JUCE_IMPLEMENT_SINGLETON (RequestWorker)

UpdateChecker::UpdateChecker()
    : UpdateChecker (juce::SystemStats::getEnvironmentVariable ("TESKREVERB_UPDATE_URL", TESK_UPDATE_SERVICE_BASE),
                     juce::SystemStats::getEnvironmentVariable ("TESKREVERB_UPDATE_PATH", TESK_UPDATE_LATEST_PATH))
{
}

UpdateChecker::UpdateChecker (const juce::String& base, const juce::String& path)
    : serviceBase (trimmedBase (base)), latestPath (rootedPath (path)), shared (std::make_shared<Shared>())
{
    shared->owner = this;
}

UpdateChecker::~UpdateChecker()
{
    const juce::ScopedLock sl (shared->lock);
    shared->alive = false;
    shared->owner = nullptr;
    if (shared->inFlight != nullptr)
        shared->inFlight->cancel();
}

void UpdateChecker::checkForUpdate()
{
    if (! isUsableAddress (serviceBase))
        return;

    const auto now = juce::Time::currentTimeMillis();
    const auto last = lastCheck.load();
    if (last != 0 && now - last < checkIntervalMs)
        return;
    lastCheck = now;

    shared->busy = true;
    RequestWorker::getInstance()->pool.addJob (
        [state = shared, url = juce::URL (serviceBase + latestPath)] { runRequest (state, url); });
}

juce::String UpdateChecker::latestVersion() const
{
    const juce::ScopedLock sl (shared->lock);
    return shared->latestVersion;
}

juce::String UpdateChecker::newerVersion() const
{
    const auto latest = latestVersion();
    return isNewer (latest, JucePlugin_VersionString) ? latest : juce::String();
}

bool UpdateChecker::isChecking() const { return shared->busy; }

juce::String UpdateChecker::downloadPage() const
{
    return isUsableAddress (serviceBase) ? serviceBase + "/reverb#download" : juce::String();
}

void UpdateChecker::openDownloadPage() const
{
    const auto page = downloadPage();
    if (page.isNotEmpty())
        juce::URL (page).launchInDefaultBrowser();
}

bool UpdateChecker::isNewer (const juce::String& latest, const juce::String& current)
{
    const auto a = juce::StringArray::fromTokens (latest.trim(), ".", "");
    const auto b = juce::StringArray::fromTokens (current.trim(), ".", "");

    for (int i = 0; i < std::max (a.size(), b.size()); ++i)
    {
        const auto x = partValue (a[i]);
        const auto y = partValue (b[i]);
        if (x != y)
            return x > y;
    }
    return false;
}

juce::String UpdateChecker::versionFromReply (int statusCode, const juce::String& body)
{
    if (statusCode < 200 || statusCode > 299)
        return {};
    const auto version = tesk::topLevelString (body, "version", maxReplyNesting).value_or (juce::String());
    return isPlainVersion (version) ? version : juce::String();
}

bool UpdateChecker::isUsableAddress (const juce::String& base)
{
    for (auto c : base)
        if (c <= ' ' || c > '~')
            return false;

    const auto parts = parseAuthority (base);
    if (! parts)
        return false;
    if (parts->scheme == "https")
        return true;
    return parts->scheme == "http" && (parts->host == "127.0.0.1" || parts->host == "localhost");
}

} // namespace tesk
