#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kiva {

class UpdateSession;

// The update window "Kiva MP3 Update": a view of the core's update session.
// Closing it in any way ends a running download and resets the session; the
// window is destroyed then.
class KivaMP3Update : public QWidget {
    Q_OBJECT
public:
    explicit KivaMP3Update(UpdateSession &session, QWidget *parent = nullptr);
    ~KivaMP3Update() override;

    QLabel *Label1 = nullptr;
    QPushButton *BStart = nullptr;
    QPushButton *BCancel = nullptr;
    QLabel *FLog = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *ProgressInfo = nullptr;
    QLabel *ProgressPercent = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *FTest = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showProgress(qint64 value, qint64 maximum);

    UpdateSession &session_;
};

} // namespace kiva
