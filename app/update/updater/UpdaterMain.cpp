// KivaMP3Update: installs a new player that the player has downloaded and
// recorded in section "Update" of its settings, then starts the player.
#include "platform/ProgramLauncher.h"
#include "platform/SettingsStore.h"
#include "update/ProgramReplace.h"
#include "update/Signature.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace kiva;

namespace {

// Empty when the new player is in place, otherwise why it was refused.
QString install(const QString &player, const QString &updated, const QString &publicKey)
{
    const QString check = verifyFile(updated, signatureOf(updated), publicKey);
    if (!check.isEmpty()) {
        removeWithSignature(updated);
        return QStringLiteral("Signatur ungültig: ") + updated + QStringLiteral(" (") + check
               + QLatin1Char(')');
    }
    const QString error = replaceProgramFile(updated, player);
    if (!error.isEmpty()) {
        removeWithSignature(updated);
        return player + QStringLiteral(" kann nicht ersetzt werden: ") + error;
    }
    QFile::remove(signatureOf(updated));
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
    const QString player = settings.get(keys::PlayerPath);
    const QString updated = settings.get(keys::PlayerPathUpdated);
    // The replacement must be a rename within the program's own directory.
    if (player.isEmpty() || updated.isEmpty()
        || QFileInfo(player).absolutePath() != QFileInfo(updated).absolutePath()) {
        err << "KivaMP3Update: keine neue Version im Programmverzeichnis angegeben" << Qt::endl;
        return 1;
    }

    int status = 0;
    const QString refused = install(player, updated, settings.get(keys::UpdatePublicKey));
    if (!refused.isEmpty()) {
        // The old program stays and starts again.
        err << "KivaMP3Update: " << refused << Qt::endl;
        status = 1;
    }
    settings.save(keys::PlayerToUpdate, QStringLiteral("0"));
    platform::DetachedLauncher launcher;
    if (!launcher.start(player, {})) {
        err << "KivaMP3Update: " << player << " kann nicht gestartet werden" << Qt::endl;
        status = 1;
    }
    return status;
}
