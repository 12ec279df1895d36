#pragma once

#include <QFont>
#include <QWidget>
#include <memory>

#include "RepBreak/detection/VibeDetector.h"
#include "base/Published.h"

// A strip across the top of the trainer card that says what a coding agent asked of the user ("Claude
// Code in api is done"), over whatever screen the card shows; hidden while there is nothing to say.
class AgentNoticeBanner : public QWidget {
  public:
    AgentNoticeBanner(const std::weak_ptr<VibeDetector>& detector, int width, QWidget* parent);

    QString text() const { return shown; }
    //! The strip's font; it is as high as its text needs, up to three lines.
    static QFont font();
    static constexpr int padding = 12;
    //! Smaller, in at most two lines: for the band a workout leaves free.
    void setCompact(bool compact);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void noticeChanged(const std::string& notice);
    void fitHeight();
    QFont shownFont() const;
    int shownPadding() const { return compact ? padding / 2 : padding; }

    QString shown;
    bool compact = false;
    Subscription noticeSubscription;
};
