#include "platform/linux/common/qt/PaintThreads.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

void PaintThreads::keepToOne() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    // An expiring thread would be started anew at every screen that follows a quiet half minute.
    pool->setExpiryTimeout(-1);
}

void PaintThreads::paintWhole(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    pool->start([&] {
        paint();
        done.release();
    });
    done.acquire();
}
