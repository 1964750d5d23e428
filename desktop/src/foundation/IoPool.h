#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace Quillfen::Core {

// The thread pool for blocking I/O: searches, script reads, web calls and other
// waits. It is sized for threads that mostly wait, never the global pool.
QThreadPool* IoPool();

// Runs a blocking function on the I/O pool. The future's exception, if any, is the
// very exception the function threw (not a QUnhandledException), so callers can
// catch it by its own type after co_await or waitForFinished.
template <typename Function>
auto RunOnPool(Function&& function) -> QFuture<std::invoke_result_t<std::decay_t<Function>>>
{
    using Result = std::invoke_result_t<std::decay_t<Function>>;
    auto promise = std::make_shared<QPromise<Result>>();
    auto work = std::make_shared<std::decay_t<Function>>(std::forward<Function>(function));
    QFuture<Result> future = promise->future();
    promise->start();
    IoPool()->start([promise, work]() {
        try {
            if constexpr (std::is_void_v<Result>)
                (*work)();
            else
                promise->addResult((*work)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Waits for a future from code that is not on the UI thread and gives its result,
// rethrowing its original exception. Never call it from a task of the I/O pool on a
// future of the same pool that may be queued behind it.
template <typename Result>
Result Await(QFuture<Result> future)
{
    future.waitForFinished();
    if constexpr (std::is_void_v<Result>)
        return;
    else
        return future.result();
}

}
