#pragma once

#include "preview/PictureDecoder.h"
#include "preview/TMainActions.h"
#include "preview/TWatcher.h"
#include "preview/TWindowOps.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <memory>

class QPainter;
class QTabWidget;
class QToolBar;

namespace glance {

class TCoolBar;
class TErrorPanel;
class TFreeWinBitmap;
class TMainThreadWaker;
class TPaintBox;
class TSentinelAccess;
class TVaneSentinelFile;
class TfrmInfoFreeImage;
class TfrmInfoSentinel;

// The main window: the preview of the host's current file, its six actions, and the application of
// every new pamphlet. Owns the open sentinel file, the loaded picture and the information windows (as
// Qt children); the watcher only holds a reference to the window's side of the hand-overs, which the
// window's end cancels. Main thread only.
class TfrmMain : public QMainWindow, private TWatcherCalls {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    // FormDestroy.
    ~TfrmMain() override;

    // The information windows, created right after this window and owned by it.
    void AttachInfoWindows(TfrmInfoSentinel* infoSentinel, TfrmInfoFreeImage* infoFreeImage);
    // Gives each action the picture of imlMain at its image index.
    void UseImages(const QList<QIcon>& imlMain);

    // Components, in the order of their declaration.
    QTabWidget* tbcPreview;
    TPaintBox* pbxPicture;
    TCoolBar* clbrMain;
    QToolBar* acttbMain;
    QToolBar* acttbToolwindows;
    TMainActions ActionManager;
    TAction* const actRefresh;
    TAction* const actAutorefresh;
    TAction* const actViewSentinel;
    TAction* const actViewImageInfo;
    TAction* const actActivateQuillon;
    TAction* const actViewFullScreen;
    TErrorPanel* pnlError;

    // The host's open sentinel file, or null before the first connection.
    const TVaneSentinelFile* Sentinel() const { return FSentinel.get(); }
    // The loaded picture: null after a failed load, holding no bitmap after a load that raised.
    const TFreeWinBitmap* FreeBitmap() const { return FFreeBitmap.get(); }
    bool WatcherRunning() const { return FWatcher != nullptr; }
    bool Initialized() const { return FInitialized; }
    int Tag() const { return FTag; }
    const std::shared_ptr<TSentinelAccess>& SentinelAccess() const { return FAccess; }

    // Seams for tests: the decoder of every new picture (empty: FreeImage's own) and the window
    // operations.
    void SetPictureDecoder(TPictureDecoder decoder) { FDecoder = std::move(decoder); }
    void SetWindowOps(TWindowOps ops) { FWindowOps = std::move(ops); }

private:
    // Handlers, in the order of their declaration.
    void FormDestroy();
    void pbxPicturePaint(QPainter& painter);
    void actAutoRefreshExecute();
    void actRefreshExecute();
    void actViewSentinelExecute();
    void actViewImageInfoExecute();
    void actActivateQuillonExecute();
    void actActivateQuillonUpdate();
    void actViewFullScreenExecute();
    void pnlErrorDblClick();

    void BuildLayout();
    void ConnectSentinel();
    void ShowPamphlet();
    // The remote command of the pamphlet; false when the rest of ShowPamphlet is to be skipped.
    bool CarryOutCommand();
    void MinimiseOrRestore(platform::THostWindow host);
    void LoadPicture(const std::u16string& path);

    // The watcher's calls, run on the main thread inside its hand-overs.
    void WatcherUpdate() override;
    void WatcherError(const std::u16string& errClass, const std::u16string& errMsg) override;
    void WatcherEnded(const TWatcher& watcher) override;

    TfrmInfoSentinel* frmInfoSentinel = nullptr;
    TfrmInfoFreeImage* frmInfoFreeImage = nullptr;

    // Fields, in the order of their declaration.
    std::unique_ptr<TFreeWinBitmap> FFreeBitmap;
    std::shared_ptr<TWatcher> FWatcher;
    bool FInitialized = false;
    std::unique_ptr<TVaneSentinelFile> FSentinel;
    // The window state to return to, as the ordinal of the state (normal 0, minimised 1, maximised 2);
    // shared by full screen and the host's minimise command.
    int FTag = 0;
    // The bounds of the normal window when full screen began.
    QRect FNormalGeometry;

    // Runs the watchers' hand-overs on the main thread; a Qt child of this window.
    TMainThreadWaker* const FWaker;
    // Who touches FSentinel when: the watchers and the main thread take turns through it.
    const std::shared_ptr<TSentinelAccess> FAccess;
    TPictureDecoder FDecoder;
    TWindowOps FWindowOps;
};

} // namespace glance
