#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Quillfen::Core::Cloud {

// The options of one Resource Graph page request. The skip token is written only
// when set, and first, so a follow-up page asks for the same query and page size.
struct ResourceGraphOptions {
    std::optional<QString> SkipToken;
    qint32 Top = 1000;
    QString ResultFormat = QStringLiteral("objectArray");
};

// The body of a Resource Graph page request. One object serves every page of a
// query: only its skip token changes between pages.
struct ResourceGraphRequest {
    QString Query;
    ResourceGraphOptions Options;
};

}
