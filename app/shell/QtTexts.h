#pragma once

class QTranslator;

namespace kiva {

// Loads Qt's own German texts (standard buttons, file dialogs) into
// translator and installs it, so that Qt's dialogs speak the program's
// language whatever the user's locale. False when they are not installed;
// Qt then stays English.
bool installGermanQtTexts(QTranslator &translator);

} // namespace kiva
