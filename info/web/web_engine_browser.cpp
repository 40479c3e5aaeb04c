#include "info/web/web_engine_browser.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <memory>

#include "info/item_browser.h"
#include "platform/vcl/application.h"
#include "platform/win/win_process.h"

namespace info {
namespace {

// What the engine may open while it starts or loads a page, with room to spare.
constexpr std::size_t kEngineDescriptors = 32;

// The page's navigation request is the control's before-navigate event.
class FilteredPage final : public QWebEnginePage {
  public:
    explicit FilteredPage(TWebBrowser& browser)
        : QWebEnginePage(QWebEngineProfile::defaultProfile()), browser_(browser) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return browser_.BeforeNavigate(url.toString());
    }

  private:
    TWebBrowser& browser_;
};

// The engine's view draws through Qt Quick, and a top-level window that holds such a widget
// composes its whole picture through OpenGL, at every repaint of the movie under it: on a
// machine without a GPU that costs half a core at rest. So the view lives in a window of its
// own, embedded as a native child of the control: the main window keeps its plain raster
// window and its X window, and the view's window composes only when the page changes.
class WebEngineBrowser final : public TWebBrowser {
  public:
    explicit WebEngineBrowser(QWidget* parent)
        : TWebBrowser(parent),
          surface_(new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)) {
        // A native child, and only this one: its ancestors stay drawn in the main window.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        surface_->setObjectName("WebBrowser1Surface");
        // Shown inside the panel, it is no window of the user's: closing the others ends the
        // program as before.
        surface_->setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(surface_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout_ = layout;
        // A window made without a Qt Quick widget would be made anew at the first page: one
        // hidden from the start has it made ready for the view.
        auto* ready = new QQuickWidget(surface_);
        ready->hide();
    }

    ~WebEngineBrowser() override {
        // The page goes first: a page that outlives its view's layout crashes on its way out.
        page_.reset();
        delete view_;
        // The view's window is a child of this control's: it goes before the control's does.
        delete surface_;
    }

    void Navigate(const QString& url) override {
        // The engine ends the whole program when it runs out of descriptors.
        if (win::DescriptorsLeft() < kEngineDescriptors)
            throw vcl::Exception("The page cannot be shown: the program has too many files open.");
        MakeView();
        // The page's navigation request raises the event, for this address as for links.
        view_->load(QUrl(url));
    }

    QString LocationURL() const override { return view_ ? view_->url().toString() : QString(); }

    bool Holds(const QWidget* widget) const override {
        return TWebBrowser::Holds(widget) || widget == surface_ || surface_->isAncestorOf(widget);
    }

    QWebEngineView* View() const { return view_; }

  protected:
    void showEvent(QShowEvent* event) override {
        TWebBrowser::showEvent(event);
        Embed();
        surface_->setGeometry(rect());
        surface_->show();
    }
    void hideEvent(QHideEvent* event) override {
        TWebBrowser::hideEvent(event);
        surface_->hide();
    }
    void resizeEvent(QResizeEvent* event) override {
        TWebBrowser::resizeEvent(event);
        surface_->setGeometry(rect());
    }

  private:
    void Embed() {
        QWindow* own = windowHandle();
        if (!own) return;
        surface_->winId();
        QWindow* inner = surface_->windowHandle();
        if (!inner || inner->parent() == own) return;
        inner->setParent(own);
        // Should this control's window go first (the program's end, or a window made anew),
        // the view's window is taken out of it rather than deleted under its widget.
        connect(own, &QObject::destroyed, surface_, [this, own] {
            if (QWindow* w = surface_->windowHandle(); w && w->parent() == own)
                w->setParent(nullptr);
        });
    }

    // The engine starts with the first page, not with the program.
    void MakeView() {
        if (view_) return;
        view_ = new QWebEngineView(surface_);
        view_->setObjectName("WebBrowser1View");
        // The engine raises its menu on the press here; the panel has none, as on Windows,
        // where keeping the right-button release from the browser is enough.
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        page_ = std::make_unique<FilteredPage>(*this);
        view_->setPage(page_.get());
        layout_->addWidget(view_);
    }

    QWidget* surface_;
    QVBoxLayout* layout_ = nullptr;
    QWebEngineView* view_ = nullptr;
    std::unique_ptr<FilteredPage> page_;
};

}  // namespace

void PrepareWebEngine() {
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The info pages are still pictures: the engine draws them in software and hands them to
    // Qt. With its GPU use on, Chromium sets up a command buffer on its GPU thread for every
    // page, over software GL where there is no GPU, and logs at error level when the first
    // one fails to start (it retries, and the page shows): noise for the user, and a busy
    // GPU thread for nothing.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--disable-gpu")) {
        if (!flags.isEmpty()) flags += ' ';
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--disable-gpu");
    }
    // The engine lists its set-up (GL type, its parameters) at the first page: for its own
    // developers. Its warnings and errors still show, and QT_LOGGING_RULES still overrides.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\n"
                       "qt.webenginecontext.debug=false"));
}

QWebEngineView* EngineView(const TWebBrowser& browser) {
    const auto* engine = dynamic_cast<const WebEngineBrowser*>(&browser);
    return engine ? engine->View() : nullptr;
}

void UseWebEngineBrowser() {
    SetBrowserFactory([](QWidget* parent) -> TWebBrowser* { return new WebEngineBrowser(parent); });
}

}  // namespace info
