// A small X client for the end-to-end tests, run on the test's own display:
//   tray                  exit 0 when a tray host owns the tray selection
//   grab WID FILE         write a PNG of the window
//   findtext WID TEXT     print "x y", the centre of TEXT in the window
//                         (relative to the window), when it shows exactly once
//   findbox WID TEXT [MONOSPACE-FAMILY]
//                         the same, but print "left top width height" of
//                         the text's ink; in the fixed-pitch family given,
//                         as a widget set to it shows it, or else in the
//                         application's font
// The texts of another process's widgets are not visible to X; the caption is
// found by rendering it with the same Qt, style and fonts and looking for it.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Offset {
    int x;
    int y;
};

QImage grabWindow(const QString &idText)
{
    bool ok = false;
    const WId id = idText.toULongLong(&ok, 0);
    if (!ok || QGuiApplication::primaryScreen() == nullptr)
        return {};
    return QGuiApplication::primaryScreen()->grabWindow(id).toImage().convertToFormat(QImage::Format_RGB32);
}

int luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// Core glyph pixels must all differ from the clear gaps between glyphs by a
// clear margin, in one direction (dark on light or light on dark).
bool matchesAt(const std::vector<int> &lum, int width, int ox, int oy, const std::vector<Offset> &ink,
               const std::vector<Offset> &gaps, const std::vector<Offset> &nearGaps, int sign)
{
    constexpr int kMargin = 40;
    const auto at = [&](const Offset &o) { return sign * lum[size_t((oy + o.y) * width + ox + o.x)]; };
    const int firstGap = at(gaps.front());
    // Cheap rejection first: most places fail on the first pixels.
    for (size_t i = 0; i < ink.size(); ++i)
        if (at(ink[i]) > firstGap - kMargin)
            return false;
    int maxInk = -1000;
    for (const Offset &o : ink)
        maxInk = std::max(maxInk, at(o));
    size_t bad = 0;
    for (const Offset &o : gaps)
        if (at(o) < maxInk + kMargin)
            ++bad;
    if (bad * 100 > gaps.size()) // anti-aliasing may differ on a few pixels
        return false;
    // The background right beside the strokes as well: ink in a plain strip
    // between two lighter areas is no text.
    size_t badNear = 0;
    for (const Offset &o : nearGaps)
        if (at(o) < maxInk + kMargin / 2)
            ++badNear;
    return badNear * 5 <= nearGaps.size();
}

// inkAlpha: how covered a pixel of the drawn text must be to count as ink.
// A small fixed-pitch text has few fully covered pixels; the half covered
// ones are what tell its digits apart.
int findText(const QImage &shot, const QString &text, bool printBox, const QFont &font, int inkAlpha = 230)
{
    const QFontMetrics fm(font);
    const QRect box = fm.boundingRect(text).adjusted(-2, -2, 2, 2);
    QImage tmpl(box.size(), QImage::Format_ARGB32);
    tmpl.fill(Qt::transparent);
    {
        QPainter p(&tmpl);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(-box.left(), -box.top(), text);
    }
    std::vector<Offset> ink;
    std::vector<Offset> gaps;
    std::vector<Offset> nearGaps;
    int left = tmpl.width(), right = -1, top = tmpl.height(), bottom = -1;
    for (int y = 0; y < tmpl.height(); ++y)
        for (int x = 0; x < tmpl.width(); ++x)
            if (qAlpha(tmpl.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return 2;
    const auto clearAround = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < tmpl.width() && yy < tmpl.height()
                    && qAlpha(tmpl.pixel(xx, yy)) > 0)
                    return false;
            }
        return true;
    };
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const int a = qAlpha(tmpl.pixel(x, y));
            if (a >= inkAlpha)
                ink.push_back({x - left, y - top});
            else if (a == 0 && clearAround(x, y))
                gaps.push_back({x - left, y - top});
            else if (a == 0)
                nearGaps.push_back({x - left, y - top});
        }
    if (ink.empty() || gaps.empty())
        return 2;
    const int tw = right - left + 1;
    const int th = bottom - top + 1;

    std::vector<int> lum(size_t(shot.width()) * size_t(shot.height()));
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            lum[size_t(y * shot.width() + x)] = luminance(line[x]);
    }
    std::vector<Offset> found;
    for (int sign : {1, -1})
        for (int oy = 0; oy + th <= shot.height(); ++oy)
            for (int ox = 0; ox + tw <= shot.width(); ++ox)
                if (matchesAt(lum, shot.width(), ox, oy, ink, gaps, nearGaps, sign))
                    found.push_back({ox + tw / 2, oy + th / 2});
    // Neighbouring offsets of one caption match as well: one place is a
    // cluster of matches a few pixels apart.
    std::vector<std::vector<Offset>> places;
    for (const Offset &f : found) {
        auto near = std::find_if(places.begin(), places.end(), [&](const std::vector<Offset> &p) {
            return std::abs(p.front().x - f.x) <= 4 && std::abs(p.front().y - f.y) <= 4;
        });
        if (near == places.end())
            places.push_back({f});
        else
            near->push_back(f);
    }
    if (places.size() != 1) {
        QTextStream err(stderr);
        err << "findtext: " << places.size() << " places show \"" << text << "\":";
        for (const auto &p : places)
            err << ' ' << p.front().x << ',' << p.front().y;
        err << '\n';
        return 1;
    }
    const std::vector<Offset> &place = places.front();
    const Offset centre = place[place.size() / 2];
    if (printBox)
        QTextStream(stdout) << centre.x - tw / 2 << ' ' << centre.y - th / 2 << ' ' << tw << ' ' << th << '\n';
    else
        QTextStream(stdout) << centre.x << ' ' << centre.y << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("tray"))
        return QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1;
    if (args.size() == 4 && args[1] == QLatin1String("grab")) {
        const QImage shot = grabWindow(args[2]);
        return !shot.isNull() && shot.save(args[3], "PNG") ? 0 : 1;
    }
    if (args.size() == 4 && args[1] == QLatin1String("findtext")) {
        const QImage shot = grabWindow(args[2]);
        return shot.isNull() ? 2 : findText(shot, args[3], false, QApplication::font());
    }
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("findbox")) {
        QFont font = QApplication::font();
        if (args.size() == 5) {
            QFont family(args[4]);
            family.setStyleHint(QFont::Monospace);
            font = family.resolve(font); // the rest as the widget inherits it
        }
        const QImage shot = grabWindow(args[2]);
        return shot.isNull() ? 2 : findText(shot, args[3], true, font, args.size() == 5 ? 160 : 230);
    }
    std::fputs("usage: tray | grab WID FILE | findtext WID TEXT | findbox WID TEXT [FAMILY]\n", stderr);
    return 2;
}
