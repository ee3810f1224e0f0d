/*
 * Tests a picture-faced button and the routine that turns a face's mask colour into a window
 * region, first on small drawn images, then on a live button, and last on the program's own face
 * files. The fixture owns a parent window with one button on it and records that button's signals
 * as strings in a log and its load failures in a second list. Tests save generated faces to a
 * temporary directory, dress the button with them, send input, and compare the log, picture, size
 * and mask. Tests that rely on focus or key input first show and activate the window.
 */
#include "TempDir.h"
#include "appearance/SkinControl.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

const QRgb kMagenta = qRgb(255, 0, 255);

// A face from rows of characters: M the mask colour, m a colour next to
// it, anything else a plain grey.
QImage drawn(const QStringList &rows)
{
    // The first row sets the width, so there must be at least one row and the others must be as
    // long as it.
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QChar c = rows[y][x];
            // The near colour differs from the mask by a single step of red, so a comparison with
            // any tolerance would cut it out too.
            image.setPixel(x, y, c == 'M' ? kMagenta : c == 'm' ? qRgb(254, 0, 255) : qRgb(90, 90, 90));
        }
    return image;
}

// A face of the size with its four corner pixels cut out.
QImage face(int width, int height, QRgb body)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so it is filled before the corners
    // are set.
    image.fill(body);
    for (const QPoint p : {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, height - 1), QPoint(width - 1, height - 1)})
        image.setPixel(p, kMagenta);
    return image;
}

// The expected region is the union of the listed rectangles, and QRegion compares the area
// covered, not how it was put together. In the rounded case, row 0 is "M..M": x 1 and 2 are
// visible, which gives QRect(1, 0, 2, 1).
TEST(BuildMaskRegion, RowRunsOfVisiblePixels)
{
    const struct {
        const char *what;
        QStringList rows;
        QList<QRect> rects;
    } cases[] = {
        {"all masked", {"MMM", "MMM"}, {}},
        {"nothing masked", {"...", "..."}, {QRect(0, 0, 3, 2)}},
        {"visible, masked, visible", {".M."}, {QRect(0, 0, 1, 1), QRect(2, 0, 1, 1)}},
        {"almost the mask colour stays", {"mM."}, {QRect(0, 0, 1, 1), QRect(2, 0, 1, 1)}},
        {"rounded corners", {"M..M", "....", "M..M"},
         {QRect(1, 0, 2, 1), QRect(0, 1, 4, 1), QRect(1, 2, 2, 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QRegion expected;
        for (const QRect &r : c.rects)
            expected += r;
        const QRegion region = BuildMaskRegion(drawn(c.rows), kMagenta);
        EXPECT_EQ(region, expected);
        EXPECT_EQ(region.isEmpty(), c.rects.isEmpty());
    }
}

class SkinControlTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QWidget window;
    // The window is its parent and deletes it.
    SkinControl *b = nullptr;
    QStringList log;  // the control's events, in order
    QStringList errors;

    SkinControlTest()
    {
        window.resize(300, 100);
        b = makeSkinButton("BTest", "OK", &window);
        b->move(10, 10);
        // Makes a slot that appends a fixed name to the log. Only the pointer is captured, so the
        // name must be a string literal or otherwise outlive the connection.
        const auto note = [this](const char *event) { return [this, event] { log << event; }; };
        QObject::connect(b, &SkinControl::Click, note("Click"));
        QObject::connect(b, &SkinControl::DblClick, note("DblClick"));
        QObject::connect(b, &SkinControl::KeyDown, note("KeyDown"));
        QObject::connect(b, &SkinControl::KeyPress, note("KeyPress"));
        QObject::connect(b, &SkinControl::KeyUp, note("KeyUp"));
        QObject::connect(b, &SkinControl::MouseDown, note("MouseDown"));
        QObject::connect(b, &SkinControl::MouseMove, note("MouseMove"));
        QObject::connect(b, &SkinControl::MouseUp, note("MouseUp"));
        // The bool is formatted as a number, so the log reads "EnabledChange 0" or "EnabledChange
        // 1".
        QObject::connect(b, &SkinControl::EnabledChange, [this](bool on) { log << QStringLiteral("EnabledChange %1").arg(on); });
        QObject::connect(b, &SkinControl::imageFailed, [this](const QString &m) { errors << m; });
    }

    QString save(const QString &name, const QImage &image) const
    {
        const QString path = dir.file(name);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // BMP keeps the pixels exact; a lossy format would shift the mask colour.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // Faces 60 x 30: grey normal, blue under the mouse.
    void dress()
    {
        b->dress(save("normal.bmp", face(60, 30, qRgb(90, 90, 90))), save("over.bmp", face(60, 30, qRgb(0, 0, 200))));
    }
    QPoint onCaption() const { return b->captionRect().center(); }
    // Two rows below the top edge: under the cut corner pixels and above the caption. Both points
    // are worked out on each call, since a new face or label moves them.
    QPoint offCaption() const { return QPoint(b->width() / 2, 2); }

    void move(const QPoint &at)
    {
        // Delivered straight to the button and handled before sendEvent returns; the real pointer
        // stays where it is.
        QMouseEvent e(QEvent::MouseMove, at, b->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(SkinControlTest, TheFirstFaceSizesAndShapesTheButton)
{
    EXPECT_TRUE(b->Picture().isNull());
    // QWidget gives an empty region when no mask is set, so this means unshaped, not fully cut
    // out.
    EXPECT_TRUE(b->mask().isEmpty());
    dress();
    EXPECT_EQ(b->size(), QSize(60, 30));
    EXPECT_EQ(b->PixelColumns(), 60);
    EXPECT_EQ(b->PixelRows(), 30);
    EXPECT_FALSE(b->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(b->mask().contains(QPoint(59, 29)));
    EXPECT_TRUE(b->mask().contains(QPoint(1, 0)));
    // The caption sits a little below the middle on a face.
    EXPECT_GT(b->captionRect().center().y(), 15);

    // Later faces are drawn into the first one's shape...
    const QString square = save("square.bmp", QImage(drawn({"....", "...."}).scaled(80, 20)));
    // Grey throughout, with no mask pixel, so any cut corner seen after this still comes from the
    // first face.
    b->setImage(square);
    EXPECT_EQ(b->Picture().size(), QSize(80, 20));
    EXPECT_EQ(b->size(), QSize(60, 30));
    EXPECT_FALSE(b->mask().contains(QPoint(0, 0)));
    // ...unless every face is to shape it.
    b->setChangeMask(true);
    // The switch takes effect on the face already loaded; no further setImage is needed.
    EXPECT_EQ(b->size(), QSize(80, 20));
    EXPECT_EQ(b->mask(), QRegion(0, 0, 80, 20));

    // A face that is all mask colour leaves nothing to see or to click.
    QImage allMask(40, 20, QImage::Format_RGB32);
    allMask.fill(kMagenta);
    b->setPicture(allMask);
    // Asks whether any part of the button is left visible rather than whether the mask is empty,
    // because an empty mask is also what an unshaped widget reports.
    EXPECT_FALSE(b->mask().intersects(b->rect()));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SkinControlTest, ACaptionWiderThanTheFaceWidensItInTheMiddle)
{
    // Set before the face is loaded, because the first face fixes the button's size and has to
    // take this caption into account.
    b->setLabel("Playliste aktualisieren und noch mehr");
    dress();
    EXPECT_GT(b->width(), 60);
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
    EXPECT_EQ(b->height(), 30);
    // The ends keep their cut corners.
    EXPECT_FALSE(b->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(b->mask().contains(QPoint(b->width() - 1, 29)));
    // One pixel in from the corner is visible again. Had the whole face been stretched, say from
    // 60 to 180 wide, the cut would have grown to three pixels.
    EXPECT_TRUE(b->mask().contains(QPoint(b->width() - 2, 29)));
}

TEST_F(SkinControlTest, OverLoadsItsFaceOnceAndReportsAFaceThatCannotBeLoaded)
{
    dress();
    // The centre of the 60 x 30 face, well away from the masked corners.
    const QRgb normal = b->Picture().pixel(30, 15);
    b->setOver(true);
    EXPECT_TRUE(b->Over());
    EXPECT_EQ(b->Picture().pixel(30, 15), qRgb(0, 0, 200));
    // Written again, nothing is loaded: the file is not even looked at.
    QFile::remove(b->ImageOverPath());
    b->setOver(true);
    EXPECT_TRUE(errors.isEmpty());

    b->setOver(false);
    EXPECT_EQ(b->Picture().pixel(30, 15), normal);
    // Going from false to true does read the file again. It is gone now, so one error is reported,
    // Over still becomes true, and the normal face stays on show.
    b->setOver(true);
    EXPECT_EQ(errors, QStringList{"Fehler beim Laden von Button Bild \"" + dir.file("over.bmp") + "\"!"});
    EXPECT_TRUE(b->Over());
    EXPECT_EQ(b->Picture().pixel(30, 15), normal);

    // This file exists but holds no image, unlike the missing one above. The new path is kept even
    // though picture and size remain those of the last good face.
    const QString broken = dir.write("kaputt.bmp", "kein Bild");
    b->setImage(broken);
    EXPECT_EQ(errors.last(), "Fehler beim Laden von Button Bild \"" + broken + "\"!");
    EXPECT_EQ(b->ImagePath(), broken);
    EXPECT_EQ(b->size(), QSize(60, 30));
    EXPECT_EQ(b->Picture().pixel(30, 15), normal);
}

TEST_F(SkinControlTest, TheMouseOverTheCaptionSwapsTheFaceAndTheWindowTakesItBack)
{
    dress();
    resetHoverOnMouseMove(&window);
    move(offCaption());
    EXPECT_FALSE(b->Over());
    EXPECT_EQ(log, QStringList{"MouseMove"});
    move(onCaption());
    EXPECT_TRUE(b->Over());
    // Still the single entry from before: a move on the caption swaps the face but raises no
    // MouseMove.
    EXPECT_EQ(log, QStringList{"MouseMove"});

    // The button covers x 10 to 69 and y 10 to 39 of the window, so (200, 80) lies on bare window.
    QMouseEvent overWindow(QEvent::MouseMove, QPointF(200, 80), QPointF(200, 80), Qt::NoButton, Qt::NoButton,
                           Qt::NoModifier);
    QApplication::sendEvent(&window, &overWindow);
    EXPECT_FALSE(b->Over());
    // Leaving for a neighbouring control takes it back as well.
    move(onCaption());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    EXPECT_FALSE(b->Over());
}

TEST_F(SkinControlTest, MouseAndKeysRaiseTheirEventsInOrder)
{
    dress();
    show();
    // The cases run in order on one button: the release on the caption ends the press of the case
    // before it. On the caption, Click comes with the press and nothing with the release; beside
    // it, Click follows MouseUp. Space clicks after KeyUp, Enter while the key is still down.
    const struct {
        const char *what;
        std::function<void()> act;
        QStringList events;
    } cases[] = {
        {"click beside the caption", [&] { QTest::mouseClick(b, Qt::LeftButton, {}, offCaption()); },
         {"MouseDown", "MouseUp", "Click"}},
        {"press on the caption", [&] { QTest::mousePress(b, Qt::LeftButton, {}, onCaption()); }, {"Click"}},
        {"release on the caption", [&] { QTest::mouseRelease(b, Qt::LeftButton, {}, onCaption()); }, {}},
        {"released beside the button", [&] {
             QTest::mousePress(b, Qt::LeftButton, {}, offCaption());
             // Outside the button, so the release is reported but does not count as a click.
             QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-5, -5));
         },
         {"MouseDown", "MouseUp"}},
        {"Space", [&] { QTest::keyClick(b, Qt::Key_Space); }, {"KeyDown", "KeyPress", "KeyUp", "Click"}},
        {"Enter", [&] { QTest::keyClick(b, Qt::Key_Return); }, {"KeyDown", "KeyPress", "Click", "KeyUp"}},
        {"double click", [&] {
             // Sent as a bare event, because QTest::mouseDClick would add presses and releases of
             // its own to the log.
             QMouseEvent e(QEvent::MouseButtonDblClick, offCaption(), b->mapToGlobal(offCaption()), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(b, &e);
         },
         {"DblClick"}},
    };
    b->setFocus();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.act();
        EXPECT_EQ(log, c.events);
    }
}

TEST_F(SkinControlTest, DisabledItStillHoversButRaisesNothing)
{
    dress();
    show();
    b->setFocus();
    b->setEnabledProperty(false);
    b->setEnabledProperty(false);
    // Each write raises the event, even when the value stays the same.
    EXPECT_EQ(log, QStringList({"EnabledChange 0", "EnabledChange 0"}));
    EXPECT_FALSE(b->Enabled());
    log.clear();

    move(onCaption());
    EXPECT_TRUE(b->Over());
    move(offCaption());
    QTest::mouseClick(b, Qt::LeftButton, {}, offCaption());
    QTest::mouseClick(b, Qt::LeftButton, {}, onCaption());
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    // A screen reader's press shows for a moment and then goes through the
    // button's own click, where Click would be raised: wait for that click.
    QSignalSpy pressed(b, &QAbstractButton::clicked);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 1; }, 20000)) << "the press never clicked";
    EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();

    b->setEnabledProperty(true);
    QTest::keyClick(b, Qt::Key_Space);
    // Looks for Click among the entries, since enabling the button and the Space key log others
    // around it.
    EXPECT_TRUE(log.contains("Click"));
}

TEST_F(SkinControlTest, KeyboardAndScreenReadersReachItLikeAPushButton)
{
    auto *other = makeSkinButton("BOther", "Abbrechen", &window);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(b);
    layout->addWidget(other);
    dress();
    show();
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Backtab);
    EXPECT_TRUE(b->hasFocus());

    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "OK");
    EXPECT_TRUE(a->state().focused);
    ASSERT_NE(a->actionInterface(), nullptr);
    // Drops whatever the focus keys logged, so that the comparison below sees the accessible press
    // alone: a Click with no mouse or key events.
    log.clear();
    // The press shows for a moment before it clicks.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, 2000));
    EXPECT_EQ(log, QStringList{"Click"});
}

TEST(ButtonFaces, TheProgramsFacesAreCutOutAtTheirEnds)
{
    const ButtonFaces faces(QStringLiteral(KIVA_PROGRAM_DIR));
    const struct {
        QString normal, over;
        QSize size;
    } pairs[] = {{faces.wide, faces.wideOver, {129, 22}}, {faces.narrow, faces.narrowOver, {86, 22}}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.normal.toStdString());
        const QImage normal(p.normal);
        const QImage over(p.over);
        // A null image has no pixels to compare, so the pair is given up here.
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(over.isNull());
        EXPECT_EQ(normal.size(), p.size);
        EXPECT_EQ(over.size(), p.size);
        const QRegion shape = BuildMaskRegion(normal, kButtonMaskColor);
        EXPECT_FALSE(shape.contains(QPoint(0, 0)));
        // The last pixel, (128, 21) for the wide face and (85, 21) for the narrow one.
        EXPECT_FALSE(shape.contains(QPoint(p.size.width() - 1, p.size.height() - 1)));
        EXPECT_TRUE(shape.contains(QRect(QPoint(), p.size).center()));
        // The face under the mouse fits the first face's shape and looks
        // different.
        EXPECT_EQ(BuildMaskRegion(over, kButtonMaskColor), shape);
        // Compares contents, so it also catches both paths leading to the same picture.
        EXPECT_NE(normal, over);
    }
}

} // namespace
