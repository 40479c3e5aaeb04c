#include "platform/vcl/application.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/vcl/answers.h"
#include "platform/vcl/dialog_steps.h"
#include "platform/vcl/modal_form.h"
#include "platform/win/text_excerpt.h"

namespace vcl {

namespace {

// "text|pattern|text|pattern" to Qt's "text (pattern);;text (pattern)".
QString QtFilter(const QString& vclFilter) {
    const QStringList parts = vclFilter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

// The modal windows open now, and what waits for the last of them to close.
int OpenModals = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> AfterModals;

// What a modal window leaves behind: the window that was active when it opened gets the
// activation and its focused control the keyboard back, as the VCL's ShowModal does.
class KeepActiveWindow {
  public:
    KeepActiveWindow()
        : window_(QApplication::activeWindow()),
          focus_(window_ ? window_->focusWidget() : nullptr) {
        ++OpenModals;
    }
    ~KeepActiveWindow() {
        if (--OpenModals == 0) {
            // Each runs from the event loop once this modal has gone, and waits again should
            // another have opened meanwhile.
            for (auto& [context, run] : std::exchange(AfterModals, {}))
                if (context)
                    QMetaObject::invokeMethod(
                        context.data(),
                        [context = context.data(), run = std::move(run)] {
                            Application().WhenNoModal(context, run);
                        },
                        Qt::QueuedConnection);
        }
        if (!window_ || !window_->isVisible() || QApplication::activeWindow() == window_) return;
        window_->activateWindow();
        if (focus_ && focus_->window() == window_) focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    KeepActiveWindow(const KeepActiveWindow&) = delete;
    KeepActiveWindow& operator=(const KeepActiveWindow&) = delete;

    // The owner of what is shown now: the window that opened it; while none is active (the
    // window manager has not given the activation back after a file dialog), the main form.
    QWidget* Owner() const { return window_ ? window_.data() : Application().MainForm(); }

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

}  // namespace

TApplication::TApplication()
    : title_("Thornwake CNF Quorvane"), answers_(std::make_unique<AnsweringDriver>()) {}
TApplication::~TApplication() = default;

bool TApplication::Unattended() const {
    const char* v = std::getenv("QUORVANE_UNATTENDED");
    return v && std::string(v) == "1";
}

namespace {
// One line: line breaks written as \n.
QString OneLine(QString text) {
    return text.replace("\r\n", "\\n").replace('\n', "\\n").replace('\r', "\\n");
}
}  // namespace

QString UnattendedLine(const QString& caption, const QString& text) {
    return "message: " + caption + ": " + OneLine(text);
}

void TApplication::SetShownListener(const void* owner,
                                    std::function<void(const QString&)> listener) {
    shownOwner_ = owner;
    shown_ = std::move(listener);
}

void TApplication::RemoveShownListener(const void* owner) {
    if (owner != shownOwner_) return;
    shownOwner_ = nullptr;
    shown_ = nullptr;
}

void TApplication::Shown(const QString& what) const {
    // A copy: the listener may be replaced while it runs.
    if (const auto listener = shown_) listener(what);
}

bool TApplication::Answering() const { return !answers_->Empty() || Unattended(); }

int TApplication::MessageBox(const QString& text, const QString& caption, unsigned flags) {
    return ShowMessageBox({caption, text, flags, QString()});
}

int TApplication::ShowMessageBox(const MessageBoxRecord& record) {
    const QString& caption = record.caption;
    const unsigned flags = record.flags;
    const unsigned buttons = flags & 0xF;
    const KeepActiveWindow keep;
    Shown("box " + caption + "\n" + record.text);
    if (driver_) return driver_->MessageBox(record);
    if (Unattended()) {
        QByteArray line = UnattendedLine(caption, record.text).toUtf8();
        if (!record.details.isEmpty()) line += "\ndetails: " + OneLine(record.details).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    if (Answering()) return answers_->MessageBox(record);
    QMessageBox box(keep.Owner());
    box.setWindowTitle(caption);
    box.setText(record.text);
    if (!record.details.isEmpty()) box.setDetailedText(record.details);
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    if (buttons == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    if (buttons == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

int TApplication::ShowModal(QDialog& dialog) {
    const KeepActiveWindow keep;
    Shown("dialog " + WindowName(dialog));
    if (driver_) return driver_->ShowModal(dialog);
    if (Answering()) return answers_->ShowModal(dialog);
    return ModalResultOf(dialog.exec());
}

std::optional<QString> TApplication::FileDialog(const FileDialogRequest& request, QWidget* parent) {
    const KeepActiveWindow keep;
    if (!parent) parent = keep.Owner();
    Shown("file " + request.title);
    if (driver_) return driver_->FileDialog(request);
    if (Answering()) return answers_->FileDialog(request);
    const QString start = request.initialDir.isEmpty()
                              ? request.fileName
                              : request.initialDir + "/" + request.fileName;
    const QString name =
        request.kind == FileDialogKind::Open
            ? QFileDialog::getOpenFileName(parent, request.title, start, QtFilter(request.filter))
            : QFileDialog::getSaveFileName(parent, request.title, start, QtFilter(request.filter));
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<QColor> TApplication::ColorDialog(const QColor& initial, QWidget* parent) {
    const KeepActiveWindow keep;
    if (!parent) parent = keep.Owner();
    if (driver_) return driver_->ColorDialog(initial);
    if (Answering()) return answers_->ColorDialog(initial);
    const QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid()) return std::nullopt;
    return c;
}

void TApplication::ShowException(const std::exception& e) { ShowCutException(e.what()); }

void TApplication::ShowException(const QString& message) {
    ShowCutException(message.toStdString());
}

void TApplication::ShowCutException(std::string_view message) {
    // Cut before the conversion: an error can carry a movie's whole value, and a box of
    // megabytes helps nobody. The box's height bounds the lines it shows; the details hold
    // every line within the byte bound.
    const std::string shown = win::Excerpt(message, kMaxExceptionBytes, kMaxExceptionLines);
    const std::string whole = win::Excerpt(message, kMaxExceptionBytes);
    // The VCL ends the message with a full stop when it has none.
    const auto withStop = [](const std::string& t) {
        QString text = QString::fromUtf8(t);
        if (!text.isEmpty() && !text.endsWith('.')) text += '.';
        return text;
    };
    ShowMessageBox({title_, withStop(shown), MB_OK | MB_ICONERROR,
                    whole == shown ? QString() : withStop(whole)});
}

void TApplication::WhenNoModal(QObject* context, std::function<void()> run) {
    if (OpenModals == 0) {
        run();
        return;
    }
    AfterModals.emplace_back(context, std::move(run));
}

QWidget* TApplication::MainForm() const { return mainForm_; }
void TApplication::SetMainForm(QWidget* form) { mainForm_ = form; }
void TApplication::Terminate() { QCoreApplication::quit(); }

void CentreOn(QWidget* window, const QWidget* on) {
    QRect frame = window->frameGeometry();
    if (on && on != window) {
        frame.moveCenter(on->frameGeometry().center());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    } else {
        return;
    }
    window->move(frame.topLeft());
}

TApplication& Application() {
    static TApplication app;
    return app;
}

}  // namespace vcl
