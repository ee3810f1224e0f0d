// Draws the program's button faces into the directory given: a wide and a
// narrow face, each normal and under the mouse, as 24-bit bitmaps. Rounded
// ends in the mask colour magenta make the buttons visibly not rectangular.
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Look {
    Rgb top;
    Rgb bottom;
    Rgb border;
};

// Signed distance of a pixel's centre from the edge of a rounded
// rectangle: negative inside.
double edgeDistance(int x, int y, int width, int height, double radius)
{
    const double px = x + 0.5 - width / 2.0;
    const double py = y + 0.5 - height / 2.0;
    const double qx = std::abs(px) - (width / 2.0 - radius);
    const double qy = std::abs(py) - (height / 2.0 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

QImage face(int width, int height, const Look &look)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    const double radius = height / 2.0 - 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = edgeDistance(x, y, width, height, radius);
            if (d > 0)
                continue;
            // A darker body towards the bottom, a lighter rim along the edge.
            Rgb c = mix(look.top, look.bottom, double(y) / (height - 1));
            if (d > -1.6)
                c = look.border;
            else if (d > -2.6)
                c = mix(look.border, c, 0.6);
            image.setPixel(x, y, qRgb(int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b))));
        }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: make_button_faces DIRECTORY\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Nearly black bodies, so that the default olive caption and any
    // lighter one stand out clearly; the face under the mouse has a warm
    // rim.
    const Look normal{{40, 42, 50}, {12, 13, 16}, {120, 126, 140}};
    const Look over{{48, 50, 62}, {18, 19, 26}, {232, 182, 64}};
    const struct {
        const char *name;
        int width;
        const Look &look;
    } faces[] = {{"Button129x22.bmp", 129, normal},
                 {"Button129x22over.bmp", 129, over},
                 {"Button86x22.bmp", 86, normal},
                 {"Button86x22over.bmp", 86, over}};
    for (const auto &f : faces) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(f.name);
        if (!face(f.width, 22, f.look).save(path, "BMP")) {
            std::fprintf(stderr, "make_button_faces: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
