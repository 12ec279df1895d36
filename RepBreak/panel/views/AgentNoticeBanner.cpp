#include "RepBreak/panel/views/AgentNoticeBanner.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"

AgentNoticeBanner::AgentNoticeBanner(const std::weak_ptr<VibeDetector>& detector, int width, QWidget* parent)
    : QWidget(parent) {
    resize(width, 0);  // its height follows the text
    setObjectName("agentNotice");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    if (auto d = detector.lock()) {
        noticeSubscription =
            d->agentNotice.subscribe([this](const std::string& notice) { noticeChanged(notice); });
        noticeChanged(d->agentNotice.get());
    }
}

void AgentNoticeBanner::noticeChanged(const std::string& notice) {
    // The notice comes in English from the detector; its catalogue entry takes the agent and the folder.
    shown = notice.empty() ? QString() : QCoreApplication::translate("RepBreak", notice.c_str());
    setVisible(!shown.isEmpty());
    if (!shown.isEmpty()) {
        // A long folder name takes more lines, not a smaller font; the card has room for three.
        QFontMetrics metrics(font());
        int lines = std::min(
            3,
            metrics.boundingRect(QRect(0, 0, width() - 2 * padding, 1000), Qt::TextWordWrap, shown).height() /
                metrics.lineSpacing());
        resize(width(), std::max(1, lines) * metrics.lineSpacing() + 2 * padding - 4);
        raise();
    }
    update();
}

QFont AgentNoticeBanner::font() {
    return PanelStyle::systemFont(14, QFont::DemiBold);
}

void AgentNoticeBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    p.fillPath(shape, Palette::withOpacity(Palette::backgroundDark(), 0.96));
    p.fillPath(shape, Palette::withOpacity(Palette::accentCyan(), 0.14));
    p.setPen(QPen(Palette::accentCyan(), 1.5));
    p.drawPath(shape);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(box.adjusted(padding, 2, -padding, -2), Qt::AlignCenter | Qt::TextWordWrap, shown);
}
