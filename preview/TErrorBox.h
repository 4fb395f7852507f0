#pragma once

#include <QString>

class QWidget;

namespace glance {

// A modal message box with the error icon, one OK button and plain text, owned by a window.
class TErrorBox {
public:
    // Shows the box and returns once it has been dismissed, or taken away with its owner.
    static void Show(QWidget* owner, const QString& caption, const QString& text);
};

} // namespace glance
