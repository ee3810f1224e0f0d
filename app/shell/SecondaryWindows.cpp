/*
 * Creates three small windows on demand and brings an existing one back to the front. Each show
 * method tests its QPointer, constructs the window when that is null, emits created() and then
 * calls bringBack(). The pointers go null by themselves when a window is destroyed, by its owner
 * for example, so the next call builds a new one.
 */
#include "SecondaryWindows.h"

#include "KivaMP3About.h"
#include "KivaMP3ID3.h"
#include "KivaMP3News.h"
#include "WindowPlacement.h"
#include "platform/SettingsStore.h"

namespace kiva {

namespace {

void bringBack(QWidget *w)
{
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

SecondaryWindows::SecondaryWindows(int versionMajor, int versionMinor,
                                   const platform::SettingsStore &settings,
                                   platform::Dialogs &dialogs, QWidget *owner)
    : versionMajor_(versionMajor), versionMinor_(versionMinor), settings_(settings),
      dialogs_(dialogs), owner_(owner)
{
}

// Windows without an owner would outlive the settings and dialogs they use.
SecondaryWindows::~SecondaryWindows()
{
    // A window its owner has already destroyed left a null pointer here, and deleting null does
    // nothing.
    delete about_.data();
    delete news_.data();
    delete id3_.data();
}

KivaMP3About *SecondaryWindows::showAbout()
{
    if (!about_) {
        about_ = new KivaMP3About(versionMajor_, versionMinor_, settings_.get(keys::Website), owner_);
        emit created(about_);
    }
    bringBack(about_);
    return about_;
}

KivaMP3News *SecondaryWindows::showNews()
{
    if (!news_) {
        news_ = new KivaMP3News(owner_);
        emit created(news_);
    }
    // Beside its owner and whole on the screen, not where a tall window
    // reaches below it.
    if (owner_ && !news_->isVisible())
        placeBeside(news_, owner_->frameGeometry(), owner_);
    bringBack(news_);
    return news_;
}

KivaMP3ID3 *SecondaryWindows::showId3(const QString &songPath)
{
    if (songPath.isEmpty())
        return nullptr;
    if (!id3_) {
        id3_ = new KivaMP3ID3(dialogs_, owner_);
        emit created(id3_);
    }
    bringBack(id3_);
    // Compared as strings: a different spelling of the same path counts as another song.
    if (id3_->songPath() != songPath)
        id3_->showSong(songPath);
    return id3_;
}

KivaMP3About *SecondaryWindows::about() const
{
    return about_;
}

KivaMP3News *SecondaryWindows::news() const
{
    return news_;
}

KivaMP3ID3 *SecondaryWindows::id3() const
{
    return id3_;
}

} // namespace kiva
