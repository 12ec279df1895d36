/*
 * Cuts the instant to whole milliseconds since the epoch, converts that to local time and formats
 * the time of day without its date.
 */
#include "platform/linux/time/QtShortTimeFormatter.h"

#include <QDateTime>
#include <QLocale>

std::string QtShortTimeFormatter::shortTime(Instant instant) const {
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
    QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds.count());
    return QLocale::system().toString(local.time(), QLocale::ShortFormat).toStdString();
}
