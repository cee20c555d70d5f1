#pragma once

class QCoreApplication;

// The program speaks German on every platform, whatever the system's language: Qt's own texts (standard
// buttons, file dialogs, context menus of text fields) come from Qt's German translation, dates and numbers
// take the German form.
namespace sprache {

// Installs Qt's German translation, looked for in the folder "translations" beside the program (where a
// Windows installation carries it), then in Qt's own translations folder, and makes German (Germany) the
// default locale. A missing translation leaves Qt's English texts and is reported once on the error output.
void DeutschEinrichten(QCoreApplication& anwendung);

} // namespace sprache
