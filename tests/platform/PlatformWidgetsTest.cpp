// The real message box and tray icon show names as they are written.
#include "platform/QtDialogs.h"
#include "platform/SystemTrayIcon.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kiva::platform;

namespace {

// What a tooltip shows of its text: Qt reads a text that looks like markup
// as markup.
QString shownAsToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

TEST(SystemTrayIcon, ToolTipsShowTheNameAsWritten)
{
    for (const QString name : {"Kiva MP3 Player!: <b>Fett<br>schief", "Kiva MP3 Player!: a &lt; b",
                               "Kiva MP3 Player!: Rock & Roll", "Kiva MP3 Player!"})
        EXPECT_EQ(shownAsToolTip(SystemTrayIcon::plainToolTip(name)), name);
}

// What a message box of the real dialogs shows: its title, and its text as
// a screen reader reads it. The box is closed as soon as it is up.
struct ShownBox {
    QString title;
    QString text;
};

ShownBox showMessage(const QString &text, const QString &title)
{
    QtDialogs real;
    Dialogs &dialogs = real; // as the program calls it
    ShownBox shown;
    QTimer::singleShot(0, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown.title = box->windowTitle();
        if (auto *label = box->findChild<QLabel *>("qt_msgbox_label"))
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label))
                shown.text = a->text(QAccessible::Name);
        box->reject();
    });
    dialogs.message(text, MessageButtons::YesNoCancel, title);
    return shown;
}

TEST(QtDialogs, MessageTextsShowAsWritten)
{
    const ShownBox shown = showMessage(
        "Möchten Sie die Änderungen in der Playliste \"/x/<b>Liste</b>.txt\" speichern?", "Kiva MP3Player");
    EXPECT_EQ(shown.text, "Möchten Sie die Änderungen in der Playliste \"/x/<b>Liste</b>.txt\" speichern?");
}

// A box without a title of its own carries the program's name.
TEST(QtDialogs, MessageTitles)
{
    for (const auto &[given, shown] : {std::pair<QString, QString>{"Kiva MP3Player", "Kiva MP3Player"},
                                       std::pair<QString, QString>{QString(), "KivaMP3Player"}})
        EXPECT_EQ(showMessage("Fehler", given).title, shown) << given.toStdString();
}

} // namespace
