#include "platform/tds/ServerName.h"

#include "foundation/ArgumentError.h"

#include <arpa/inet.h>

namespace Quillfen::Tds {

namespace {

[[noreturn]] void Refuse(const QString& why)
{
    throw ArgumentError(QStringLiteral("The server name is not valid: %1.").arg(why), QStringLiteral("Server"));
}

int ParsePort(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        Refuse(QStringLiteral("the port must be a number from 1 to 65535"));
    return port;
}

}

ServerName ServerName::Parse(const QString& input)
{
    QString text = input.trimmed();
    if (text.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive)) {
        text = text.mid(4).trimmed();
    } else if (text.count(u':') == 1) {
        // "np:" or "lpc:" name transports this client does not speak; an IPv6 literal
        // has more than one colon and is no prefix.
        const QString prefix = text.left(text.indexOf(u':'));
        bool letters = !prefix.isEmpty();
        for (QChar c : prefix)
            letters = letters && c.isLetter();
        if (letters)
            Refuse(QStringLiteral("only TCP connections are supported"));
    }
    if (text.isEmpty())
        Refuse(QStringLiteral("it is empty"));

    ServerName result;
    QString hostPart = text;
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma >= 0) {
        result.Port = ParsePort(text.mid(comma + 1));
        hostPart = text.left(comma).trimmed();
    }
    const qsizetype backslash = hostPart.indexOf(u'\\');
    if (backslash >= 0) {
        const QString instance = hostPart.mid(backslash + 1).trimmed();
        hostPart = hostPart.left(backslash).trimmed();
        if (instance.isEmpty())
            Refuse(QStringLiteral("the instance name after the backslash is missing"));
        if (!result.Port)
            result.Instance = instance;
    }
    if (hostPart.startsWith(u'[')) {
        const qsizetype close = hostPart.indexOf(u']');
        if (close < 0)
            Refuse(QStringLiteral("a bracket is not closed"));
        const QString rest = hostPart.mid(close + 1).trimmed();
        hostPart = hostPart.mid(1, close - 1).trimmed();
        if (rest.startsWith(u':') && !result.Port)
            result.Port = ParsePort(rest.mid(1));
        else if (!rest.isEmpty())
            Refuse(QStringLiteral("unexpected text after the bracketed address"));
    }
    if (hostPart.isEmpty())
        Refuse(QStringLiteral("the host is missing"));
    if (hostPart == QStringLiteral(".") || hostPart.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0)
        hostPart = QStringLiteral("localhost");
    result.Host = hostPart;
    return result;
}

bool ServerName::IsIpLiteral() const
{
    const QByteArray text = Host.toLatin1();
    in6_addr v6;
    in_addr v4;
    return inet_pton(AF_INET, text.constData(), &v4) == 1 || inet_pton(AF_INET6, text.constData(), &v6) == 1;
}

}
