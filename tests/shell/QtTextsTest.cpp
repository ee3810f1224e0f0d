/*
 * Installs the German Qt translation and reads the captions that Qt itself gives a message box and
 * a file dialog. The translator has to be in place before either dialog is built, since the
 * captions are fetched while the widgets are set up.
 */
#include "shell/QtTexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace kiva;

namespace {

// Qt's own dialogs speak German, like every text of the program.
TEST(QtTexts, StandardDialogsSpeakGerman)
{
    QTranslator translator;
    ASSERT_TRUE(installGermanQtTexts(translator));

    QMessageBox box(QMessageBox::Question, "Kiva MP3Player", "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Ja");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Nein");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Abbrechen");

    QFileDialog dialog;
    // The platform's own dialog has no Qt child widgets, so the lookups below need Qt's version.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto label = [&dialog](const char *name) {
        auto *l = dialog.findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(label("lookInLabel"), "Suchen in:");
    EXPECT_EQ(label("fileNameLabel"), "Datei&name:");
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Abbrechen");

    // Later tests in the same process start without the German texts again.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
