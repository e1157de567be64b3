#pragma once
// Names shared by the clients of the freedesktop desktop portal.
#include <QDBusConnection>
#include <QString>

namespace quillet::portal {

inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The object path the portal gives a request or a session ("request", "session") that this
// connection asked for with `token`: the caller's unique name without its colon, dots as
// underscores. Known before the call, so that its signal can be connected first.
QString handlePath(const QDBusConnection& bus, const QString& kind, const QString& token);

}  // namespace quillet::portal
