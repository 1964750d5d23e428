#pragma once

// A connection that answers each batch with the next planned reply: a fake reader
// or an error. It refuses a command while the previous reader is still open, as
// the real client does, so a test sees whether the reader was drained.

#include "FakeDataReader.h"

#include "platform/tds/Connection.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace Quillfen::Sql::Schema::Testing {

class FakeConnection : public Tds::Connection {
public:
    struct Reply {
        QList<ResultSet> Sets;
        std::exception_ptr Error;                       // raised by ExecuteBatch instead
        std::function<void(FakeDataReader&)> Prepare;   // e.g. FailAt
    };

    void Plan(Reply reply) { replies_.append(std::move(reply)); }

    QStringList Batches;
    QList<std::chrono::seconds> Timeouts;

    QString ServerVersion() const override { return QStringLiteral("16.00.4135"); }
    QString Database() const override { return QStringLiteral("Sales"); }
    bool IsUsable() const override { return true; }

    std::unique_ptr<Tds::DataReader> ExecuteBatch(const QString& sql, std::chrono::seconds timeout,
                                                  std::stop_token) override
    {
        if (open_ && !open_->Closed())
            throw InvalidOperationError(QStringLiteral("A reader is still open on this connection."));
        Batches.append(sql);
        Timeouts.append(timeout);
        if (replies_.isEmpty())
            throw InvalidOperationError(QStringLiteral("No reply planned."));
        Reply reply = replies_.takeFirst();
        if (reply.Error)
            std::rethrow_exception(reply.Error);
        auto reader = std::make_unique<TrackedReader>(std::move(reply.Sets), this);
        if (reply.Prepare)
            reply.Prepare(*reader);
        open_ = reader.get();
        return reader;
    }

    std::unique_ptr<Tds::DataReader> ExecuteRpc(const QString&, const QList<Tds::Parameter>&, std::chrono::seconds,
                                                std::stop_token) override
    {
        throw InvalidOperationError(QStringLiteral("Not expected."));
    }

    void Close() override {}

private:
    class TrackedReader : public FakeDataReader {
    public:
        TrackedReader(QList<ResultSet> sets, FakeConnection* owner) : FakeDataReader(std::move(sets)), owner_(owner) {}
        ~TrackedReader() override
        {
            if (owner_->open_ == this)
                owner_->open_ = nullptr;
        }

    private:
        FakeConnection* owner_;
    };

    QList<Reply> replies_;
    FakeDataReader* open_ = nullptr;
};

}
