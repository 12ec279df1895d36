/*
 * Shows the detector's current notice as a rounded strip that grows with its text. Each published
 * notice passes through noticeChanged, which translates it, shows or hides the strip, fits its
 * height and repaints. Measuring and painting share shownFont and shownPadding, so switching to
 * compact changes both together.
 */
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
        // Later notices arrive through the subscription; the direct call below picks up one
        // published before the strip existed.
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
        fitHeight();
        // Siblings created later would otherwise be stacked above the strip and cover it.
        raise();
    }
    update();
}

void AgentNoticeBanner::setCompact(bool newCompact) {
    if (compact != newCompact) {
        compact = newCompact;
        fitHeight();
        update();
    }
}

void AgentNoticeBanner::fitHeight() {
    // A long folder name takes more lines, not a smaller font; the card has room for three.
    QFontMetrics metrics(shownFont());
    // The width stays fixed and only the height is computed; the 1000 merely gives the wrapped
    // text ample room to be measured in.
    int inner = width() - 2 * shownPadding();
    int lines = std::min(compact ? 2 : 3,
                         metrics.boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap, shown).height() /
                             metrics.lineSpacing());
    // At least one line is kept, even for empty text. Two lines with a spacing of 17 px give 34 +
    // 24 - 4 = 54 px at full size.
    resize(width(), std::max(1, lines) * metrics.lineSpacing() + 2 * shownPadding() - 4);
}

QFont AgentNoticeBanner::font() {
    return PanelStyle::systemFont(14, QFont::DemiBold);
}

QFont AgentNoticeBanner::shownFont() const {
    return compact ? PanelStyle::systemFont(11, QFont::DemiBold) : font();
}

void AgentNoticeBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    // The nearly opaque dark fill goes first to keep the card from showing through the text; the
    // cyan then only tints it.
    p.fillPath(shape, Palette::withOpacity(Palette::backgroundDark(), 0.96));
    p.fillPath(shape, Palette::withOpacity(Palette::accentCyan(), 0.14));
    p.setPen(QPen(Palette::accentCyan(), 1.5));
    p.drawPath(shape);
    p.setPen(Qt::white);
    p.setFont(shownFont());
    p.drawText(box.adjusted(shownPadding(), 2, -shownPadding(), -2), Qt::AlignCenter | Qt::TextWordWrap,
               shown);
}
