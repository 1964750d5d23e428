#include "core/Diagnostics/SecretScrubber.h"

#include "foundation/ArgumentError.h"
#include "foundation/Regex.h"

#include <array>

namespace Quillfen::Core::Diagnostics {

namespace {

struct Rule {
    Regex expression;
    QString replacement;
};

constexpr auto Caseless = Regex::Option::CaseInsensitive;
constexpr auto Exact = Regex::Option::None;
constexpr auto AcrossLines = Regex::Option::DotMatchesAll;

// Order matters: a later rule sees the masks of the earlier ones, so a header's
// bearer value masked by the first rule is not matched again by the second.
const std::array<Rule, 6>& SecretRules()
{
    static const std::array<Rule, 6> rules{
        // AuthorizationHeader
        Rule{Regex(QStringLiteral(R"re((?<name>\bAuthorization\s*[:=]\s*)(?:Bearer\s+|Basic\s+)?[^\s,;]+)re"), Caseless),
             QStringLiteral("${name}***")},
        // BearerToken
        Rule{Regex(QStringLiteral(R"re(\bBearer\s+[A-Za-z0-9\-._~+/]+=*)re"), Caseless), QStringLiteral("Bearer ***")},
        // WebToken
        Rule{Regex(QStringLiteral(R"re(\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re"), Exact),
             QStringLiteral("***")},
        // UrlPassword
        Rule{Regex(QStringLiteral(R"re((?<start>://[^/\s:@]+:)[^@\s/]+@)re"), Exact), QStringLiteral("${start}***@")},
        // JsonSecret
        Rule{Regex(QStringLiteral(R"re("(?<key>password|pwd|secret|clientSecret|client_secret|token|accessToken|)re"
                                  R"re(access_token|refreshToken|refresh_token|id_token|apiKey|api_key|value)"\s*:\s*)re"
                                  R"re("(?:[^"\\]|\\.)*")re"),
                   Caseless),
             QStringLiteral(R"re("${key}":"***")re")},
        // KeyValueSecret
        Rule{Regex(QStringLiteral(R"re((?<key>\b(?:password|pwd|account\s?key|shared\s?access\s?key|)re"
                                  R"re(shared\s?access\s?signature|client\s?secret|client_secret|access\s?token|)re"
                                  R"re(access_token|refresh\s?token|refresh_token|id_token|api\s?key|api_key|token|)re"
                                  R"re(secret|sig|code)\s*=\s*)(?:"[^"]*"|'[^']*'|[^;\s&"',]+))re"),
                   Caseless),
             QStringLiteral("${key}***")},
    };
    return rules;
}

const std::array<Rule, 3>& SqlValueRules()
{
    static const std::array<Rule, 3> rules{
        // DuplicateKey
        Rule{Regex(QStringLiteral(R"re(The duplicate key value is \(.*\)\.)re"), AcrossLines),
             QStringLiteral("The duplicate key value is (...).")},
        // TruncatedValue
        Rule{Regex(QStringLiteral(R"re(Truncated value: '.*'\.)re"), AcrossLines),
             QStringLiteral("Truncated value: '...'.")},
        // ConvertedValue
        Rule{Regex(QStringLiteral(R"re(converting the (?<type>\w+) value '.*' to)re"), AcrossLines),
             QStringLiteral("converting the ${type} value '...' to")},
    };
    return rules;
}

template <std::size_t N>
QString ApplyAll(const std::array<Rule, N>& rules, QString text)
{
    for (const Rule& rule : rules)
        text = rule.expression.Replace(text, rule.replacement);
    return text;
}

}

QString SecretScrubber::Scrub(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return QString(QLatin1String(""));
    try {
        return ApplyAll(SqlValueRules(), ApplyAll(SecretRules(), *text));
    } catch (const RegexError&) {
        return WithheldText();
    }
}

QString SecretScrubber::WithoutSqlValues(const std::optional<QString>& text)
{
    if (!text)
        throw ArgumentError(QStringLiteral("A text to scrub is required."), QStringLiteral("text"));
    try {
        return ApplyAll(SqlValueRules(), *text);
    } catch (const RegexError&) {
        return WithheldText();
    }
}

QString SecretScrubber::WithheldText()
{
    return QStringLiteral("[Text withheld: it could not be checked for secrets.]");
}

}
