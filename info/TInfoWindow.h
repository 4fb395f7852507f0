#pragma once

#include "info/TInfoList.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <initializer_list>

class QAction;

namespace glance {

// What both information windows share: a translucent (alpha 192 of 255), sizeable, stay-on-top tool
// window of 585 x 443 client pixels, hidden at start, filled by its one list lvwFields with a 3-pixel
// margin. Its visibility drives the check of the owner's action that shows it. Owns its list only.
class TInfoWindow : public QWidget {
    Q_OBJECT
public:
    TInfoList* lvwFields() const { return FList; }

protected:
    // owner is the main window, which owns this window and viewAction; the action may go first.
    TInfoWindow(QWidget* owner, QAction* viewAction, const QString& caption,
                const std::array<TInfoColumn, 3>& columns, std::initializer_list<QString> groupHeaders);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShowHide();
    void FormDeactivate();
    void SetTranslucent();

    QPointer<QAction> FViewAction;
    TInfoList* FList;
};

} // namespace glance
