/*
 * Turns a received command line into the PDF and mail paths that are new to the work lists.
 * ZweiteInstanzAuswerten refuses REGSERVER calls first, then takes the parameters from
 * DateiParameter, completes relative names and sorts them by ending. Nothing here changes the
 * caller's lists.
 */
#include "app/startparameter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>


QStringList DateiParameter(const Kommandozeile& kommandozeile)
{
    QStringList parameter;
    if (!kommandozeile.argumente.isEmpty()) {
        // Starts at 1 to pass over the program path. A list holding only that path gives no
        // parameters and does not fall back to the text.
        for (qsizetype i = 1; i < kommandozeile.argumente.size(); ++i) {
            if (!kommandozeile.argumente.at(i).isEmpty())
                parameter << kommandozeile.argumente.at(i);
        }
        return parameter;
    }
    parameter = ParameterListe(kommandozeile.text);
    if (!parameter.isEmpty())
        parameter.removeFirst();
    return parameter;
}

bool IstRegserverAufruf(const Kommandozeile& kommandozeile)
{
    const QString wort = QStringLiteral("REGSERVER");
    // Either form may be the only one filled, so both are searched. A folder or file name
    // containing the word counts as well.
    if (kommandozeile.text.toUpper().contains(wort))
        return true;
    for (const QString& a : kommandozeile.argumente) {
        if (a.toUpper().contains(wort))
            return true;
    }
    return false;
}

namespace {

QString endungGross(const QString& pfad)
{
    // Only the file name is searched, so a dot in a folder does not count: "a.b/brief" has no
    // ending, "a.b/brief.alt.pdf" gives ".PDF".
    const QString name = QFileInfo(pfad).fileName();
    const qsizetype punkt = name.lastIndexOf(u'.');
    return punkt < 0 ? QString() : name.mid(punkt).toUpper();
}

QSet<QString> schluessel(const QStringList& liste)
{
    QSet<QString> menge;
    menge.reserve(liste.size());
    for (const QString& p : liste)
        menge.insert(p.toCaseFolded());
    return menge;
}

} // namespace

Uebernahme ZweiteInstanzAuswerten(const Kommandozeile& kommandozeile, const QStringList& pdfListe,
                                  const QStringList& mailListe)
{
    Uebernahme ergebnis;
    if (IstRegserverAufruf(kommandozeile))
        return ergebnis;

    QSet<QString> pdfs = schluessel(pdfListe);
    QSet<QString> mails = schluessel(mailListe);
    const QDir ordner(kommandozeile.arbeitsordner);
    for (QString p : DateiParameter(kommandozeile)) {
        // Completed before the comparison, because the lists hold full paths. Without a sender's
        // folder the name stays relative, as it would otherwise be resolved against this process's
        // own folder.
        if (!kommandozeile.arbeitsordner.isEmpty() && QDir::isRelativePath(p))
            p = QDir::toNativeSeparators(ordner.absoluteFilePath(p));
        const QString endung = endungGross(p);
        if (endung == QLatin1String(".PDF") && QFileInfo(p).isFile() && !pdfs.contains(p.toCaseFolded())) {
            // Also stops repeats within one command line: of "A.pdf" and "a.PDF" only the first is
            // taken.
            pdfs.insert(p.toCaseFolded());
            ergebnis.pdfs << p;
        }
        if (endung == QLatin1String(".EML") && !mails.contains(p.toCaseFolded())) {
            mails.insert(p.toCaseFolded());
            ergebnis.mails << p;
        }
    }
    return ergebnis;
}

Qt::Key MausradTaste(int winkelY)
{
    // An angle of 120 gives Up, -120 gives Down; 0 also counts as Down.
    return winkelY > 0 ? Qt::Key_Up : Qt::Key_Down;
}
