#pragma once

#include <QChar>
#include <QWidget>
#include <array>

class QKeyEvent;
class QLineEdit;
class QRadioButton;

namespace kiva {

class QuickSearch;
class SkinControl;

// The search window: a mode, the search text begun with the key typed in
// the playlist, OK and Cancel. Not modal; it exists only while it is open
// and destroys itself when it closes, so every opening starts afresh.
class KivaMP3QuickSearch : public QWidget {
    Q_OBJECT
public:
    KivaMP3QuickSearch(QuickSearch &search, QChar typed, QWidget *parent = nullptr);

    // Shows the window in front with the text field taking the keyboard.
    void present();

    // Until the window has had the keyboard once, keys typed elsewhere are
    // meant for its text field: they were typed before the window manager
    // passed the focus on.
    bool takesTypeAhead() const { return isVisible() && !beenActive_; }
    void typeAhead(const QKeyEvent &event);

    std::array<QRadioButton *, 3> RSearchMode{}; // "index", "fulltext", "album"
    QLineEdit *FSearchtext = nullptr;
    SkinControl *OKButton = nullptr;
    SkinControl *CancelButton = nullptr;

    // Searches with the text and the chosen mode, then closes.
    void ok();
    // Closes without searching.
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QuickSearch &search_;
    bool beenActive_ = false;
};

} // namespace kiva
