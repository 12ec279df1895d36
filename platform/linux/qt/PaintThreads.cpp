#include "platform/linux/qt/PaintThreads.h"

#include <QThreadPool>

void PaintThreads::keepToOne() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    // An expiring thread would be started anew at every screen that follows a quiet half minute.
    pool->setExpiryTimeout(-1);
}
