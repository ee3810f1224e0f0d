#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace kiva {

// The news window: the version history, read-only.
class KivaMP3News : public QWidget {
    Q_OBJECT
public:
    explicit KivaMP3News(QWidget *parent = nullptr);

    QPlainTextEdit *FHistory = nullptr;
};

} // namespace kiva
