#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "platform/win32/verknuepfung.h"
#endif

namespace shell {

namespace {

QString mitTrenner(const QString& ordner)
{
    if (ordner.isEmpty())
        return {};
    QString pfad = QDir::toNativeSeparators(ordner);
    if (!pfad.endsWith(QDir::separator()))
        pfad += QDir::separator();
    return pfad;
}

// Quoting of one Exec argument: always quoted, so no reserved character can split or expand it; inside the
// quotes only " ` $ \ are escaped.
QString execArgument(const QString& argument)
{
    QString ergebnis = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            ergebnis += u'\\';
        ergebnis += c;
    }
    ergebnis += u'"';
    // A literal percent sign would otherwise start a field code.
    ergebnis.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return ergebnis;
}

// The escapes of a string value; they apply to the whole line, after the quoting above.
QString wertEscapen(const QString& wert)
{
    QString ergebnis;
    ergebnis.reserve(wert.size());
    for (qsizetype i = 0; i < wert.size(); ++i) {
        const QChar c = wert.at(i);
        if (c == u'\\')
            ergebnis += QStringLiteral("\\\\");
        else if (c == u'\n')
            ergebnis += QStringLiteral("\\n");
        else if (c == u'\t')
            ergebnis += QStringLiteral("\\t");
        else if (c == u'\r')
            ergebnis += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            ergebnis += QStringLiteral("\\s");
        else
            ergebnis += c;
    }
    return ergebnis;
}

} // namespace

QString DesktopEintrag(const Verknuepfung& v)
{
    QString name = v.beschreibung;
    if (name.trimmed().isEmpty())
        name = QFileInfo(v.ziel).completeBaseName();
    QStringList exec{execArgument(v.ziel)};
    for (const QString& a : v.argumente)
        exec << execArgument(a);
    exec << QStringLiteral("%F");

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + wertEscapen(name) + u'\n';
    if (!v.beschreibung.isEmpty())
        text += QStringLiteral("Comment=") + wertEscapen(v.beschreibung) + u'\n';
    text += QStringLiteral("Exec=") + wertEscapen(exec.join(u' ')) + u'\n';
    if (!v.arbeitsordner.isEmpty())
        text += QStringLiteral("Path=") + wertEscapen(v.arbeitsordner) + u'\n';
    if (!v.iconDatei.isEmpty() && v.iconIndex >= 0)
        text += QStringLiteral("Icon=") + wertEscapen(v.iconDatei) + u'\n';
    text += QStringLiteral("MimeType=application/pdf;message/rfc822;\nTerminal=false\n");
    return text;
}

#ifdef Q_OS_WIN

QString SpezialOrdner(int csidl)
{
    const std::wstring ordner = win32::SpezialOrdner(csidl);
    return ordner.empty() ? QString() : mitTrenner(QString::fromStdWString(ordner));
}

QString SendenAnOrdner()
{
    return QString::fromStdWString(win32::SendenAnOrdner());
}

QString VerknuepfungsDateiname()
{
    return QStringLiteral("AblavoTIRVO.lnk");
}

bool VerknuepfungErstellen(const QString& linkDatei, const Verknuepfung& v)
{
    QStringList teile;
    for (const QString& a : v.argumente)
        teile << (a.contains(u' ') ? u'"' + a + u'"' : a);
    win32::Verknuepfung link;
    link.ziel = QDir::toNativeSeparators(v.ziel).toStdWString();
    link.argumente = teile.join(u' ').toStdWString();
    link.arbeitsordner = QDir::toNativeSeparators(v.arbeitsordner).toStdWString();
    link.beschreibung = v.beschreibung.toStdWString();
    link.iconDatei = v.iconDatei.toStdWString();
    link.iconIndex = v.iconIndex;
    return win32::VerknuepfungSchreiben(QDir::toNativeSeparators(linkDatei).toStdWString(), link) == 0;
}

#else

QString SpezialOrdner(int csidl)
{
    switch (csidl) {
    case 0:
        return mitTrenner(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS:
        // There are no documents shared by all users; the user's own documents are where such files are looked for.
        return mitTrenner(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case 26: // application data
    case 28: // local application data
    case CSIDL_COMMON_APPDATA:
        // The system-wide data folders are not writable for users; the program writes below this folder.
        return mitTrenner(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case CSIDL_WINDOWS:
        return mitTrenner(QDir::rootPath());
    case 39:
        return mitTrenner(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    default:
        return {};
    }
}

QString SendenAnOrdner()
{
    QString ordner = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
    while (ordner.size() > 1 && ordner.endsWith(QDir::separator()))
        ordner.chop(1);
    return ordner;
}

QString VerknuepfungsDateiname()
{
    return QStringLiteral("AblavoTIRVO.desktop");
}

bool VerknuepfungErstellen(const QString& linkDatei, const Verknuepfung& verknuepfung)
{
    if (linkDatei.isEmpty() || verknuepfung.ziel.isEmpty())
        return false;
    // The folder of the user's desktop entries does not exist before the first one is written.
    QDir().mkpath(QFileInfo(linkDatei).absolutePath());
    QSaveFile datei(linkDatei);
    if (!datei.open(QIODevice::WriteOnly))
        return false;
    datei.write(DesktopEintrag(verknuepfung).toUtf8());
    return datei.commit();
}

#endif

} // namespace shell
