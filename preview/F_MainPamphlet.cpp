// TfrmMain, continued: the connection to the host, the application of each new pamphlet with the host's
// remote commands, and the two actions that read the sentinel file (Refresh and Autorefresh).

#include "base/ExceptionReport.h"
#include "base/FileNames.h"
#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/TActionRule.h"
#include "preview/TErrorBox.h"
#include "preview/TErrorPanel.h"
#include "preview/TFreeWinBitmap.h"
#include "preview/TPaintBox.h"
#include "preview/TSentinelAccess.h"
#include "sentinel/HostSearch.h"
#include "sentinel/U_VaneSentinel2.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>

namespace glance {

namespace {

const QColor kErrorColour(255, 0, 0);

QString FileNameText(const std::u16string& path) {
    return QString::fromStdU16String(ExtractFileName(path));
}

} // namespace

void TfrmMain::ConnectSentinel() {
    if (FSentinel)
        return;
    FSentinel = std::make_unique<TVaneSentinelFile>(FindSentinelFile());
    FAccess->SetSentinel(FSentinel.get());
    actActivateQuillonUpdate();
}

void TfrmMain::actRefreshExecute() {
    ConnectSentinel();
    const TSentinelAccess::TMainScope access(*FAccess);
    if (FSentinel->Refresh()) {
        ShowPamphlet();
    } else if (FSentinel->HasProblem()) {
        frmInfoSentinel->PopulateProblems(*FSentinel, true);
        frmInfoSentinel->show();
    }
}

// Applies the pamphlet of the last read. An exception before the picture is touched (from an executed
// action) passes on to the caller; one while the picture loads is shown in the error line.
void TfrmMain::ShowPamphlet() {
    const TSentinelAccess::TMainScope access(*FAccess);
    const std::u16string thisPath = FSentinel->ThisPath();
    setWindowTitle(FileNameText(thisPath) + QStringLiteral(" - ") + QCoreApplication::applicationName());
    if (!CarryOutCommand())
        return;
    if (frmInfoSentinel->isVisible())
        frmInfoSentinel->Populate(*FSentinel);
    tbcPreview->setTabText(tbcPreview->currentIndex(), FileNameText(thisPath));
    pnlError->hide();
    try {
        LoadPicture(thisPath);
    } catch (...) {
        QApplication::beep();
        pnlError->setText(
            QString::fromStdU16String(ExceptionReportText(DescribeException(std::current_exception()))));
        pnlError->SetFontColor(kErrorColour);
        pnlError->show();
    }
    pbxPicture->update();
}

// The first pamphlet since start-up or a reset carries no command.
bool TfrmMain::CarryOutCommand() {
    if (!FInitialized) {
        FInitialized = true;
        return true;
    }
    const TVanePamphletHeader_2& pamphlet = FSentinel->Pamphlet();
    if (pamphlet.Command != kCommandMarker)
        return true;
    switch (pamphlet.CommandChar) {
    case 'F':
        TActionRule::Execute(*actViewFullScreen);
        break;
    case 'I':
        TActionRule::Execute(*actViewImageInfo);
        break;
    case 'M':
        MinimiseOrRestore(pamphlet.HWnd);
        return false;
    case 'R':
        FSentinel->Reset();
        FInitialized = false;
        break;
    case 'S':
        TActionRule::Execute(*actViewSentinel);
        break;
    case 'Z':
        TActionRule::Execute(*actActivateQuillon);
        break;
    case 's':
        close();
        break;
    default:
        break;
    }
    return true;
}

// The old picture goes before the next is decoded, so at most one is held. After an exception the new,
// empty picture stays and paints nothing.
void TfrmMain::LoadPicture(const std::u16string& path) {
    FFreeBitmap.reset();
    FFreeBitmap = FDecoder ? std::make_unique<TFreeWinBitmap>(FDecoder) : std::make_unique<TFreeWinBitmap>();
    if (FFreeBitmap->LoadU(path, 0)) {
        if (frmInfoFreeImage->isVisible())
            frmInfoFreeImage->Populate(path, *FFreeBitmap);
    } else {
        FFreeBitmap.reset();
        frmInfoFreeImage->ClearRows();
    }
}

// Turning on connects (which may raise) and starts a watcher; turning off asks the running one to stop
// and forgets it at once. Either way the checks end matching FWatcher.
void TfrmMain::actAutoRefreshExecute() {
    struct TSyncChecks {
        TfrmMain& Main;
        ~TSyncChecks() {
            Main.actAutorefresh->setChecked(Main.FWatcher != nullptr);
            Main.actRefresh->setEnabled(!Main.actAutorefresh->isChecked());
        }
    } const syncChecks{*this};

    if (actAutorefresh->isChecked()) {
        ConnectSentinel();
        FWatcher = std::make_shared<TWatcher>(FAccess, static_cast<TWatcherCalls&>(*this));
        try {
            FWatcher->Start();
        } catch (...) {
            FWatcher.reset();
            throw;
        }
    } else if (FWatcher) {
        FWatcher->RequestStop();
        FWatcher.reset();
    }
}

void TfrmMain::WatcherUpdate() {
    ShowPamphlet();
}

void TfrmMain::WatcherError(const std::u16string& errClass, const std::u16string& errMsg) {
    // The box runs a loop of its own, in which the window may be destroyed; then nothing is left to reset.
    const QPointer<TfrmMain> alive(this);
    TErrorBox::Show(this, QString::fromStdU16String(errClass), QString::fromStdU16String(errMsg));
    if (!alive)
        return;
    const TSentinelAccess::TMainScope access(*FAccess);
    FSentinel->Reset();
}

// A watcher stopped while a newer one runs leaves the newer one's state alone.
void TfrmMain::WatcherEnded(const TWatcher& watcher) {
    if (FWatcher.get() != &watcher)
        return;
    FWatcher.reset();
    actAutorefresh->setChecked(false);
    actRefresh->setEnabled(true);
}

} // namespace glance
