// Mails fetched from the test dovecot (IMAP and POP3, clear, STARTTLS and implicit TLS) into the fetch folder:
// exactly the server's bytes, each message once, deletion on the server only after the file is complete, and no
// loss or double after a fetch that stops between its steps.
#include "mail/abrufsteuerung.h"
#include "mail/mailabruf.h"
#include "platform/geheimnisse.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/mailtest.h"
#include "tests/testsupport/programmsteuerung.h"
#include "tests/testsupport/testumgebung.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <numeric>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


// Puts numbered messages into the test mailbox, runs the fetch and compares the folder with the
// bytes that went in. nachricht builds a message from its number, fuellen stores a range, abrufen
// runs the fetch with m_buch as its book, and imOrdner and nachrichten deliver both sides of the
// comparison in the same order. Tests that need a stored account call kontoSpeichern, which also
// closes the test's database; those with the running program then call programmStarten. Abbrecher
// and ZaehlendesAbrufbuch sit between the fetch and its server or its book.
Q_DECLARE_METATYPE(mailtransport::Protokoll)
Q_DECLARE_METATYPE(mailabruf::Haltepunkt)

namespace {

// The number goes into minute, sender, subject and Message-ID, so messages with different numbers
// differ in their bytes: 65 gives 10:05, erika65 and "Schaden 65". The line with the umlaut is
// appended as raw bytes after toLatin1, which keeps it a single byte 0xE4.
QByteArray nachricht(int nr)
{
    // CR LF as on the wire; a line starting with a dot (dot-stuffed by POP3) and 8-bit bytes outside MIME.
    return QStringLiteral("Date: Mon, 21 Dec 2026 10:%1:00 +0000\r\nFrom: Erika Muster <erika%2@kunde.example>\r\n"
                          "Subject: Schaden %2\r\nMessage-ID: <abruf%2@kunde.example>\r\n\r\nZeile eins\r\n.Punkt am "
                          "Anfang\r\n..zwei\r\n")
               .arg(nr % 60, 2, 10, QLatin1Char('0'))
               .arg(nr)
               .toLatin1()
           + QByteArray("Umlaut \xe4 ohne Zeichensatz\r\n");
}

// Both ends are included. The list is sorted by bytes because the files' order in the folder says
// nothing about the messages' order; as it is a list and not a set, a message stored twice makes
// the comparison with imOrdner fail.
QList<QByteArray> nachrichten(int von, int bis)
{
    QList<QByteArray> liste;
    for (int nr = von; nr <= bis; ++nr)
        liste << nachricht(nr);
    std::sort(liste.begin(), liste.end());
    return liste;
}

// One connection at a time forwarded to the server at `ziel`, cut once `grenze` bytes have come from the server:
// a connection that drops in the middle of a message.
class Abbrecher
{
public:
    // Binds to port 0 on the loopback address, so the system picks a free port, and reads that
    // port back with getsockname. The thread starts last, when socket, pipe and port are ready for
    // it.
    Abbrecher(int ziel, qint64 grenze) : m_ziel(ziel), m_grenze(grenze)
    {
        m_horcher = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (::bind(m_horcher, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 || ::listen(m_horcher, 4) != 0
            || ::getsockname(m_horcher, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0 || ::pipe(m_halt) != 0)
            qFatal("Abbrecher: %s", std::strerror(errno));
        m_port = ntohs(adresse.sin_port);
        m_faden = std::thread([this] { weiterleiten(); });
    }
    // Closing the write end of the pipe wakes the thread from poll, whether it is waiting for a
    // connection or forwarding one.
    ~Abbrecher()
    {
        ::close(m_halt[1]);
        // The thread still polls the other descriptors until it ends, so they may be closed only
        // after the join.
        m_faden.join();
        ::close(m_halt[0]);
        ::close(m_horcher);
    }
    int Port() const { return m_port; }

private:
    // false when the test ends.
    bool warten(std::initializer_list<int> fds, std::vector<bool>& lesbar) const
    {
        // The pipe's read end takes index 0 and the given descriptors follow, so lesbar has the
        // order of fds: with {kunde, server}, p[1] becomes lesbar[0] and p[2] becomes lesbar[1].
        std::vector<pollfd> p{{m_halt[0], POLLIN, 0}};
        for (int fd : fds)
            p.push_back({fd, POLLIN, 0});
        // Waits without a time limit; a signal that interrupts poll only starts the wait again.
        while (::poll(p.data(), p.size(), -1) < 0 && errno == EINTR) {
        }
        // Any event counts as readable, a hangup or an error too: the read that follows then
        // returns 0 or -1 and ends the connection.
        lesbar.clear();
        for (size_t i = 1; i < p.size(); ++i)
            lesbar.push_back(p[i].revents != 0);
        // Nothing is ever written into the pipe, so an event on it can only come from the
        // destructor closing the other end.
        return p[0].revents == 0;
    }
    // Runs in its own thread. The outer loop takes the next client once the previous connection is
    // closed, the inner loop copies in both directions until one side ends, the limit is reached
    // or the destructor calls a halt.
    void weiterleiten()
    {
        std::vector<bool> lesbar;
        while (warten({m_horcher}, lesbar)) {
            const int kunde = ::accept4(m_horcher, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in adresse{};
            adresse.sin_family = AF_INET;
            adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            adresse.sin_port = htons(static_cast<uint16_t>(m_ziel));
            // Counted anew for each connection, and only for bytes from the server; what the
            // client sends does not use up the limit.
            qint64 gekommen = 0;
            if (kunde >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0) {
                char puffer[16384];
                bool offen = true;
                while (offen && warten({kunde, server}, lesbar)) {
                    if (lesbar[0]) {
                        const ssize_t n = ::read(kunde, puffer, sizeof puffer);
                        // End of data, a read error and an incomplete write all end the
                        // connection.
                        offen = n > 0 && ::write(server, puffer, static_cast<size_t>(n)) == n;
                    }
                    if (offen && lesbar[1]) {
                        // Reads no more than is left up to the limit, so the client never gets a
                        // byte beyond it. With a limit of 1503000 and 1490944 bytes already
                        // forwarded, at most 12056 are read instead of 16384.
                        const ssize_t n = ::read(server, puffer, static_cast<size_t>(std::min<qint64>(sizeof puffer, m_grenze - gekommen)));
                        offen = n > 0 && ::write(kunde, puffer, static_cast<size_t>(n)) == n;
                        // A failed read returns -1 and must not lower the count.
                        gekommen += std::max<ssize_t>(n, 0);
                        // Leaves the loop as soon as the limit is reached, before a read with
                        // length 0 could happen.
                        offen = offen && gekommen < m_grenze;
                    }
                }
            }
            ::close(server);
            // This close is what the fetch sees as the dropped connection. kunde is negative when
            // accept4 failed, and then there is nothing to close.
            if (kunde >= 0)
                ::close(kunde);
        }
    }

    const int m_ziel;
    const qint64 m_grenze;
    int m_horcher = -1;
    int m_port = 0;
    // Read end and write end of the pipe that stops the thread.
    int m_halt[2] = {-1, -1};
    std::thread m_faden;
};

// Counts the batches the fetch books.
class ZaehlendesAbrufbuch final : public mailabruf::Abrufbuch
{
public:
    // Keeps only a reference, so the wrapped book has to outlive this object.
    explicit ZaehlendesAbrufbuch(mailabruf::Abrufbuch& buch) : m_buch(buch) {}
    std::vector<mailabruf::Buchung> Gebucht(const QString& konto) override { return m_buch.Gebucht(konto); }
    // Every change is passed on, so the fetch works as with the real book. Only changes that book
    // new messages add to stapel; a call with an empty vormerken is not counted as a batch.
    void Aendern(const mailabruf::Aenderungen& aenderungen) override
    {
        if (!aenderungen.vormerken.empty())
            stapel.push_back(aenderungen.vormerken.size());
        m_buch.Aendern(aenderungen);
    }
    std::vector<std::size_t> stapel; // messages booked together

private:
    mailabruf::Abrufbuch& m_buch;
};

// The process's peak resident size in KB since the last reset (Linux keeps it in /proc).
qint64 speicherSpitzeKb()
{
    // Returns -1 when the file cannot be read and 0 when it has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
    return hwm.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// Writing 5 to clear_refs sets the peak back to the current resident size. Without it, a higher
// peak from an earlier test would hide what the fetch needs.
bool speicherSpitzeZuruecksetzen()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QByteArray pruefsumme(const QString& pfad)
{
    // Hashes from the open file, so even a large one is never held in memory as a whole. A file
    // that cannot be opened gives the hash of no data, and the comparison with the expected sum
    // fails.
    QFile f(pfad);
    QCryptographicHash summe(QCryptographicHash::Sha1);
    if (f.open(QIODevice::ReadOnly))
        summe.addData(&f);
    return summe.result();
}

} // namespace

// QTest runs the private slots as tests; a slot with the suffix _data supplies the rows for the
// test of the same name. init and cleanup run around every row, so each one begins with an empty
// mailbox and a new environment.
class TestMailabruf : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void abrufen_data();
    void abrufen();
    void dateiname();
    void loeschen_data();
    void loeschen();
    void angehalten_data();
    void angehalten();
    void fehler_data();
    void fehler();
    void neueUidValidity();
    void grosseNachricht();
    void verbindungAbgerissen();
    void keinMime();
    void vieleNachrichtenInStapeln();
    void steuerung();
    void ausDemMenue();
    void imHintergrund_data();
    void imHintergrund();

private:
    Mailkonto mailkonto(mailtransport::Protokoll protokoll, const char* port, bool tls, bool loeschen = false) const;
    mailabruf::Konto konto(mailtransport::Protokoll protokoll, const char* port, bool tls, bool loeschen = false) const;
    mailabruf::Ergebnis abrufen(const mailabruf::Konto& k, const std::function<bool(mailabruf::Haltepunkt)>& halt = {});
    QList<QByteArray> imOrdner() const;
    void fuellen(int von, int bis);
    void kontoSpeichern(const QString& passwort);
    // The program, ended with the test function.
    struct Laufend
    {
        QProcess programm;
        Programmsteuerung steuerung;
        // Also runs when a check leaves the test function early, so no program stays behind. The
        // wait makes sure that it has normally ended before the test goes on to folder and
        // database.
        ~Laufend()
        {
            programm.kill();
            programm.waitForFinished(5000);
        }
    };
    void programmStarten(Laufend& laufend);
    QString gemeldet() const;

    // The order matters: the book is built on the database module, which is created after the
    // environment. Members are destroyed from the bottom up, as cleanup does it too.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<mailabruf::TabellenAbrufbuch> m_buch;
    mailtest::Postfach m_postfach;
    QString m_ordner;
    int m_lfdNr = 0; // of the account kontoSpeichern stored
};

void TestMailabruf::init()
{
    MAILSERVER_ERFORDERLICH();
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    m_buch = std::make_unique<mailabruf::TabellenAbrufbuch>(*m_dm);
    // The fetch takes the certificate authority from this setting; without it the test server's
    // certificate would not be trusted. fehler overwrites it for its own rows.
    registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), mailtest::Zertifizierungsstelle());
    // The same user name as in steuerung and programmStarten, so their fetches end up in the
    // folder that imOrdner reads.
    m_ordner = mailabruf::AbrufOrdner(QStringLiteral("Benutzer 1"));
    // Also emptied beforehand, because a run that broke off may have left messages that would
    // spoil the counts.
    m_postfach.Leeren();
}

void TestMailabruf::cleanup()
{
    m_postfach.Leeren();
    // The book goes before the database module it refers to. After kontoSpeichern both pointers
    // can already be empty, which reset accepts.
    m_buch.reset();
    m_dm.reset();
    m_umgebung.reset();
}

// The account as the program's tables describe it. The fields with POP3 in their name carry
// server, port, user and password for IMAP as well; MkIMAP4 alone tells the protocols apart.
Mailkonto TestMailabruf::mailkonto(mailtransport::Protokoll protokoll, const char* port, bool tls, bool loeschen) const
{
    Mailkonto k;
    k.LfdNr = 3;
    k.MkBezeichnung = QStringLiteral("Posteingang Büro");
    k.MkPOP3Server = QStringLiteral("localhost");
    // port is a key such as "IMAPS" for mailtest::Port, not a number.
    k.MkPOP3Port = QString::number(mailtest::Port(port));
    k.MkPOP3Konto = mailtest::Benutzer();
    k.MkPOP3Passwort = mailtest::Passwort();
    k.MkIMAP4 = protokoll == mailtransport::Protokoll::IMAP ? 1 : 0;
    // Both switches get the same value, so tls holds whichever protocol the account uses.
    k.MKImapSSL = k.MKPop3SSL = tls ? 1 : 0;
    k.MkMailsLoeschen = loeschen ? QStringLiteral("J") : QStringLiteral("N");
    k.MkAbruf = QStringLiteral("J");
    return k;
}

// Goes through AbrufKonto, so the program's own conversion of an account is tested along the way.
// The key's last letter then decides how TLS starts: "IMAPS" means TLS from the first byte, "IMAP"
// with tls set means STARTTLS. A failed conversion ends the whole run, since no usable account
// could be returned.
mailabruf::Konto TestMailabruf::konto(mailtransport::Protokoll protokoll, const char* port, bool tls, bool loeschen) const
{
    QString fehler;
    std::optional<mailabruf::Konto> konto = mailabruf::AbrufKonto(mailkonto(protokoll, port, tls, loeschen), &fehler);
    if (!konto)
        qFatal("%s", qPrintable(fehler));
    // The test servers' implicit-TLS ports are not the standard ones the account's rule knows.
    konto->server.implizit = QByteArray(port).endsWith('S');
    return *konto;
}

// Without a halt function the fetch runs through; angehalten passes one that returns true at the
// step where it is to stop.
mailabruf::Ergebnis TestMailabruf::abrufen(const mailabruf::Konto& k, const std::function<bool(mailabruf::Haltepunkt)>& halt)
{
    mailabruf::Optionen optionen;
    optionen.ordner = m_ordner;
    optionen.arbeitsplatz = QStringLiteral("PC1");
    optionen.halt = halt;
    return mailabruf::Abrufen(k, *m_buch, optionen);
}

// The contents of every file in the fetch folder, sorted; temporary files would show up as well.
QList<QByteArray> TestMailabruf::imOrdner() const
{
    QList<QByteArray> inhalte;
    const QDir dir(m_ordner);
    // Hidden files are listed too, so a temporary file whose name starts with a dot is not
    // overlooked. A folder that does not exist gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            inhalte << f.readAll();
    }
    std::sort(inhalte.begin(), inhalte.end());
    return inhalte;
}

// Both ends are included, as in nachrichten, so the same pair of numbers describes what went in
// and what is expected.
void TestMailabruf::fuellen(int von, int bis)
{
    for (int nr = von; nr <= bis; ++nr)
        m_postfach.Einlegen(nachricht(nr));
}

void TestMailabruf::abrufen_data()
{
    QTest::addColumn<mailtransport::Protokoll>("protokoll");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("tls");
    // Three ways of connecting for each protocol: tls off is clear text, tls on with the plain
    // port is STARTTLS, and the ports ending in S speak TLS at once.
    QTest::newRow("IMAP4") << mailtransport::Protokoll::IMAP << QByteArray("IMAP") << false;
    QTest::newRow("IMAP4 STARTTLS") << mailtransport::Protokoll::IMAP << QByteArray("IMAP") << true;
    QTest::newRow("IMAP4 TLS") << mailtransport::Protokoll::IMAP << QByteArray("IMAPS") << true;
    QTest::newRow("POP3") << mailtransport::Protokoll::POP3 << QByteArray("POP3") << false;
    QTest::newRow("POP3 STARTTLS") << mailtransport::Protokoll::POP3 << QByteArray("POP3") << true;
    QTest::newRow("POP3 TLS") << mailtransport::Protokoll::POP3 << QByteArray("POP3S") << true;
}

void TestMailabruf::abrufen()
{
    QFETCH(mailtransport::Protokoll, protokoll);
    QFETCH(QByteArray, port);
    QFETCH(bool, tls);
    const mailabruf::Konto k = konto(protokoll, port.constData(), tls);
    fuellen(1, 3);

    mailabruf::Ergebnis e = abrufen(k);
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(e.dateien.size(), 3);
    QCOMPARE(imOrdner(), nachrichten(1, 3));

    // The messages are still on the server, so only the book can tell the fetch that it has them
    // already.
    e = abrufen(k);
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(e.dateien, QStringList());

    // One new message among three known ones: it alone is fetched, and the files of the earlier
    // fetch stay.
    fuellen(4, 4);
    e = abrufen(k);
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(e.dateien.size(), 1);
    QFile neu(e.dateien.first());
    QVERIFY(neu.open(QIODevice::ReadOnly));
    QCOMPARE(neu.readAll(), nachricht(4));
    QCOMPARE(imOrdner(), nachrichten(1, 4));
    // Fetching never deletes without the account's switch.
    QCOMPARE(m_postfach.Anzahl(), 4);
}

void TestMailabruf::dateiname()
{
    fuellen(5, 5);
    // Has neither date nor sender. Its file name is still expected to start with a date and time,
    // followed directly by the subject.
    m_postfach.Einlegen("Subject: ohne Datum und Absender\r\n\r\nText\r\n");
    const mailabruf::Ergebnis e = abrufen(konto(mailtransport::Protokoll::IMAP, "IMAP", false));
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(e.dateien.size(), 2);
    // The header gives 10:05 UTC, with the minute taken from message number 5; the file name
    // carries local time, so the expected value depends on the machine's time zone.
    const QString zeit = QDateTime(QDate(2026, 12, 21), QTime(10, 5), QTimeZone::utc()).toLocalTime().toString("yyyyMMdd_HHmmss");
    // The @ and the blank become underscores, while the dot in the domain stays. With a local time
    // one hour ahead of UTC the name is 20261221_110500_erika5_kunde.example_Schaden_5.eml.
    QCOMPARE(QFileInfo(e.dateien[0]).fileName(), zeit + "_erika5_kunde.example_Schaden_5.eml");
    QVERIFY2(QFileInfo(e.dateien[1]).fileName().contains(QRegularExpression("^\\d{8}_\\d{6}_ohne_Datum_und_Absender\\.eml$")),
             qPrintable(e.dateien[1]));
}

void TestMailabruf::loeschen_data()
{
    QTest::addColumn<mailtransport::Protokoll>("protokoll");
    QTest::addColumn<QByteArray>("port");
    // How many of the three messages are left on the server. The account's delete switch is on in
    // both rows, but only POP3 follows it.
    QTest::addColumn<int>("bleiben");
    QTest::newRow("POP3 löscht") << mailtransport::Protokoll::POP3 << QByteArray("POP3") << 0;
    QTest::newRow("IMAP4 löscht nie") << mailtransport::Protokoll::IMAP << QByteArray("IMAP") << 3;
}

void TestMailabruf::loeschen()
{
    QFETCH(mailtransport::Protokoll, protokoll);
    QFETCH(QByteArray, port);
    QFETCH(int, bleiben);
    fuellen(1, 3);
    const mailabruf::Ergebnis e = abrufen(konto(protokoll, port.constData(), false, true));
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(imOrdner(), nachrichten(1, 3));
    // For POP3 3 - 0 = 3 messages are reported as deleted, for IMAP 3 - 3 = 0.
    QCOMPARE(e.geloescht, 3 - bleiben);
    QCOMPARE(m_postfach.Anzahl(), bleiben);
}

void TestMailabruf::angehalten_data()
{
    QTest::addColumn<mailabruf::Haltepunkt>("punkt");
    QTest::newRow("vor dem Umbenennen") << mailabruf::Haltepunkt::VorDemUmbenennen;
    QTest::newRow("nach dem Umbenennen") << mailabruf::Haltepunkt::NachDemUmbenennen;
    QTest::newRow("vor dem Löschen") << mailabruf::Haltepunkt::VorDemLoeschen;
}

// A fetch that stops between its steps, as a killed program would: the next one completes it.
void TestMailabruf::angehalten()
{
    QFETCH(mailabruf::Haltepunkt, punkt);
    const mailabruf::Konto k = konto(mailtransport::Protokoll::POP3, "POP3", false, true);
    fuellen(1, 3);
    // Stops the first time the fetch reaches the chosen step and lets the other steps pass.
    const mailabruf::Ergebnis halb = abrufen(k, [&](mailabruf::Haltepunkt p) { return p == punkt; });
    QVERIFY(!halb.ok);
    // What is on disk is complete (under a temporary or its final name), each message once.
    const QList<QByteArray> halbImOrdner = imOrdner();
    // Holds for the stop before renaming too: there the message lies under its temporary name,
    // which imOrdner also reads.
    QVERIFY(!halbImOrdner.isEmpty());
    for (const QByteArray& inhalt : halbImOrdner)
        QVERIFY(nachrichten(1, 3).contains(inhalt));
    // A set drops equal contents, so equal sizes mean that no message is there twice.
    QCOMPARE(QSet<QByteArray>(halbImOrdner.begin(), halbImOrdner.end()).size(), halbImOrdner.size());
    // At each of the three stops nothing has been deleted yet, so a message is never missing both
    // on disk and on the server.
    QCOMPARE(m_postfach.Anzahl(), 3);

    const mailabruf::Ergebnis rest = abrufen(k);
    QVERIFY2(rest.ok, qPrintable(rest.fehler));
    // Exactly three files: the leftovers of the stopped fetch are neither fetched a second time
    // nor left lying beside the finished files.
    QCOMPARE(imOrdner(), nachrichten(1, 3));
    QCOMPARE(m_postfach.Anzahl(), 0);
    QCOMPARE(abrufen(k).dateien, QStringList());
}

void TestMailabruf::fehler_data()
{
    // Each row changes one thing in a working IMAP account with TLS. An empty password keeps the
    // right one, an empty port stands for a free port where no server listens, and %1 in the
    // message is replaced by the port number.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("zertifikate");
    QTest::addColumn<QString>("meldung");
    const QString ca = qEnvironmentVariable("ABLAVO_MAIL_CA");
    QTest::newRow("falsches Passwort") << QString("localhost") << QByteArray("IMAPS") << QString("falsch") << ca
                                       << QString("Die Anmeldung am IMAP4-Server wurde abgelehnt: Benutzername oder Passwort ist falsch.");
    QTest::newRow("fremdes Zertifikat") << QString("localhost") << QByteArray("IMAPS") << QString() << QString()
                                        << QString("Das Zertifikat des IMAP4-Servers localhost:%1 ist nicht vertrauenswürdig.");
    // Reaches the same server as localhost, but by a name that its certificate does not cover.
    QTest::newRow("falscher Servername") << QString("127.0.0.1") << QByteArray("IMAPS") << QString() << ca
                                         << QString("Das Zertifikat des IMAP4-Servers gehört nicht zum Servernamen \"127.0.0.1\".");
    QTest::newRow("Server aus") << QString("localhost") << QByteArray() << QString() << ca
                                << QString("Der IMAP4-Server localhost:%1 ist nicht erreichbar (keine Verbindung möglich).");
}

void TestMailabruf::fehler()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, port);
    QFETCH(QString, passwort);
    QFETCH(QString, zertifikate);
    QFETCH(QString, meldung);
    // Replaces the value from init and has to be written before the fetch.
    registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), zertifikate);
    mailabruf::Konto k = konto(mailtransport::Protokoll::IMAP, "IMAPS", true);
    k.server.host = host;
    k.server.port = port.isEmpty() ? mailtest::FreierPort() : mailtest::Port(port.constData());
    if (!passwort.isEmpty())
        k.server.passwort = passwort;
    fuellen(1, 2);
    const mailabruf::Ergebnis e = abrufen(k);
    QVERIFY(!e.ok);
    // Only the messages with a place for the port get it filled in, because arg on a text without
    // a marker prints a warning.
    QCOMPARE(e.fehler, meldung.contains("%1") ? meldung.arg(k.server.port) : meldung);
    QCOMPARE(imOrdner(), QList<QByteArray>());
    // A failed fetch leaves the mailbox as it was.
    QCOMPARE(m_postfach.Anzahl(), 2);
}

void TestMailabruf::neueUidValidity()
{
    const mailabruf::Konto k = konto(mailtransport::Protokoll::IMAP, "IMAP", false);
    fuellen(1, 2);
    QVERIFY(abrufen(k).ok);
    // The server's mailbox is made anew: the same UIDs now name other messages.
    m_postfach.Leeren();
    fuellen(3, 4);
    const mailabruf::Ergebnis e = abrufen(k);
    QVERIFY2(e.ok, qPrintable(e.fehler));
    // A book that went by the UIDs alone would take messages 3 and 4 for known ones and skip them.
    // The files of the first two stay, which makes four in the folder.
    QCOMPARE(e.dateien.size(), 2);
    QCOMPARE(imOrdner(), nachrichten(1, 4));
}

// 50 MB go to disk as they come: the fetch's memory stays far below the message.
void TestMailabruf::grosseNachricht()
{
    QCryptographicHash eingelegt(QCryptographicHash::Sha1);
    // The message is written and hashed block by block, so the test itself never holds all of it
    // and does not distort the measurement.
    m_postfach.Einlegen([&](QIODevice& datei) {
        const QByteArray kopf("Date: Mon, 21 Dec 2026 11:00:00 +0000\r\nFrom: <gross@kunde.example>\r\nSubject: Anlage\r\n\r\n");
        datei.write(kopf);
        eingelegt.addData(kopf);
        QByteArray block;
        // 13443 lines of 76 letters and CR LF are 1048554 bytes, just under 1 MiB. Fifty blocks
        // make 52427700 bytes, above the 50000000 that the file size is checked against.
        for (int i = 0; i < 13443; ++i)
            block += QByteArray(76, 'A' + i % 26) + "\r\n";
        for (int mb = 0; mb < 50; ++mb) {
            // A different first letter makes neighbouring blocks differ, so a block lost, doubled
            // or swapped with its neighbour changes the hash.
            block[0] = char('a' + mb % 26);
            datei.write(block);
            eingelegt.addData(block);
        }
    });
    // Reset only after the message has been stored, so the peak measured is that of the fetch.
    QVERIFY(speicherSpitzeZuruecksetzen());
    const qint64 vorher = speicherSpitzeKb();
    const mailabruf::Ergebnis e = abrufen(konto(mailtransport::Protokoll::IMAP, "IMAP", false));
    const qint64 spitze = speicherSpitzeKb();
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(e.dateien.size(), 1);
    QVERIFY(QFileInfo(e.dateien.first()).size() > 50 * 1000 * 1000);
    QCOMPARE(pruefsumme(e.dateien.first()), eingelegt.result());
    // The limit is 16384 KB of growth for a message of about 51200 KB, so a fetch that kept the
    // message in memory would fail.
    QVERIFY2(spitze - vorher < 16 * 1024, qPrintable(QString("%1 KB mehr").arg(spitze - vorher)));
}

// The connection drops in the middle of the second message: the first is kept, nothing partial stays, and the
// next fetch brings the rest.
void TestMailabruf::verbindungAbgerissen()
{
    // A thousand lines of 1002 bytes, together 1002000 bytes per message.
    const QByteArray anhang = QByteArray(1000, 'x').append("\r\n").repeated(1000);
    QList<QByteArray> inhalte;
    for (int nr = 1; nr <= 3; ++nr) {
        inhalte << nachricht(nr) + anhang;
        m_postfach.Einlegen(inhalte.last());
    }
    mailabruf::Konto k = konto(mailtransport::Protokoll::IMAP, "IMAP", false);
    {
        // The limit is 1503000 bytes: the first message with its headers and the server's replies
        // fits in, the second is cut roughly in its middle. The object lives only in this block,
        // so the fetch after it goes straight to the server.
        const Abbrecher abbrecher(k.server.port, anhang.size() * 3 / 2);
        mailabruf::Konto ueberAbbrecher = k;
        ueberAbbrecher.server.host = QStringLiteral("127.0.0.1");
        ueberAbbrecher.server.port = abbrecher.Port();
        const mailabruf::Ergebnis e = abrufen(ueberAbbrecher);
        QVERIFY(!e.ok);
        QCOMPARE(e.fehler, QString("Der IMAP4-Server 127.0.0.1:%1 hat die Verbindung während der Übertragung getrennt.").arg(abbrecher.Port()));
        // The result lists the finished file even though the fetch as a whole failed.
        QCOMPARE(e.dateien.size(), 1);
    }
    QCOMPARE(imOrdner(), QList<QByteArray>{inhalte.first()});
    QCOMPARE(m_postfach.Anzahl(), 3);
    const mailabruf::Ergebnis rest = abrufen(k);
    QVERIFY2(rest.ok, qPrintable(rest.fehler));
    // The first message was booked before the connection broke, so only the other two are fetched.
    QCOMPARE(rest.dateien.size(), 2);
    // Sorted only here, because the check above needs the first message in the order of storing.
    std::sort(inhalte.begin(), inhalte.end());
    QCOMPARE(imOrdner(), inhalte);
}

// What is no proper mail (no header, a multipart without its boundary, 8-bit bytes) arrives as it is.
void TestMailabruf::keinMime()
{
    // The first line has no colon and so is no header field, the boundary named never occurs, and
    // the last line resembles an encoded word. None of it may keep the fetch from storing the
    // bytes unchanged.
    const QByteArray kaputt("Kein Kopf, nur Text\r\nContent-Type: multipart/mixed; boundary=\"fehlt\"\r\n--anders\r\n\xff\xfe\x80 "
                            "ohne Zeichensatz\r\n=?utf-8?B?kaputt?=\r\n");
    m_postfach.Einlegen(kaputt);
    const mailabruf::Ergebnis e = abrufen(konto(mailtransport::Protokoll::IMAP, "IMAP", false));
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(imOrdner(), QList<QByteArray>{kaputt});
}

// A full mailbox comes in batches, each booked in one go, with the progress of every message.
void TestMailabruf::vieleNachrichtenInStapeln()
{
    constexpr int Anzahl = 240;
    fuellen(1, Anzahl);
    ZaehlendesAbrufbuch buch(*m_buch);
    QList<std::pair<int, int>> fortschritt;
    mailabruf::Optionen optionen;
    optionen.ordner = m_ordner;
    optionen.arbeitsplatz = QStringLiteral("PC1");
    optionen.fortschritt = [&](int fertig, int gesamt) { fortschritt << std::pair{fertig, gesamt}; };
    const mailabruf::Konto k = konto(mailtransport::Protokoll::IMAP, "IMAP", false);
    // Called directly, because the helper abrufen uses m_buch itself and sets no progress
    // function.
    const mailabruf::Ergebnis e = mailabruf::Abrufen(k, buch, optionen);
    QVERIFY2(e.ok, qPrintable(e.fehler));
    QCOMPARE(imOrdner(), nachrichten(1, Anzahl));
    // The batches add up to the number of messages, so none is booked twice or left out.
    QCOMPARE(std::accumulate(buch.stapel.begin(), buch.stapel.end(), std::size_t{0}), std::size_t{Anzahl});
    // As no batch may exceed StapelHoechstens, fewer batches than this could not hold all the
    // messages.
    QVERIFY(buch.stapel.size() >= Anzahl / mailabruf::StapelHoechstens);
    for (std::size_t n : buch.stapel)
        QVERIFY(n <= mailabruf::StapelHoechstens);
    QCOMPARE(fortschritt.size(), Anzahl);
    // The progress counts up one by one with a fixed total: (1, 240), (2, 240) and so on to (240,
    // 240).
    for (int i = 0; i < Anzahl; ++i)
        QCOMPARE(fortschritt[i], (std::pair{i + 1, Anzahl}));
    QCOMPARE(mailabruf::Abrufen(k, buch, optionen).dateien, QStringList());
}

// The account as its window stores it (sealed password), for the running program.
void TestMailabruf::kontoSpeichern(const QString& passwort)
{
    // The account tables have to exist before a row can be saved.
    mailkonten::CheckTables(*m_dm);
    Mailkonto k = mailkonto(mailtransport::Protokoll::IMAP, "IMAP", true);
    k.LfdNr = 0; // a new row
    k.MkPOP3Passwort = passwort;
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    QVERIFY2(mailkonten::Speichern(*m_dm, siegel, k, &fehler), qPrintable(fehler));
    // Read after saving, when the new row has its number; steuerung and imHintergrund look up the
    // account's last fetch with it.
    m_lfdNr = k.LfdNr;
    // From here on the test has no database open. Whoever needs one afterwards, the program or a
    // later part of the test, opens its own.
    m_buch.reset();
    m_dm.reset();
}

void TestMailabruf::programmStarten(Laufend& laufend)
{
    QProcess& programm = laufend.programm;
    Programmsteuerung& st = laufend.steuerung;
    // A random part in the name keeps the control connections of several runs apart.
    const QString steuerName = "ablavo-abruf-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", "offscreen");
    umwelt.insert("ABLAVO_TEST_ANMELDEN", "Benutzer 1");
    umwelt.insert("ABLAVO_TEST_MELDUNGEN", m_umgebung->Datei("meldungen.txt"));
    umwelt.insert("ABLAVO_TEST_STEUERUNG", steuerName);
    // Five minutes of the background fetch become two seconds: longer than a fetch, so its status line stays a while.
    umwelt.insert("ABLAVO_TEST_MINUTE_MS", "400");
    // The environment has to be complete before start; later changes would not reach the program.
    programm.setProcessEnvironment(umwelt);
    programm.setWorkingDirectory(m_umgebung->Ordner());
    programm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {});
    programm.start(Programm("AblavoTIRVO"), {"nv"});
    // A failed check leaves only this function, so the callers ask QTest::currentTestFailed
    // afterwards.
    QVERIFY(st.Verbinden(steuerName));
    // The program counts as ready once this widget exists; starting and logging in may take up to
    // a minute.
    QVERIFY(st.WartenBis(Programmsteuerung::Widget("tbBeenden"), [](const QJsonObject& z) { return z["found"].toBool(); }, 60000));
}

QString TestMailabruf::gemeldet() const
{
    // A missing file reads as an empty text, so the tests can compare with an empty string whether
    // or not the program ever wrote a message.
    QFile f(m_umgebung->Datei("meldungen.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One fetch at a time: a second start beside a running one is refused; the end brings the files and notes the
// account's fetch.
void TestMailabruf::steuerung()
{
    kontoSpeichern(mailtest::Passwort());
    fuellen(1, 2);
    // kontoSpeichern has closed the database, so the control gets a new module, which reads the
    // account as stored.
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    mailabruf::Abrufsteuerung steuerung(*m_dm);
    std::optional<mailabruf::Abrufende> ende;
    // Connected before the start, so the signal cannot be missed.
    connect(&steuerung, &mailabruf::Abrufsteuerung::Fertig, this,
            [&](const mailabruf::Abrufende& e, bool imHintergrund) {
                // The flag given to Starten comes back with the signal. The refused second start
                // passed false, so its value would show up here.
                QVERIFY(imHintergrund);
                ende = e;
            });
    QVERIFY(steuerung.Starten(QStringLiteral("Benutzer 1"), true));
    QVERIFY(steuerung.Laeuft());
    QVERIFY(!steuerung.Starten(QStringLiteral("Benutzer 1"), false));
    // Runs the event loop, through which the end of the fetch arrives, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(ende.has_value(), 30000);
    QVERIFY(!steuerung.Laeuft());
    QCOMPARE(ende->fehler, QStringList());
    QCOMPARE(ende->dateien.size(), 2);
    QCOMPARE(imOrdner(), nachrichten(1, 2));
    // An entry with an empty error text is how a successful fetch is noted for the account.
    const std::optional<mailabruf::Abrufstand> stand = mailabruf::StandLesen(*m_dm, m_lfdNr);
    QVERIFY(stand);
    QCOMPARE(stand->fehler, QString());
}

// "Mails jetzt abrufen" in the running program: the account as stored by its window, the mails in the tab
// "Email-Import", a second fetch brings nothing.
void TestMailabruf::ausDemMenue()
{
    kontoSpeichern(mailtest::Passwort());
    fuellen(1, 2);
    Laufend laufend;
    Programmsteuerung& st = laufend.steuerung;
    programmStarten(laufend);
    // The checks in programmStarten end only that function, so the test has to stop here itself if
    // the program did not come up.
    if (QTest::currentTestFailed())
        return;

    // Triggers the menu entry by its text and waits until the status line shows exactly the
    // expected one. If it never does, the failure prints the messages the program has shown.
    auto abrufenUndWarten = [&](const QString& status) {
        QVERIFY(st.Ausfuehren("trigger", {{"class", "TformMain"}}, {{"text", "Mails jetzt abrufen"}}));
        QVERIFY2(st.WartenBis(Programmsteuerung::Widget("lblStatuszeile"),
                              [&](const QJsonObject& z) { return z["text"].toString() == status; }),
                 qPrintable(gemeldet()));
    };
    abrufenUndWarten("Mails abrufen: 2 neue Mails");
    // The tab may fill after the status line has changed, so this waits too. Which of the two
    // mails is selected does not matter, hence only the start of the subject is compared.
    QVERIFY(st.WartenBis(Programmsteuerung::Widget("lblBetreff", "tsMailimport"),
                         [](const QJsonObject& z) { return z["text"].toString().startsWith("Betreff: Schaden "); }));
    QCOMPARE(imOrdner(), nachrichten(1, 2));
    // The expected text differs from that of the first fetch, so the old status line cannot
    // satisfy the wait.
    abrufenUndWarten("Mails abrufen: 0 neue Mails");
    QCOMPARE(imOrdner(), nachrichten(1, 2));
    QCOMPARE(gemeldet(), QString());
}

void TestMailabruf::imHintergrund_data()
{
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("status");
    // The error noted for the account; an empty text marks the row where the fetch succeeds.
    QTest::addColumn<QString>("vermerkt");
    const QString anmeldung("Die Anmeldung am IMAP4-Server wurde abgelehnt: Benutzername oder Passwort ist falsch.");
    // The shortened minute brings the next fetch a moment later, with no new mail; the folder shows what came.
    QTest::newRow("abgerufen") << mailtest::Passwort()
                               << QString("^Mails automatisch abgerufen um \\d\\d:\\d\\d: [02] neue Mails$")
                               << QString("");
    QTest::newRow("Anmeldung abgelehnt")
        << QString("falsch")
        << QString("^Mails automatisch abgerufen um \\d\\d:\\d\\d: 0 neue Mails; Fehler beim Abrufen von Mailkonto "
                   "\"Posteingang Büro\"! ") + QRegularExpression::escape(anmeldung) + "$"
        << anmeldung;
}

// "Mails automatisch abrufen alle … Minuten": the fetch comes by itself, a failure shows no message, and the
// account's last fetch is noted.
void TestMailabruf::imHintergrund()
{
    QFETCH(QString, passwort);
    QFETCH(QString, status);
    QFETCH(QString, vermerkt);
    kontoSpeichern(passwort);
    fuellen(1, 2);
    // Set before the program starts, along with account and mails. With 400 ms to the minute the
    // interval of 5 lasts 2 seconds.
    mailabruf::AutomatischSetzen(5);
    // One second of slack: a time noted in whole seconds, such as 10:00:00 for a fetch at
    // 10:00:00.3, would otherwise lie before a start at 10:00:00.2.
    const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
    {
        // Lives only in this block, so the program has ended before the folder is read and the
        // database opened again.
        Laufend laufend;
        Programmsteuerung& st = laufend.steuerung;
        programmStarten(laufend);
        if (QTest::currentTestFailed())
            return;
        const QRegularExpression erwartet(status);
        QVERIFY2(st.WartenBis(Programmsteuerung::Widget("lblStatuszeile"),
                              [&](const QJsonObject& z) { return erwartet.match(z["text"].toString()).hasMatch(); }),
                 qPrintable(gemeldet()));
        if (vermerkt.isEmpty()) {
            // The tab that the fetch made visible brings the mail import with it when the user turns to it.
            QVERIFY(st.Ausfuehren("setCurrentIndex", Programmsteuerung::Widget("PageControlMain"), {{"index", 3}}));
            QVERIFY(st.WartenBis(Programmsteuerung::Widget("lblBetreff", "tsMailimport"), [](const QJsonObject& z) {
                return z["text"].toString().startsWith("Betreff: Schaden ");
            }));
        }
    }
    // With a refused login nothing may reach the folder, not even a temporary file.
    QCOMPARE(imOrdner(), vermerkt.isEmpty() ? nachrichten(1, 2) : QList<QByteArray>());
    // Holds for both rows: the failure appears in the status line and in the account's note, not
    // as a message.
    QCOMPARE(gemeldet(), QString());
    QCOMPARE(m_postfach.Anzahl(), 2);
    // What the program noted is read through a new module, which shows that it was stored and not
    // just kept in memory.
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    const std::optional<mailabruf::Abrufstand> stand = mailabruf::StandLesen(*m_dm, m_lfdNr);
    QVERIFY(stand);
    QVERIFY(stand->zeit >= vorher);
    QCOMPARE(stand->fehler, vermerkt);
}

// The test shows no windows itself, so an application without GUI is enough; the program under
// test runs as a process of its own.
QTEST_GUILESS_MAIN(TestMailabruf)
#include "tst_mailabruf.moc"
