#pragma once

#include "core/Identity/OsSecretStore.h"
#include "platform/keyring/SecretItem.h"

#include <gtest/gtest.h>

namespace Quillfen::Testing {

// Tests of the program's secret store run against the session's own throw-away
// keyring. Their cases run as parallel processes, so each uses the program's item
// settings plus an attribute naming the test, and starts and ends without its
// item. Header-only, like the rest of this folder: whoever includes it links the
// core library already.
class KeyringItemFixture : public ::testing::Test {
protected:
    void SetUp() override { raw_.Clear(); }
    void TearDown() override { raw_.Clear(); }

    static Keyring::SecretItemSettings Settings()
    {
        Keyring::SecretItemSettings settings = Core::Identity::OsSecretStore::DefaultSettings();
        settings.Attributes.append(
            {QStringLiteral("Test"), QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())});
        return settings;
    }

    // The item as it is stored, bypassing the store.
    Keyring::SecretItem raw_{Settings()};
};

}
