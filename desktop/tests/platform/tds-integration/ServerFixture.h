#pragma once

#include "platform/tds/Connection.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quillfen::Tds::Testing {

namespace Server = Quillfen::Testing::Tds;

// A running test server with one SQL login, and settings that reach it.
class ServerFixture : public ::testing::Test {
protected:
    static constexpr const char* User = "finder";
    static constexpr const char* Password = "Pa55-word!";

    void SetUp() override { StartServer({}); }

    void StartServer(Server::ServerOptions options)
    {
        server_ = std::make_unique<Server::TdsTestServer>(std::move(options));
        server_->AddLogin(QString::fromLatin1(User), QString::fromLatin1(Password));
        server_->Start();
    }

    ConnectionSettings Settings() const
    {
        ConnectionSettings settings;
        settings.Server = QStringLiteral("127.0.0.1,%1").arg(server_->Port());
        settings.Database = QStringLiteral("master");
        settings.UserName = QString::fromLatin1(User);
        settings.Password = SecretText(QString::fromLatin1(Password));
        settings.ConnectTimeout = std::chrono::seconds(20);
        return settings;
    }

    TestHooks Hooks() const
    {
        TestHooks hooks;
        hooks.ExtraCaFile = server_->CaFile();
        return hooks;
    }

    std::unique_ptr<Connection> Open(const ConnectionSettings& settings, std::stop_token stop = {})
    {
        return Connection::Open(settings, stop, Hooks());
    }

    Server::TdsTestServer& TestServer() { return *server_; }

private:
    std::unique_ptr<Server::TdsTestServer> server_;
};

}
