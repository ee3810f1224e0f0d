/*
 * Checks the slider widget: its named settings, the mouse, and the knob that glides towards a
 * target. Positions are in twips while mouse events are in pixels, at 15 twips per pixel
 * throughout. SetValue and the mouse only move the target; glideTick then brings the knob nearer,
 * called either by the widget's own timer or directly by glideToRest. Most tests therefore need no
 * waiting, and only the last one runs the event loop to watch the timer and the repaints.
 */
#include "appearance/KivaSlider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// Readable failure output for the host's call log.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace kiva;

namespace {

using Presets = std::vector<std::pair<QString, int32_t>>;

// Every setting the slider shows to the outside.
struct Snapshot {
    int16_t sliderWidth;
    int16_t sliderMax;
    // In twips from the left end, unlike SliderValue, which is given on the scale of SliderMax.
    float target;
    int widthTwips;
    QSize size;
    QColor line;
    int lineWidth;
    QColor back;
    QColor knob;

    // Compares every member, so a new one takes part automatically, but snapshot() must then fill
    // it and PrintTo should show it.
    bool operator==(const Snapshot &) const = default;
};

void PrintTo(const Snapshot &s, std::ostream *os)
{
    *os << "{width " << s.sliderWidth << ", max " << s.sliderMax << ", target " << s.target
        << ", drawn " << s.widthTwips << " twips / " << s.size.width() << "x" << s.size.height()
        << " px, line " << s.line.name().toStdString() << " " << s.lineWidth << ", back "
        << s.back.name().toStdString() << ", knob " << s.knob.name().toStdString() << "}";
}

// The values are matched to the members by position, so their order must follow the struct.
Snapshot snapshot(const KivaSlider &s)
{
    return {s.sliderWidth(), s.sliderMax(), s.targetPosition(), s.widthTwips(), s.size(),
            s.lineColor(), s.lineWidth(), s.backColor(), s.knobColor()};
}

// Ticks until the knob stops moving; false when it never does.
bool glideToRest(KivaSlider &s, int limit = 1000)
{
    // Ticks are called directly, so this takes no real time. Rest means that a tick left the
    // position exactly unchanged, which may be slightly short of the target; callers therefore
    // allow 5 twips.
    for (int i = 0; i < limit; ++i) {
        const float before = s.knobLeft();
        s.glideTick();
        if (s.knobLeft() == before)
            return true;
    }
    return false;
}

class KivaSliderTest : public ::testing::Test {
protected:
    KivaSlider slider;
    QStringList log;

    // 1440 twips per inch divided by 96 dots per inch gives 15. At another resolution the fatal
    // check keeps the test body from running, rather than letting every position fail.
    void SetUp() override
    {
        // Pixel positions below are chosen for 15 twips per pixel.
        ASSERT_EQ(slider.logicalDpiX(), 96);
        record(slider);
    }

    // What the slider reports, in order.
    void record(KivaSlider &s)
    {
        QObject::connect(&s, &KivaSlider::pressed, [this] { log << "pressed"; });
        QObject::connect(&s, &KivaSlider::released, [this](bool jump, int32_t seconds) {
            log << (jump ? QStringLiteral("released, jump to %1").arg(seconds) : QStringLiteral("released"));
        });
    }

    void apply(const Presets &presets) { apply(slider, presets); }
    // Values are set in the given order, and that matters: SliderValue is converted with the width
    // and maximum in force at that moment, so those two come first.
    static void apply(KivaSlider &s, const Presets &presets)
    {
        for (const auto &[name, value] : presets)
            s.SetValue(name, value);
    }

    // Builds the event by hand so that a test can choose which buttons count as held. sendEvent
    // delivers it at once, so the target can be checked right after the call.
    static void move(KivaSlider &s, int x, Qt::MouseButtons held)
    {
        const QPointF pos(x, 5);
        QMouseEvent e(QEvent::MouseMove, pos, s.mapToGlobal(pos), Qt::NoButton, held,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&s, &e);
    }
};

TEST_F(KivaSliderTest, Creation)
{
    // The set width of 5000 twips is kept, but 5000 / 15 is rounded to 333 whole pixels, and those
    // make 4995 drawn twips.
    const Snapshot expected{5000, 0, 0, 4995, QSize(333, 19), QColor(0, 255, 0), 1,
                            QColor(0, 0, 0), QColor(0, 0, 192)};
    EXPECT_EQ(snapshot(slider), expected);
    EXPECT_EQ(slider.knobLeft(), 0);
    EXPECT_EQ(slider.smoothedTarget(), 0);
    EXPECT_EQ(slider.sizeHint(), QSize(333, 19));

    // The timer is looked up by its object name, so renaming it in the widget breaks this test.
    const auto *timer = slider.findChild<QTimer *>(QStringLiteral("TimerSlider"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 20);
}

TEST_F(KivaSliderTest, SetValue)
{
    struct Case {
        const char *what;
        Presets presets;
        QString name;
        int32_t value;
        // Edits the expected snapshot. An empty function means that the call must be ignored and
        // leave every setting as it was.
        std::function<void(Snapshot &)> change;
    };
    // Colours carry red in the low byte, and a set high byte is ignored. A value becomes value /
    // maximum * width: 100 of 200 on 5000 twips gives 2500, and 60 of 240 on 5860 gives 1465. With
    // a maximum of 0 the target stays at the left end. Negative or too large numbers are dropped,
    // not clamped.
    const std::vector<Case> cases{
        {"width", {}, "SliderWidth", 5860,
         [](Snapshot &s) {
             s.sliderWidth = 5860;
             s.widthTwips = 5860;
             s.size.setWidth(391);
         }},
        {"narrower", {}, "SliderWidth", 1500,
         [](Snapshot &s) {
             s.sliderWidth = 1500;
             s.widthTwips = 1500;
             s.size.setWidth(100);
         }},
        {"line colour", {}, "LineBorderColor", 200 + 256 * 100 + 65536 * 50,
         [](Snapshot &s) { s.line = QColor(200, 100, 50); }},
        {"line width", {}, "LineBorderWidth", 3, [](Snapshot &s) { s.lineWidth = 3; }},
        {"background colour", {}, "ShapeBackFillColor", 65536 * 255,
         [](Snapshot &s) { s.back = QColor(0, 0, 255); }},
        {"knob colour", {}, "Shape1FillColor", 256 * 128,
         [](Snapshot &s) { s.knob = QColor(0, 128, 0); }},
        {"colour with a high byte", {}, "Shape1FillColor", int32_t(0x800000FF),
         [](Snapshot &s) { s.knob = QColor(255, 0, 0); }},
        {"maximum", {}, "SliderMax", 240, [](Snapshot &s) { s.sliderMax = 240; }},
        {"value", {{"SliderMax", 200}}, "SliderValue", 100, [](Snapshot &s) { s.target = 2500; }},
        {"value at the maximum", {{"SliderMax", 200}}, "SliderValue", 200,
         [](Snapshot &s) { s.target = 5000; }},
        {"value on a wider track", {{"SliderWidth", 5860}, {"SliderMax", 240}}, "SliderValue", 60,
         [](Snapshot &s) { s.target = 1465; }},
        {"value before a song length is known", {}, "SliderValue", 100, [](Snapshot &) {}},
        {"value 0 after a value", {{"SliderMax", 200}, {"SliderValue", 150}}, "SliderValue", 0,
         [](Snapshot &s) { s.target = 0; }},
        {"unknown name", {}, "SliderHeight", 100, [](Snapshot &) {}},
        {"names are case-sensitive", {}, "sliderwidth", 100, [](Snapshot &) {}},
        {"empty name", {}, "", 100, [](Snapshot &) {}},
        {"negative width", {}, "SliderWidth", -1, [](Snapshot &) {}},
        {"width beyond 16 bits", {}, "SliderWidth", 40000, [](Snapshot &) {}},
        {"maximum beyond 16 bits", {}, "SliderMax", 70000, [](Snapshot &) {}},
        {"line width 0", {}, "LineBorderWidth", 0, [](Snapshot &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KivaSlider s;
        for (const auto &[name, value] : c.presets)
            s.SetValue(name, value);
        // Taken after the preparing values, so only the effect of the one call under test has to
        // be described.
        Snapshot expected = snapshot(s);
        c.change(expected);
        s.SetValue(c.name, c.value);
        EXPECT_EQ(snapshot(s), expected);
        // SetValue only sets the target; the timer moves the knob.
        EXPECT_EQ(s.knobLeft(), 0);
    }
}

TEST_F(KivaSliderTest, MouseJumps)
{
    const QStringList press{"pressed"};
    const auto release = [](int seconds) { return QStringList{QStringLiteral("released, jump to %1").arg(seconds)}; };
    const QStringList noJump{"released"};
    struct Case {
        const char *what;
        Presets presets;
        Qt::MouseButton button;
        int pressX;
        std::optional<int> moveX;
        int releaseX;
        QStringList log;
        // The release position in twips, even outside the control: x = -10 gives -150 and x = 400
        // gives 6000.
        float target;
    };
    const Presets song{{"SliderMax", 200}};
    // The jump is target * maximum / width: x = 100 gives 1500 * 200 / 5000 = 60 seconds, and
    // positions outside the track give -6 or 240 without clamping. A zero width has no such
    // result, and 150000 * 32767 / 1 exceeds 32 bits, so both report a plain release. Other
    // buttons than the left one send no pressed signal but still jump on release.
    const std::vector<Case> cases{
        {"click without dragging", song, Qt::LeftButton, 100, {}, 100,
         press + release(60), 1500},
        {"drag", song, Qt::LeftButton, 100, 200, 200, press + release(120), 3000},
        {"released left of the control", song, Qt::LeftButton, 10, -10, -10,
         press + release(-6), -150},
        {"released right of the control", song, Qt::LeftButton, 300, 400, 400,
         press + release(240), 6000},
        {"right click is no drag", song, Qt::RightButton, 100, {}, 100,
         release(60), 1500},
        {"middle click", song, Qt::MiddleButton, 100, {}, 100, release(60), 1500},
        {"no song length yet", {}, Qt::LeftButton, 100, {}, 100,
         press + release(0), 1500},
        {"zero track width: no jump", {{"SliderMax", 200}, {"SliderWidth", 0}}, Qt::LeftButton, 0,
         {}, 10, press + noJump, 150},
        {"seconds beyond 32 bits: no jump", {{"SliderMax", 32767}, {"SliderWidth", 1}},
         Qt::LeftButton, 10000, {}, 10000, press + noJump, 150000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KivaSlider s;
        record(s);
        apply(s, c.presets);
        // The log belongs to the fixture and is shared by all rows, so it must be emptied for each
        // one.
        log.clear();

        QTest::mousePress(&s, c.button, {}, QPoint(c.pressX, 5));
        // Pressing alone moves the target, with whichever button.
        EXPECT_EQ(s.targetPosition(), c.pressX * 15.0f);
        if (c.moveX)
            move(s, *c.moveX, c.button);
        EXPECT_NO_THROW(QTest::mouseRelease(&s, c.button, {}, QPoint(c.releaseX, 5)));
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(s.targetPosition(), c.target);
    }
}

TEST_F(KivaSliderTest, OnlyTheLeftButtonDrags)
{
    QTest::mousePress(&slider, Qt::RightButton, {}, QPoint(100, 5));
    move(slider, 200, Qt::RightButton);
    EXPECT_EQ(slider.targetPosition(), 1500);
    move(slider, 200, Qt::NoButton);
    EXPECT_EQ(slider.targetPosition(), 1500);
    // The left button only has to be among those held; a second one does not stop the drag. The
    // target becomes 200 * 15 = 3000.
    move(slider, 200, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(slider.targetPosition(), 3000);
    QTest::mouseRelease(&slider, Qt::RightButton, {}, QPoint(200, 5));
}

TEST_F(KivaSliderTest, ValueAtMaximumGlidesBeyondTheTrackAndBack)
{
    // 240 of 240 on 5860 twips puts the target at the full width.
    apply({{"SliderWidth", 5860}, {"SliderMax", 240}, {"SliderValue", 240}});
    ASSERT_TRUE(glideToRest(slider));
    EXPECT_NEAR(slider.knobLeft(), 5860, 5);

    slider.SetValue("SliderValue", 0);
    ASSERT_TRUE(glideToRest(slider));
    EXPECT_NEAR(slider.knobLeft(), 0, 5);
}

TEST_F(KivaSliderTest, ValueBeforeSongLengthKeepsTheKnobAtTheLeftEnd)
{
    // The target is 2500, so passing 2000 proves that the knob has really left the left end before
    // the second half starts.
    apply({{"SliderMax", 200}, {"SliderValue", 100}});
    ASSERT_TRUE(glideToRest(slider));
    ASSERT_GT(slider.knobLeft(), 2000);

    // With the maximum back at 0 the same value no longer has a position, and the target returns
    // to 0 instead of staying at 2500.
    apply({{"SliderMax", 0}, {"SliderValue", 100}});
    ASSERT_TRUE(glideToRest(slider));
    EXPECT_NEAR(slider.knobLeft(), 0, 5);
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the slider; true would swallow it, and the widget would
        // not be painted.
        return false;
    }
};

// Waits up to timeoutMs for done, running events; true when it came.
template <typename F>
bool waitFor(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The condition is tested before the time, so something already done succeeds without any
        // wait.
        if (t.elapsed() > timeoutMs)
            return false;
        // Waiting this way keeps the event loop running, without which neither the slider's timer
        // nor its repaints would happen.
        QTest::qWait(10);
    }
    return true;
}

TEST_F(KivaSliderTest, TimerGlidesAndRepaintsOnlyWhileTheKnobMoves)
{
    PaintCounter counter;
    slider.installEventFilter(&counter);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    ASSERT_TRUE(waitFor([&] { return counter.paints > 0; }, 2000));

    // Lets the paints caused by showing the window die down before the count is taken.
    QTest::qWait(150);
    int before = counter.paints;
    QTest::qWait(150);
    EXPECT_EQ(counter.paints, before) << "repainted at rest";

    apply({{"SliderMax", 200}, {"SliderValue", 150}});
    // 150 of 200 on 5000 twips is 3750.
    ASSERT_TRUE(waitFor([&] { return std::abs(slider.knobLeft() - 3750) <= 5; }, 10000));
    EXPECT_GT(counter.paints, before);

    // Being within 5 twips is not yet rest, so the last small steps get time to finish before the
    // count.
    QTest::qWait(50);
    before = counter.paints;
    QTest::qWait(150);
    EXPECT_EQ(counter.paints, before) << "repainted after arriving";
    // At rest the timer sleeps; a new target wakes it.
    const auto *timer = slider.findChild<QTimer *>(QStringLiteral("TimerSlider"));
    EXPECT_FALSE(timer->isActive());
    // The maximum of 200 is still set, so 10 means 250 twips.
    apply({{"SliderValue", 10}});
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(waitFor([&] { return std::abs(slider.knobLeft() - 250) <= 5; }, 10000));
}

} // namespace
