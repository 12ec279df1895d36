/*
 * Builds the workout screen from painted widgets and keeps it in step with the model. The
 * constructor first creates the parts through the build methods, then observeModel() subscribes to
 * the model's published values, and render() sets the first state. Buttons and chips only call the
 * model or the close callback; what they change comes back through the subscriptions, where
 * render() derives visibility, colour and number from the model afresh. The functions in the
 * unnamed namespace paint the card, handing the vertical position from one part to the next.
 */
#include "RepBreak/workout/views/WorkoutView.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "RepBreak/widgets/ActionButton.h"
#include "RepBreak/widgets/CentredStackLayout.h"
#include "RepBreak/widgets/PaintedButton.h"
#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelPicture.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/PanelText.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/views/CountdownRing.h"

namespace {

constexpr int cardSpacing = 10;

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

//! A text of the exercise catalogue in the user's language; the catalogue keeps the English.
QString shown(std::string_view text) {
    // translate() wants a null-terminated string, which a string_view does not promise; the
    // temporary lives until the call returns.
    return QCoreApplication::translate("RepBreak", std::string(text).c_str());
}

// The card's fonts and the heights measured from them. Members are initialised in the order
// declared, so each font has to stand above the height that reads it.
struct CardFonts {
    QFont badge = PanelStyle::monoFont(8, QFont::Bold);
    QFont name = PanelStyle::monoFont(14, QFont::Bold);
    QFont description = PanelStyle::monoFont(10);
    QFont duration = PanelStyle::monoFont(9, QFont::Medium);
    double badgeHeight = QFontMetricsF(badge).height() + 6;
    double nameHeight = QFontMetricsF(name).height();
    double lineHeight = QFontMetricsF(description).height();
    // No lower than the clock symbol, which is 9 px high.
    double durationHeight = std::max(QFontMetricsF(duration).height(), 9.0);

    // Sums the five parts and the four gaps between them, so it has to follow a change in the
    // paint functions, such as the icon's 70 px. With heights of 16 for the badge, 19 for the
    // name, 13 for a line and 12 for the duration: 16 + 70 + 19 + 26 + 12 + 40 = 183.
    int cardHeight() const {
        return static_cast<int>(
            std::ceil(badgeHeight + 70 + nameHeight + 2 * lineHeight + durationHeight + 4 * cardSpacing));
    }
};

// Each part of the card paints itself at the top y and returns the y of the next part.
double paintBadge(QPainter& p, const QRect& r, double y, const CardFonts& fonts, const Exercise& exercise) {
    QColor color = WorkoutView::categoryColor(exercise.category);
    QString badge = shown(rawValue(exercise.category)).toUpper();
    // 8 px of padding at each end; the corner radius of half the height below turns the ends into
    // half circles.
    double badgeWidth = QFontMetricsF(fonts.badge).horizontalAdvance(badge) + 16;
    QRectF badgeRect((r.width() - badgeWidth) / 2, y, badgeWidth, fonts.badgeHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(badgeRect, fonts.badgeHeight / 2, fonts.badgeHeight / 2);
    p.fillPath(capsule, Palette::withOpacity(color, 0.2));
    p.setFont(fonts.badge);
    p.setPen(color);
    p.drawText(badgeRect, Qt::AlignCenter, badge);
    return y + fonts.badgeHeight + cardSpacing;
}

double paintIcon(QPainter& p, const QRect& r, double y, const Exercise& exercise, Symbols& symbols) {
    QColor color = WorkoutView::categoryColor(exercise.category);
    QRectF iconRect((r.width() - 70) / 2.0, y, 70, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(color, 0.2));
    p.drawEllipse(iconRect);
    symbols.draw(p, iconRect, exercise.icon, 28, color);
    return y + 70 + cardSpacing;
}

double paintName(QPainter& p, const QRect& r, double y, const CardFonts& fonts, const Exercise& exercise) {
    p.setFont(fonts.name);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, y, r.width(), fonts.nameHeight), Qt::AlignCenter, shown(exercise.name));
    return y + fonts.nameHeight + cardSpacing;
}

double paintInstructions(QPainter& p, const QRect& r, double y, const CardFonts& fonts,
                         const Exercise& exercise) {
    // At most two centred lines within 10 px side padding.
    PanelText lines(shown(exercise.description), fonts.description, Palette::gray());
    lines.setMaxLines(2);
    lines.resize(r.width() - 20, lines.heightForWidth(r.width() - 20));
    double textHeight = lines.height();
    p.save();
    // A single line of height h starts h / 2 lower, in the middle of the room for two.
    p.translate(10, y + (2 * fonts.lineHeight - textHeight) / 2);
    // DrawChildren alone leaves out the widget's own background, so what the card painted beneath
    // the text stays visible.
    lines.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.restore();
    // Two lines are reserved whatever the text needs, which keeps the duration row at the same
    // place for each exercise.
    return y + 2 * fonts.lineHeight + cardSpacing;
}

void paintDuration(QPainter& p, const QRect& r, double y, const CardFonts& fonts, const Exercise& exercise,
                   Symbols& symbols) {
    QColor rowColor = Palette::withOpacity(Palette::accentCyan(), 0.8);
    QString durationText = WorkoutView::durationText(exercise.duration);
    double textWidth = QFontMetricsF(fonts.duration).horizontalAdvance(durationText);
    // Symbol, 4 px gap and text are centred as one: a text 20 px wide in a card of 260 gives left
    // = (260 - 33) / 2 = 113.5, and the text begins 13 px further on, at 126.5.
    double left = (r.width() - (9 + 4 + textWidth)) / 2;
    symbols.draw(p, QRectF(left, y + (fonts.durationHeight - 9) / 2, 9, 9), "clock", 9, rowColor);
    p.setFont(fonts.duration);
    p.setPen(rowColor);
    p.drawText(QRectF(left + 13, y, textWidth + 1, fonts.durationHeight), Qt::AlignLeft | Qt::AlignVCenter,
               durationText);
}

void paintCard(QPainter& p, const QRect& r, const CardFonts& fonts, const Exercise& exercise,
               Symbols& symbols) {
    double y = paintBadge(p, r, 0, fonts, exercise);
    y = paintIcon(p, r, y, exercise, symbols);
    y = paintName(p, r, y, fonts, exercise);
    y = paintInstructions(p, r, y, fonts, exercise);
    paintDuration(p, r, y, fonts, exercise, symbols);
}

}  // namespace

QString WorkoutView::durationText(std::int64_t seconds) {
    return tr("%1s").arg(seconds);
}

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
    // Reached only by a value that has no case above; without a default label the compiler can
    // warn when a new category lacks one.
    return Palette::accentCyan();
}

WorkoutView::WorkoutView(WorkoutViewModel::Ports ports, Symbols& symbols, LayerCompositor* compositor,
                         const FramePicture::Backdrop& backdrop, Callback onClose, Callback onComplete,
                         QWidget* parent)
    : QWidget(parent),
      model(WorkoutViewModel::create(ports)),
      symbols(symbols),
      onClose(std::move(onClose)),
      onComplete(std::move(onComplete)) {
    setFixedSize(300, 400);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new CentredStackLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);
    // The build methods assign the widget pointers, so they have to run before observeModel() and
    // render(), which use them.
    root->addLayout(buildHeader());
    root->addWidget(buildCard(), 0, Qt::AlignHCenter);
    root->addFlexibleSpace();
    root->addWidget(buildRing(backdrop, compositor), 0, Qt::AlignHCenter);
    root->addWidget(buildCompletion(), 0, Qt::AlignHCenter);
    root->addLayout(buildControls());
    root->addWidget(buildChips());
    observeModel();
    render();
}

// The layout is activated first so that the card's geometry is current even before the view was
// shown. QRect::bottom() is the last row inside the card, hence the + 1: a card at y = 50, 183
// high, has bottom 232, and with half of the 12 px spacing the result is 239.
int WorkoutView::belowTheCard() {
    layout()->activate();
    return card->geometry().bottom() + 1 + layout()->spacing() / 2;
}

QLayout* WorkoutView::buildHeader() {
    // Back button and title at the left.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* back = new PaintedButton(
        QSize(14, 16),
        [this](QPainter& p, const QRect& r) {
            this->symbols.draw(p, r, "chevron.left", 12, Palette::accentCyan());
        },
        [this] {
            // Calling an empty std::function would throw.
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
    return header;
}

QWidget* WorkoutView::buildCard() {
    // The exercise card, drawn as one picture from the current exercise.
    auto fonts = std::make_shared<CardFonts>();
    // The painter shares ownership of the fonts, which outlive this method that way, and reads the
    // exercise anew at each repaint.
    card = new PanelPicture(
        QSize(260, fonts->cardHeight()),
        [fonts, this](QPainter& p, const QRect& r) {
            paintCard(p, r, *fonts, model->currentExercise.get(), this->symbols);
        },
        this);
    card->setObjectName("card");
    return card;
}

QWidget* WorkoutView::buildRing(const FramePicture::Backdrop& backdrop, LayerCompositor* compositor) {
    ring = new CountdownRing(backdrop, compositor, this);
    ring->setObjectName("ring");
    return ring;
}

QWidget* WorkoutView::buildCompletion() {
    QFont niceFont = PanelStyle::monoFont(14, QFont::Bold);
    QFont returningFont = PanelStyle::monoFont(10);
    double niceHeight = QFontMetricsF(niceFont).height();
    double returningHeight = QFontMetricsF(returningFont).height();
    // Icon 40, gap 8, first line, gap 8, second line: the 16 is both gaps, and the text tops at 48
    // and 56 + niceHeight below follow from it. The painter copies fonts and heights, as the
    // locals end with this method.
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
    return completion;
}

QLayout* WorkoutView::buildControls() {
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    // Stretches on both sides keep the buttons centred, whether SKIP stands alone or START and
    // SHUFFLE stand together; hidden widgets take no room in the layout.
    controls->addStretch();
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
    return controls;
}

QWidget* WorkoutView::buildChips() {
    chips = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    chipRow->addStretch();
    for (ExerciseCategory category : allExerciseCategories) {
        chipRow->addWidget(buildChip(category));
    }
    chipRow->addStretch();
    return chips;
}

QWidget* WorkoutView::buildChip(ExerciseCategory category) {
    QFont chipFont = PanelStyle::monoFont(7, QFont::Medium);
    QString label = shown(rawValue(category));
    QFontMetricsF metrics(chipFont);
    // 5 px of padding at the sides and 3 px above and below, rounded up to whole pixels so the
    // label fits.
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
    // Named after the raw value and not the translated label, so the name is the same in each
    // language.
    chip->setObjectName("chip." + toQString(std::string(rawValue(category))));
    return chip;
}

// A duration of zero or less gives an empty ring and avoids a division by zero; 15 s left of 30
// gives 0.5.
double WorkoutView::progressOf(std::int64_t timeRemaining, std::int64_t duration) {
    return duration > 0 ? static_cast<double>(timeRemaining) / static_cast<double>(duration) : 0.0;
}

double WorkoutView::ringFraction() const {
    return ring->fraction();
}

double WorkoutView::currentProgress() const {
    return progressOf(model->timeRemaining.get(), model->currentExercise.get().duration);
}

void WorkoutView::observeModel() {
    ring->jumpTo(currentProgress());
    subscriptions.push_back(model->currentExercise.subscribe([this](const Exercise&) { render(); }));
    subscriptions.push_back(model->isActive.subscribe([this](bool) { render(); }));
    subscriptions.push_back(model->isComplete.subscribe([this](bool) { render(); }));
    subscriptions.push_back(model->timeRemaining.subscribe([this](std::int64_t) {
        ring->setNumber(model->timeRemaining.get());
        // isVisibleTo(this) asks whether the ring itself is hidden, even while the whole window is
        // not shown. A ring on show glides: with 29 of 30 s left it moves from 1 to 0.967 over one
        // second, about until the next tick.
        if (ring->isVisibleTo(this)) {
            ring->animateTo(currentProgress(), static_cast<double>(model->currentExercise.get().duration));
        } else {
            ring->jumpTo(currentProgress());
        }
    }));
}

WorkoutView::~WorkoutView() = default;

void WorkoutView::showEvent(QShowEvent* event) {
    // Set at each showing; the model looks the callback up when its delay ends, and skips an empty
    // one.
    model->onWorkoutComplete = onComplete;
    QWidget::showEvent(event);
}

// Completion outranks activity. Idle shows START, SHUFFLE and the chips; active shows ring and
// SKIP; complete shows ring and closing message, whatever `active` says.
WorkoutView::Parts WorkoutView::partsShown(bool active, bool complete) {
    Parts parts;
    parts.ring = active || complete;
    parts.completion = complete;
    parts.skip = active && !complete;
    parts.startAndShuffle = !active && !complete;
    parts.chips = !active && !complete;
    return parts;
}

void WorkoutView::render() {
    Parts parts = partsShown(model->isActive.get(), model->isComplete.get());
    // Compared before setVisible() below, which would wipe out the difference.
    if (parts.ring != ring->isVisibleTo(this)) {
        // A ring that comes or goes shows where the countdown is, not where it was.
        ring->jumpTo(currentProgress());
    }
    ring->setColor(categoryColor(model->currentExercise.get().category));
    ring->setNumber(model->timeRemaining.get());
    ring->setVisible(parts.ring);
    completion->setVisible(parts.completion);
    skip->setVisible(parts.skip);
    start->setVisible(parts.startAndShuffle);
    shuffle->setVisible(parts.startAndShuffle);
    chips->setVisible(parts.chips);
    // The card's painter takes the exercise from the model itself, so a repaint is enough.
    card->update();
}
