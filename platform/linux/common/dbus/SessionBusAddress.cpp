#include "platform/linux/common/dbus/SessionBusAddress.h"

#include <QStringList>
#include <QtGlobal>

namespace SessionBusAddress {

QString withoutServerGuid(const QString& address) {
    // "transport:key=value,key=value;transport:..."; values escape ',' ';' and '=' as %XX.
    QStringList entries;
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        qsizetype colon = entry.indexOf(u':');
        if (colon < 0) {
            entries.append(entry);  // not an address libdbus can use; leave it to report that
            continue;
        }
        QStringList keys;
        for (const QString& pair : entry.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            if (!pair.startsWith(QStringLiteral("guid="))) {
                keys.append(pair);
            }
        }
        entries.append(entry.left(colon + 1) + keys.join(u','));
    }
    return entries.join(u';');
}

QString current() {
    return withoutServerGuid(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
}

}  // namespace SessionBusAddress
