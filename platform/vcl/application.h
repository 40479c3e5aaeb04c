#pragma once
// The application object: what a VCL program gets from TApplication that Qt lacks.
// Every modal dialog, message box, file dialog and colour dialog goes through it,
// so tests can answer them with a driver and unattended runs never wait.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class QDialog;
class QObject;
class QWidget;

namespace vcl {

class AnsweringDriver;

// Modal results, with the VCL's values.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// MessageBoxW flags that the program uses.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// MessageBoxW results.
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The platform's exception class (VCL's Exception).
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString filter;    // VCL form: "text|pattern|text|pattern"
    QString fileName;  // initial name
    QString initialDir;
};

struct MessageBoxRecord {
    QString caption;
    QString text;
    unsigned flags = 0;
    QString details;  // behind the box's details button; empty for none
};

// Answers what the program would otherwise show a person. Installed by tests.
class TestDriver {
  public:
    virtual ~TestDriver() = default;
    virtual int MessageBox(const MessageBoxRecord& box) = 0;
    // May fill the dialog's controls and press its buttons; returns the modal result.
    virtual int ShowModal(QDialog& dialog) = 0;
    virtual std::optional<QString> FileDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<QColor> ColorDialog(const QColor& initial) = 0;
};

class TApplication {
  public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title() const { return title_; }
    void SetTitle(const QString& t) { title_ = t; }

    // QUORVANE_UNATTENDED=1: boxes print a line on stderr and take their default answer,
    // every other dialog is cancelled.
    bool Unattended() const;

    int MessageBox(const QString& text, const QString& caption, unsigned flags = MB_OK);
    int ShowModal(QDialog& dialog);
    std::optional<QString> FileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);
    std::optional<QColor> ColorDialog(const QColor& initial, QWidget* parent = nullptr);

    // The standard exception display: one message box, caption the application title. A text
    // past these bounds is cut and says how long it was; when only its lines were too many, the
    // whole text goes behind the box's details button (and to standard error in unattended
    // runs), so that no line of it is lost.
    static constexpr std::size_t kMaxExceptionBytes = 2000;
    static constexpr std::size_t kMaxExceptionLines = 20;
    void ShowException(const std::exception& e);
    void ShowException(const QString& message);

    // Runs what asks a person something by itself (a worker's question, a message after
    // work in the background) once no modal window is open: one modal at a time, the newest
    // on top and answerable. At once when none is open; else from the event loop once the
    // last one has closed. Never once context is gone.
    void WhenNoModal(QObject* context, std::function<void()> run);

    // The main form: the first form the program creates. Closing it ends the program,
    // whatever other windows are open.
    QWidget* MainForm() const;
    void SetMainForm(QWidget* form);
    // Ends the message loop once the current event is handled.
    void Terminate();

    void SetTestDriver(TestDriver* driver) { driver_ = driver; }

    // Answers queued from outside (the movie peer) for the next dialogs. While any is queued,
    // the dialogs take them instead of waiting for a person; once none is, unattended runs
    // take their defaults from the same driver. A test driver, when installed, goes first.
    AnsweringDriver& Answers() { return *answers_; }

    // Told what is shown before it is answered: "box CAPTION\nTEXT", "dialog NAME" (the
    // window's class name), "file TITLE". One listener; owner identifies who may remove it.
    void SetShownListener(const void* owner, std::function<void(const QString& what)> listener);
    void RemoveShownListener(const void* owner);

  private:
    void ShowCutException(std::string_view message);
    int ShowMessageBox(const MessageBoxRecord& box);
    void Shown(const QString& what) const;
    bool Answering() const;

    QString title_;
    TestDriver* driver_ = nullptr;
    std::unique_ptr<AnsweringDriver> answers_;
    const void* shownOwner_ = nullptr;
    std::function<void(const QString&)> shown_;
    QPointer<QWidget> mainForm_;
};

// Places a window so that its frame is centred on another window's frame; on the primary
// screen when there is none (the forms' centred positions).
void CentreOn(QWidget* window, const QWidget* on);

// The one application object (VCL's global Application).
TApplication& Application();

// The text of a message box line in unattended runs: line breaks written as \n.
QString UnattendedLine(const QString& caption, const QString& text);

}  // namespace vcl
