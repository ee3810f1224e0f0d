/*
 * Two D-Bus adaptors that hand each call to the one MediaControls they hang on and keep no
 * playback state themselves. As its QObject children they are found when it is registered with
 * ExportAdaptors, and they die with it. Qt exports their slots and signals by name, so the
 * capitalised names are part of the bus interface and must stay as they are.
 */
#include "MprisAdaptors.h"

#include "MediaControls.h"

namespace kiva {

MprisRootAdaptor::MprisRootAdaptor(MediaControls *controls)
    : QDBusAbstractAdaptor(controls), controls_(controls)
{
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Kiva MP3 Player");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("kivamp3player");
}

void MprisRootAdaptor::Raise()
{
    controls_->raise();
}

void MprisRootAdaptor::Quit()
{
    controls_->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaControls *controls)
    : QDBusAbstractAdaptor(controls), controls_(controls)
{
    // Passes a jump on as the bus signal Seeked, still in microseconds.
    connect(controls, &MediaControls::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const { return controls_->playbackStatus(); }
bool MprisPlayerAdaptor::shuffle() const { return controls_->shuffle(); }
void MprisPlayerAdaptor::setShuffle(bool on) { controls_->setShuffle(on); }
QVariantMap MprisPlayerAdaptor::metadata() const { return controls_->metadata(); }
double MprisPlayerAdaptor::volume() const { return controls_->volume(); }
void MprisPlayerAdaptor::setVolume(double volume) { controls_->setVolume(volume); }
// Asks the player on each read, as the position is not among the announced properties.
qlonglong MprisPlayerAdaptor::position() const { return controls_->positionUs(); }
bool MprisPlayerAdaptor::canGoNext() const { return controls_->canGoNext(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return controls_->canGoPrevious(); }
bool MprisPlayerAdaptor::canPlay() const { return controls_->canPlay(); }
bool MprisPlayerAdaptor::canSeek() const { return controls_->canSeek(); }

void MprisPlayerAdaptor::Next() { controls_->next(); }
void MprisPlayerAdaptor::Previous() { controls_->previous(); }
void MprisPlayerAdaptor::Pause() { controls_->pause(); }
void MprisPlayerAdaptor::PlayPause() { controls_->playPause(); }
void MprisPlayerAdaptor::Stop() { controls_->stop(); }
void MprisPlayerAdaptor::Play() { controls_->play(); }
void MprisPlayerAdaptor::Seek(qlonglong Offset) { controls_->seek(Offset); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // Unwrapped to plain text, the form MediaControls::trackId() returns and compares with.
    controls_->setPosition(TrackId.path(), Position);
}

} // namespace kiva
