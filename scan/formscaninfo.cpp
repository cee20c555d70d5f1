/*
 * Shows a non-modal help dialog about scanning, with two buttons that open separator sheets stored
 * as PDF files. The constructor fills a read-only text box with the joined lines of Infotext and
 * ties each sheet button to BlattOeffnen with a fixed file name. BlattOeffnen has Blattdatei
 * search two folders for that name and hands the path it gets to the desktop. A failure ends in a
 * message and a false result, which the click handlers ignore.
 */
#include "scan/formscaninfo.h"

#include "platform/meldungen.h"
#include "platform/programmordner.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TformScanInfo::TformScanInfo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Informationen zum Scannen mit Ablavo"));
    setModal(false);
    auto* spalte = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(Infotext(), this);
    text->setObjectName(QStringLiteral("Memo1"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    spalte->addWidget(text, 1);
    auto* knoepfe = new QHBoxLayout;
    // Adds the buttons from left to right in the order of the calls. It captures the constructor's
    // locals by reference, so it must not be kept for a later slot.
    const auto knopf = [&](const char* name, const char* beschriftung) {
        auto* k = new QPushButton(QString::fromUtf8(beschriftung), this);
        k->setObjectName(QString::fromLatin1(name));
        knoepfe->addWidget(k);
        return k;
    };
    QPushButton* textBlatt = knopf("btnTextTrennblatt", "Text-Trennblatt anzeigen /drucken");
    QPushButton* barcodeBlatt = knopf("btnBarcodeTrennblatt", "Barcode-Trennblatt anzeigen /drucken");
    // The stretch goes in before the third button is added, so the two sheet buttons stay left and
    // the closing button sits at the right edge.
    knoepfe->addStretch(1);
    QPushButton* schliessen = knopf("btnSchliessen", "Fenster schließen");
    spalte->addLayout(knoepfe);
    connect(textBlatt, &QPushButton::clicked, this, [this] { BlattOeffnen(QStringLiteral("TrennSeiteText.pdf")); });
    connect(barcodeBlatt, &QPushButton::clicked, this,
            [this] { BlattOeffnen(QStringLiteral("TrennSeiteBarcode.pdf")); });
    connect(schliessen, &QPushButton::clicked, this, &QDialog::close);
    resize(900, 440);
}

QString TformScanInfo::Infotext()
{
    // One array element is one line of the text and "" gives a blank line. Neighbouring literals
    // without a comma between them merge into one element, so a forgotten comma joins two lines.
    // The literals are read as UTF-8, so the source has to stay in that encoding.
    const char* const zeilen[] = {
        "Mit dem Scanmodul können Sie entweder einzelne Dokumente oder ganze Stapel scannen.",
        "",
        "WICHTIG: Scaneinstellungen",
        "Bitte scannen Sie immer mit 300 DPI schwarz/weiß !!!",
        "Wenn Sie mit Graustufen oder gar in Farbe scannen, werden die Dateien sehr groß und belasten das System.",
        "Wenn die Vorlagenqualität so schlecht ist, dass Sie nur bei Graustufen etwas erkennen können, dann scannen ",
        "Sie bitte mit 200 DPI. Scannen Sie auf gar keinen Fall mit mehr als 300 DPI !!!",
        "",
        "Einzelne Dokumente:",
        "Legen Sie alle Seiten des Dokumentes in den Scanner und klicken Sie auf den Scan-Button.",
        "",
        "Stapelscan OHNE Trennblätter:",
        "Scannen Sie alle Dokumente. Setzen Sie bei den Scanoptionen einen Haken bei \"Markierte Seiten zuordnen\". "
        "In der Miniaturvorschau ",
        "können Sie nun mit gehaltener <Strg>-Taste die Seiten markieren, die Sie zu einem Dokument zusammenfassen "
        "möchten. Wenn Sie ",
        "auf <Datei an TIRVO übergeben> klicken, werden die Seiten zusammengefasst und aus der Anzeige entfernt. "
        "Fahren Sie fort, bis",
        "alle Seiten zugeordnet sind.",
        "Diese Funktion ist besonders für 1-2-seitige Dokumente geeignet.",
        "",
        "Stapelscan MIT Trennblättern:",
        "Bei dieser Funktion müssen Sie vor jedes neue Dokument ein Trennblatt legen. Während des Scannen erkennt die "
        "Software die",
        "Trennblätter und beginnt automatisch eine neue Datei. Die Trennseiten werden automatisch gelöscht.",
        "Sie können entweder mit Barcode-Trennung oder Text-Trennung arbeiten.",
        "Bitte beachten Sie, dass die Trennung nur mit den vorgegebenen Blättern funktioniert! ",
        "Selbst erstellte Trennseiten werden nicht erkannt!",
        "Trennung mit Barcode funktioniert nur bei schwarz/weiß-Scans !!! Bei Graustufen/Farbe werden Barcodes NICHT "
        "erkannt!",
    };
    QStringList text;
    for (const char* z : zeilen)
        text.append(QString::fromUtf8(z));
    return text.join(QLatin1Char('\n'));
}

QString TformScanInfo::Blattdatei(const QString& name)
{
    // The order decides: a sheet in the program folder wins over one of the same name beside the
    // executable.
    for (const QString& ordner : {programmordner::Pfad(), QCoreApplication::applicationDirPath()}) {
        const QString datei = QDir(ordner).filePath(name);
        // An empty folder would make QDir search the current working directory, so it is ruled out
        // here. isFile also turns down a directory that happens to bear the sheet's name.
        if (!ordner.isEmpty() && QFileInfo(datei).isFile())
            return datei;
    }
    return {};
}

bool TformScanInfo::BlattOeffnen(const QString& name)
{
    const QString datei = Blattdatei(name);
    if (datei.isEmpty()) {
        meldungen().Fehler(QStringLiteral("Das Trennblatt %1 wurde nicht gefunden.").arg(name));
        return false;
    }
    // A true result says that the system accepted the request, not that a viewer has already shown
    // the sheet.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(datei))) {
        meldungen().Fehler(QStringLiteral("Das Trennblatt %1 kann nicht geöffnet werden.")
                               .arg(QDir::toNativeSeparators(datei)));
        return false;
    }
    return true;
}
