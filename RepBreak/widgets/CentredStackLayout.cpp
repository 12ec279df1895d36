#include "RepBreak/widgets/CentredStackLayout.h"

#include <QSpacerItem>

namespace {
// Qt's spacer counts as empty, and a box layout puts no spacing next to empty items.
class FlexibleSpace : public QSpacerItem {
  public:
    explicit FlexibleSpace(int minimumLength)
        : QSpacerItem(0, minimumLength, QSizePolicy::Minimum, QSizePolicy::Expanding) {}
    bool isEmpty() const override { return false; }
};
}  // namespace

void CentredStackLayout::addFlexibleSpace(int minimumLength) {
    addItem(new FlexibleSpace(minimumLength));
}

void CentredStackLayout::setGeometry(const QRect& rect) {
    int needed = minimumSize().height();
    if (needed <= rect.height()) {
        QVBoxLayout::setGeometry(rect);
        return;
    }
    int overflow = needed - rect.height();
    QVBoxLayout::setGeometry(QRect(rect.x(), rect.y() - overflow / 2, rect.width(), needed));
}
