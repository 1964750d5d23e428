#include "foundation/OperationCanceled.h"
#include "foundation/SqlServerError.h"
#include "platform/tds/BrowserClient.h"

#include "support/QtPrinters.h"

#include "FakeBrowser.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

TEST(Browser, reads_the_tcp_port_from_an_answer)
{
    struct Case {
        const char* Name;
        QByteArray Datagram;
        std::optional<int> Port;
    };
    const Case cases[] = {
        {"one instance", BrowserResponse("ServerName;SQL01;InstanceName;SALES;IsClustered;No;Version;16.0.1000.6;tcp;1533;;"), 1533},
        {"named pipes first",
         BrowserResponse("ServerName;SQL01;InstanceName;SALES;IsClustered;No;Version;16.0;np;\\\\SQL01\\pipe\\sql;tcp;49172;;"),
         49172},
        {"no tcp", BrowserResponse("ServerName;SQL01;InstanceName;SALES;IsClustered;No;Version;16.0;;"), std::nullopt},
        {"port out of range", BrowserResponse("ServerName;A;InstanceName;B;tcp;70000;;"), std::nullopt},
        {"size beyond the datagram", QByteArray::fromHex("05ff00") + "tcp;1433;;", std::nullopt},
        {"wrong type", QByteArray::fromHex("040500") + "tcp;1", std::nullopt},
        {"too short", QByteArray::fromHex("05"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(BrowserClient::PortFromResponse(c.Datagram), c.Port);
    }
}

TEST(Browser, asks_the_browser_for_the_instance_port)
{
    FakeBrowser browser(BrowserResponse("ServerName;SQL01;InstanceName;SALES;IsClustered;No;Version;16.0;tcp;1533;;"));
    const int port = BrowserClient::LookUpPort(QStringLiteral("127.0.0.1"), QStringLiteral("SALES"), browser.Port(),
                                               Deadline::After(std::chrono::seconds(10)), {});
    EXPECT_EQ(port, 1533);
    EXPECT_EQ(browser.Request(), QByteArray("\x04SALES\0", 7));
}

TEST(Browser, a_silent_browser_ends_in_an_error_not_a_hang)
{
    FakeBrowser browser(std::nullopt);
    EXPECT_THROW(BrowserClient::LookUpPort(QStringLiteral("127.0.0.1"), QStringLiteral("SALES"), browser.Port(),
                                           Deadline::After(std::chrono::seconds(10)), {}),
                 SqlServerError);
}

TEST(Browser, a_stop_ends_the_wait)
{
    FakeBrowser browser(std::nullopt);
    std::stop_source stop;
    std::thread stopper([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    EXPECT_THROW(BrowserClient::LookUpPort(QStringLiteral("127.0.0.1"), QStringLiteral("SALES"), browser.Port(),
                                           Deadline::After(std::chrono::seconds(30)), stop.get_token()),
                 OperationCanceled);
    stopper.join();
}
