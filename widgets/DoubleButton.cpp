/*
 * Builds a split button from two child buttons in a layout without spacing, forwards their clicks
 * as its own signals, and evens out their widths whenever it is resized.
 */
#include "DoubleButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QtGlobal>

DoubleButton::DoubleButton(QString leftText, QString rightText, QWidget* parent) : QWidget(parent)
{
    QHBoxLayout* layout = new QHBoxLayout(this);

    left = new QPushButton(leftText, this);
    right = new QPushButton(rightText, this);

    // Square inner corners and no left border on the right half: the halves meet in one line.
    left->setStyleSheet("QPushButton { border-top-right-radius: 0;"
                        "border-bottom-right-radius: 0;"
                        "text-align: center;}");
    right->setStyleSheet("QPushButton { border-top-left-radius: 0;"
                         "border-bottom-left-radius: 0;"
                         "border-left-width: 0;"
                         "text-align: center;}");

    layout->addWidget(left);
    layout->addWidget(right);

    // Signal is chained to signal, so no slot is needed; the checked argument of clicked is
    // dropped.
    connect(left, &QPushButton::clicked, this, &DoubleButton::leftClicked);
    connect(right, &QPushButton::clicked, this, &DoubleButton::rightClicked);

    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(0);
}

void DoubleButton::resizeEvent(QResizeEvent*)
{
    // The hints don't depend on the current widths, so the resize this may trigger yields the same
    // value and settles. Hints of 60 and 45 give both halves 60.
    const int width = qMax(left->minimumSizeHint().width(), right->minimumSizeHint().width());
    left->setFixedWidth(width);
    right->setFixedWidth(width);
}
