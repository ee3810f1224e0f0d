// Writes the store over and over until it is killed; the test that starts it
// checks that a kill at any moment leaves a complete store behind.
#include "platform/SettingsStore.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    kiva::platform::IniSettingsStore store(QString::fromLocal8Bit(argv[1]));
    const QString payload = QStringLiteral("/musik/eins\r\n/musik/zwei, drei\r\n").repeated(200);
    for (qint64 i = 0;; ++i) {
        store.save(QStringLiteral("Settings"), QStringLiteral("UserMP3Directory"), payload);
        store.save(QStringLiteral("PreviousSongs"), QStringLiteral("Prev01"), QString::number(i));
    }
}
