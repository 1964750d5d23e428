#pragma once

#include "core/Identity/ITokenCredential.h"

#include <functional>
#include <mutex>
#include <vector>

// A token credential that answers from a function and remembers what it was asked.
class FakeCredential : public Quillfen::Core::Identity::ITokenCredential {
public:
    static constexpr const char Token[] = "rg-token-7f3a";

    explicit FakeCredential(std::function<Quillfen::Core::Identity::AccessToken()> answer = [] {
        return Quillfen::Core::Identity::AccessToken{QString::fromLatin1(Token), QDateTime::currentDateTimeUtc().addSecs(3600)};
    })
        : answer_(std::move(answer)) {}

    Quillfen::Core::Identity::AccessToken GetToken(const Quillfen::Core::Identity::TokenRequest& request,
                                                   std::stop_token) override
    {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(request);
        }
        return answer_();
    }

    std::vector<Quillfen::Core::Identity::TokenRequest> Asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::function<Quillfen::Core::Identity::AccessToken()> answer_;
    mutable std::mutex mutex_;
    std::vector<Quillfen::Core::Identity::TokenRequest> asked_;
};
