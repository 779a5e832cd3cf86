#pragma once
// One page of a PropertySheet. The page object lives as long as its owner (usually a member of
// the sheet); its window is made from its dialog template the first time the page is shown,
// and onInitDialog runs right then. Before that the page has no window and no controls, so
// anything that reaches a page (a mixer notification, a value) must check hasWindow() first.
// UI thread only.

#include <QPointer>
#include <QWidget>

#include "ui/dialog_builder.h"
#include "ui/dialog_template.h"

namespace ui {

class PropertySheet;

class PropertyPage {
public:
    explicit PropertyPage(const DialogTemplate& dialog, IconSource icons = {});
    virtual ~PropertyPage();
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;

    const DialogTemplate& dialogTemplate() const { return template_; }
    // Null until the page is first shown, and again once the sheet's window is gone.
    QWidget* window() const { return window_.data(); }
    bool hasWindow() const { return !window_.isNull(); }

    // The control with `id` on the page's window; null before the window exists.
    template <class T> T* control(int id) const { return window_ ? ui::control<T>(*window_, id) : nullptr; }

protected:
    // The page's start-up: runs once, right after its window and controls were made.
    virtual void onInitDialog() {}
    // The page became the visible one (also after onInitDialog on its first showing).
    virtual void onSetActive() {}
    // The page is about to be left for another or for OK; false keeps it in front.
    virtual bool onKillActive() { return true; }
    // The user pressed OK; called for every page whose window exists.
    virtual void onOK() {}

private:
    friend class PropertySheet;
    void createWindow(QWidget& parent);

    const DialogTemplate& template_;
    IconSource icons_;
    QPointer<QWidget> window_;
};

} // namespace ui
