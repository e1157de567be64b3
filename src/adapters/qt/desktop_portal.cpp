/*
 * Builds portal object paths from the connection's unique name.
 */
#include "adapters/qt/desktop_portal.h"

namespace quillet::portal {

// For :1.42, "request" and "quillet1": /org/freedesktop/portal/desktop/request/1_42/quillet1.
QString handlePath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
}

}  // namespace quillet::portal
