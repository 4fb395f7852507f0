#pragma once

// Shared pieces of the Qt tests of the preview window: the program's windows as the program creates
// them, a host's trail that the test writes pamphlets into, a fake window system, pictures made with
// FreeImage, and message boxes answered without a person.

#include "preview/TWindowOps.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>

namespace glance {
class TPamphletEncoder;
class TfrmInfoFreeImage;
class TfrmInfoSentinel;
class TfrmMain;
class TmodMain;
} // namespace glance

namespace glance::test {

// The program's windows as its start-up creates them: the main window, then its two information
// windows (hidden, owned by it); the data module only when asked for, since it starts the start timer.
// The application title is "Glance", as at start-up.
class TGlanceWindows {
public:
    explicit TGlanceWindows(bool withModule = false);
    ~TGlanceWindows();

    TfrmMain& Main() const { return *FMain; }
    TfrmInfoSentinel& InfoSentinel() const { return *FInfoSentinel; }
    TfrmInfoFreeImage& InfoFreeImage() const { return *FInfoFreeImage; }
    // The data module; only when asked for.
    TmodMain& Module() const { return *FModule; }
    // Destroys the windows (and the module) now, as the program's end does.
    void Destroy();

private:
    std::unique_ptr<TfrmMain> FMain;
    TfrmInfoSentinel* FInfoSentinel;
    TfrmInfoFreeImage* FInfoFreeImage;
    std::unique_ptr<TmodMain> FModule;
};

// A running host's trail in this test process's private temporary folder: a stand-in process (a copy
// of "sleep" in a folder of its own), its "QTMP" folder with qln.pid, and qbar.dat beside the stand-in's
// executable. The test writes the pamphlets. Everything is removed when the object goes.
class TFakeHost {
public:
    explicit TFakeHost(const QString& name = QStringLiteral("host"));
    ~TFakeHost();
    TFakeHost(const TFakeHost&) = delete;
    TFakeHost& operator=(const TFakeHost&) = delete;

    // Writes a pamphlet naming thisPath with the next sequence number; commandChar, when not 0, makes
    // it carry that remote command. Returns the sequence number.
    std::uint16_t Show(const QString& thisPath, char commandChar = 0, std::uint32_t hwnd = 0);
    // Writes the pamphlet the encoder makes, as it stands.
    void Write(const TPamphletEncoder& encoder);
    // Makes bytes the whole sentinel file, rewritten in place the way a host does it: everything after
    // the sequence number first, then the length, the sequence number last.
    void WriteBytes(const std::string& bytes);
    // A pamphlet with the next sequence number naming thisPath, to adjust before Write.
    TPamphletEncoder Next(const QString& thisPath);

    QString SentinelPath() const { return FSentinelPath; }
    QString Folder() const { return FFolder; }

private:
    QString FFolder;
    QString FTrail;
    QString FSentinelPath;
    pid_t FStandIn = -1;
    std::uint16_t FSequence = 0;
};

// A window system of the test's own: the windows that exist, the one in front, and the calls made.
struct TFakeWindowSystem {
    std::set<platform::THostWindow> Windows;
    platform::THostWindow Foreground = 0;
    QStringList Calls; // "SetForegroundWindow ID", "ShowWindowRestore ID"

    // Operations over this object, which must outlive the window that uses them.
    TWindowOps Ops();
};

// Answers every message box that appears while it lives, as a person pressing OK would, and keeps what
// each showed. It polls from a timer, so it also answers inside a box's own event loop.
class TMessageBoxCloser : public QObject {
    Q_OBJECT
public:
    struct TBox {
        QString Caption;
        QString Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QWidget* Owner = nullptr;
    };

    TMessageBoxCloser();

    const QList<TBox>& Boxes() const { return FBoxes; }
    // Runs while a box is shown, before it is answered (to look at the program meanwhile).
    std::function<void(QMessageBox&)> WhileShown;

private:
    void Poll();

    QTimer FTimer;
    QList<TBox> FBoxes;
    QPointer<QMessageBox> FLast;
};

// A PNG picture of width x height pixels in one colour (24 bits) made with FreeImage in the private
// temporary folder; returns its path.
inline constexpr unsigned char kPictureRed = 200, kPictureGreen = 30, kPictureBlue = 60;
QString MakePicture(const QString& name, int width, int height);

// This test process's ThreadSanitizer settings as TSAN_OPTIONS for a child built with it; empty when the
// tests are not.
QString ThreadSanitizerOptions();

// The private temporary folder of this test process.
QString TempFolder();

// The bytes of text as UTF-8.
std::string Utf8(const QString& text);

} // namespace glance::test
