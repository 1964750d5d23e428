#pragma once

#include <QString>

#include <cstdint>
#include <random>

namespace Quillfen::Bench {

// Writes synthetic but realistic T-SQL module code (procedures, views, functions
// and triggers, with comments, joins, variables and temporary tables), the same
// text for the same seed and build, so that runs can be compared.
class TsqlGenerator {
public:
    explicit TsqlGenerator(std::uint32_t seed = 20240611)
        : random_(seed)
    {
    }

    // Module definitions joined by CR LF, about the given number of characters.
    QString Generate(qsizetype characters);

    // A table name and a column name from the same vocabulary as the code, so
    // that a catalog built around the code names the tables it joins.
    QString Table();
    QString Column();

private:
    int Below(int bound);
    template <typename List> const auto& Pick(const List& list)
    {
        return list[static_cast<std::size_t>(Below(static_cast<int>(std::size(list))))];
    }

    void Procedure(QString& out);
    void View(QString& out);
    void Function(QString& out);
    void Trigger(QString& out);
    void Comment(QString& out, const QString& indent);
    void SelectWithJoins(QString& out, const QString& indent, const QString& into);

    std::mt19937 random_;
    int serial_ = 0;
};

}
