#pragma once
// A VCL-style up-down bound to an edit: a range and a position that it writes into the edit as
// a plain decimal integer, and reads back from the edit when a number is typed there. Every
// change of the position -- by its arrows, by the arrow keys in the edit, or set by the program
// -- raises OnChangingEx first, which may refuse it. The edit's own change event fires for the
// texts the up-down writes (QLineEdit::textChanged does).

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vcl {

enum TUpDownDirection { updNone, updUp, updDown };

class TUpDown : public QWidget {
    Q_OBJECT
  public:
    explicit TUpDown(QWidget* parent = nullptr);
    ~TUpDown() override;

    // The edit the position is shown in; null detaches. The up-down writes its position there.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return edit_; }

    int Min() const { return min_; }
    int Max() const { return max_; }
    // A minimum above the maximum is taken as the maximum. The position is brought into range
    // without an event.
    void SetRange(int min, int max);

    int Position() const { return position_; }
    // Raises OnChangingEx when the value differs from the position; unless refused, the position
    // becomes the value brought into the range. The edit always ends up showing the position.
    void SetPosition(int value);

    // One arrow step, as a click on the up (+1) or down (-1) arrow does. OnChangingEx is raised
    // even at the bound; there the position stays.
    void Step(int delta);

    QSize sizeHint() const override { return {17, 21}; }

    // Before a change: set allowChange false to refuse it. newValue may lie outside the range
    // (an arrow step at the bound); direction is updUp for a rise not past the maximum,
    // updDown for a fall not past the minimum, updNone otherwise.
    std::function<void(QObject* sender, bool& allowChange, int newValue,
                       TUpDownDirection direction)>
        OnChangingEx;
    // After any mouse button is released over the up-down, in its client coordinates.
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y)>
        OnMouseUp;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Unless refused, the position becomes value in range; false when refused.
    bool Change(int value);
    void Store(int value);
    void ShowPosition();
    void EditChanged(const QString& text);
    void Repeat();

    QPointer<QLineEdit> edit_;
    // The edit as its events arrive; compared without a cast, since the edit may be half
    // destroyed when its last events pass the filter.
    const QObject* watched_ = nullptr;
    QMetaObject::Connection editConnection_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    bool writing_ = false;
    int held_ = 0;  // +1 or -1 while an arrow is held down
    QTimer repeat_;
};

}  // namespace vcl
