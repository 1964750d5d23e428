#include "foundation/JsonLenientReader.h"

#include <QStringView>

#include <algorithm>
#include <limits>

namespace Quillfen {

namespace {

class Parser {
public:
    explicit Parser(const QByteArray& text) : text_(text) {}

    JsonLenientReader::Document Run()
    {
        JsonLenientReader::Document document;
        positions_ = &document.Positions;
        SkipSpace(QStringLiteral("$"));
        document.Value = Value(QStringLiteral("$"), 0);
        SkipSpace(QStringLiteral("$"));
        if (at_ < text_.size())
            Fail(QStringLiteral("'%1' after the end of the JSON value.").arg(QChar(text_[at_])), QStringLiteral("$"));
        return document;
    }

private:
    [[noreturn]] void Fail(const QString& what, const QString& path)
    {
        const JsonLenientReader::Position where = Here();
        throw JsonLenientError(what, where.Line, where.Column, path);
    }

    // Lines are counted at line feeds and columns in bytes, both from 1. The reader
    // only moves forward, so the count goes on from where it was last asked.
    JsonLenientReader::Position Here()
    {
        const qsizetype target = std::min(at_, text_.size());
        if (target < countedTo_) {
            countedTo_ = 0;
            line_ = 1;
            lineStart_ = 0;
        }
        for (; countedTo_ < target; ++countedTo_) {
            if (text_[countedTo_] == '\n') {
                ++line_;
                lineStart_ = countedTo_ + 1;
            }
        }
        return {line_, static_cast<int>(target - lineStart_) + 1};
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

    void SkipSpace(const QString& path)
    {
        while (!AtEnd()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                while (!AtEnd() && text_[at_] != '\n')
                    ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                const qsizetype end = text_.indexOf("*/", at_ + 2);
                if (end < 0) {
                    at_ = text_.size();
                    Fail(QStringLiteral("A comment is not closed."), path);
                }
                at_ = end + 2;
            } else {
                return;
            }
        }
    }

    nlohmann::ordered_json Value(const QString& path, int depth)
    {
        if (AtEnd())
            Fail(QStringLiteral("A value is missing."), path);
        positions_->insert(path, Here());
        const char c = Peek();
        if (c == '{' || c == '[') {
            if (depth >= JsonLenientReader::MaxDepth)
                Fail(QStringLiteral("The JSON is nested too deeply."), path);
            return c == '{' ? Object(path, depth + 1) : Array(path, depth + 1);
        }
        if (c == '"')
            return nlohmann::ordered_json(String(path));
        if (c == '-' || (c >= '0' && c <= '9'))
            return Number(path);
        if (Word("true"))
            return true;
        if (Word("false"))
            return false;
        if (Word("null"))
            return nullptr;
        Fail(QStringLiteral("'%1' does not start a value.").arg(QChar(c)), path);
    }

    bool Word(const char* word)
    {
        const qsizetype length = qstrlen(word);
        if (text_.mid(at_, length) != word)
            return false;
        const qsizetype after = at_ + length;
        if (after < text_.size()) {
            const char next = text_[after];
            if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9')
                || next == '_')
                return false;
        }
        at_ = after;
        return true;
    }

    nlohmann::ordered_json Object(const QString& path, int depth)
    {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        ++at_;
        SkipSpace(path);
        if (Peek() == '}') {
            ++at_;
            return object;
        }
        while (true) {
            if (Peek() != '"')
                Fail(AtEnd() ? QStringLiteral("The object is not closed.") : QStringLiteral("A member name is missing."),
                     path);
            const std::string name = String(path);
            const QString memberPath = JsonLenientReader::MemberPath(path, QString::fromStdString(name));
            SkipSpace(memberPath);
            if (Peek() != ':')
                Fail(QStringLiteral("':' is missing after a member name."), memberPath);
            ++at_;
            SkipSpace(memberPath);
            object[name] = Value(memberPath, depth);
            SkipSpace(path);
            if (Peek() == ',') {
                ++at_;
                SkipSpace(path);
                if (Peek() == '}') {
                    ++at_;
                    return object;
                }
                continue;
            }
            if (Peek() == '}') {
                ++at_;
                return object;
            }
            Fail(AtEnd() ? QStringLiteral("The object is not closed.") : QStringLiteral("',' or '}' is missing."),
                 path);
        }
    }

    nlohmann::ordered_json Array(const QString& path, int depth)
    {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        ++at_;
        SkipSpace(path);
        if (Peek() == ']') {
            ++at_;
            return array;
        }
        while (true) {
            const QString elementPath = JsonLenientReader::ElementPath(path, static_cast<qsizetype>(array.size()));
            array.push_back(Value(elementPath, depth));
            SkipSpace(path);
            if (Peek() == ',') {
                ++at_;
                SkipSpace(path);
                if (Peek() == ']') {
                    ++at_;
                    return array;
                }
                continue;
            }
            if (Peek() == ']') {
                ++at_;
                return array;
            }
            Fail(AtEnd() ? QStringLiteral("The array is not closed.") : QStringLiteral("',' or ']' is missing."), path);
        }
    }

    int Hex4(const QString& path)
    {
        if (at_ + 4 > text_.size())
            Fail(QStringLiteral("A \\u escape needs four hex digits."), path);
        bool ok = false;
        const int unit = text_.mid(at_, 4).toInt(&ok, 16);
        for (qsizetype i = at_; i < at_ + 4; ++i) {
            if (!isxdigit(static_cast<unsigned char>(text_[i])))
                ok = false;
        }
        if (!ok)
            Fail(QStringLiteral("A \\u escape needs four hex digits."), path);
        at_ += 4;
        return unit;
    }

    std::string String(const QString& path)
    {
        ++at_;
        QByteArray out;
        while (true) {
            if (AtEnd())
                Fail(QStringLiteral("A string is not closed."), path);
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                Fail(QStringLiteral("A control character must be escaped inside a string."), path);
            if (c != '\\') {
                out += c;
                ++at_;
                continue;
            }
            ++at_;
            const char e = Peek();
            ++at_;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char16_t units[2] = {static_cast<char16_t>(Hex4(path)), 0};
                qsizetype count = 1;
                if (QChar::isHighSurrogate(units[0]) && text_.mid(at_, 2) == "\\u") {
                    const qsizetype back = at_;
                    at_ += 2;
                    units[1] = static_cast<char16_t>(Hex4(path));
                    if (QChar::isLowSurrogate(units[1]))
                        count = 2;
                    else
                        at_ = back;
                }
                out += QStringView(units, count).toUtf8();
                break;
            }
            default:
                --at_;
                Fail(QStringLiteral("An escape in a string is not valid."), path);
            }
        }
        if (QString::fromUtf8(out).toUtf8() != out)
            Fail(QStringLiteral("A string is not valid UTF-8."), path);
        return out.toStdString();
    }

    nlohmann::ordered_json Number(const QString& path)
    {
        const qsizetype start = at_;
        if (Peek() == '-')
            ++at_;
        if (Peek() == '0') {
            ++at_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9')
                ++at_;
        } else {
            Fail(QStringLiteral("A number is not valid."), path);
        }
        bool integral = true;
        if (Peek() == '.') {
            integral = false;
            ++at_;
            if (!(Peek() >= '0' && Peek() <= '9'))
                Fail(QStringLiteral("A number is not valid."), path);
            while (Peek() >= '0' && Peek() <= '9')
                ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integral = false;
            ++at_;
            if (Peek() == '+' || Peek() == '-')
                ++at_;
            if (!(Peek() >= '0' && Peek() <= '9'))
                Fail(QStringLiteral("A number is not valid."), path);
            while (Peek() >= '0' && Peek() <= '9')
                ++at_;
        }
        const QByteArray literal = text_.mid(start, at_ - start);
        bool ok = false;
        if (integral) {
            const qint64 value = literal.toLongLong(&ok);
            if (ok)
                return nlohmann::ordered_json(static_cast<std::int64_t>(value));
            const quint64 big = literal.toULongLong(&ok);
            if (ok)
                return nlohmann::ordered_json(static_cast<std::uint64_t>(big));
        }
        const double value = literal.toDouble(&ok);
        return nlohmann::ordered_json(ok ? value : std::numeric_limits<double>::infinity());
    }

    const QByteArray& text_;
    qsizetype at_ = 0;
    qsizetype countedTo_ = 0;
    int line_ = 1;
    qsizetype lineStart_ = 0;
    QHash<QString, JsonLenientReader::Position>* positions_ = nullptr;
};

bool PlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

}

JsonLenientReader::Document JsonLenientReader::Parse(const QByteArray& utf8)
{
    return Parser(utf8).Run();
}

QString JsonLenientReader::MemberPath(const QString& path, const QString& name)
{
    if (PlainName(name))
        return path + QLatin1Char('.') + name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return path + QStringLiteral("['") + quoted + QStringLiteral("']");
}

QString JsonLenientReader::ElementPath(const QString& path, qsizetype index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

}
