#pragma once

#include <QWidget>

class QLabel;

namespace kiva {

// The about window: the program's name, version, dates and home page.
class KivaMP3About : public QWidget {
    Q_OBJECT
public:
    KivaMP3About(int versionMajor, int versionMinor, const QString &website,
                 QWidget *parent = nullptr);

    QLabel *Title = nullptr;
    QLabel *Version = nullptr;
    QLabel *Date = nullptr;
    QLabel *BeginDate = nullptr;
    QLabel *Website = nullptr;
};

} // namespace kiva
