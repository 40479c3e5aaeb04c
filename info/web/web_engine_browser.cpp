#include "info/web/web_engine_browser.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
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

class WebEngineBrowser final : public TWebBrowser {
  public:
    explicit WebEngineBrowser(QWidget* parent) : TWebBrowser(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout_ = layout;
        // The engine's view draws through Qt Quick, which needs its top-level window made for
        // that; a window made without it is made anew at the first page (a new X window,
        // mapped above the program's other windows). A hidden Qt Quick widget from the start
        // has the window made ready when it is first shown.
        auto* ready = new QQuickWidget(this);
        ready->setObjectName("WebBrowser1Surface");
        ready->hide();
    }

    ~WebEngineBrowser() override {
        // The page goes first: a page that outlives its view's layout crashes on its way out.
        page_.reset();
        delete view_;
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

  private:
    // The engine starts with the first page, not with the program.
    void MakeView() {
        if (view_) return;
        view_ = new QWebEngineView(this);
        view_->setObjectName("WebBrowser1View");
        // The engine raises its menu on the press here; the panel has none, as on Windows,
        // where keeping the right-button release from the browser is enough.
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        page_ = std::make_unique<FilteredPage>(*this);
        view_->setPage(page_.get());
        layout_->addWidget(view_);
    }

    QVBoxLayout* layout_ = nullptr;
    QWebEngineView* view_ = nullptr;
    std::unique_ptr<FilteredPage> page_;
};

}  // namespace

void PrepareWebEngine() {
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine lists its set-up (GL type, its parameters) at the first page: for its own
    // developers. Its warnings and errors still show, and QT_LOGGING_RULES still overrides.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\n"
                       "qt.webenginecontext.debug=false"));
}

void UseWebEngineBrowser() {
    SetBrowserFactory([](QWidget* parent) -> TWebBrowser* { return new WebEngineBrowser(parent); });
}

}  // namespace info
