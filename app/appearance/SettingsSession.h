#pragma once

#include "platform/PlayerWindow.h"
#include "update/UpdateSchedule.h"

#include <QObject>
#include <QString>

namespace kiva {

// What the user saved in the settings window.
struct SavedSettings {
    QString playerPath;
    QString backgroundImage;  // "" for none
    QString musicDirectories; // as stored: lines separated by CR LF
    UpdateSchedule schedule;
    platform::Loudness loudness;
};

// The settings window's side that outlives the window: the announcements
// of what the user chose, which the program acts on. The window is
// destroyed on close; this is not.
class SettingsSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The values are in the store; the program takes them over. False when
    // it refused them (refusal() says why): the window then stays open.
    bool announceSaved(const SavedSettings &values)
    {
        refusal_.clear();
        emit saved(values);
        return refusal_.isEmpty();
    }
    // Called while the program takes the values over.
    void refuse(const QString &reason) { refusal_ = reason; }
    const QString &refusal() const { return refusal_; }
    // A picture to show at once, before saving; "" removes the picture.
    void showBackgroundImage(const QString &path) { emit backgroundImageChosen(path); }

signals:
    void saved(const kiva::SavedSettings &values);
    void backgroundImageChosen(const QString &path);

private:
    QString refusal_;
};

} // namespace kiva
