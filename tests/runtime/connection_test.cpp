// The DevTools connection over a fake transport: ids, the pending-reply registry, routing by
// session and event, and failure when the transport goes away.
#include "cdp/methods.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using nlohmann::json;

// Records what the connection writes and runs posted tasks when asked.
struct FakeTransport {
    // Parsed messages in the order they were written. Tests read the ids from here to build the
    // replies they dispatch, because the connection picks the ids itself.
    std::vector<json> sent;
    // Tasks the connection asked to run later. Nothing runs them until RunPosted, so a test can
    // check what has not happened yet.
    std::deque<std::function<void()>> posted;
    // While set, a write reports failure and leaves nothing in sent.
    bool broken = false;

    // Both callbacks capture this, so the transport must stay where it is and outlive the
    // connection. The tests declare it first, which destroys it last.
    std::shared_ptr<rt::cdp::Connection> Connect() {
        return std::make_shared<rt::cdp::Connection>(
            [this](const std::string& text) {
                if (broken) {
                    return false;
                }
                sent.push_back(json::parse(text));
                return true;
            },
            [this](std::function<void()> task) { posted.push_back(std::move(task)); });
    }
    void RunPosted() {
        // Each task is moved out and popped before it runs, so a task may post another one. The
        // loop goes on until those have run too.
        while (!posted.empty()) {
            auto task = std::move(posted.front());
            posted.pop_front();
            task();
        }
    }
};

TEST(Connection, CommandsCarryUniqueIdsTheirSessionAndParams) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session browser(connection, "");
    rt::cdp::Session page(connection, "S1");
    rt::cdp::TargetCreateTarget(browser, "about:blank", "", [](const rt::cdp::Reply&) {});
    rt::cdp::PageNavigate(page, "http://a.test/");
    ASSERT_EQ(2u, transport.sent.size());
    EXPECT_NE(transport.sent[0]["id"], transport.sent[1]["id"]);
    EXPECT_EQ("Target.createTarget", transport.sent[0]["method"]);
    // A session with an empty id speaks for the browser as a whole: its messages leave sessionId
    // out instead of carrying an empty one.
    EXPECT_FALSE(transport.sent[0].contains("sessionId"));
    // The caller never passes newWindow; TargetCreateTarget adds it to the parameters by itself.
    EXPECT_EQ(true, transport.sent[0]["params"]["newWindow"]);
    EXPECT_EQ("S1", transport.sent[1]["sessionId"]);
    EXPECT_EQ("http://a.test/", transport.sent[1]["params"]["url"]);
}

TEST(Connection, RepliesReachTheirCallbackByIdInAnyOrder) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session page(connection, "S1");
    std::vector<std::string> seen;
    // Flattens a reply to "method:outcome", where the outcome is the result's "v" on success and
    // the error text on failure.
    auto record = [&](const rt::cdp::Reply& r) {
        std::string outcome = r.ok ? r.result.value("v", std::string()) : r.error;
        seen.push_back(r.method);
        seen.back().append(":").append(outcome);
    };
    page.Send("A.first", json::object(), record);
    page.Send("A.second", json::object(), record);
    int64_t first = transport.sent[0]["id"];
    int64_t second = transport.sent[1]["id"];
    connection->Dispatch({{"id", second}, {"sessionId", "S1"}, {"result", {{"v", "two"}}}});
    // This reply names no session and still finds its callback, so the id alone decides. It also
    // comes after the reply to the later command, which proves that order does not matter.
    connection->Dispatch({{"id", first}, {"error", {{"code", -32000}, {"message", "nope"}}}});
    // A reply nobody waits for (or a repeated one) is dropped quietly.
    connection->Dispatch({{"id", first}, {"result", json::object()}});
    // An id that is not a number matches no command and must not throw out of Dispatch.
    connection->Dispatch({{"id", "not a number"}});
    // The dispatched replies hold no method name; the one in Reply has to come from the entry kept
    // when the command was sent.
    EXPECT_EQ((std::vector<std::string>{"A.second:two", "A.first:nope"}), seen);
    EXPECT_EQ(0u, connection->PendingCount());
}

TEST(Connection, EventsAreRoutedBySessionThenName) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session browser(connection, "");
    // On the heap so that the test can end this session while the connection and the other
    // sessions live on.
    auto page1 = std::make_unique<rt::cdp::Session>(connection, "S1");
    rt::cdp::Session page2(connection, "S2");
    std::vector<std::string> seen;
    browser.On("Target.attachedToTarget", [&](const json& p) {
        seen.push_back(std::string("browser:").append(p.value("x", std::string())));
    });
    page1->On("Page.frameNavigated", [&](const json& p) {
        seen.push_back(std::string("S1:").append(p.value("x", std::string())));
    });
    page2.On("Page.frameNavigated", [&](const json& p) {
        seen.push_back(std::string("S2:").append(p.value("x", std::string())));
    });
    // S1 and S2 listen for the same event name, so only the session id can tell their handlers
    // apart.
    connection->Dispatch(
        {{"method", "Page.frameNavigated"}, {"sessionId", "S2"}, {"params", {{"x", "a"}}}});
    // Without a sessionId the event belongs to the session with the empty id.
    connection->Dispatch({{"method", "Target.attachedToTarget"}, {"params", {{"x", "b"}}}});
    connection->Dispatch(
        {{"method", "Page.frameNavigated"}, {"sessionId", "S1"}, {"params", {{"x", "c"}}}});
    page1.reset();
    // Events of a session that is gone, or of one never known, go nowhere.
    connection->Dispatch(
        {{"method", "Page.frameNavigated"}, {"sessionId", "S1"}, {"params", {{"x", "d"}}}});
    connection->Dispatch(
        {{"method", "Page.frameNavigated"}, {"sessionId", "S9"}, {"params", {{"x", "e"}}}});
    // A message that is no object, and one whose method is no string, are dropped without
    // throwing.
    connection->Dispatch(json("not an object"));
    connection->Dispatch({{"method", 5}});
    EXPECT_EQ((std::vector<std::string>{"S2:a", "browser:b", "S1:c"}), seen);
}

TEST(Connection, AnEventBeforeTheReplyOfItsCommandIsStillDelivered) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session browser(connection, "");
    std::vector<std::string> order;
    browser.On("Target.attachedToTarget", [&](const json&) { order.push_back("event"); });
    rt::cdp::TargetCreateTarget(browser, "about:blank", "",
                                [&](const rt::cdp::Reply&) { order.push_back("reply"); });
    // The command is still pending here. Its event must be handed on at once and not wait behind
    // the reply.
    connection->Dispatch({{"method", "Target.attachedToTarget"}, {"params", json::object()}});
    connection->Dispatch({{"id", transport.sent[0]["id"]}, {"result", {{"targetId", "T"}}}});
    EXPECT_EQ((std::vector<std::string>{"event", "reply"}), order);
}

TEST(Connection, ClosingFailsEveryPendingCommandOnceAndLaterOnesAfterwards) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session page(connection, "S1");
    int failures = 0;
    std::string lastMethod;
    auto count = [&](const rt::cdp::Reply& r) {
        EXPECT_FALSE(r.ok);
        ++failures;
        lastMethod = r.method;
    };
    page.Send("A.one", json::object(), count);
    page.Send("A.two", json::object(), count);
    int closedReports = 0;
    // Runs once for the connection, however many commands were pending and however often Close is
    // called.
    connection->OnClosed([&](const std::string&) { ++closedReports; });
    // The two pending commands fail inside this call: the count below is already 2 with no posted
    // task run. The second Close finds nothing left to fail.
    connection->Close("gone");
    connection->Close("again");
    EXPECT_EQ(2, failures);
    EXPECT_EQ(1, closedReports);
    // After the close a command fails too, but never inside the call that sent it.
    page.Send("A.three", json::object(), count);
    // Still 2: the third failure waits as a posted task, so a caller's callback cannot run before
    // its Send has returned.
    EXPECT_EQ(2, failures);
    transport.RunPosted();
    EXPECT_EQ(3, failures);
    EXPECT_EQ("A.three", lastMethod);
}

// Every reply a callback can get, failed or odd, reads its fields' defaults: a reader that asks
// a failed reply for a field (an engine killed with commands on their way) must not throw.
TEST(Connection, EveryReplyHasAnObjectResultWhateverEndedTheCommand) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session page(connection, "S1");
    std::vector<rt::cdp::Reply> replies;
    auto keep = [&](const rt::cdp::Reply& r) { replies.push_back(r); };
    // Results that are valid JSON but no objects. Each must reach the callback as an object, so
    // that reading a field gives its default.
    for (const json& result : {json(nullptr), json(5), json("text"), json::array({1})}) {
        page.Send("A.odd", json::object(), keep);
        connection->Dispatch({{"id", transport.sent.back()["id"]}, {"result", result}});
    }
    page.Send("A.noResult", json::object(), keep);
    connection->Dispatch({{"id", transport.sent.back()["id"]}});
    page.Send("A.error", json::object(), keep);
    connection->Dispatch({{"id", transport.sent.back()["id"]}, {"error", "not an object"}});
    page.Send("A.pendingAtClose", json::object(), keep);
    connection->Close("engine died");
    page.Send("A.afterClose", json::object(), keep);
    transport.broken = true;
    transport.RunPosted();
    // Four odd results, one missing result, one malformed error, one command pending at the close
    // and one sent after it: 4 + 1 + 1 + 1 + 1 = 8.
    ASSERT_EQ(8u, replies.size());
    for (const auto& reply : replies) {
        // Checked first because json::value throws on anything but an object.
        ASSERT_TRUE(reply.result.is_object()) << reply.method;
        EXPECT_EQ("", reply.result.value("identifier", std::string())) << reply.method;
    }
}

// A handler that reads a field the message does not have in that shape loses the message; the
// connection goes on routing the next ones.
TEST(Connection, AHandlerThatMeetsAnUnexpectedShapeLosesOnlyThatMessage) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session page(connection, "S1");
    int events = 0, replies = 0;
    // Counts before it throws, so the total shows that the handler was entered. Both messages
    // below make at() throw, as neither has the field.
    page.On("E.odd", [&](const json& params) {
        ++events;
        (void)params.at("missing").get<int>();
    });
    // Throws for a "data" of the wrong type, as in A.one, and for a failed reply, which has no
    // "data" at all.
    auto strict = [&](const rt::cdp::Reply& r) {
        ++replies;
        (void)r.result.at("data").get<std::string>();
    };
    connection->Dispatch({{"sessionId", "S1"}, {"method", "E.odd"}, {"params", 7}});
    connection->Dispatch({{"sessionId", "S1"}, {"method", "E.odd"}, {"params", {{"x", 1}}}});
    page.Send("A.one", json::object(), strict);
    connection->Dispatch({{"id", transport.sent.back()["id"]}, {"result", {{"data", 5}}}});
    page.Send("A.two", json::object(), strict);
    page.Send("A.three", json::object(), strict);
    // Two commands are pending and the callback throws for each. The first exception must not keep
    // the second command from being told.
    connection->Close("gone");
    transport.RunPosted();
    EXPECT_EQ(2, events);
    EXPECT_EQ(3, replies);
    // A callback that throws still uses up its entry.
    EXPECT_EQ(0u, connection->PendingCount());
}

TEST(Connection, AFailedWriteFailsThatCommandLater) {
    FakeTransport transport;
    auto connection = transport.Connect();
    rt::cdp::Session page(connection, "S1");
    transport.broken = true;
    bool failed = false;
    page.Send("A.one", json::object(), [&](const rt::cdp::Reply& r) { failed = !r.ok; });
    // The write has already failed, but the callback must not run inside Send; the failure arrives
    // with the posted tasks.
    EXPECT_FALSE(failed);
    transport.RunPosted();
    EXPECT_TRUE(failed);
    EXPECT_EQ(0u, connection->PendingCount());
}

TEST(Connection, AHandlerMayDestroyItsOwnSession) {
    FakeTransport transport;
    auto connection = transport.Connect();
    auto page = std::make_unique<rt::cdp::Session>(connection, "S1");
    int calls = 0;
    page->On("Inspector.detached", [&](const json&) {
        ++calls;
        // Destroys the session, and with it the registration of the handler that is running. The
        // connection must cope with that during Dispatch, and the second event then finds no
        // session.
        page.reset();
    });
    connection->Dispatch({{"method", "Inspector.detached"}, {"sessionId", "S1"}});
    connection->Dispatch({{"method", "Inspector.detached"}, {"sessionId", "S1"}});
    EXPECT_EQ(1, calls);
}

} // namespace
