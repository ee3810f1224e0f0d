/*
 * Looks for Qt's base catalogue under a fixed German locale and installs it only after it has
 * loaded; the translator must outlive its use.
 */
#include "QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kiva {

bool installGermanQtTexts(QTranslator &translator)
{
    if (!translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

} // namespace kiva
