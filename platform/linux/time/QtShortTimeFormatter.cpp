#include "platform/linux/time/QtShortTimeFormatter.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

QString QtShortTimeFormatter::withoutSeconds(QString format) {
    // The seconds with the separator before them: "HH:mm:ss", "h:mm:ss AP", "HH.mm.ss".
    static const QRegularExpression seconds("[:.]s{1,2}");
    return format.remove(seconds);
}

std::string QtShortTimeFormatter::shortTime(Instant instant) const {
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
    QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds.count());
    // Some locales' short format has the seconds (C's is "HH:mm:ss"); a snooze's end is to the minute.
    QLocale locale = QLocale::system();
    return locale.toString(local.time(), withoutSeconds(locale.timeFormat(QLocale::ShortFormat)))
        .toStdString();
}
