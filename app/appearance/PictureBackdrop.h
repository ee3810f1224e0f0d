#pragma once

#include <QImage>
#include <QWidget>

namespace kiva {

// Why the picture in the file cannot be shown (no picture the program
// reads, damaged, too large to decode), in words for the user; empty when
// it can.
QString pictureProblem(const QString &path);

// A window's surface with a picture on it: drawn at its natural size from
// the top-left corner, over the background colour and under the controls.
class PictureBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit PictureBackdrop(QWidget *parent = nullptr);

    // Shows the picture in the file; "" removes it. A file that is missing
    // or no readable picture leaves the picture as it is.
    void LoadBGImage(const QString &path);
    const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
};

} // namespace kiva
