/*
 * Hands files and addresses to the system and holds the one opener the process uses. oeffner() and
 * OeffnerEinsetzen both work on the static pointer in dienst(), which starts with the system's
 * implementation. That implementation uses the shell on Windows, and Qt's desktop services and the
 * D-Bus portal elsewhere. The recording opener only appends to its list and returns fixed or
 * preset answers.
 */
#include "platform/oeffnen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QProcess>
#include <windows.h>
#include <shellapi.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
#endif

namespace {

class SystemOeffner final : public Dateioeffner
{
public:
    Ergebnis Oeffnen(const QString& pfad) override
    {
#ifdef Q_OS_WIN
        const auto r = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(pfad).utf16()),
                          nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteW returns a number dressed as a handle: above 32 means success, anything
        // else is an error code. A missing file (2) therefore ends as Fehler, a type without a
        // program as KeinProgramm.
        if (r > 32)
            return Ergebnis::Geoeffnet;
        return r == SE_ERR_NOASSOC ? Ergebnis::KeinProgramm : Ergebnis::Fehler;
#else
        // The desktop's opener tells no cause; a file it cannot open has no program of its own here.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(pfad)) ? Ergebnis::Geoeffnet : Ergebnis::KeinProgramm;
#endif
    }

    bool OeffnenMit(const QString& pfad) override
    {
#ifdef Q_OS_WIN
        return QProcess::startDetached(QStringLiteral("rundll32.exe"),
                                       {QStringLiteral("shell32.dll,OpenAs_RunDLL ") + QDir::toNativeSeparators(pfad)},
                                       QFileInfo(pfad).absolutePath());
#else
        // The desktop portal asks the user for the program.
        QFile datei(pfad);
        // The portal is given an open descriptor instead of a path, so the file must be readable
        // by this process.
        if (!datei.open(QIODevice::ReadOnly))
            return false;
        QDBusMessage aufruf = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
        // QDBusUnixFileDescriptor duplicates the descriptor, so datei may close its own at the end
        // of the method.
        aufruf << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(datei.handle()))
               << QVariantMap{{QStringLiteral("ask"), true}};
        // Blocks the calling thread for up to 5 seconds. A reply means that the portal took the
        // request, not that the user has picked a program; an error or a timeout gives false.
        const QDBusMessage antwort = QDBusConnection::sessionBus().call(aufruf, QDBus::Block, 5000);
        return antwort.type() == QDBusMessage::ReplyMessage;
#endif
    }

    bool AdresseOeffnen(const QUrl& adresse) override { return QDesktopServices::openUrl(adresse); }
};

std::unique_ptr<Dateioeffner>& dienst()
{
    static std::unique_ptr<Dateioeffner> d = std::make_unique<SystemOeffner>();
    return d;
}

} // namespace

Dateioeffner& oeffner()
{
    return *dienst();
}

void OeffnerEinsetzen(std::unique_ptr<Dateioeffner> neu)
{
    // Null brings back the system's opener, so oeffner() can always dereference the pointer. The
    // previous opener is destroyed here, and references obtained from oeffner() before this call
    // must not be used afterwards.
    dienst() = neu ? std::move(neu) : std::make_unique<SystemOeffner>();
}

Dateioeffner::Ergebnis AufzeichnenderOeffner::Oeffnen(const QString& pfad)
{
    Aufrufe << QStringLiteral("oeffnen:") + pfad;
    return Antwort;
}

bool AufzeichnenderOeffner::OeffnenMit(const QString& pfad)
{
    Aufrufe << QStringLiteral("oeffnenMit:") + pfad;
    return true;
}

bool AufzeichnenderOeffner::AdresseOeffnen(const QUrl& adresse)
{
    Aufrufe << QStringLiteral("adresse:") + adresse.toString();
    return true;
}
