#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"
#include "foundation/StopWait.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Quillfen;
using namespace std::chrono_literals;

namespace {

QUILLFEN_DECLARE_ERROR(SentenceError, Error);

}

TEST(IoPool, gives_the_result_of_the_function)
{
    EXPECT_EQ(Core::Await(Core::RunOnPool([] { return 42; })), 42);
}

TEST(IoPool, an_error_thrown_on_the_pool_arrives_as_its_own_type)
{
    auto future = Core::RunOnPool([]() -> int { throw SentenceError(QStringLiteral("Type what to search for.")); });
    try {
        Core::Await(future);
        FAIL() << "no exception";
    } catch (const SentenceError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Type what to search for."));
        EXPECT_EQ(error.TypeName(), QStringLiteral("SentenceError"));
    }
}

TEST(IoPool, a_void_function_reports_its_error_too)
{
    auto future = Core::RunOnPool([] { throw OperationCanceled(); });
    EXPECT_THROW(Core::Await(future), OperationCanceled);
}

TEST(IoPool, a_stop_ends_a_waiting_task_at_once)
{
    std::stop_source stop;
    const auto started = std::chrono::steady_clock::now();
    auto future = Core::RunOnPool([token = stop.get_token()] { SleepUnlessStopped(60s, token); });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    EXPECT_THROW(Core::Await(future), OperationCanceled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST(StopWait, a_stop_asked_before_the_wait_raises_at_once)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SleepUnlessStopped(60s, stop.get_token()), OperationCanceled);
}

TEST(StopWait, without_a_stop_the_wait_ends_normally)
{
    std::stop_source stop;
    EXPECT_NO_THROW(SleepUnlessStopped(1ms, stop.get_token()));
}
