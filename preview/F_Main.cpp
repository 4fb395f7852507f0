#include "preview/F_Main.h"

#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/PictureFit.h"
#include "preview/PicturePainter.h"
#include "preview/TActionButton.h"
#include "preview/TCoolBar.h"
#include "preview/TErrorPanel.h"
#include "preview/TFreeWinBitmap.h"
#include "preview/TMainThreadWaker.h"
#include "preview/TPaintBox.h"
#include "preview/TSentinelAccess.h"
#include "sentinel/U_VaneSentinel2.h"

#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <chrono>

namespace glance {

namespace {

constexpr int kClientWidth = 660;
constexpr int kClientHeight = 382;
constexpr int kMargin = 3;
constexpr int kMainBandWidth = 285;
constexpr int kMainBandHeight = 26;
constexpr int kToolwindowsBandWidth = 365;
constexpr int kToolwindowsBandHeight = 23;
constexpr int kFontPoints = 8;
const QString kNoFileTabText = QStringLiteral("No file");
// How long the window's end waits for closed watchers to leave (they only unwind by then).
constexpr std::chrono::milliseconds kWatcherExitWait{100};

// The ordinals of the window states that Tag keeps.
constexpr int kNormal = 0;
constexpr int kMinimised = 1;
constexpr int kMaximised = 2;

int StateOrdinal(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized)
        return kMinimised;
    if (states & Qt::WindowMaximized)
        return kMaximised;
    return kNormal;
}

Qt::WindowStates StateOfOrdinal(int ordinal) {
    switch (ordinal) {
    case kMinimised:
        return Qt::WindowMinimized;
    case kMaximised:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), tbcPreview(new QTabWidget), pbxPicture(new TPaintBox(nullptr)),
      clbrMain(new TCoolBar(this)), acttbMain(new QToolBar(QStringLiteral("Refresh"))),
      acttbToolwindows(new QToolBar(QStringLiteral("Toolwindows"))), ActionManager(this),
      actRefresh(ActionManager.Find(QStringLiteral("actRefresh"))),
      actAutorefresh(ActionManager.Find(QStringLiteral("actAutorefresh"))),
      actViewSentinel(ActionManager.Find(QStringLiteral("actViewSentinel"))),
      actViewImageInfo(ActionManager.Find(QStringLiteral("actViewImageInfo"))),
      actActivateQuillon(ActionManager.Find(QStringLiteral("actActivateQuillon"))),
      actViewFullScreen(ActionManager.Find(QStringLiteral("actViewFullScreen"))),
      pnlError(new TErrorPanel(nullptr)),
      FWaker(new TMainThreadWaker(this, [this] { FAccess->RunHandOvers(); })),
      FAccess(std::make_shared<TSentinelAccess>([waker = FWaker] { waker->Wake(); })) {
    setWindowTitle(QStringLiteral("Glance"));
    BuildLayout();

    actRefresh->OnExecute = [this] { actRefreshExecute(); };
    actAutorefresh->OnExecute = [this] { actAutoRefreshExecute(); };
    actViewSentinel->OnExecute = [this] { actViewSentinelExecute(); };
    actViewImageInfo->OnExecute = [this] { actViewImageInfoExecute(); };
    actActivateQuillon->OnExecute = [this] { actActivateQuillonExecute(); };
    actActivateQuillon->OnUpdate = [this] { actActivateQuillonUpdate(); };
    actViewFullScreen->OnExecute = [this] { actViewFullScreenExecute(); };
    connect(pnlError, &TErrorPanel::DoubleClicked, this, [this] { pnlErrorDblClick(); });
    pbxPicture->OnPaint = [this](QPainter& painter) { pbxPicturePaint(painter); };
    // Qt has no idle-time update of actions; the one update handler depends on FSentinel alone, so it
    // runs now and whenever that changes.
    actActivateQuillonUpdate();
}

TfrmMain::~TfrmMain() {
    FormDestroy();
}

void TfrmMain::BuildLayout() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(kFontPoints);
    setFont(font);

    for (TAction* action : {actRefresh, actAutorefresh, actActivateQuillon})
        acttbMain->addWidget(new TActionButton(*action, acttbMain));
    for (TAction* action : {actViewSentinel, actViewImageInfo})
        acttbToolwindows->addWidget(new TActionButton(*action, acttbToolwindows));
    for (QToolBar* toolbar : {acttbMain, acttbToolwindows}) {
        toolbar->setIconSize(QSize(16, 16));
        toolbar->layout()->setSpacing(0);
    }
    clbrMain->AddBand(acttbMain, kMainBandWidth, kMainBandHeight);
    clbrMain->AddBand(acttbToolwindows, kToolwindowsBandWidth, kToolwindowsBandHeight);
    setMenuWidget(clbrMain);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    pageLayout->addWidget(pbxPicture);
    tbcPreview->addTab(page, kNoFileTabText);
    tbcPreview->setTabPosition(QTabWidget::North);

    auto* client = new QWidget;
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    auto* tabArea = new QVBoxLayout;
    tabArea->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    tabArea->addWidget(tbcPreview);
    clientLayout->addLayout(tabArea, 1);
    clientLayout->addWidget(pnlError);
    setCentralWidget(client);

    resize(kClientWidth, kClientHeight);
}

void TfrmMain::AttachInfoWindows(TfrmInfoSentinel* infoSentinel, TfrmInfoFreeImage* infoFreeImage) {
    frmInfoSentinel = infoSentinel;
    frmInfoFreeImage = infoFreeImage;
}

void TfrmMain::UseImages(const QList<QIcon>& imlMain) {
    for (TAction* action : ActionManager.Actions())
        if (action->ImageIndex() >= 0 && action->ImageIndex() < imlMain.size())
            action->setIcon(imlMain[action->ImageIndex()]);
}

// The watchers let go of the sentinel file before it goes; the picture goes first, then the file.
void TfrmMain::FormDestroy() {
    FAccess->Close();
    // The watchers only unwind now; waiting for them keeps their last steps out of the program's end.
    FAccess->WaitForWatchers(kWatcherExitWait);
    FFreeBitmap.reset();
    FSentinel.reset();
}

void TfrmMain::pbxPicturePaint(QPainter& painter) {
    if (!FFreeBitmap || !FFreeBitmap->IsValid())
        return;
    const TPictureRect destination =
        FitPicture(pbxPicture->width(), pbxPicture->height(), static_cast<int>(FFreeBitmap->GetWidth()),
                   static_cast<int>(FFreeBitmap->GetHeight()));
    DrawPicture(painter, *FFreeBitmap, destination);
}

// The access comes before anything it guards is read: taking it may first apply a pamphlet that a
// watcher has queued, which replaces the picture.
void TfrmMain::actViewSentinelExecute() {
    frmInfoSentinel->setVisible(actViewSentinel->isChecked());
    if (!frmInfoSentinel->isVisible() || !FSentinel)
        return;
    const TSentinelAccess::TMainScope access(*FAccess);
    frmInfoSentinel->Populate(*FSentinel);
}

void TfrmMain::actViewImageInfoExecute() {
    frmInfoFreeImage->setVisible(actViewImageInfo->isChecked());
    if (!frmInfoFreeImage->isVisible())
        return;
    const TSentinelAccess::TMainScope access(*FAccess);
    if (FFreeBitmap)
        frmInfoFreeImage->Populate(FSentinel->ThisPath(), *FFreeBitmap);
}

void TfrmMain::actActivateQuillonExecute() {
    if (!FSentinel)
        return;
    platform::THostWindow host;
    {
        const TSentinelAccess::TMainScope access(*FAccess);
        host = FSentinel->Pamphlet().HWnd;
    }
    if (!FWindowOps.IsWindow(host))
        return;
    if (FWindowOps.GetForegroundWindow() == host) {
        FWindowOps.SetForegroundWindow(static_cast<platform::THostWindow>(winId()));
        activateWindow();
        setFocus();
    } else {
        FWindowOps.ShowWindowRestore(host);
        FWindowOps.SetForegroundWindow(host);
    }
}

void TfrmMain::actActivateQuillonUpdate() {
    actActivateQuillon->setEnabled(FSentinel != nullptr);
}

// Full screen is exactly the window without a border. Qt recreates the native window when its flags
// change, which hides it and forgets the bounds of the normal window; a visible window is shown again,
// and a window that returns to the normal state gets its bounds back.
void TfrmMain::actViewFullScreenExecute() {
    const bool wasVisible = isVisible();
    if (!(windowFlags() & Qt::FramelessWindowHint)) {
        FTag = StateOrdinal(windowState());
        FNormalGeometry = normalGeometry();
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowState(Qt::WindowMaximized);
        clbrMain->hide();
    } else {
        setWindowFlags(windowFlags() & ~(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        clbrMain->show();
        setWindowState(StateOfOrdinal(FTag));
        if (windowState() == Qt::WindowNoState && FNormalGeometry.isValid())
            setGeometry(FNormalGeometry);
    }
    if (wasVisible)
        show();
}

// The host's minimise command: minimises the window, or restores the state kept in Tag when it is
// minimised, then brings the host's window to the front.
void TfrmMain::MinimiseOrRestore(platform::THostWindow host) {
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(StateOfOrdinal(FTag));
    } else {
        FTag = StateOrdinal(windowState());
        setWindowState(Qt::WindowMinimized);
    }
    FWindowOps.SetForegroundWindow(host);
}

void TfrmMain::pnlErrorDblClick() {
    pnlError->hide();
}

} // namespace glance
