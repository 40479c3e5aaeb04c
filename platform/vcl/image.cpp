/*
 * Maps Qt presses and releases onto the VCL mouse events: any press reports OnMouseDown at its
 * local position, and a left press released inside the control becomes OnClick.
 */
#include "platform/vcl/image.h"

#include <QMouseEvent>

#include "platform/vcl/window_helpers.h"

namespace vcl {

TImage::TImage(QWidget* parent) : QLabel(parent) {}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) Guarded([&] { OnMouseDown(this, event->button(), p.x(), p.y()); });
    event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A release outside rect(), such as at x = -3 after dragging off, is no click.
    const bool click = leftPressed_ && rect().contains(event->position().toPoint());
    leftPressed_ = false;
    if (click && OnClick) Guarded([&] { OnClick(this); });
    event->accept();
}

}  // namespace vcl
