#include "core/Paths/QuillfenLinks.h"

#include "BuildSettings.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

using Quillfen::Core::QuillfenLinks;

namespace {

QString HelpBase()
{
    return QString::fromUtf8(Quillfen::BuildSettings::HelpBase);
}

QString BareMail()
{
    return QStringLiteral("mailto:") + QString::fromUtf8(Quillfen::BuildSettings::SupportMail);
}

}

TEST(QuillfenLinks, help_appends_the_trimmed_topic_to_the_help_base)
{
    ASSERT_TRUE(HelpBase().endsWith(QLatin1Char('/')));
    EXPECT_EQ(QuillfenLinks::Help(QStringLiteral("trawl")), HelpBase() + QStringLiteral("trawl"));
    EXPECT_EQ(QuillfenLinks::Help(QStringLiteral("  trawl \t")), QuillfenLinks::Help(QStringLiteral("trawl")));
}

TEST(QuillfenLinks, a_blank_subject_gives_the_bare_support_mail_link)
{
    const std::optional<QString> blanks[] = {std::nullopt, QString(), QStringLiteral(""), QStringLiteral("   "),
                                              QStringLiteral("\t\r\n ")};
    for (const auto& subject : blanks) {
        SCOPED_TRACE(subject ? subject->toStdString() : std::string("nothing"));
        EXPECT_EQ(QuillfenLinks::SupportMail(subject), BareMail());
    }
    EXPECT_EQ(QuillfenLinks::SupportMail(), BareMail());
}

TEST(QuillfenLinks, a_subject_is_trimmed_and_percent_encoded_as_utf8)
{
    struct Case {
        QString subject;
        QString encoded;
    };
    const Case cases[] = {
        {QStringLiteral("  Quillfen crash  "), QStringLiteral("Quillfen%20crash")},
        {QStringLiteral("a&b?c=d#e"), QStringLiteral("a%26b%3Fc%3Dd%23e")},
        {QStringLiteral("caf\u00e9"), QStringLiteral("caf%C3%A9")},
        {QStringLiteral("100% sure"), QStringLiteral("100%25%20sure")},
        {QStringLiteral("A-z_0.9~"), QStringLiteral("A-z_0.9~")},
        {QStringLiteral("a+b/c"), QStringLiteral("a%2Bb%2Fc")},
        {QStringLiteral("\U0001F600"), QStringLiteral("%F0%9F%98%80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        EXPECT_EQ(QuillfenLinks::SupportMail(c.subject), BareMail() + QStringLiteral("?subject=") + c.encoded);
    }
}
