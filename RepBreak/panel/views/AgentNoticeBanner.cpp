#include "RepBreak/panel/views/AgentNoticeBanner.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"

AgentNoticeBanner::AgentNoticeBanner(const std::weak_ptr<VibeDetector>& detector, QWidget* parent)
    : QWidget(parent) {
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
        raise();
    }
    update();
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
    p.setFont(PanelStyle::systemFont(14, QFont::DemiBold));
    p.drawText(box.adjusted(12, 4, -12, -4), Qt::AlignCenter | Qt::TextWordWrap, shown);
}
