#pragma once

#include <QString>

namespace Quillfen::Testing::Tds {

// An ERROR (Class > 10) or INFO (Class <= 10) token the server sends.
struct ServerMessage {
    int Number = 50000;
    int State = 1;
    int Class = 16;
    QString Text;
    int Line = 1;
    QString ProcName;

    bool operator==(const ServerMessage&) const = default;
};

}
