#pragma once

#include "support/tds/FixtureCatalog.h"

#include <memory>
#include <optional>

namespace Quillfen::Testing::Tds {

inline bool SortsBefore(const FixtureObject& a, const FixtureObject& b)
{
    int c = a.Schema.compare(b.Schema, Qt::CaseInsensitive);
    if (c != 0) return c < 0;
    return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
}

// The database's listed and synthetic objects merged in (schema, name)
// order, made one at a time so that a large synthetic catalog never sits in
// memory whole.
class ObjectCursor {
public:
    explicit ObjectCursor(std::shared_ptr<const FixtureCatalog> catalog, const FixtureDatabase* db)
        : catalog_(std::move(catalog)), db_(db), next_(db ? db->Synthetic.size() : 0, 0),
          heads_(db ? db->Synthetic.size() : 0) {}

    bool Next(FixtureObject& out)
    {
        if (!db_) return false;
        const FixtureObject* best = listed_ < db_->Objects.size() ? &db_->Objects[listed_] : nullptr;
        int bestBlock = -1;
        for (int b = 0; b < db_->Synthetic.size(); ++b) {
            if (next_[b] >= db_->Synthetic[b].Count) continue;
            if (!heads_[b]) heads_[b] = MakeSyntheticObject(db_->Synthetic[b], next_[b], 1'000'000 * (b + 1));
            if (!best || SortsBefore(*heads_[b], *best)) {
                best = &*heads_[b];
                bestBlock = b;
            }
        }
        if (!best) return false;
        out = *best;
        if (bestBlock < 0) ++listed_;
        else {
            ++next_[bestBlock];
            heads_[bestBlock].reset();
        }
        return true;
    }

private:
    std::shared_ptr<const FixtureCatalog> catalog_;  // keeps db_ alive
    const FixtureDatabase* db_;
    qsizetype listed_ = 0;
    QList<std::int64_t> next_;
    QList<std::optional<FixtureObject>> heads_;
};

}
