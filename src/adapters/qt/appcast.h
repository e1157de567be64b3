#pragma once
// Reading an appcast: an RSS 2.0 feed whose items are releases. Each item names its version
// (a `shortVersionString` or `version` element, in any namespace, or the same names as
// attributes of its `enclosure`) and a download address (the enclosure's `url`, else the
// item's `link`).
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

#include "update/version.h"

namespace quillet {

struct AppcastRelease {
    Version version;
    QUrl download;  // always an https address
};

// The newest release the feed lists, or the reason the feed cannot be used, in words.
// Items whose version cannot be read are passed over; a feed with none left is an error.
// Document type declarations (and with them entity expansion) are refused outright.
std::variant<AppcastRelease, QString> newestRelease(const QByteArray& feed);

// Whether `url` may be opened as a download page: https with a host, nothing else.
bool isSecureWebAddress(const QUrl& url);

}  // namespace quillet
