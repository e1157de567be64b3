/*
 * Gives whole XML documents to newestRelease() and compares the outcome as one line of text,
 * either a version with its download address or "error: " with the reason. feed() puts the items
 * of a case into an RSS frame and newest() flattens the result, so a table row holds just its
 * input and the expected words. The tables cover which item is picked, which feeds are refused and
 * how an item with an unacceptable address affects the others.
 */
#include "adapters/qt/appcast.h"

#include <gtest/gtest.h>

#include <variant>

namespace quillet {
namespace {

// The sparkle prefix is declared on the root element because the items use it, and a
// namespace-aware reader rejects a prefix that is not declared.
QByteArray feed(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
           "sparkle\">\n<channel><title>Quillet</title>\n" +
           items + "</channel></rss>\n";
}

std::string newest(const QByteArray& xml) {
    const auto r = newestRelease(xml);
    // A QString in the result is the error text; the prefix keeps it apart from a release line.
    if (auto* e = std::get_if<QString>(&r)) return "error: " + e->toStdString();
    const auto& release = std::get<AppcastRelease>(r);
    return release.version.toString() + " " + release.download.toString().toStdString();
}

TEST(Appcast, PicksTheNewestReadableRelease) {
    struct Case {
        const char* name;
        QByteArray items;
        std::string expected;
    };
    // Versions compare part by part as numbers: 1.10 beats 1.9 because 10 is more than 9, whereas
    // in text order 1.9 would come out on top.
    const Case cases[] = {
        {"version element and enclosure",
         "<item><title>1.2</title><sparkle:version>1.2</sparkle:version>"
         "<enclosure url=\"https://example.org/q-1.2.tar.gz\" length=\"1\" type=\"x\"/></item>",
         "1.2 https://example.org/q-1.2.tar.gz"},
        {"short version wins over the build number",
         "<item><sparkle:version>345</sparkle:version>"
         "<sparkle:shortVersionString>1.4</sparkle:shortVersionString>"
         "<link>https://example.org/1.4</link></item>",
         "1.4 https://example.org/1.4"},
        {"versions as enclosure attributes",
         "<item><enclosure url=\"https://example.org/a\" sparkle:version=\"2.0.1\"/></item>",
         "2.0.1 https://example.org/a"},
        {"numeric order, not text order; unreadable items passed over",
         "<item><sparkle:version>1.9</sparkle:version><link>https://e.org/9</link></item>"
         "<item><sparkle:version>1.10</sparkle:version><link>https://e.org/10</link></item>"
         "<item><sparkle:version>nightly</sparkle:version><link>https://e.org/n</link></item>"
         "<item><title>no version</title></item>",
         "1.10 https://e.org/10"},
        {"the enclosure is preferred to the link",
         "<item><sparkle:version>3</sparkle:version><link>https://e.org/page</link>"
         "<enclosure url=\"https://e.org/file\"/></item>",
         "3 https://e.org/file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(newest(feed(c.items)), c.expected);
    }
}

// Every hostile or broken feed is an error in words, never a release.
TEST(Appcast, BrokenAndHostileFeedsAreErrors) {
    // Nested entities multiply: &b; is ten times the ten letters of &a;, so 100 characters, and
    // &c; is eight times that, 800. The expected error names the document type, not the size.
    const QByteArray billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<rss><channel><item><sparkle:version>&c;</sparkle:version></item></channel></rss>";
    // If the entity were resolved, the contents of a local file would end up in the link.
    const QByteArray externalEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<rss><channel><item><link>&x;</link></item></channel></rss>";
    struct Case {
        const char* name;
        QByteArray xml;
        const char* errorContains;
    };
    // The third column has to appear in the error, so a feed refused for another reason fails the
    // test as well. The truncated feed is cut after 120 bytes, inside the rss start tag, which
    // ends at byte 126.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"not XML", "this is not a feed", "not well-formed"},
        {"truncated", feed("<item><sparkle:version>2</sparkle:version>").left(120),
         "not well-formed"},
        {"unclosed tags", "<rss><channel><item>", "not well-formed"},
        {"HTML page", "<html><body>Oops</body></html>", "not an RSS feed"},
        {"no items", feed(""), "no version"},
        {"no readable version", feed("<item><sparkle:version>1.0-rc</sparkle:version></item>"),
         "no version"},
        {"entity expansion", billionLaughs, "document type"},
        {"external entity", externalEntity, "document type"},
        {"undeclared entity", feed("<item><sparkle:version>&x;</sparkle:version></item>"),
         "not well-formed"},
        {"javascript link",
         feed("<item><sparkle:version>9</sparkle:version><link>javascript:alert(1)</link></item>"),
         "not a secure web address"},
        {"plain http link",
         feed("<item><sparkle:version>9</sparkle:version><link>http://e.org/q</link></item>"),
         "not a secure web address"},
        {"file link",
         feed("<item><sparkle:version>9</sparkle:version><enclosure url=\"file:///bin/sh\"/>"
              "</item>"),
         "not a secure web address"},
        {"no link", feed("<item><sparkle:version>9</sparkle:version></item>"),
         "not a secure web address"},
        {"link with credentials",
         feed("<item><sparkle:version>9</sparkle:version>"
              "<link>https://user:pw@e.org/q</link></item>"),
         "not a secure web address"},
        {"https without host",
         feed("<item><sparkle:version>9</sparkle:version><link>https:///q</link></item>"),
         "not a secure web address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = newest(c.xml);
        // rfind() from position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
        EXPECT_NE(got.find(c.errorContains), std::string::npos) << got;
    }
}

// An item that cannot be offered (no secure download address) does not hide an older one
// that can; only when none can is the feed an error, named by its newest version.
TEST(Appcast, ABadNewestItemDoesNotHideAGoodOlderOne) {
    const QByteArray good1 =
        "<item><sparkle:version>1</sparkle:version>"
        "<link>https://e.org/1</link></item>";
    const QByteArray good3 =
        "<item><sparkle:version>3</sparkle:version>"
        "<link>https://e.org/3</link></item>";
    const QByteArray bad2 =
        "<item><sparkle:version>2</sparkle:version>"
        "<link>javascript:x</link></item>";
    const QByteArray bad4 =
        "<item><sparkle:version>4</sparkle:version>"
        "<enclosure url=\"http://e.org/4\"/></item>";
    // The first two rows hold the same items in both orders, so the place in the feed must not
    // matter. In the third, 4 is the newest but has a plain http address, so 3 is offered. In the
    // last no item qualifies, and the error names 4, the higher of 2 and 4.
    const struct {
        QByteArray items;
        std::string expected;
    } cases[] = {
        {good1 + bad2, "1 https://e.org/1"},
        {bad2 + good1, "1 https://e.org/1"},
        {good1 + bad2 + good3 + bad4, "3 https://e.org/3"},
        {bad2 + bad4, "error: The download address of version 4 is not a secure web address."},
    };
    for (const auto& c : cases) EXPECT_EQ(newest(feed(c.items)), c.expected) << c.items.data();
}

}  // namespace
}  // namespace quillet
