#include "RepBreak/panel/views/WorkoutPromptView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "RepBreak/widgets/CentredStackLayout.h"
#include "RepBreak/widgets/FrameTimer.h"
#include "RepBreak/widgets/PaintedButton.h"
#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/PanelText.h"
#include "RepBreak/widgets/Symbols.h"
#include "platform/linux/common/qt/PaintThreads.h"

namespace {
// The button's frame is that of its largest resting ring; its picture also holds the rings at their
// largest, which overflow the frame as they grow.
constexpr int letsGoSide = 110 + 15 * 2;
// The largest ring reaches a radius of 70 * 1.3 = 91; with 2 pixels of room that is 93, so the
// picture is 186 pixels wide. Doubling the rounded radius keeps the side even, which eventFilter
// relies on when it centres the picture.
const int letsGoPictureSide = 2 * static_cast<int>(std::ceil(WorkoutPromptView::largestRippleRadius() + 2));
// Steps of a quarter pixel in the hourglass's and the disc's radius.
constexpr int hourglassSteps = 8;
constexpr int discSteps = 10;
// The ripples grow in steps of a pixel of their radius; they fade as they grow.
constexpr double rippleStepPixels = 1;

// Resting radii are 55, 62.5 and 70 for the indices 0 to 2.
double rippleRadius(int index) {
    return (110 + 15 * index) / 2.0;
}

// A ring grows by 0.3 of its resting radius, rounded up to whole steps: 16.5 gives 17 for the
// first ring, 18.75 gives 19 for the second, and the third has 21.
int rippleSteps(int index) {
    return static_cast<int>(std::ceil(rippleRadius(index) * 0.3 / rippleStepPixels));
}
}  // namespace

WorkoutPromptView::WorkoutPromptView(Symbols& symbols, LayerCompositor* compositor,
                                     const FramePicture::Backdrop& backdrop, Callback onClose,
                                     Callback onAccept, Callback onDecline, QWidget* parent)
    : QWidget(parent),
      symbols(symbols),
      compositor(compositor),
      frameTimer(new FrameTimer(this, [this] { nextFrame(); })),
      hourglassSteps(::hourglassSteps, [this](int step) { return renderHourglass(step); }),
      discSteps(::discSteps, [this](int step) { return renderDisc(step); }) {
    for (int i = 0; i < 3; ++i) {
        ripples.emplace_back(rippleSteps(i), [this, i](int step) { return renderRipple(i, step); });
    }
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new CentredStackLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(16);
    root->addLayout(buildHeader(std::move(onClose)));
    root->addFlexibleSpace();
    root->addWidget(buildMessage(backdrop), 0, Qt::AlignHCenter);
    root->addFlexibleSpace();
    root->addWidget(buildLetsGo(backdrop, std::move(onAccept)), 0, Qt::AlignHCenter);
    root->addFlexibleSpace();
    root->addWidget(buildNotNow(std::move(onDecline)), 0, Qt::AlignHCenter);

    // 25 frames a second are plenty for breathing of a second and ripples of a second and a half.
    frameTimer->setInterval(40);
}

QLayout* WorkoutPromptView::buildHeader(Callback onClose) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        new PanelText("REP-BREAK", PanelStyle::monoFont(14, QFont::Bold), PanelStyle::cyanToMagenta, this));
    header->addStretch();
    auto* close = PaintedButton::closeButton(symbols, std::move(onClose), this);
    header->addWidget(close);
    return header;
}

QWidget* WorkoutPromptView::buildMessage(const FramePicture::Backdrop& backdrop) {
    // Message block: the breathing hourglass and two lines.
    auto* message = new QWidget(this);
    message->setObjectName("message");
    auto* column = new QVBoxLayout(message);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    hourglass = new FramePicture(
        QSize(40, 40), backdrop,
        [this](const QRectF& r) {
            double phase = pulsePhase(0, 1.0, true, PanelStyle::easeInOut());
            QPointF c = r.center();
            return std::vector<LayerCompositor::Layer>{{&hourglassSteps.at(phase), c.x(), c.y(), 1}};
        },
        compositor, message);
    hourglass->setObjectName("hourglass");
    column->addWidget(hourglass, 0, Qt::AlignHCenter);
    column->addWidget(new PanelText(tr("You've been waiting a while..."),
                                    PanelStyle::monoFont(13, QFont::Medium), QColor(Qt::white), message),
                      0, Qt::AlignHCenter);
    column->addWidget(new PanelText(tr("Perfect time for a quick stretch!"), PanelStyle::monoFont(11),
                                    Palette::withOpacity(Palette::accentCyan(), 0.8), message),
                      0, Qt::AlignHCenter);
    return message;
}

QImage WorkoutPromptView::renderHourglass(int step) const {
    return FramePicture::layer(40, devicePixelRatioF(), [&](QPainter& p) {
        // The origin is the picture's centre, so the hourglass grows evenly to all sides. At the
        // full scale of 1.1 the gradient's 36 pixels become 39.6, still within the picture's 40.
        double scale = 1 + 0.1 * step / ::hourglassSteps;
        p.scale(scale, scale);
        symbols.draw(p, QRectF(-20, -20, 40, 40), "hourglass.tophalf.filled", 36,
                     PanelStyle::cyanToMagenta(QRectF(-18, -18, 36, 36)));
    });
}

QImage WorkoutPromptView::renderDisc(int step) {
    // The caption is shared by all steps of the disc and rendered again only when there is none
    // yet or the pixel ratio has changed, as on a move to another screen.
    if (caption.isNull() || caption.devicePixelRatio() != devicePixelRatioF()) {
        caption = renderCaption();
    }
    double scale = 1 + 0.05 * step / ::discSteps;
    // The side must hold the scaled disc and its shadow, plus a pixel: 72.5 + 1 gives 148 at rest,
    // and 72.5 * 1.05 + 1 = 77.125 gives 156 at step 10.
    int side = 2 * static_cast<int>(std::ceil((50 + 1.5 * 15) * scale + 1));
    return FramePicture::layer(side, devicePixelRatioF(), [&](QPainter& p) {
        p.save();
        p.scale(scale, scale);
        PanelStyle::drawDiscShadow(p, QPointF(), 50, 15, Palette::withOpacity(Palette::accentMagenta(), 0.8));
        QRadialGradient disc(QPointF(), 50);
        disc.setColorAt(0, Palette::accentMagenta());
        disc.setColorAt(1, Palette::accentPurple());
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QPointF(), 50, 50);
        p.restore();
        // The caption does not breathe; in each step of the disc, it is one copy fewer in every frame.
        FramePicture::drawCentred(p, QPointF(), caption);
    });
}

QImage WorkoutPromptView::renderCaption() const {
    return FramePicture::layer(letsGoSide, devicePixelRatioF(), [&](QPainter& p) {
        QFont font = PanelStyle::monoFont(11, QFont::Black);
        double captionHeight = QFontMetricsF(font).height();
        // Centres the symbol, a gap of 2 and the text as one block. With a text height of 14 the
        // block is 40 high: the symbol spans -20 to 4 and the text 6 to 20.
        double top = -(24 + 2 + captionHeight) / 2;
        symbols.draw(p, QRectF(-12, top, 24, 24), "figure.run", 24, QColor(Qt::white));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(-letsGoSide / 2.0, top + 26, letsGoSide, captionHeight), Qt::AlignCenter,
                   tr("LET'S GO"));
    });
}

QImage WorkoutPromptView::renderRipple(int index, int step) const {
    double radius = rippleRadius(index) + step * rippleStepPixels;
    // Half of the pen's width of 2 lies outside the radius; the other pixel leaves room for a
    // smoothed edge.
    int side = 2 * static_cast<int>(std::ceil(radius + 2));
    return FramePicture::layer(side, devicePixelRatioF(), [&](QPainter& p) {
        p.setPen(QPen(Palette::accentMagenta(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(), radius, radius);
    });
}

std::vector<LayerCompositor::Layer> WorkoutPromptView::letsGoLayers(QPointF c) {
    std::vector<LayerCompositor::Layer> layers;
    // Each ring is copied at its fading opacity: copies at an opacity are cheap, strokes are not.
    for (std::size_t i = 0; i < ripples.size(); ++i) {
        // The rings start 0.3 seconds apart, and the outer ones are fainter: 0.3, 0.2 and 0.1 at
        // phase 0. Halfway through its phase the second ring has 0.2 * 0.5 = 0.1 left.
        double phase = pulsePhase(0.3 * static_cast<double>(i), 1.5, false, PanelStyle::easeOut());
        double opacity = (0.3 - 0.1 * static_cast<double>(i)) * (1 - phase);
        if (opacity > 0) {
            // The layer points at the picture held by the steps, so they must not be released
            // while the list is in use.
            layers.push_back({&ripples[i].at(phase), c.x(), c.y(), opacity});
        }
    }
    double discPhase = pulsePhase(0, 0.8, true, PanelStyle::easeInOut());
    layers.push_back({&discSteps.at(discPhase), c.x(), c.y(), 1});
    return layers;
}

QWidget* WorkoutPromptView::buildLetsGo(const FramePicture::Backdrop& backdrop, Callback onAccept) {
    // The button is the frame of the largest resting ring; what it shows is drawn by a picture beneath it
    // that is large enough for the rings at their largest.
    letsGoPicture = new FramePicture(
        QSize(letsGoPictureSide, letsGoPictureSide), backdrop,
        [this](const QRectF& r) { return letsGoLayers(r.center()); }, compositor, this);
    letsGoPicture->setObjectName("letsGoPicture");
    letsGoPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    letsGo = new PaintedButton(
        QSize(letsGoSide, letsGoSide), [](QPainter&, const QRect&) {}, std::move(onAccept), this);
    letsGo->setObjectName("letsGo");
    // The filter moves the picture, which therefore has to exist before the filter is installed.
    letsGo->installEventFilter(this);
    // Above the button, which draws nothing and takes the clicks through it, so that nothing covers it.
    letsGoPicture->raise();
    return letsGo;
}

QWidget* WorkoutPromptView::buildNotNow(Callback onDecline) {
    QFont notNowFont = PanelStyle::monoFont(9, QFont::Medium);
    QFontMetricsF notNowMetrics(notNowFont);
    // The size follows the translated text, with 16 pixels of room at each side and 6 above and
    // below.
    auto* notNow = new PaintedButton(
        QSize(static_cast<int>(notNowMetrics.horizontalAdvance(tr("NOT NOW")) + 32),
              static_cast<int>(notNowMetrics.height() + 12)),
        [notNowFont](QPainter& p, const QRect& r) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
            p.fillPath(capsule, Palette::withOpacity(Qt::white, 0.05));
            p.setFont(notNowFont);
            p.setPen(Palette::gray());
            p.drawText(r, Qt::AlignCenter, tr("NOT NOW"));
        },
        std::move(onDecline), this);
    notNow->setObjectName("notNow");
    return notNow;
}

// The picture is in no layout, so it is moved along here whenever the layout places the button.
// The event is passed on, and the button still handles it.
bool WorkoutPromptView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == letsGo && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        QPoint centre = letsGo->geometry().center();
        // QRect::center() rounds down for an even size: a button 140 wide at x = 80 reports 149,
        // not 150. The added 1 makes up for it: 149 - 93 + 1 = 57, and the picture's middle is 57
        // + 93 = 150.
        letsGoPicture->move(centre.x() - letsGoPictureSide / 2 + 1, centre.y() - letsGoPictureSide / 2 + 1);
    }
    return QWidget::eventFilter(watched, event);
}

double WorkoutPromptView::animationSeconds() const {
    // A pause wins over the clock, and as nothing here ends it, later showings stay at that moment
    // too.
    if (pausedAt) {
        return *pausedAt;
    }
    return shownSince.isValid() ? static_cast<double>(shownSince.nsecsElapsed()) / 1e9 : 0;
}

double WorkoutPromptView::pulsePhase(double delay, double period, bool reverses,
                                     const QEasingCurve& curve) const {
    return pulse ? PanelStyle::repeating(animationSeconds(), delay, period, reverses, curve) : 0;
}

void WorkoutPromptView::nextFrame() {
    bool composited = hourglass->nextFrame();
    // The call stands first in the expression, so the second picture gets its frame even when the
    // first was composited. One flush then serves both.
    composited = letsGoPicture->nextFrame() || composited;
    if (composited) {
        compositor->flush();
    }
}

// The moment shows only while the pulse is on; without it the frame is the one at rest.
void WorkoutPromptView::pauseAt(double seconds) {
    pausedAt = seconds;
    frameTimer->stop();
    nextFrame();
}

// With the flag cleared each phase is 0, so the frame drawn last shows the resting sizes. The
// timer is stopped and would not draw it.
void WorkoutPromptView::clearPulse() {
    pulse = false;
    frameTimer->stop();
    nextFrame();
}

void WorkoutPromptView::showEvent(QShowEvent* event) {
    // Every showing starts the pulse afresh, not only the first one.
    pulse = true;
    // Every step is on screen within the first second and a half: drawn in one go on the painting
    // thread, they cost it one wake-up instead of two each.
    PaintThreads::paintWhole([this] {
        for (LayerSteps* steps : {&hourglassSteps, &discSteps, &ripples[0], &ripples[1], &ripples[2]}) {
            for (int i = 0; i <= steps->count(); ++i) {
                steps->at(static_cast<double>(i) / steps->count());
            }
        }
    });
    shownSince.start();
    if (!pausedAt) {
        frameTimer->start();
    }
    QWidget::showEvent(event);
}

void WorkoutPromptView::hideEvent(QHideEvent* event) {
    // This comes first because it still draws a frame from the steps released below.
    clearPulse();
    shownSince.invalidate();
    // The pictures are only worth their memory while the prompt is on screen.
    hourglassSteps.release();
    discSteps.release();
    for (auto& ripple : ripples) {
        ripple.release();
    }
    QWidget::hideEvent(event);
}
