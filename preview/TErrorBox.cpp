#include "preview/TErrorBox.h"

#include <QMessageBox>
#include <QPointer>

namespace glance {

void TErrorBox::Show(QWidget* owner, const QString& caption, const QString& text) {
    // On the heap and watched: an owner destroyed while the box runs its own loop takes the box along.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    box->exec();
    delete box;
}

} // namespace glance
