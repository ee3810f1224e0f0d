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

TEST(QtDialogs, MessageTextsShowAsWritten)
{
    QtDialogs real;
    Dialogs &dialogs = real; // as the program calls it
    QString read;
    QTimer::singleShot(0, [&read] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto *label = box->findChild<QLabel *>("qt_msgbox_label"))
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label))
                read = a->text(QAccessible::Name);
        box->reject();
    });
    dialogs.message("Möchten Sie die Änderungen in der Playliste \"/x/<b>Liste</b>.txt\" speichern?",
                    MessageButtons::YesNoCancel, "Kiva MP3Player");
    EXPECT_EQ(read, "Möchten Sie die Änderungen in der Playliste \"/x/<b>Liste</b>.txt\" speichern?");
}

} // namespace
