/*
 * Checks a DoubleButton in a shown window: its two halves keep one common width whatever the
 * window's size, and a click on one half emits that half's signal alone. Each test runs once per
 * row of its _data slot, which Qt Test pairs with it by name.
 */
#include "DoubleButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

class TestDoubleButton : public QObject
{
    Q_OBJECT

  private slots:
    void halvesStayEquallyWide_data();
    void halvesStayEquallyWide();
    void eachHalfRelaysItsOwnClick_data();
    void eachHalfRelaysItsOwnClick();
};

// Finds a half by its caption, null when none matches. With equal captions the first one wins, so
// the click test uses two different ones.
static QPushButton* half(DoubleButton& button, const QString& text)
{
    for (QPushButton* push : button.findChildren<QPushButton*>())
        if (push->text() == text)
            return push;
    return nullptr;
}

void TestDoubleButton::halvesStayEquallyWide_data()
{
    QTest::addColumn<QString>("leftText");
    QTest::addColumn<QString>("rightText");

    QTest::newRow("right longer") << "ML code"
                                  << "A much longer variant caption";
    QTest::newRow("left longer") << "A much longer caption on the left"
                                 << "Variant";
    QTest::newRow("same texts") << "Same"
                                << "Same";
    QTest::newRow("empty left") << ""
                                << "Variant";
}

void TestDoubleButton::halvesStayEquallyWide()
{
    QFETCH(QString, leftText);
    QFETCH(QString, rightText);

    QWidget window;
    QHBoxLayout* layout = new QHBoxLayout(&window);
    DoubleButton* button = new DoubleButton(leftText, rightText, &window);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Taken by position, since the "same texts" row gives both halves one caption.
    const QList<QPushButton*> halves = button->findChildren<QPushButton*>();
    QCOMPARE(halves.size(), 2);
    QPushButton* left = halves.at(0);
    QPushButton* right = halves.at(1);
    QCOMPARE(left->text(), leftText);
    QCOMPARE(right->text(), rightText);
    // The wider half sets the width for both: hints of 60 and 200 would make each half 200 wide.
    const int needed = qMax(left->minimumSizeHint().width(), right->minimumSizeHint().width());

    for (const QSize& size : {QSize(600, 80), QSize(120, 40), QSize(900, 300)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        // Retries while the layout settles; the checks after it run once and rely on that.
        QTRY_COMPARE(left->width(), right->width());
        QCOMPARE(left->width(), needed);
        // No spacing: the right half starts where the left one ends.
        QCOMPARE(right->x(), left->x() + left->width());
        QCOMPARE(button->size(), button->sizeHint());
    }
}

void TestDoubleButton::eachHalfRelaysItsOwnClick_data()
{
    QTest::addColumn<bool>("pressLeft");
    QTest::newRow("left") << true;
    QTest::newRow("right") << false;
}

void TestDoubleButton::eachHalfRelaysItsOwnClick()
{
    QFETCH(bool, pressLeft);

    DoubleButton button("ML code", "Variant");
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The spies must be connected before the click, as they record only later signals.
    QSignalSpy leftSpy(&button, &DoubleButton::leftClicked);
    QSignalSpy rightSpy(&button, &DoubleButton::rightClicked);

    QTest::mouseClick(half(button, pressLeft ? "ML code" : "Variant"), Qt::LeftButton);
    // Both counts are checked, so a click relayed twice or to the wrong side fails: the "left" row
    // expects 1 and 0.
    QCOMPARE(leftSpy.count(), pressLeft ? 1 : 0);
    QCOMPARE(rightSpy.count(), pressLeft ? 0 : 1);
}

QTEST_MAIN(TestDoubleButton)
#include "tst_doublebutton.moc"
