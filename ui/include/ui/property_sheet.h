#pragma once
// A property sheet: a dialog with one tab per page (showing the page's title) over the pages'
// windows, and OK / Cancel / Apply buttons below them in the usual places. Pages are added
// before the window is made; each page's window is made when its tab is first shown. Switching
// tabs tells the old page it is left (it may refuse) and the new one it is active.
//
// Life of the window: create() makes the tabs and buttons, shows the start page and runs
// onInitDialog(); doModal() does that, runs the dialog until it is closed (OK, Cancel, Escape or
// the close box) and then ends the window, which runs onDestroy() once and discards the pages'
// windows. UI thread only.

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <cstdint>
#include <vector>

#include "ui/property_page.h"

namespace ui {

class PropertySheet : public QDialog {
public:
    // Control ids of the sheet's buttons.
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kApplyId = 0x3021;

    PropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);
    ~PropertySheet() override;

    // Appends a page whose tab reads `title`. Only before create().
    void addPage(PropertyPage& page, const QString& title);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage& page(int index) const { return *pages_.at(static_cast<std::size_t>(index)).page; }
    QString pageTitle(int index) const { return pages_.at(static_cast<std::size_t>(index)).title; }
    // -1 when the page was not added.
    int indexOf(const PropertyPage& page) const;
    bool contains(const PropertyPage& page) const { return indexOf(page) >= 0; }

    // Makes the window: tabs, buttons, the start page's window; then onInitDialog(). Once.
    void create();
    bool created() const { return created_; }
    // Runs the sheet modally; returns QDialog::Accepted for OK, Rejected otherwise.
    int doModal();
    // Ends the window: onDestroy() (once), then the pages' windows are discarded. doModal() calls
    // it; code that shows the sheet itself calls it when done.
    void destroyWindow();

    int activeIndex() const { return active_; }
    // Switches to a page as a click on its tab would; false when the current page refused.
    bool setActivePage(int index);

    QTabWidget& tabs() const { return *tabs_; }
    QPushButton* button(int id) const;

    // A number that names the sheet's window to other programs (non-zero once created).
    std::uint64_t windowHandle() const;

protected:
    // The sheet's start-up after its window exists. Overrides call the base first and return
    // its result.
    virtual bool onInitDialog();
    // The window is ending (before the pages' windows go).
    virtual void onDestroy() {}
    // Ctrl+Tab / Ctrl+PageDown and Ctrl+Shift+Tab / Ctrl+PageUp switch pages wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Entry {
        PropertyPage* page;
        QString title;
        QWidget* holder = nullptr; // the tab's widget; the page's window is made inside it
    };

    void layOut();
    void activate(int index);
    void pressOk();

    std::vector<Entry> pages_;
    QTabWidget* tabs_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
    int startPage_;
    int active_ = -1;
    bool created_ = false;
    bool destroyed_ = false;
    bool switching_ = false;
};

} // namespace ui
