#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// One column of a table, or of a view, table-valued function or table type.
struct ColumnRow {
    QString Name;
    QString Type;
    bool Nullable = false;
    bool IsIdentity = false;
    std::optional<QString> IdentitySeed;
    std::optional<QString> IdentityIncrement;
    std::optional<QString> Computed;
    bool IsPersisted = false;
    std::optional<QString> DefaultName;
    std::optional<QString> Default;
    std::optional<QString> Collation;
    bool IsRowGuid = false;
    bool IsSparse = false;
    std::optional<QString> MaskingFunction;
    std::optional<QString> EncryptionType;
    std::optional<QString> EncryptionAlgorithm;
    std::optional<QString> EncryptionKey;
    std::optional<QString> BaseType;
    std::optional<QString> GeneratedAlways;

    bool operator==(const ColumnRow&) const = default;
};

}
