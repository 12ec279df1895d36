#pragma once

#include <QBoxLayout>

// A vertical stack laid out the way the panel's declarative design reads: a flexible space is a child
// like any other, with the stack's spacing on both sides, and content taller than the rectangle keeps
// every child at its size and overflows evenly above and below instead of being squeezed together.
class CentredStackLayout : public QVBoxLayout {
  public:
    explicit CentredStackLayout(QWidget* parent = nullptr) : QVBoxLayout(parent) {}

    //! A space that takes what the other children leave, down to its minimum length.
    void addFlexibleSpace(int minimumLength = 0);
    void setGeometry(const QRect& rect) override;
};
