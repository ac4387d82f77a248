#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace tesk
{

/** Asks the maker's web service for the newest released version, at most once
    per six hours, on a background worker. The editor starts the check, reads
    the result with newerVersion() and opens the download page.

    The request job and the checker share one small state object; the job holds
    it by shared_ptr and writes nothing once the checker is gone, so a reply
    that arrives after the checker's destruction touches nothing. */
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    /** Service address from the build settings, overridden by the environment
        variables TESKREVERB_UPDATE_URL (base) and TESKREVERB_UPDATE_PATH (path). */
    UpdateChecker();

    /** Service address given explicitly (base without trailing slash, path from "/"). */
    UpdateChecker (const juce::String& serviceBase, const juce::String& latestPath);

    /** Cancels a request in flight and returns without waiting for it. */
    ~UpdateChecker() override;

    /** Starts a background check, at most once per six hours; never blocks. */
    void checkForUpdate();

    /** The newest reported version when it is newer than this build's, else empty. */
    juce::String newerVersion() const;

    /** The newest version the service has reported (empty until one arrived). */
    juce::String latestVersion() const;

    /** True while a request is in flight. */
    bool isChecking() const;

    /** Opens the download page in the default web browser (nothing without an address). */
    void openDownloadPage() const;

    /** The download page, serviceBase + "/reverb#download"; empty without a usable address. */
    juce::String downloadPage() const;

    /** True when latest is newer than current, comparing dot-separated parts as atoi does. */
    static bool isNewer (const juce::String& latest, const juce::String& current);

    /** The version a reply carries: its JSON "version" for a 2xx status when that is a
        plain version (digits and dots, at most 32 characters, parts of at most 9 digits).
        A reply nesting deeper than maxReplyNesting carries none. */
    static juce::String versionFromReply (int statusCode, const juce::String& body);

    /** True for the addresses a request may go to: https://, or http:// to host
        127.0.0.1 or localhost, as a URL parser reads scheme, host and port; never
        with user information, a query or a fragment. */
    static bool isUsableAddress (const juce::String& serviceBase);

    static constexpr juce::int64 checkIntervalMs = 21600000;
    static constexpr int requestTimeoutMs = 10000;
    static constexpr int maxReplyBytes = 65536;
    static constexpr int maxVersionLength = 32;
    static constexpr int maxPartDigits = 9;
    static constexpr int maxReplyNesting = 16;

    const juce::String serviceBase;
    const juce::String latestPath;

    /** Time of the last started check, ms since 1970; 0 = never. */
    std::atomic<juce::int64> lastCheck { 0 };

    struct Shared;

private:
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace tesk
