#include "preview/M_Main.h"

#include "preview/F_Main.h"
#include "preview/TActionRule.h"

// The resources live in a static library, whose initialiser the linker would otherwise drop; the macro
// cannot stand inside a namespace.
static void InitGlanceResources() {
    Q_INIT_RESOURCE(glance);
}

namespace glance {

TmodMain::TmodMain(TfrmMain& frmMain, QObject* parent) : QObject(parent), FMain(frmMain) {
    InitGlanceResources();
    FImages = {QIcon(QStringLiteral(":/glance/refresh.png")),
               QIcon(QStringLiteral(":/glance/autorefresh.png")),
               QIcon(QStringLiteral(":/glance/quillon.png"))};
    FMain.UseImages(FImages);
    FStart.setInterval(kStartInterval);
    connect(&FStart, &QTimer::timeout, this, [this] { tmrStartTimer(); });
    FStart.start();
}

QIcon TmodMain::ApplicationIcon() {
    InitGlanceResources();
    QIcon icon;
    for (const char* size : {"16", "32", "48"})
        icon.addFile(QStringLiteral(":/glance/glance-%1.png").arg(QLatin1String(size)));
    return icon;
}

// The start, once: the timer stops for good before Autorefresh runs.
void TmodMain::tmrStartTimer() {
    FStart.stop();
    TActionRule::ExecuteFromEvent(*FMain.actAutorefresh);
}

} // namespace glance
