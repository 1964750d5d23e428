#include "platform/tds/SecretText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillfen::Tds;

TEST(SecretTexts, keep_the_units_of_the_password)
{
    const SecretText secret(QStringLiteral("p\u00e4ss"));
    ASSERT_EQ(secret.Size(), 4);
    EXPECT_EQ(secret.Units()[1], u'\u00e4');
    EXPECT_FALSE(secret.IsEmpty());
    EXPECT_TRUE(SecretText().IsEmpty());
    EXPECT_EQ(SecretText().Size(), 0);
}

TEST(SecretTexts, wiping_zeroes_the_buffer_for_every_copy)
{
    SecretText secret(QStringLiteral("hunter2"));
    const SecretText copy = secret;
    const char16_t* units = copy.Units();
    secret.Wipe();
    // The allocation stays with the value until it goes, so the wiped units are
    // still there to inspect.
    EXPECT_TRUE(std::all_of(units, units + 7, [](char16_t u) { return u == 0; }));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(secret.IsEmpty());
}
