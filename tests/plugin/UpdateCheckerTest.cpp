#include "plugin/UpdateChecker.h"

#include "support/LocalHttpServer.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <functional>
#include <memory>

using testing_support::pumpFor;
using TestServer = testing_support::LocalHttpServer;
using testing_support::pumpUntil;

namespace
{

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

constexpr const char* latestPath = "/api/reverb/latest";

} // namespace

TEST (UpdateChecker, ComparesVersionsPartByPart)
{
    struct Case
    {
        const char* latest;
        bool newer;
    };
    const Case cases[] = {
        { "1.0.3", false }, { "1.0.3.0", false }, { "1.0.10", true },  { "1.1", true },
        { "0.9.9", false }, { "1.0.4", true },    { " 1.0.4 ", true }, { "", false },
        { "2", true },      { "1.0", false },     { "1.0.3.1", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tesk::UpdateChecker::isNewer (c.latest, "1.0.3"), c.newer) << c.latest;
}

TEST (UpdateChecker, UsesOnlySecureOrLocalAddresses)
{
    struct Case
    {
        const char* base;
        bool usable;
    };
    const Case cases[] = {
        { "https://updates.tesk.audio", true },
        { "http://127.0.0.1:8080", true },
        { "http://localhost:9", true },
        { "http://localhost", true },
        { "http://tesk.audio", false },
        { "http://localhost.evil.example", false },
        { "http://127.0.0.1.evil.example", false },
        { "", false },
        { "https://", false },
        { "ftp://tesk.audio", false },
        { "https://tesk.audio/a b", false },
        { "HTTP://LOCALHOST:8080", true },
        { "https://tesk.audio:443/api", true },
        { "http://127.0.0.1:1@otherhost:8080", false },
        { "http://localhost@otherhost", false },
        { "https://user:pass@tesk.audio", false },
        { "http://127.0.0.1:99999", false },
        { "http://127.0.0.1:", false },
        { "http://127.0.0.1:80x", false },
        { "http://127.0.0.1?.evil.example", false },
        { "http://127.0.0.1#@evil.example", false },
        { "http://127.0.0.1\\@evil.example", false },
        { "http://127.0.0.1%2f@evil.example", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tesk::UpdateChecker::isUsableAddress (c.base), c.usable) << c.base;
}

TEST (UpdateChecker, EnvironmentOverridesTheServiceAddress)
{
    setenv ("TESKREVERB_UPDATE_URL", "http://127.0.0.1:1234/", 1);
    setenv ("TESKREVERB_UPDATE_PATH", "v2/latest", 1);
    tesk::UpdateChecker checker;
    unsetenv ("TESKREVERB_UPDATE_URL");
    unsetenv ("TESKREVERB_UPDATE_PATH");

    EXPECT_EQ (checker.serviceBase, "http://127.0.0.1:1234");
    EXPECT_EQ (checker.latestPath, "/v2/latest");
    EXPECT_EQ (checker.downloadPage(), "http://127.0.0.1:1234/reverb#download");
}

TEST (UpdateChecker, WithoutAnAddressMakesNoRequest)
{
    for (auto* base : { "", "http://tesk.audio" })
    {
        tesk::UpdateChecker checker (base, latestPath);
        checker.checkForUpdate();
        EXPECT_FALSE (checker.isChecking());
        EXPECT_EQ (checker.lastCheck.load(), 0);
        EXPECT_TRUE (checker.downloadPage().isEmpty());
    }
}

TEST (UpdateChecker, AcceptsOnlyAGoodReply)
{
    const juce::String padding (juce::String::repeatedString ("x", tesk::UpdateChecker::maxReplyBytes));
    struct Case
    {
        const char* name;
        TestServer::Reply reply;
        const char* latest;
        const char* notice;
    };
    const Case cases[] = {
        { "newer", { 200, R"({"version":"1.0.4","url":"https://elsewhere.example"})" }, "1.0.4", "1.0.4" },
        { "equal", { 200, R"({"version":"1.0.3"})" }, "1.0.3", "" },
        { "older", { 200, R"({"version":"0.9.9"})" }, "0.9.9", "" },
        { "created status", { 201, R"({"version":"1.2"})" }, "1.2", "1.2" },
        { "pre-release", { 200, R"({"version":"1.0.4-beta"})" }, "", "" },
        { "no version", { 200, R"({"name":"TeskReverb"})" }, "", "" },
        { "not found", { 404, R"({"version":"1.0.4"})" }, "", "" },
        { "server error", { 503, R"({"version":"1.0.4"})" }, "", "" },
        { "not json", { 200, "<html>1.0.4</html>" }, "", "" },
        { "cut short", { 200, R"({"version":"1.0.4"})", 400 }, "", "" },
        { "over 64 KiB", { 200, R"({"version":"1.0.4","pad":")" + padding + "\"}" }, "", "" },
        { "version too long", { 200, R"({"version":"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0"})" }, "", "" },
        { "part too long", { 200, R"({"version":"1.0.1234567890"})" }, "", "" },
        { "nested in an array", { 200, R"([{"version":"1.0.4"}])" }, "", "" },
        { "brackets in a string", { 200, R"({"note":"[[[[[[[[[[[[[[[[[[[[[[","version":"1.0.4"})" }, "1.0.4", "1.0.4" },
    };

    TestServer server;
    for (const auto& c : cases)
    {
        server.answer (c.reply);
        tesk::UpdateChecker checker (server.base(), latestPath);
        ChangeCounter changes;
        checker.addChangeListener (&changes);

        checker.checkForUpdate();
        ASSERT_TRUE (pumpUntil ([&] { return ! checker.isChecking(); })) << c.name;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        EXPECT_EQ (checker.latestVersion(), c.latest) << c.name;
        EXPECT_EQ (checker.newerVersion(), c.notice) << c.name;
        EXPECT_EQ (changes.count, juce::String (c.latest).isEmpty() ? 0 : 1) << c.name;
        EXPECT_EQ (checker.downloadPage(), server.base() + "/reverb#download") << c.name;
        checker.removeChangeListener (&changes);
    }
}

TEST (UpdateChecker, SendsTheProductHeaderToTheLatestPath)
{
    TestServer server;
    server.answer ({ 200, R"({"version":"1.0.4"})" });
    tesk::UpdateChecker checker (server.base(), latestPath);
    checker.checkForUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return ! checker.isChecking(); }));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_TRUE (requests[0].startsWith ("GET /api/reverb/latest HTTP/1.1\r\n")) << requests[0];
    EXPECT_TRUE (requests[0].contains ("\r\nX-Tesk-Product: teskreverb/" JucePlugin_VersionString "\r\n"))
        << requests[0];
}

TEST (UpdateChecker, TwoChecksWithinSixHoursMakeOneRequest)
{
    TestServer server;
    server.answer ({ 200, R"({"version":"1.0.4"})" });
    tesk::UpdateChecker checker (server.base(), latestPath);

    checker.checkForUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return ! checker.isChecking(); }));
    checker.checkForUpdate();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_EQ (server.requests().size(), 1);

    checker.lastCheck = juce::Time::currentTimeMillis() - tesk::UpdateChecker::checkIntervalMs;
    checker.checkForUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return ! checker.isChecking(); }));
    EXPECT_EQ (server.requests().size(), 2);
}

TEST (UpdateChecker, AServerThatNeverAnswersTimesOutWithoutBlockingTheMessageThread)
{
    TestServer server;
    server.setHanging (true);
    tesk::UpdateChecker checker (server.base(), latestPath);

    checker.checkForUpdate();
    bool messageHandled = false;
    juce::MessageManager::callAsync ([&] { messageHandled = true; });
    EXPECT_TRUE (pumpUntil ([&] { return messageHandled; }, 1000));
    ASSERT_TRUE (pumpUntil ([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE (checker.isChecking());

    // The request gives up by its own timeout (plus the reader's granularity).
    EXPECT_TRUE (pumpUntil ([&] { return ! checker.isChecking(); }, tesk::UpdateChecker::requestTimeoutMs + 5000));
    EXPECT_TRUE (checker.latestVersion().isEmpty());
    server.setHanging (false);
}

TEST (UpdateChecker, CheckerDestroyedWhileItsRequestIsInFlightIsLeftAlone)
{
    TestServer server;
    server.answer ({ 200, R"({"version":"1.0.9"})" });
    server.setHanging (true);

    auto checker = std::make_unique<tesk::UpdateChecker> (server.base(), latestPath);
    ChangeCounter changes;
    checker->addChangeListener (&changes);
    checker->checkForUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return server.requests().size() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    checker->removeChangeListener (&changes);
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u); // far below the request timeout

    server.setHanging (false); // the reply now arrives for a checker that is gone
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (changes.count, 0);

    // The shared worker is free again: the next checker gets its answer.
    tesk::UpdateChecker next (server.base(), latestPath);
    next.checkForUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return ! next.isChecking(); }));
    EXPECT_EQ (next.latestVersion(), "1.0.9");
}

// A reply of tens of thousands of '[' overflowed the worker thread's stack in
// the framework's recursive JSON parser, taking the app or the host down.
TEST (UpdateChecker, DeeplyNestedReplyDoesNotOverflowTheStack)
{
    TestServer server;
    const auto deep = juce::String::repeatedString ("[", 60000) + R"({"version":"9.9"})";
    server.answer ({ 200, deep });
    tesk::UpdateChecker checker (server.base(), latestPath);
    checker.checkForUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return ! checker.isChecking(); }));
    EXPECT_EQ (checker.latestVersion(), "");

    const auto nestedTo = [] (int depth) {
        return R"({"version":"9.9","x":)" + juce::String::repeatedString ("[", depth - 1)
               + juce::String::repeatedString ("]", depth - 1) + "}";
    };
    EXPECT_EQ (tesk::UpdateChecker::versionFromReply (200, nestedTo (tesk::UpdateChecker::maxReplyNesting)), "9.9");
    EXPECT_EQ (tesk::UpdateChecker::versionFromReply (200, nestedTo (tesk::UpdateChecker::maxReplyNesting + 1)), "");
}

// "http://127.0.0.1:1@otherhost:port" passed the localhost check by its
// beginning and sent the request to the host after the '@' (here the local
// server again, so that a request sent shows up).
TEST (UpdateChecker, UserInfoBeforeAnotherHostMakesNoRequest)
{
    TestServer other;
    other.answer ({ 200, R"({"version":"9.9"})" });
    const auto port = other.base().fromLastOccurrenceOf (":", false, false);
    tesk::UpdateChecker checker ("http://127.0.0.1:1@127.0.0.1:" + port, latestPath);
    checker.checkForUpdate();
    pumpFor (300);
    EXPECT_FALSE (checker.isChecking());
    EXPECT_TRUE (other.requests().isEmpty());
    EXPECT_EQ (checker.downloadPage(), "");
}

// The framework's JSON parser read past the end of the reply on a number with
// a long exponent at its end; the reply is now checked without converting numbers.
TEST (UpdateChecker, ReplyIsReadAsStrictJsonWithoutConvertingNumbers)
{
    const juce::String longExponent = "1e" + juce::String::repeatedString ("9", 40);
    struct Case
    {
        juce::String body;
        const char* version;
    };
    const Case cases[] = {
        { R"({"version":"1.0.4","n":[)" + longExponent + ",-0.5E+3,0,true,false,null]}", "1.0.4" },
        { R"({"n":[99.992e39,)" + longExponent, "" },
        { R"({"version":"1.0.4"} trailing)", "" },
        { R"({"version":"1.0.4",})", "" },
        { R"({"version":"1.0.4","version":"2.0"})", "2.0" },
        { R"({"version":2})", "" },
        { R"({"version":"1.\u0030"})", "" },
        { R"(  {"a":{"b":"}"},"version" : "3.1"}  )", "3.1" },
        { R"({"version":"1.0.4","x":01})", "" },
        { R"({"version":"1.0.4","x":"tab	in string"})", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tesk::UpdateChecker::versionFromReply (200, c.body), c.version) << c.body;
}
