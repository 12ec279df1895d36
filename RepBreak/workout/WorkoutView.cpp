/*
 * Builds the 300 x 400 micro-workout screen and keeps it in step with its view model. Buttons and
 * chips call the model; its observable values answer through subscriptions that run render() or
 * restart the ring's animation. The card and the ring read the model whenever they paint, so a new
 * exercise or time needs a repaint, not new widgets. render() chooses which widgets show while
 * idle, running or complete. The subscriptions are made last, once the widgets they touch exist.
 */
#include "RepBreak/workout/WorkoutView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "RepBreak/panel/ActionButton.h"
#include "RepBreak/panel/CentredStackLayout.h"
#include "RepBreak/panel/PaintedButton.h"
#include "RepBreak/panel/Palette.h"
#include "RepBreak/panel/PanelPicture.h"
#include "RepBreak/panel/PanelStyle.h"
#include "RepBreak/panel/PanelText.h"
#include "RepBreak/panel/Symbols.h"

namespace {

// Gap between the card's rows; the card's height and the painter's steps both use it and have to
// agree.
constexpr int cardSpacing = 10;

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

//! A text of the exercise catalogue in the user's language; the catalogue keeps the English.
QString shown(std::string_view text) {
    // The copy into a std::string supplies the terminating null that translate() needs and a
    // string_view doesn't promise.
    return QCoreApplication::translate("RepBreak", std::string(text).c_str());
}

}  // namespace

QColor WorkoutView::categoryColor(ExerciseCategory category) {
    switch (category) {
        case ExerciseCategory::stretch:
            return Palette::accentCyan();
        case ExerciseCategory::strength:
            return Palette::accentMagenta();
        case ExerciseCategory::eyeCare:
            return Palette::green();
        case ExerciseCategory::posture:
            return Palette::accentPurple();
    }
    // A value outside the enum gets the same colour as stretch.
    return Palette::accentCyan();
}

WorkoutView::WorkoutView(WorkoutViewModel::Ports ports, Symbols& symbols, Callback onClose,
                         Callback onComplete, QWidget* parent)
    : QWidget(parent),
      model(WorkoutViewModel::create(ports)),
      symbols(symbols),
      onClose(std::move(onClose)),
      onComplete(std::move(onComplete)),
      ringAnimation(new QVariantAnimation(this)) {
    setFixedSize(300, 400);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new CentredStackLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);

    // Header: back button and title at the left.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* back = new PaintedButton(
        QSize(14, 16),
        [this](QPainter& p, const QRect& r) {
            // Written with this-> because the constructor's parameter has the same name, and the
            // lambda captures just the view.
            this->symbols.draw(p, r, "chevron.left", 12, Palette::accentCyan());
        },
        [this] {
            // this-> matters here: the constructor's parameter of that name has already been moved
            // from, and the member holds the callback.
            if (this->onClose) {
                this->onClose();
            }
        },
        this);
    back->setObjectName("back");
    header->addWidget(back);
    header->addWidget(new PanelText(tr("MICRO-WORKOUT"), PanelStyle::monoFont(12, QFont::Bold),
                                    PanelStyle::cyanToMagenta, this));
    header->addStretch();
    root->addLayout(header);

    // The exercise card, drawn as one picture from the current exercise.
    QFont badgeFont = PanelStyle::monoFont(8, QFont::Bold);
    QFont nameFont = PanelStyle::monoFont(14, QFont::Bold);
    QFont descriptionFont = PanelStyle::monoFont(10);
    QFont durationFont = PanelStyle::monoFont(9, QFont::Medium);
    double badgeHeight = QFontMetricsF(badgeFont).height() + 6;
    double nameHeight = QFontMetricsF(nameFont).height();
    double lineHeight = QFontMetricsF(descriptionFont).height();
    // The row must be at least as tall as its 9 px clock icon.
    double durationHeight = std::max(QFontMetricsF(durationFont).height(), 9.0);
    // Five rows and the four gaps between them. With a badge of 16, a name of 17, text lines of 12
    // and a duration row of 11, that is 16 + 70 + 17 + 24 + 11 + 40 = 178.
    int cardHeight = static_cast<int>(
        std::ceil(badgeHeight + 70 + nameHeight + 2 * lineHeight + durationHeight + 4 * cardSpacing));
    // The painter runs long after the constructor has returned, so the fonts and heights are
    // captured by value. The exercise is read from the model at each paint, which is why render()
    // just has to call update() on the card.
    card = new PanelPicture(
        QSize(260, cardHeight),
        [=, this](QPainter& p, const QRect& r) {
            const Exercise& exercise = model->currentExercise.get();
            QColor color = categoryColor(exercise.category);
            double y = 0;
            // Badge.
            QString badge = shown(rawValue(exercise.category)).toUpper();
            // Leaves 8 px on each side of the text; corners rounded by half the height make the
            // badge a capsule.
            double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 16;
            QRectF badgeRect((r.width() - badgeWidth) / 2, y, badgeWidth, badgeHeight);
            QPainterPath capsule;
            capsule.addRoundedRect(badgeRect, badgeHeight / 2, badgeHeight / 2);
            p.fillPath(capsule, Palette::withOpacity(color, 0.2));
            p.setFont(badgeFont);
            p.setPen(color);
            p.drawText(badgeRect, Qt::AlignCenter, badge);
            y += badgeHeight + cardSpacing;
            // Icon in its circle.
            QRectF iconRect((r.width() - 70) / 2.0, y, 70, 70);
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(color, 0.2));
            p.drawEllipse(iconRect);
            this->symbols.draw(p, iconRect, exercise.icon, 28, color);
            y += 70 + cardSpacing;
            // Name.
            p.setFont(nameFont);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, y, r.width(), nameHeight), Qt::AlignCenter, shown(exercise.name));
            y += nameHeight + cardSpacing;
            // Instructions: at most two centred lines within 10 px side padding.
            PanelText lines(shown(exercise.description), descriptionFont, Palette::gray());
            lines.setMaxLines(2);
            lines.resize(r.width() - 20, lines.heightForWidth(r.width() - 20));
            double textHeight = lines.height();
            p.save();
            // Centres the text in a slot two lines high: with 12 px lines, a single line moves
            // down by (24 - 12) / 2 = 6.
            p.translate(10, y + (2 * lineHeight - textHeight) / 2);
            // DrawChildren alone leaves out the window background, so the card stays see-through
            // behind the text.
            lines.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            p.restore();
            // Moves on by two lines even after a short text, so the duration row stays in place
            // from one exercise to the next.
            y += 2 * lineHeight + cardSpacing;
            // Duration row.
            QColor rowColor = Palette::withOpacity(Palette::accentCyan(), 0.8);
            QString durationText = QString::number(exercise.duration) + "s";
            double textWidth = QFontMetricsF(durationFont).horizontalAdvance(durationText);
            // Centres the icon, a gap of 4 and the text as one group. On a 260 px card with 17 px
            // of text, the icon starts at 115 and the text 13 further on, at 128.
            double left = (r.width() - (9 + 4 + textWidth)) / 2;
            this->symbols.draw(p, QRectF(left, y + (durationHeight - 9) / 2, 9, 9), "clock", 9, rowColor);
            p.setFont(durationFont);
            p.setPen(rowColor);
            p.drawText(QRectF(left + 13, y, textWidth + 1, durationHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       durationText);
        },
        this);
    card->setObjectName("card");
    root->addWidget(card, 0, Qt::AlignHCenter);
    root->addFlexibleSpace();

    ring = new PanelPicture(
        QSize(54, 54),
        [this](QPainter& p, const QRect& r) {
            // The pen runs along the middle of the outline, so the stroke reaches 2 px beyond the
            // circle and just fits the 54 px picture.
            QRectF circle = QRectF(r).adjusted(2, 2, -2, -2);  // a 50 x 50 circle, stroked 4 wide
            p.setBrush(Qt::NoBrush);
            QPen track(Palette::withOpacity(Qt::white, 0.1), 4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            p.setPen(track);
            p.drawEllipse(circle);
            QPen arc(categoryColor(model->currentExercise.get().category), 4, Qt::SolidLine, Qt::RoundCap);
            p.setPen(arc);
            // Qt counts arcs in sixteenths of a degree, anticlockwise when positive. A progress of
            // 0.5 gives a span of -2880, half a turn; 90 * 16 is the top. A span of 0 leaves the
            // track alone.
            int span = static_cast<int>(std::lround(-ringProgress * 360 * 16));  // clockwise from the top
            if (span != 0) {
                p.drawArc(circle, 90 * 16, span);
            }
            p.setFont(PanelStyle::monoFont(16, QFont::Bold));
            p.setPen(Qt::white);
            // The number comes straight from the model, while the arc follows the animated
            // ringProgress, so the number can be ahead of the arc.
            p.drawText(r, Qt::AlignCenter, QString::number(model->timeRemaining.get()));
        },
        this);
    ring->setObjectName("ring");
    root->addWidget(ring, 0, Qt::AlignHCenter);

    QFont niceFont = PanelStyle::monoFont(14, QFont::Bold);
    QFont returningFont = PanelStyle::monoFont(10);
    double niceHeight = QFontMetricsF(niceFont).height();
    double returningHeight = QFontMetricsF(returningFont).height();
    // The 16 is two gaps of 8: the icon ends at 40, the first text starts at 48, and the second
    // starts at 56 plus the first one's height.
    completion = new PanelPicture(
        QSize(260, static_cast<int>(std::ceil(40 + niceHeight + returningHeight + 16))),
        [=, this](QPainter& p, const QRect& r) {
            this->symbols.draw(p, QRectF((r.width() - 40) / 2.0, 0, 40, 40), "checkmark.circle.fill", 40,
                               Palette::green());
            p.setFont(niceFont);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 48, r.width(), niceHeight), Qt::AlignCenter, tr("NICE WORK!"));
            p.setFont(returningFont);
            p.setPen(Palette::gray());
            p.drawText(QRectF(0, 56 + niceHeight, r.width(), returningHeight), Qt::AlignCenter,
                       tr("Returning to monitor..."));
        },
        this);
    completion->setObjectName("completion");
    root->addWidget(completion, 0, Qt::AlignHCenter);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    controls->addStretch();
    // All three buttons are made at once, and render() shows those that suit the state.
    skip = new ActionButton(
        symbols, tr("SKIP"), "forward.fill", Palette::gray(), [this] { model->skipExercise(); }, this);
    start = new ActionButton(
        symbols, tr("START"), "play.fill", Palette::accentMagenta(), [this] { model->startWorkout(); }, this);
    shuffle = new ActionButton(
        symbols, tr("SHUFFLE"), "shuffle", Palette::accentCyan(), [this] { model->shuffleExercise(); }, this);
    skip->setObjectName("skip");
    start->setObjectName("start");
    shuffle->setObjectName("shuffle");
    controls->addWidget(skip);
    controls->addWidget(start);
    controls->addWidget(shuffle);
    controls->addStretch();
    root->addLayout(controls);

    chips = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    chipRow->addStretch();
    QFont chipFont = PanelStyle::monoFont(7, QFont::Medium);
    for (ExerciseCategory category : allExerciseCategories) {
        QString label = shown(rawValue(category));
        QFontMetricsF metrics(chipFont);
        // Adds 5 px on each side of the label and 3 px above and below it, measured with the
        // translated text.
        QSize size(static_cast<int>(std::ceil(metrics.horizontalAdvance(label) + 10)),
                   static_cast<int>(std::ceil(metrics.height() + 6)));
        auto* chip = new PaintedButton(
            size,
            [label, category, chipFont](QPainter& p, const QRect& r) {
                QColor color = categoryColor(category);
                QPainterPath capsule;
                capsule.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
                p.fillPath(capsule, Palette::withOpacity(color, 0.15));
                p.setFont(chipFont);
                p.setPen(color);
                p.drawText(r, Qt::AlignCenter, label);
            },
            [this, category] { model->selectCategory(category); }, chips);
        // Uses the untranslated name, so the chip can be found under the same object name in any
        // language.
        chip->setObjectName("chip." + toQString(std::string(rawValue(category))));
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    root->addWidget(chips);

    ringAnimation->setDuration(1000);
    // Each animation step stores the arc's position, which the ring's painter reads at its next
    // paint.
    connect(ringAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        ringProgress = value.toDouble();
        ring->update();
    });

    // Share of the countdown that is left: 15 of 20 seconds gives 0.75. A duration of 0 gives an
    // empty ring instead of a division by zero.
    auto progress = [this] {
        auto duration = model->currentExercise.get().duration;
        return duration > 0 ? static_cast<double>(model->timeRemaining.get()) / static_cast<double>(duration)
                            : 0.0;
    };
    // Sets the starting position without animation, so the first countdown step has a value to
    // move from.
    ringProgress = progress();
    subscriptions.push_back(model->currentExercise.subscribe([this](const Exercise&) { render(); }));
    subscriptions.push_back(model->isActive.subscribe([this](bool) { render(); }));
    subscriptions.push_back(model->isComplete.subscribe([this](bool) { render(); }));
    subscriptions.push_back(model->timeRemaining.subscribe([this, progress](std::int64_t) {
        ringAnimation->stop();
        // Starts from the position now shown, not from the last target, so a change in
        // mid-animation doesn't make the arc jump. In a 20 second exercise, the step from 20 to 19
        // glides from 1 to 0.95.
        ringAnimation->setStartValue(ringProgress);
        ringAnimation->setEndValue(progress());
        ringAnimation->start();
        ring->update();
    }));
    // Sets the first visibility, and needs every widget above to exist.
    render();
}

WorkoutView::~WorkoutView() = default;

void WorkoutView::showEvent(QShowEvent* event) {
    // The model gets the completion callback here and not in the constructor, and it is set again
    // each time the view is shown.
    model->onWorkoutComplete = onComplete;
    QWidget::showEvent(event);
}

// Complete takes precedence over active. Idle shows start, shuffle and the chips; a running
// countdown shows the ring and skip; completion shows the ring and the closing message.
void WorkoutView::render() {
    bool active = model->isActive.get();
    bool complete = model->isComplete.get();
    ring->setVisible(active || complete);
    completion->setVisible(complete);
    skip->setVisible(active && !complete);
    start->setVisible(!active && !complete);
    shuffle->setVisible(!active && !complete);
    chips->setVisible(!active && !complete);
    // The card is visible in all states and has no subscription of its own, so a new exercise
    // reaches it through this repaint.
    card->update();
}
