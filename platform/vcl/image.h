#pragma once
// TImage: a picture control with the VCL's mouse events. OnMouseDown fires for a press of any
// button; OnClick fires when the left button is pressed and released over the control.

#include <QLabel>
#include <functional>

class QMouseEvent;

namespace vcl {

class TImage : public QLabel {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    std::function<void(QObject* sender, Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void(QObject* sender)> OnClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool leftPressed_ = false;
};

}  // namespace vcl
