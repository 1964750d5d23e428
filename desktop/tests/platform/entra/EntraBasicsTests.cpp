#include "platform/entra/AuthenticationRecord.h"
#include "platform/entra/AuthenticationFailedError.h"
#include "platform/entra/IdTokenClaims.h"
#include "platform/entra/IdentifierCheck.h"
#include "platform/entra/Pkce.h"

#include "foundation/ArgumentError.h"
#include "foundation/JsonError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

using namespace Quillfen;
using namespace Quillfen::Entra;

namespace {

QByteArray UrlText(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Jwt(const QByteArray& payload)
{
    return UrlText(R"({"alg":"none"})") + '.' + UrlText(payload) + '.' + UrlText("sig");
}

}

TEST(Pkce, the_challenge_is_the_unpadded_base64url_sha256_of_the_verifier)
{
    // Worked out with the openssl command line: dgst -sha256 -binary | base64, url-safe, unpadded.
    EXPECT_EQ(Pkce::ChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r7wW1gFWFOEjXk"),
              QByteArray("bwWFMyPfdG9qreDhH2lmftFx_dFeLDalzcT1gb_j68g"));
}

TEST(Pkce, verifiers_are_fresh_url_safe_texts_of_43_characters)
{
    std::set<QByteArray> seen;
    for (int i = 0; i < 20; ++i) {
        const Pkce pkce = Pkce::Create();
        EXPECT_EQ(pkce.Verifier.size(), 43);
        for (char c : pkce.Verifier)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
        EXPECT_EQ(pkce.Challenge, Pkce::ChallengeOf(pkce.Verifier));
        seen.insert(pkce.Verifier);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(IdentifierCheck, lets_only_plain_tenants_and_scopes_through)
{
    struct Case {
        const char* Text;
        bool TenantPasses;
        bool ScopePasses;
    };
    const Case cases[] = {
        {"72f988bf-86f1-41af-91ab-2d7cd011db47", true, true},
        {"contoso.onmicrosoft.com", true, true},
        {"organizations", true, true},
        {"https://database.windows.net//.default", false, true},
        {"https://management.azure.com/user_impersonation", false, true},
        {"", false, false},
        {"--debug", false, false},
        {"a b", false, false},
        {"tenant?x=1", false, false},
        {"tenant&prompt=none", false, false},
        {"ten%2Fant", false, false},
        {"t;rm -rf", false, false},
        {"t\nnext", false, false},
        {"ünïcode", false, false},
        {"$(whoami)", false, false},
        {"..", false, true},
        {".", false, true},
        {"contoso..example", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        if (c.TenantPasses)
            EXPECT_NO_THROW(IdentifierCheck::Tenant(text));
        else
            EXPECT_THROW(IdentifierCheck::Tenant(text), ArgumentError);
        if (c.ScopePasses)
            EXPECT_NO_THROW(IdentifierCheck::Scope(text));
        else
            EXPECT_THROW(IdentifierCheck::Scope(text), ArgumentError);
    }
    EXPECT_THROW(IdentifierCheck::Scopes({}), ArgumentError);
}

TEST(IdTokenClaims, reads_name_tenant_and_home_account_from_the_payload)
{
    const IdTokenClaims claims =
        IdTokenClaims::Read(Jwt(R"({"preferred_username":"ada@contoso.example","oid":"o-1","tid":"t-1","name":"Ada"})"));
    EXPECT_EQ(claims.UserName, QStringLiteral("ada@contoso.example"));
    EXPECT_EQ(claims.TenantId, QStringLiteral("t-1"));
    EXPECT_EQ(claims.HomeAccountId(), QStringLiteral("o-1.t-1"));

    const IdTokenClaims upn = IdTokenClaims::Read(Jwt(R"({"upn":"bo@contoso.example","oid":"o-2"})"));
    EXPECT_EQ(upn.UserName, QStringLiteral("bo@contoso.example"));
    EXPECT_EQ(upn.HomeAccountId(), std::nullopt);
}

TEST(IdTokenClaims, refuses_tokens_that_are_not_three_parts_with_a_json_object_inside)
{
    const QByteArray cases[] = {
        "",
        "only.two",
        "a.b.c.d",
        UrlText("{}") + ".!!not base64!!." + UrlText("s"),
        UrlText("{}") + '.' + UrlText("not json") + '.' + UrlText("s"),
        UrlText("{}") + '.' + UrlText("[1,2]") + '.' + UrlText("s"),
    };
    for (const QByteArray& token : cases) {
        SCOPED_TRACE(token.toStdString());
        EXPECT_THROW(IdTokenClaims::Read(token), AuthenticationFailedError);
    }
}

TEST(AuthenticationRecord, is_written_as_one_line_with_its_six_members_in_order)
{
    AuthenticationRecord record;
    record.Username = QStringLiteral("ada@contoso.example");
    record.Authority = QStringLiteral("login.microsoftonline.com");
    record.HomeAccountId = QStringLiteral("o-1.t-1");
    record.TenantId = QStringLiteral("t-1");
    record.ClientId = QStringLiteral("c-1");
    record.Version = QStringLiteral("1.0");
    EXPECT_EQ(record.ToJson(),
              QByteArray(R"({"username":"ada@contoso.example","authority":"login.microsoftonline.com","homeAccountId":"o-1.t-1",)"
                         R"("tenantId":"t-1","clientId":"c-1","version":"1.0"})"));
    EXPECT_EQ(AuthenticationRecord::FromJson(record.ToJson()), record);

    const AuthenticationRecord empty;
    EXPECT_EQ(empty.ToJson(), QByteArray(R"({"username":null,"authority":null,"homeAccountId":null,"tenantId":null,)"
                                         R"("clientId":null,"version":null})"));
    EXPECT_EQ(AuthenticationRecord::FromJson(empty.ToJson()), empty);
}

TEST(AuthenticationRecord, reads_members_in_any_order_and_refuses_what_is_not_a_record)
{
    const AuthenticationRecord read =
        AuthenticationRecord::FromJson(R"({"version":"1.0","tenantId":"t","username":"u","extra":[1]})");
    EXPECT_EQ(read.Username, QStringLiteral("u"));
    EXPECT_EQ(read.TenantId, QStringLiteral("t"));
    EXPECT_EQ(read.Authority, std::nullopt);

    const QByteArray damaged[] = {"", "{", "not json", "[]", "null", R"({"username":5})", R"({"tenantId":{}})"};
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_THROW(AuthenticationRecord::FromJson(bytes), JsonError);
    }
}
