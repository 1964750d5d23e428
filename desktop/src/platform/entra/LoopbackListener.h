#pragma once

#include <QString>
#include <QUrlQuery>

#include <stop_token>

namespace Quillfen::Entra {

// The end of the browser sign-in: a small web listener on 127.0.0.1 and a free
// port, waiting for the browser to be sent back with the answer. Only a GET on the
// expected path whose "state" is the expected one is taken; it gets a fixed page
// that repeats nothing of what was sent. Other paths get 404 and requests with a
// wrong or missing state get 400; the listener then keeps waiting, so a stray or
// hostile request can neither end nor steer the sign-in.
class LoopbackListener {
public:
    // Binds at once; raises IoError when no port can be had.
    explicit LoopbackListener(QString path = QStringLiteral("/"));
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port><path>".
    QString RedirectUri() const;

    // Blocks until the expected redirect comes and gives its query. A stop closes
    // the listener at once and raises OperationCanceled.
    QUrlQuery WaitForRedirect(const QString& expectedState, std::stop_token stop);

    // Stops listening; the port is free again.
    void Close();

private:
    // Answers one request head; gives true with the query when it was the expected
    // redirect.
    bool Answer(int client, const QByteArray& head, const QString& expectedState, QUrlQuery& query);

    QString path_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
};

}
