/*
 * Checks which texts safeExternalUri accepts as links and which it refuses. A table pairs each
 * text with the URL expected back, or with null for a refusal, and one loop runs them all. The
 * spotify link appears twice, refused by default and accepted once the caller adds its scheme.
 */
#include "services/SafeUri.h"

#include <gtest/gtest.h>

TEST(SafeUri, OnlyKnownSchemesPass)
{
    struct Case
    {
        const char *text;
        const char *expected; // nullptr: refused
        bool spotify;
    };
    const Case cases[] = {
        {"  https://example.org/a?b=1  ", "https://example.org/a?b=1", false},
        {"HTTPS://Example.org/x", "https://example.org/x", false},
        {"http:///path", nullptr, false},
        {"https://", nullptr, false},
        {"mailto:someone@example.org", "mailto:someone@example.org", false},
        {"tel:+70000000000", "tel:+70000000000", false},
        {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", nullptr, false},
        {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", "spotify:track:4uLU6hMCjMI75M1A2tKUQC", true},
        {"example.org", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"file:///etc/passwd", nullptr, false},
        {"data:text/html,<b>x</b>", nullptr, false},
        {"talvik://join/abc", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case &c : cases) {
        QSet<QString> extra;
        if (c.spotify)
            extra.insert(QStringLiteral("spotify"));
        const auto url = services::safeExternalUri(QString::fromUtf8(c.text), extra);
        if (!c.expected) {
            EXPECT_FALSE(url.has_value()) << c.text;
            continue;
        }
        // The accepted form is compared as text, so trimmed spaces and a lower-cased scheme and
        // host count too.
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->toString().toStdString(), c.expected) << c.text;
    }
}
