#pragma once

// A loopback stand-in for Entra ID's authorize and token endpoints, and a browser
// stand-in that follows the authorize address itself. Header-only so that the
// sign-in service's tests use the very same one.

#include "support/http/TestWebServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Quillfen::Testing::Entra {

inline std::string Base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// An unsigned JWT: header.payload.signature.
inline std::string UnsignedJwt(const std::string& payloadJson)
{
    return Base64Url(R"({"alg":"none","typ":"JWT"})") + "." + Base64Url(QByteArray::fromStdString(payloadJson)) + "."
        + Base64Url("signature");
}

inline QString FormValue(const std::string& form, const char* name)
{
    return QUrlQuery(QString::fromStdString(form)).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// What the authorize endpoint was asked, as the browser brought it.
struct AuthorizeAsk {
    std::string Tenant;
    QUrlQuery Query;
};

class EntraStandIn {
public:
    static constexpr const char* ClientId = "11111111-2222-3333-4444-555555555555";

    struct Account {
        std::string UserName = "ada@contoso.example";
        std::string ObjectId = "0b6c1d2e-aaaa-bbbb-cccc-000000000001";
        std::string TenantId = "72f988bf-86f1-41af-91ab-2d7cd011db47";
    };

    // How the browser leg answers: a code, or an error at the redirect.
    enum class BrowserOutcome { Code, Error };

    explicit EntraStandIn(std::vector<std::string> tenants = {"organizations", "72f988bf-86f1-41af-91ab-2d7cd011db47",
                                                              "other-tenant"})
    {
        for (const std::string& tenant : tenants) {
            server_.Answer("GET", "/" + tenant + "/oauth2/v2.0/authorize",
                           [this, tenant](const Http::ReceivedRequest& request) { return Authorize(tenant, request); });
            server_.Answer("POST", "/" + tenant + "/oauth2/v2.0/token",
                           [this, tenant](const Http::ReceivedRequest& request) { return Token(tenant, request); });
        }
    }

    QString AuthorityHost() const { return QString::fromStdString(server_.BaseUrl()); }
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
    Http::TestWebServer& Server() { return server_; }

    // Settings of the next answers.
    Account SignedInAccount;
    BrowserOutcome Outcome = BrowserOutcome::Code;
    std::string RedirectError = "access_denied";
    std::string RedirectErrorDescription = "<script>alert('the user said no')</script>";
    // When set, every refresh grant gets this OAuth error.
    std::optional<std::string> RefreshError;
    std::chrono::milliseconds RefreshDelay{0};
    int AccessTokenSeconds = 3600;

    int RefreshGrants() const { return refreshGrants_.load(); }
    int CodeGrants() const { return codeGrants_.load(); }
    std::vector<AuthorizeAsk> AuthorizeAsks() const
    {
        const std::lock_guard lock(mutex_);
        return authorizeAsks_;
    }
    // The refresh tokens presented, in order.
    std::vector<std::string> PresentedRefreshTokens() const
    {
        const std::lock_guard lock(mutex_);
        return presented_;
    }
    // Every token this stand-in gave out (to check nothing leaks into logs).
    std::vector<std::string> IssuedSecrets() const
    {
        const std::lock_guard lock(mutex_);
        return issued_;
    }
    std::string LastAccessToken() const
    {
        const std::lock_guard lock(mutex_);
        return lastAccess_;
    }

private:
    struct PendingCode {
        std::string Challenge;
        std::string RedirectUri;
    };

    Http::ScriptedAnswer Authorize(const std::string& tenant, const Http::ReceivedRequest& request)
    {
        const QUrlQuery query(QString::fromStdString(request.Query));
        const std::lock_guard lock(mutex_);
        authorizeAsks_.push_back({tenant, query});
        const std::string redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded).toStdString();
        const std::string state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
        const auto encode = [](const std::string& text) {
            return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
        };
        if (Outcome == BrowserOutcome::Error)
            return Http::ScriptedAnswer::Redirect(302, redirect + "?error=" + encode(RedirectError) + "&error_description="
                                                           + encode(RedirectErrorDescription) + "&state=" + encode(state));
        const std::string code = "code-" + std::to_string(++serial_);
        codes_[code] = {query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded).toStdString(), redirect};
        return Http::ScriptedAnswer::Redirect(302, redirect + "?code=" + encode(code) + "&state=" + encode(state)
                                                       + "&session_state=s1");
    }

    static Http::ScriptedAnswer Refusal(const std::string& code)
    {
        return Http::ScriptedAnswer::Json(400, R"({"error":")" + code
                                                   + R"(","error_description":"AADSTS70000: refused by the stand-in.\r\nTrace ID: 1"})");
    }

    // Called with the lock held.
    Http::ScriptedAnswer Issue(const std::string& tenant)
    {
        const std::string access = "access-" + std::to_string(++serial_) + "-for-" + tenant;
        const std::string refresh = "refresh-" + std::to_string(++serial_);
        refreshTokens_.insert(refresh);
        const std::string id = UnsignedJwt(R"({"preferred_username":")" + SignedInAccount.UserName + R"(","oid":")"
                                           + SignedInAccount.ObjectId + R"(","tid":")" + SignedInAccount.TenantId
                                           + R"(","aud":")" + ClientId + R"("})");
        issued_.push_back(access);
        issued_.push_back(refresh);
        lastAccess_ = access;
        return Http::ScriptedAnswer::Json(200, R"({"token_type":"Bearer","expires_in":)" + std::to_string(AccessTokenSeconds)
                                                   + R"(,"access_token":")" + access + R"(","refresh_token":")" + refresh
                                                   + R"(","id_token":")" + id + R"("})");
    }

    Http::ScriptedAnswer Token(const std::string& tenant, const Http::ReceivedRequest& request)
    {
        if (FormValue(request.Body, "client_id").toStdString() != ClientId)
            return Refusal("invalid_client");
        const std::string grant = FormValue(request.Body, "grant_type").toStdString();
        if (grant == "authorization_code") {
            ++codeGrants_;
            const std::lock_guard lock(mutex_);
            const auto pending = codes_.find(FormValue(request.Body, "code").toStdString());
            if (pending == codes_.end())
                return Refusal("invalid_grant");
            const PendingCode expected = pending->second;
            codes_.erase(pending); // a code is good once
            const QByteArray verifier = FormValue(request.Body, "code_verifier").toUtf8();
            const std::string challenge = Base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
            if (verifier.size() < 43 || challenge != expected.Challenge)
                return Refusal("invalid_grant");
            if (FormValue(request.Body, "redirect_uri").toStdString() != expected.RedirectUri)
                return Refusal("invalid_grant");
            return Issue(tenant);
        }
        if (grant == "refresh_token") {
            ++refreshGrants_;
            if (RefreshDelay.count() > 0)
                std::this_thread::sleep_for(RefreshDelay);
            const std::lock_guard lock(mutex_);
            const std::string presented = FormValue(request.Body, "refresh_token").toStdString();
            presented_.push_back(presented);
            if (RefreshError)
                return Refusal(*RefreshError);
            if (!refreshTokens_.contains(presented))
                return Refusal("invalid_grant");
            return Issue(tenant);
        }
        return Refusal("unsupported_grant_type");
    }

    Http::TestWebServer server_;
    mutable std::mutex mutex_;
    int serial_ = 0;
    std::map<std::string, PendingCode> codes_;
    std::set<std::string> refreshTokens_;
    std::vector<AuthorizeAsk> authorizeAsks_;
    std::vector<std::string> presented_;
    std::vector<std::string> issued_;
    std::string lastAccess_;
    std::atomic<int> refreshGrants_{0};
    std::atomic<int> codeGrants_{0};
};

// What the browser stand-in saw when it came back to the program's listener.
struct ListenerAnswer {
    int Status = 0;
    std::string Body;
};

inline httplib::Result GetWithoutFollowing(const QUrl& url)
{
    httplib::Client client(url.host().toStdString(), url.port(80));
    client.set_follow_location(false);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const QByteArray target = url.path(QUrl::FullyEncoded).toUtf8()
        + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toUtf8() : QByteArray());
    return client.Get(target.toStdString());
}

// The system browser in tests: on each launch it follows the authorize address on
// a thread of its own (the program is meanwhile waiting at its listener), takes
// the stand-in's redirect and brings it to the listener.
class BrowserStandIn {
public:
    ~BrowserStandIn() { Join(); }

    // Whether launches follow the address; when false the browser "stays open" and
    // nothing comes back.
    bool Follow = true;

    std::function<void(const QUrl&)> Launcher()
    {
        return [this](const QUrl& url) {
            const std::lock_guard lock(mutex_);
            launched_.push_back(url);
            if (!Follow)
                return;
            threads_.emplace_back([this, url]() {
                const httplib::Result authorize = GetWithoutFollowing(url);
                ListenerAnswer answer;
                if (authorize && authorize->status == 302 && authorize->has_header("Location")) {
                    const httplib::Result back =
                        GetWithoutFollowing(QUrl(QString::fromStdString(authorize->get_header_value("Location"))));
                    if (back) {
                        answer.Status = back->status;
                        answer.Body = back->body;
                    }
                }
                const std::lock_guard inner(mutex_);
                answers_.push_back(answer);
            });
        };
    }

    void Join()
    {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    std::vector<QUrl> Launched() const
    {
        const std::lock_guard lock(mutex_);
        return launched_;
    }
    std::vector<ListenerAnswer> Answers()
    {
        Join();
        const std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<QUrl> launched_;
    std::vector<ListenerAnswer> answers_;
    std::vector<std::thread> threads_;
};

}
