#include "platform/entra/LoopbackListener.h"

#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Quillfen;
using namespace Quillfen::Entra;

namespace {

struct Reply {
    int Status = 0;
    std::string Body;
};

Reply Get(int port, const std::string& target)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const httplib::Result result = client.Get(target);
    if (!result)
        return {};
    return {result->status, result->body};
}

const std::string Marker = "MARKER-7f3a";

}

TEST(LoopbackListener, listens_on_127_0_0_1_and_names_that_address_as_the_redirect)
{
    LoopbackListener listener;
    EXPECT_GT(listener.Port(), 0);
    EXPECT_EQ(listener.RedirectUri(), QStringLiteral("http://127.0.0.1:%1/").arg(listener.Port()));
}

TEST(LoopbackListener, takes_only_the_expected_path_with_the_expected_state_and_keeps_waiting_otherwise)
{
    LoopbackListener listener;
    const int port = listener.Port();
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&]() { return listener.WaitForRedirect(QStringLiteral("s-42"), stop.get_token()); });

    struct Case {
        std::string Target;
        int Status;
    };
    const Case refused[] = {
        {"/favicon.ico", 404},
        {"/other?code=c&state=s-42", 404},
        {"/?code=c-" + Marker + "&state=wrong-" + Marker, 400},
        {"/?code=c-" + Marker, 400},
        {"/?code=c&state=s-4", 400},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.Target);
        const Reply reply = Get(port, c.Target);
        EXPECT_EQ(reply.Status, c.Status);
        EXPECT_EQ(reply.Body.find(Marker), std::string::npos);
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    }

    const Reply taken = Get(port, "/?code=the-" + Marker + "&state=s-42&session_state=x");
    EXPECT_EQ(taken.Status, 200);
    EXPECT_EQ(taken.Body.find(Marker), std::string::npos);
    EXPECT_NE(taken.Body.find("You are signed in"), std::string::npos);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const QUrlQuery query = waiting.get();
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), QStringLiteral("the-") + QString::fromStdString(Marker));
}

TEST(LoopbackListener, an_error_answer_gets_the_fixed_failure_page_that_repeats_nothing)
{
    LoopbackListener listener;
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&]() { return listener.WaitForRedirect(QStringLiteral("s"), stop.get_token()); });
    const Reply reply = Get(listener.Port(), "/?error=access_denied&error_description=%3Cscript%3E" + Marker + "&state=s");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body.find(Marker), std::string::npos);
    EXPECT_EQ(reply.Body.find("<script>"), std::string::npos);
    EXPECT_NE(reply.Body.find("did not complete"), std::string::npos);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waiting.get().queryItemValue(QStringLiteral("error")), QStringLiteral("access_denied"));
}

TEST(LoopbackListener, a_stop_while_waiting_closes_the_port_at_once)
{
    LoopbackListener listener;
    const int port = listener.Port();
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&]() { return listener.WaitForRedirect(QStringLiteral("s"), stop.get_token()); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    stop.request_stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_THROW(waiting.get(), OperationCanceled);
    EXPECT_EQ(Get(port, "/?code=c&state=s").Status, 0);
}

TEST(LoopbackListener, an_oversized_request_is_dropped_and_the_listener_keeps_waiting)
{
    LoopbackListener listener;
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&]() { return listener.WaitForRedirect(QStringLiteral("s"), stop.get_token()); });
    {
        httplib::Client raw("127.0.0.1", listener.Port());
        raw.set_read_timeout(30);
        const httplib::Result result = raw.Get("/?code=c&state=s", httplib::Headers{{"X-Pad", std::string(40000, 'a')}});
        EXPECT_FALSE(result && result->status == 200);
    }
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(Get(listener.Port(), "/?code=c&state=s").Status, 200);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(LoopbackListener, a_silent_spare_connection_does_not_hold_up_the_redirect)
{
    LoopbackListener listener;
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&]() { return listener.WaitForRedirect(QStringLiteral("s"), stop.get_token()); });
    // A browser's speculative connection: opened first, then silent.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(listener.Port()));
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(silent, "GET /?code=c", 12, MSG_NOSIGNAL);

    EXPECT_EQ(Get(listener.Port(), "/?code=c&state=s").Status, 200);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waiting.get().queryItemValue(QStringLiteral("code")), QStringLiteral("c"));
    ::close(silent);
}
