// Feeds arbitrary bytes as a mail file through the viewer's logic (reading, repair, parts loop, names, write-back,
// HTML preparation, attachments saved as a double-click does) and through the drag formats of a drop. Stops on any
// file that appears outside the run's temporary folder and mail folder.
#include "mail/mailansicht.h"
#include "platform/dropdaten.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* aussen = nullptr;

QString lauf() { return aussen->filePath(QStringLiteral("lauf")); }
QString temp() { return lauf() + QStringLiteral("/tmp/"); }
QString post() { return lauf() + QStringLiteral("/post"); }

[[noreturn]] void falle(const QString& pfad)
{
    std::fprintf(stderr, "file outside its folder: %s\n", qPrintable(pfad));
    std::abort();
}

// Only the mail (and its ".bak") in the mail folder, only plain files in the temporary folder, nothing else.
void pruefen()
{
    QDirIterator it(aussen->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QString relativ = QDir(aussen->path()).relativeFilePath(pfad);
        if (relativ == QLatin1String("lauf") || relativ == QLatin1String("lauf/tmp") ||
            relativ == QLatin1String("lauf/post") || relativ == QLatin1String("lauf/post/m.eml") ||
            relativ == QLatin1String("lauf/post/m.eml.bak"))
            continue;
        if (relativ.startsWith(QLatin1String("lauf/tmp/")) && !relativ.mid(9).contains(u'/') && it.fileInfo().isFile() &&
            !it.fileInfo().isSymLink())
            continue;
        falle(pfad);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    aussen = new QTemporaryDir;
    QDir().mkpath(temp());
    QDir().mkpath(post());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString mail = post() + QStringLiteral("/m.eml");
    QFile::remove(mail + QStringLiteral(".bak"));
    {
        QFile f(mail);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    mailansicht::Mailansicht ansicht;
    ansicht.TempPfad = temp();
    ansicht.sMessageFileName = mail;
    const mailansicht::Anzeige a = ansicht.ChangeMail();
    for (const QString& name : a.anlagen) {
        QString fehler;
        for (const QString& pfad : ansicht.AnlageBereitstellen(name, &fehler))
            if (QFileInfo(pfad).absolutePath() + u'/' != temp())
                falle(pfad);
    }
    (void)mailansicht::HtmlDateiText(bytes);
    (void)mailansicht::RessourcenDatei(QUrl(QString::fromUtf8(bytes.left(512))), temp());
    (void)dropdaten::MailkopfLesen(bytes);
    (void)dropdaten::DateigruppenNamen(bytes, bytes.size() % 2 == 0);
    pruefen();
    QDir(temp()).removeRecursively();
    QDir().mkpath(temp());
    return 0;
}
