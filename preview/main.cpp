// Glance: a preview of the file that a running host names. No options, no settings; prints nothing.

#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/M_Main.h"

#include <QApplication>

namespace {

void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv) {
    // Qt's own warnings would be Glance's output; and its command-line options are not Glance's.
    qInstallMessageHandler(Silent);
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    // The application title. Set as the name, not the display name, which Qt would append to every
    // window's caption on X11 ("Sentinel Info — Glance").
    QApplication::setApplicationName(QStringLiteral("Glance"));
    QApplication::setWindowIcon(glance::TmodMain::ApplicationIcon());

    // The main window first; it owns the information windows, which start hidden.
    glance::TfrmMain frmMain;
    auto* frmInfoSentinel = new glance::TfrmInfoSentinel(&frmMain, frmMain.actViewSentinel);
    auto* frmInfoFreeImage = new glance::TfrmInfoFreeImage(&frmMain, frmMain.actViewImageInfo);
    frmMain.AttachInfoWindows(frmInfoSentinel, frmInfoFreeImage);
    const glance::TmodMain modMain(frmMain);

    frmMain.show();
    return QApplication::exec();
}
