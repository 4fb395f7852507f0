#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QTimer>

namespace glance {

class TfrmMain;

// The data module: the toolbar pictures and the start timer. Created after the windows; its creation
// gives the main window's actions their pictures and starts tmrStart, whose first tick executes
// Autorefresh.
class TmodMain : public QObject {
    Q_OBJECT
public:
    static constexpr int kStartInterval = 250; // ms

    // frmMain must outlive this module.
    explicit TmodMain(TfrmMain& frmMain, QObject* parent = nullptr);

    // 16 x 16 pictures: 0 Refresh, 1 Autorefresh, 2 Quillon.
    const QList<QIcon>& imlMain() const { return FImages; }
    const QTimer& tmrStart() const { return FStart; }
    // The application icon in 16, 32 and 48 pixels.
    static QIcon ApplicationIcon();

private:
    void tmrStartTimer();

    TfrmMain& FMain;
    QList<QIcon> FImages;
    QTimer FStart;
};

} // namespace glance
