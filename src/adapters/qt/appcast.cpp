/*
 * Picks the newest release with an https download address from an RSS update feed. newestRelease
 * first reads the whole document into a list of items, then compares their versions, so an XML
 * error anywhere rejects the feed even if good items came before it. The result is either the
 * release or a sentence saying why there is none.
 */
#include "adapters/qt/appcast.h"

#include <QXmlStreamReader>

#include <vector>

namespace quillet {

namespace {

// Longer values are cut to this many characters, not rejected.
constexpr qsizetype kMaxFieldLength = 2048;

struct Item {
    QString shortVersion;
    QString version;
    QString enclosureShortVersion;
    QString enclosureVersion;
    QString enclosureUrl;
    QString link;
};

// Takes the first field that parses, child elements before enclosure attributes; a field that is
// empty or does not parse gives way to the next.
std::optional<Version> versionOf(const Item& item) {
    for (const QString* text :
         {&item.shortVersion, &item.version, &item.enclosureShortVersion, &item.enclosureVersion}) {
        if (text->isEmpty()) continue;
        if (auto v = Version::parse(text->toStdString())) return v;
    }
    return std::nullopt;
}

// Reads the text of the current element (which must hold only text), capped in length.
QString readText(QXmlStreamReader& xml) {
    QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    return text.left(kMaxFieldLength);
}

// Compares the name without its namespace prefix, so "x:version" and "version" both match; the
// first match wins.
QString attribute(const QXmlStreamAttributes& attrs, QStringView localName) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == localName) return a.value().toString().trimmed().left(kMaxFieldLength);
    return {};
}

}  // namespace

bool isSecureWebAddress(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

std::variant<AppcastRelease, QString> newestRelease(const QByteArray& feed) {
    if (feed.trimmed().isEmpty()) return QStringLiteral("The update feed is empty.");
    QXmlStreamReader xml(feed);
    std::vector<Item> items;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Returns before any element is read, so entities declared in a document type are never
        // used.
        if (token == QXmlStreamReader::DTD)
            return QStringLiteral(
                "The update feed declares a document type, which is not allowed.");
        if (token == QXmlStreamReader::EntityReference)
            return QStringLiteral("The update feed refers to an unknown entity.");
        if (token != QXmlStreamReader::StartElement) continue;
        if (!sawRoot) {
            if (xml.name() != QLatin1String("rss"))
                return QStringLiteral("The update feed is not an RSS feed.");
            sawRoot = true;
            continue;
        }
        // Other elements, such as the one wrapping the items, are stepped into, not skipped, so
        // items are found at any depth.
        if (xml.name() != QLatin1String("item")) continue;
        Item item;
        // Visits the direct children of the item. Each branch must consume its element to the end
        // tag, or the loop would descend into it or stop early.
        while (xml.readNextStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("shortVersionString")) {
                item.shortVersion = readText(xml);
            } else if (name == QLatin1String("version")) {
                item.version = readText(xml);
            } else if (name == QLatin1String("link")) {
                item.link = readText(xml);
            } else if (name == QLatin1String("enclosure")) {
                const auto attrs = xml.attributes();
                item.enclosureUrl = attribute(attrs, u"url");
                item.enclosureShortVersion = attribute(attrs, u"shortVersionString");
                item.enclosureVersion = attribute(attrs, u"version");
                xml.skipCurrentElement();
            } else {
                xml.skipCurrentElement();
            }
        }
        items.push_back(std::move(item));
    }
    if (xml.hasError()) {
        // The sentence below adds its own full stop.
        QString why = xml.errorString();
        while (why.endsWith('.')) why.chop(1);
        return QStringLiteral("The update feed is not well-formed XML (line %1: %2).")
            .arg(xml.lineNumber())
            .arg(why);
    }
    if (!sawRoot) return QStringLiteral("The update feed is not an RSS feed.");

    // The newest item that can be offered; an item without a secure download address does
    // not hide an older one that has one.
    std::optional<Version> newestListed;
    // Two maxima are kept: the newest version listed, for the error text, and the newest usable
    // one. With 2.1 on http and 2.0 on https, 2.0 is returned; with 2.1 alone, the error names
    // 2.1.
    std::optional<AppcastRelease> newestUsable;
    for (const Item& item : items) {
        const auto v = versionOf(item);
        if (!v) continue;
        if (!newestListed || compare(*v, *newestListed) > 0) newestListed = *v;
        // The link counts only when the enclosure gives no address; it does not stand in for an
        // enclosure address that is refused.
        const QUrl url(item.enclosureUrl.isEmpty() ? item.link : item.enclosureUrl,
                       QUrl::StrictMode);
        if (!isSecureWebAddress(url)) continue;
        // Strictly greater, so of two items with equal versions the one listed first stays.
        if (!newestUsable || compare(*v, newestUsable->version) > 0)
            newestUsable = AppcastRelease{*v, url};
    }
    if (!newestListed) return QStringLiteral("The update feed lists no version.");
    if (!newestUsable)
        return QStringLiteral("The download address of version %1 is not a secure web address.")
            .arg(QString::fromStdString(newestListed->toString()));
    return *newestUsable;
}

}  // namespace quillet
