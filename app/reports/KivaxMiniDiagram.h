#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>

namespace kiva {

// A small bar chart of the frames per MPEG bitrate index of one song: one
// horizontal line per bitrate from 32 (bottom) to 320 kbit/s (top), whose
// length follows the frame count, with axis captions on the left. Geometry
// in twips, drawn at the screen's logical dpi and scaled with the control.
class KivaxMiniDiagram : public QWidget {
    Q_OBJECT
    // The two colours as colour values, so that a table of colour targets
    // can name them.
    Q_PROPERTY(int TextColor READ textColorNumber WRITE SetTextColor)
    Q_PROPERTY(int BackgroundColor READ backgroundColorNumber WRITE SetBackgroundColor)
public:
    static constexpr int kWidthTwips = 1470;
    static constexpr int kHeightTwips = 975;
    static constexpr int kLineStartTwips = 360;
    static constexpr int kStubEndTwips = 380;
    static constexpr int kFullLengthTwips = 940;
    static constexpr int kLines = 14;

    explicit KivaxMiniDiagram(QWidget *parent = nullptr);

    // Counters indexed by bitrate index; positions 1 to 14 are read. With no
    // frame at all every line is a stub again.
    void SetMiniDiagram(const std::array<std::int32_t, 16> &counts);
    // Colours as red + 256 × green + 65536 × blue.
    void SetTextColor(std::int32_t color);
    void SetBackgroundColor(std::int32_t color);

    // Where xLine(index) ends, in twips.
    int lineEnd(int bitrateIndex) const { return lineEnd_.at(std::size_t(bitrateIndex - 1)); }
    static int lineY(int bitrateIndex);
    QColor textColor() const { return textColor_; }
    QColor backgroundColor() const { return backColor_; }
    int textColorNumber() const { return colorNumber(textColor_); }
    int backgroundColorNumber() const { return colorNumber(backColor_); }

    // The designed size; a layout may give it more room, never less, or the
    // captions would overlap.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int colorNumber(const QColor &c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }
    void describe(const std::array<std::int32_t, 16> &counts);

    std::array<int, kLines> lineEnd_;
    QColor lineColor_{255, 255, 128};
    QColor textColor_{128, 128, 128};
    QColor backColor_{0, 0, 0};
};

} // namespace kiva
