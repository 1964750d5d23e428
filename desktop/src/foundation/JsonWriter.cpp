#include "foundation/JsonWriter.h"

#include <QString>

namespace Quillfen {

namespace {

class Writer {
public:
    explicit Writer(const JsonWriteOptions& options) : options_(options) {}

    void Value(const nlohmann::ordered_json& value, int depth)
    {
        switch (value.type()) {
        case nlohmann::json::value_t::object:
            Container(value, depth, '{', '}', true);
            break;
        case nlohmann::json::value_t::array:
            Container(value, depth, '[', ']', false);
            break;
        case nlohmann::json::value_t::string:
            String(value.get_ref<const std::string&>());
            break;
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            out_ += "null";
            break;
        default:
            // Numbers, booleans and null: the library's shortest exact form.
            out_ += QByteArray::fromStdString(value.dump());
            break;
        }
    }

    QByteArray out_;

private:
    void Container(const nlohmann::ordered_json& value, int depth, char open, char close, bool members)
    {
        out_ += open;
        if (value.empty()) {
            out_ += close;
            return;
        }
        bool first = true;
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (!first)
                out_ += ',';
            first = false;
            Break(depth + 1);
            if (members) {
                String(item.key());
                out_ += options_.Indented ? ": " : ":";
            }
            Value(item.value(), depth + 1);
        }
        Break(depth);
        out_ += close;
    }

    void Break(int depth)
    {
        if (!options_.Indented)
            return;
        out_ += options_.NewLine;
        for (int i = 0; i < depth; ++i)
            out_ += options_.Indent;
    }

    void Escape(char16_t unit)
    {
        static const char hex[] = "0123456789ABCDEF";
        out_ += "\\u";
        out_ += hex[(unit >> 12) & 0xF];
        out_ += hex[(unit >> 8) & 0xF];
        out_ += hex[(unit >> 4) & 0xF];
        out_ += hex[unit & 0xF];
    }

    void String(const std::string& utf8)
    {
        const QString text = QString::fromStdString(utf8);
        const bool asciiOnly = options_.Escaping == JsonEscaping::AsciiOnly;
        out_ += '"';
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            switch (unit) {
            case u'"':
                out_ += "\\\"";
                continue;
            case u'\\':
                out_ += "\\\\";
                continue;
            case u'\b':
                out_ += "\\b";
                continue;
            case u'\f':
                out_ += "\\f";
                continue;
            case u'\n':
                out_ += "\\n";
                continue;
            case u'\r':
                out_ += "\\r";
                continue;
            case u'\t':
                out_ += "\\t";
                continue;
            default:
                break;
            }
            if (unit < 0x20 || (asciiOnly && (unit > 0x7E || QByteArrayView("<>&'+`").contains(char(unit))))) {
                Escape(unit);
                continue;
            }
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out_ += QStringView(text).sliced(i, 2).toUtf8();
                ++i;
                continue;
            }
            if (QChar::isSurrogate(unit)) {
                // A lone half of a pair has no UTF-8 form; the escape keeps it exactly.
                Escape(unit);
                continue;
            }
            out_ += QStringView(text).sliced(i, 1).toUtf8();
        }
        out_ += '"';
    }

    const JsonWriteOptions& options_;
};

}

QByteArray JsonWriter::Write(const nlohmann::ordered_json& value, const JsonWriteOptions& options)
{
    Writer writer(options);
    writer.Value(value, 0);
    return writer.out_;
}

}
