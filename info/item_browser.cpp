/*
 * Provides the fallback browser control, which only records the address and shows it in a label.
 * The control can be replaced through a factory that CreateWebBrowser uses whenever one is
 * installed.
 */
#include "info/item_browser.h"

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

namespace info {
namespace {
BrowserFactory& Factory() {
    // This stays empty until SetBrowserFactory is called, and each call replaces the previous
    // factory.
    static BrowserFactory factory;
    return factory;
}
}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {}
TWebBrowser::~TWebBrowser() = default;

bool TWebBrowser::BeforeNavigate(const QString& url) {
    // Starting from false, every navigation goes ahead when no handler is set.
    bool cancel = false;
    if (OnBeforeNavigate2) OnBeforeNavigate2(url, cancel);
    return !cancel;
}

void TWebBrowser::Navigate(const QString& url) {
    if (!BeforeNavigate(url)) return;
    location_ = url;
    // The label and its layout are made on the first navigation that is not cancelled.
    if (!label_) {
        label_ = new QLabel(this);
        label_->setWordWrap(true);
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
    }
    label_->setText(url);
}

void SetBrowserFactory(BrowserFactory factory) { Factory() = std::move(factory); }

TWebBrowser* CreateWebBrowser(QWidget* parent) {
    if (Factory()) return Factory()(parent);
    return new TWebBrowser(parent);
}

}  // namespace info
