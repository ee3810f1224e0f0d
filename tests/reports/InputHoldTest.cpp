/*
 * Sends clicks and keys to a button and a line edit during and after an InputHold: while it lives
 * the button does not react and the field sees only Escape.
 */
#include "reports/InputHold.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A line edit that notes every key it is given.
class KeyField : public QLineEdit {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Noted before the base class acts, so a key that inserts no text, such as Escape, is
        // recorded too.
        keys << e->key();
        QLineEdit::keyPressEvent(e);
    }
};

TEST(InputHold, OnlyEscapeGetsThroughWhileAReportRuns)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Liedprio Report"), &window);
    auto *field = new KeyField;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(field);
    window.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    // The optional lets the test end the hold halfway: reset() destroys it while the widgets live
    // on.
    std::optional<kiva::InputHold> hold;
    hold.emplace();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(field->keys, QList<int>{Qt::Key_Escape});

    hold.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

} // namespace
