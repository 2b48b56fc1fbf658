// Pictures given by web address, the on-screen keyboard, Help.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "UU4.h"
#include "UwebRead_dialog.h"

// Checks only the scheme, ignoring case; nothing else about the address is checked.
bool TForm1::isWebAddress(const QString& name) {
    return name.startsWith("http://", Qt::CaseInsensitive) || name.startsWith("https://", Qt::CaseInsensitive);
}

// Gives true only when the read gives status 200 and the answer decodes as a picture. On any other
// status the web dialog is shown modally; a thrown error becomes a message.
bool TForm1::webPicture(const QString& url, QImage& picture) {
    TWebDialog& w = *dialogs->web;
    w.web.url = url.toStdString();
    try {
        if (w.webRead() != 200) {
            w.exec();
            return false;
        }
    } catch (const std::exception& e) {
        showMessage("Folant", QString::fromLocal8Bit(e.what()));
        return false;
    }
    // QImage works out the picture format from the data itself.
    if (picture.loadFromData(QByteArray::fromStdString(w.web.m))) return true;
    showMessage("Folant", "?Could not read picture " + url + "\nThe answer is no picture.");
    return false;
}

void TForm1::webImageClick() {
    bool ok = false;
    const QString url = QInputDialog::getText(this, "Image", "Web address (http or https)", QLineEdit::Normal, {}, &ok).trimmed();
    if (!ok || url.isEmpty()) return;
    // Only an http or https address is passed on to become an image column.
    if (!isWebAddress(url)) return showMessage("Folant", "?" + url + " is no web address (http:// or https://)");
    addImageColumn(url);
}

bool TForm1::openInBrowser(const QUrl& url) {
    // A platform without desktop services (offscreen, a bare X server) still has xdg-open.
    return QDesktopServices::openUrl(url) || QProcess::startDetached("xdg-open", {url.toString(QUrl::FullyEncoded)});
}

// installed gives an empty name when the program is not found. After a second the editor raises
// itself again so it keeps the focus.
void TForm1::kEYBOARD1Click() {
    const QString program = installed("tapboard");
    if (program.isEmpty()) return showMessage("Folant", "?tapboard is not installed: the on-screen keyboard needs it");
    // The keyboard types into the window whose handle it is given.
    if (!QProcess::startDetached(program, {QString::number(winId())}))
        return showMessage("Folant", "?Could not start " + program);
    QTimer::singleShot(1000, this, [this] {
        raise();
        activateWindow();
    });
}

void TForm1::About1Click() {
    showMessage("About Folant", "Folant II " + QCoreApplication::applicationVersion() +
                                    "\nThe editor of Quenwick page documents.\nQt " + qVersion());
}

void TForm1::Webhelp1Click() {
    // The settings key default/Help-url overrides the built-in help address.
    const QString address = settings()->value("default/Help-url", "https://www.quenwick.com/folant/help").toString();
    if (!openInBrowser(QUrl(address))) showMessage("Folant", "?Could not open " + address + " in the web browser");
}
