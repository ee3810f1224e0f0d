// KivaMP3Update: installs a new player that the player has downloaded and
// recorded in section "Update" of its settings, then starts the player.
#include "platform/ProgramLauncher.h"
#include "platform/SettingsStore.h"
#include "update/ProgramReplace.h"
#include "update/Signature.h"
#include "update/UpdateText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace kiva;

namespace {

// The player's section "Update" as the hand-off left it.
struct HandOff {
    QString player;
    QString updated;
    QString version;
    QString newVersion;
    QString publicKey;
};

// The replacement must be a rename within the program's own directory.
bool inProgramDirectory(const HandOff &h)
{
    return !h.player.isEmpty() && !h.updated.isEmpty()
           && QFileInfo(h.player).absolutePath() == QFileInfo(h.updated).absolutePath();
}

// Why the new player may not be checked or installed; empty when it may.
QString precondition(const HandOff &h)
{
    const QString keyText = h.publicKey.trimmed();
    if (keyText.isEmpty())
        return QStringLiteral("kein öffentlicher Schlüssel eingestellt");
    if (!parsePublicKey(keyText))
        return QStringLiteral("der eingestellte öffentliche Schlüssel ist ungültig");
    if (h.newVersion.isEmpty() || compareVersions(h.version, h.newVersion) >= 0)
        return QStringLiteral("Version \"") + h.newVersion + QStringLiteral("\" ist nicht neuer als \"")
               + h.version + QLatin1Char('"');
    return {};
}

// Empty when the new player is in place, otherwise why it was refused.
QString install(const HandOff &h)
{
    QString refused = precondition(h);
    if (refused.isEmpty()) {
        const QString check = verifyFile(h.updated, signatureOf(h.updated), *parsePublicKey(h.publicKey.trimmed()),
                                         releaseComment(kReleasePlayer, h.newVersion));
        if (!check.isEmpty())
            refused = QStringLiteral("Signatur ungültig: ") + h.updated + QStringLiteral(" (") + check
                      + QLatin1Char(')');
    }
    if (refused.isEmpty()) {
        const QString error = replaceProgramFile(h.updated, h.player);
        if (!error.isEmpty())
            refused = h.player + QStringLiteral(" kann nicht ersetzt werden: ") + error;
    }
    if (!refused.isEmpty()) {
        removeWithSignature(h.updated);
        return refused;
    }
    QFile::remove(signatureOf(h.updated));
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    platform::IniSettingsStore settings;

    if (settings.get(keys::PlayerToUpdate) != QStringLiteral("1"))
        return 0;
    const HandOff handOff{settings.get(keys::PlayerPath), settings.get(keys::PlayerPathUpdated),
                          settings.get(keys::PlayerVersion), settings.get(keys::PlayerVersionUpdated),
                          settings.get(keys::UpdatePublicKey)};

    const bool placed = inProgramDirectory(handOff);
    const QString refused = placed ? install(handOff)
                                   : QStringLiteral("keine neue Version im Programmverzeichnis angegeben");
    int status = 0;
    if (!refused.isEmpty()) {
        // The old program stays and starts again, and tells the user why.
        err << "KivaMP3Update: " << refused << Qt::endl;
        status = 1;
    }
    using platform::SettingsValue;
    const QString shown = refused.isEmpty()
                              ? QString()
                              : QStringLiteral("Fehler: Das Update wurde nicht eingespielt: ") + refused;
    settings.saveAll({SettingsValue::of(keys::PlayerToUpdate, QStringLiteral("0")),
                      SettingsValue::of(keys::UpdateError, shown)});
    // Nothing is started from a hand-off that names no player beside it.
    if (!placed)
        return status;
    platform::DetachedLauncher launcher;
    if (!launcher.start(handOff.player, {})) {
        err << "KivaMP3Update: " << handOff.player << " kann nicht gestartet werden" << Qt::endl;
        status = 1;
    }
    return status;
}
