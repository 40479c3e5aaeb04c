#pragma once
// The windows of GIF recording: "Gif Recording Settings" (TForm10), created at start and
// kept, and the "Rendering...." progress window (TForm9), one per rendering.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

class QProgressBar;
class QSpinBox;
namespace Ui {
class TForm9;
class TForm10;
}  // namespace Ui

class TForm10 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm10(QWidget* owner);
    ~TForm10() override;

    QSpinBox* CSpinEdit1 = nullptr;  // animation delay, hundredths of a second
    QSpinBox* CSpinEdit2 = nullptr;  // deflate level of the recorded frames
    QSpinBox* CSpinEdit3 = nullptr;  // capture interval, milliseconds

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TForm10> ui_;
};

extern TForm10* Form10;

namespace capture {
// Form10, created owned by owner the first time it is needed.
TForm10* RecordingSettings(QWidget* owner);
}  // namespace capture

class TForm9 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm9(QWidget* owner);
    ~TForm9() override;

    QProgressBar* ProgressBar1 = nullptr;

    // The bar's range is the frame file's size; sizes past the bar's range are scaled down.
    void SetMaximum(std::uint64_t size);
    void SetPosition(std::uint64_t position);

    // Closing the window cancels the rendering.
    std::function<void()> OnCancel;

    // The close box and Escape: the window hides and the rendering is cancelled.
    void reject() override;

  private:
    std::unique_ptr<Ui::TForm9> ui_;
    int shift_ = 0;
};
