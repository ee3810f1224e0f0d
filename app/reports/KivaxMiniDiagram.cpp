/*
 * Draws a small bar chart of how often each MPEG bitrate index occurs in one song.
 * SetMiniDiagram() turns the counters into line ends in twips and stores them in lineEnd_, which
 * paintEvent() later reads; the colour setters leave these ends alone. Every setter finishes with
 * update(), so nothing is drawn outside paintEvent(). All geometry stays in twips until the
 * painter's scale maps it to the widget's pixels.
 */
#include "KivaxMiniDiagram.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kiva {

namespace {

// Heights of xLine(1) to xLine(14): the lowest bitrate at the bottom.
constexpr std::array<int, KivaxMiniDiagram::kLines> kLineY{890, 830, 770, 710, 650, 590, 530,
                                                           470, 405, 345, 290, 230, 165, 100};
// kbit/s per bitrate index.
constexpr std::array<int, KivaxMiniDiagram::kLines> kKbits{32,  40,  48,  56,  64,  80,  96,
                                                           112, 128, 160, 192, 224, 256, 320};

struct Caption {
    const char *text;
    int x;
    int y;
};
// Each caption's box spans the height of its line: "64" reaches from 600 to 735, around the line
// at 650. Moving a line in kLineY means moving its caption too.
constexpr Caption kCaptions[] = {{"32", 90, 800}, {"64", 90, 600}, {"112", 30, 390},
                                 {"192", 30, 200}, {"320", 30, 35}};
// The rightmost boxes end at 90 + 255 = 345, just short of the lines, which start at 360.
constexpr int kCaptionWidth = 255;
constexpr int kCaptionHeight = 135;
// 6 points are 120 twips.
constexpr int kCaptionFontTwips = 120;
// Shape1, the chart's background.
constexpr QRect kShape{0, 0, 1455, 980};
constexpr double kLinePixels = 2;

// Red sits in the lowest byte: 8454143 is 0x80FFFF and gives red 255, green 255, blue 128. The top
// byte is ignored.
QColor fromColorNumber(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Qt asks with the names of other classes too; null leaves those to other factories.
QAccessibleInterface *chartAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(KivaxMiniDiagram::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

KivaxMiniDiagram::KivaxMiniDiagram(QWidget *parent)
    : QWidget(parent)
{
    static const bool registered = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    (void)registered;
    // The array has no initial value of its own, so it must be filled before the first paint.
    lineEnd_.fill(kStubEndTwips);
    // A picture, like a label: it shows, it takes no keys.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Bitratenverteilung"));
    setAccessibleDescription(QStringLiteral("Noch kein Lied analysiert"));
}

int KivaxMiniDiagram::lineY(int bitrateIndex)
{
    return kLineY.at(std::size_t(bitrateIndex - 1));
}

void KivaxMiniDiagram::SetMiniDiagram(const std::array<std::int32_t, 16> &counts)
{
    // The longest line belongs to the largest counter and the rest are relative to it: with a
    // maximum of 200, a count of 50 gives 940 × 50 / 200 = 235 and ends at 380 + 235 = 615.
    const std::int32_t max = *std::max_element(counts.begin() + 1, counts.begin() + 1 + kLines);
    // A song without MP3 frames (another format, or one the library could
    // not read) shows an empty chart: keeping the lines would show the song
    // before as if it were this one.
    if (max <= 0) {
        lineEnd_.fill(kStubEndTwips);
        setAccessibleDescription(QStringLiteral("Keine MP3-Frames"));
        update();
        return;
    }
    for (int b = 1; b <= kLines; ++b) {
        // Halves to even; a count below zero is no frame.
        const double r = std::nearbyint(double(kFullLengthTwips) * counts[b] / max);
        lineEnd_[std::size_t(b - 1)] = kStubEndTwips + int(std::max(0.0, r));
    }
    describe(counts);
    update();
}

void KivaxMiniDiagram::describe(const std::array<std::int32_t, 16> &counts)
{
    // Needs at least one count above zero, which the early return in SetMiniDiagram() ensures. On
    // a tie the lower bitrate is named.
    const auto top = std::max_element(counts.begin() + 1, counts.begin() + 1 + kLines);
    setAccessibleDescription(QStringLiteral("Häufigste Bitrate: %1 kbit/s")
                                 .arg(kKbits[std::size_t(top - counts.begin() - 1)]));
}

void KivaxMiniDiagram::SetTextColor(std::int32_t color)
{
    lineColor_ = textColor_ = fromColorNumber(color);
    update();
}

void KivaxMiniDiagram::SetBackgroundColor(std::int32_t color)
{
    backColor_ = fromColorNumber(color);
    update();
}

QSize KivaxMiniDiagram::sizeHint() const
{
    // 1440 twips per inch.
    return QSize(int(std::lround(kWidthTwips * logicalDpiX() / 1440.0)),
                 int(std::lround(kHeightTwips * logicalDpiY() / 1440.0)));
}

void KivaxMiniDiagram::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), backColor_);
    p.scale(width() / double(kWidthTwips), height() / double(kHeightTwips));
    p.fillRect(kShape, backColor_);

    QPen pen(lineColor_, kLinePixels);
    // A cosmetic pen keeps its width in pixels; otherwise the scale would shrink it to a fraction
    // of one.
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    for (int b = 1; b <= kLines; ++b)
        p.drawLine(QPointF(kLineStartTwips, lineY(b)), QPointF(lineEnd(b), lineY(b)));

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kCaptionFontTwips);
    p.setFont(font);
    p.setPen(textColor_);
    for (const Caption &c : kCaptions)
        p.drawText(QRectF(c.x, c.y, kCaptionWidth, kCaptionHeight), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromLatin1(c.text));
}

} // namespace kiva
