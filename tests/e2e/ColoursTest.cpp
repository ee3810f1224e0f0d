// The built program in a real X session with a colour preset of the user's
// and a background picture: a picture of the main window shows both.
#include "XSession.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace kiva::e2e;

namespace {

// Allows each channel to be off by 2 and ignores alpha: 250 120 20 matches 252 118 20, but not 253
// 120 20.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
           && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

int countNear(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixel(x, y), colour);
    // Each matching pixel added 1, since a bool counts as 0 or 1 in the sum.
    return n;
}

} // namespace

TEST(Colours, ThePresetAndTheBackgroundPictureShowInTheMainWindow)
{
    // Locals go in reverse order, so the program object is destroyed before its home and the
    // session it runs in.
    XSession x(true);
    ASSERT_EQ(str(x.error()), "");
    JukeboxHome home(x, 2, 30.0);

    // Narrower than the window's margin and taller than the window: its
    // colour runs down the left edge.
    const QRgb pictureColour = qRgb(250, 120, 20);
    const QString picture = home.root + QStringLiteral("/bild.png");
    QImage strip(6, 2000, QImage::Format_RGB32);
    // A QImage made from a size alone holds undefined pixels until it is filled.
    strip.fill(pictureColour);
    ASSERT_TRUE(strip.save(picture));
    // This colour and the next repeat Preset7/Background and Preset7/DisplayBackground below;
    // change them together.
    const QRgb background = qRgb(20, 60, 140);
    const QRgb display = qRgb(60, 0, 80);
    // Written before the program is started, so that the preset and the picture's path are in
    // place when it comes up.
    home.writeSettings({{QStringLiteral("Settings/ActivePreset"), QStringLiteral("7")},
                        {QStringLiteral("Settings/BGImagePath"), picture},
                        {QStringLiteral("Preset7/PresetName"), QStringLiteral("Abend")},
                        {QStringLiteral("Preset7/Text"), QStringLiteral("255 255 255")},
                        {QStringLiteral("Preset7/Background"), QStringLiteral("020 060 140")},
                        {QStringLiteral("Preset7/FieldText"), QStringLiteral("010 010 010")},
                        {QStringLiteral("Preset7/FieldBackground"), QStringLiteral("230 230 180")},
                        {QStringLiteral("Preset7/ButtonText"), QStringLiteral("255 255 000")},
                        {QStringLiteral("Preset7/ButtonBackground"), QStringLiteral("192 192 192")},
                        {QStringLiteral("Preset7/DisplayTextBright"), QStringLiteral("255 128 000")},
                        {QStringLiteral("Preset7/DisplayTextDark"), QStringLiteral("128 064 000")},
                        {QStringLiteral("Preset7/DisplayBackground"), QStringLiteral("060 000 080")}});

    Jukebox app(x, home, {});
    ASSERT_TRUE(app.started());
    const std::optional<WindowId> main = app.waitForMainWindow(kStartMs);
    ASSERT_TRUE(main.has_value());
    // Moves the pointer to the screen's corner so that it does not rest on a control and alter its
    // look.
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});

    const QString shot = QStringLiteral(E2E_OUTPUT_DIR "/e2e-preset.png");
    QImage image;
    // Every try takes a new picture and leaves it in image, which the pixel counts below then
    // read. A failed grab or an unreadable file just means another try. The null check must come
    // before the pixel reads. Column 2 lies inside the 6 pixel strip, while the column near the
    // right edge must show the plain background.
    const auto shows = [&] {
        if (!x.helper({QStringLiteral("grab"), QString::number(*main), shot}).ok())
            return false;
        image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        return !image.isNull() && near(image.pixel(2, image.height() / 2), pictureColour)
               && near(image.pixel(image.width() - 2, image.height() / 2), background);
    };
    ASSERT_TRUE(waitUntil(shows, kUiMs)) << "see " << str(shot);
    // The display panel and the fields take their colours too.
    EXPECT_GT(countNear(image, display), 2000);
    // The colour is Preset7/FieldBackground; the count is only a lower bound, so the exact layout
    // does not matter.
    EXPECT_GT(countNear(image, qRgb(230, 230, 180)), 5000);
}
