/*
 * Runs a dialog of tabbed pages with OK, Cancel and Apply buttons. Pages are added first; create()
 * then makes an empty holder for each, sizes the sheet and opens the start page. A page's window
 * is made by activate() when its tab is first shown, so code that visits the pages has to allow
 * for ones without a window. Tab changes, by pointer, key or setActivePage(), meet in the
 * currentChanged handler, where the page being left can refuse. destroyWindow() ends the run and
 * deletes the page windows.
 */
#include "ui/property_sheet.h"

#include <QKeyEvent>
#include <QTabBar>
#include <algorithm>

namespace ui {
namespace {

// Windows' property-sheet metrics, in dialog units of the pages' font.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

QPushButton* makeButton(const QString& text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAccessibleName(text);
    return button;
}

// The widget a tab shows, holding the page's window once it is made; it asks for the size of
// the largest page so the tab widget can size itself around it.
class PageHolder : public QWidget {
public:
    // layOut() fixes the holder's size, which sets its minimum too. A QWidget without a layout has
    // no size hint of its own.
    QSize sizeHint() const override { return minimumSize(); }
};

} // namespace

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int startPage)
    : QDialog(parent), tabs_(new QTabWidget(this)), ok_(makeButton(QStringLiteral("OK"), kOkId, this)),
      cancel_(makeButton(QStringLiteral("Cancel"), kCancelId, this)),
      apply_(makeButton(QStringLiteral("Apply"), kApplyId, this)), startPage_(startPage)
{
    setWindowTitle(caption);
    setAccessibleName(caption);
    tabs_->setAccessibleName(caption);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    // An auto-default button becomes the default while it has the focus; without this, Enter on it
    // would no longer mean OK.
    cancel_->setAutoDefault(false);
    apply_->setAutoDefault(false);
    apply_->setEnabled(false); // pages write at once; there is never anything to apply
    connect(ok_, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

PropertySheet::~PropertySheet() = default;

// Pages are kept by pointer and not owned, so they must outlive their use here. Once the sheet is
// created the call is ignored, since the tabs and the sheet's size are already settled.
void PropertySheet::addPage(PropertyPage& page, const QString& title)
{
    if (created_)
        return;
    pages_.push_back(Entry{&page, title});
}

int PropertySheet::indexOf(const PropertyPage& page) const
{
    auto it = std::find_if(pages_.begin(), pages_.end(), [&](const Entry& e) { return e.page == &page; });
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

QPushButton* PropertySheet::button(int id) const
{
    switch (id) {
    case kOkId:
        return ok_;
    case kCancelId:
        return cancel_;
    case kApplyId:
        return apply_;
    default:
        return nullptr;
    }
}

std::uint64_t PropertySheet::windowHandle() const
{
    // Asking winId() earlier would force Qt to make the native window, so an uncreated sheet
    // answers 0.
    return created_ ? static_cast<std::uint64_t>(winId()) : 0;
}

void PropertySheet::create()
{
    if (created_)
        return;
    // Set before onInitDialog() so that a call to create() from inside it does not build the tabs
    // twice.
    created_ = true;
    onInitDialog();
}

bool PropertySheet::onInitDialog()
{
    for (Entry& e : pages_) {
        e.holder = new PageHolder;
        e.holder->setAccessibleName(e.title);
        tabs_->addTab(e.holder, e.title);
    }
    layOut();
    if (!pages_.empty()) {
        // A start page of 5 among 3 pages becomes 2, and a negative one 0. The check for no pages
        // comes first because clamp needs a lower bound no greater than the upper.
        const int start = std::clamp(startPage_, 0, pageCount() - 1);
        tabs_->setCurrentIndex(start);
        activate(start);
    }
    // Connected last: adding the first tab and choosing the start page both change the current
    // index, and would otherwise activate pages before or besides the explicit call above.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (switching_ || index < 0 || index == active_)
            return;
        // The tab widget has already moved when this runs, so a refusal moves it back.
        // `switching_` keeps the signal from that move from being taken for another page change.
        if (active_ >= 0 && !page(active_).onKillActive()) {
            switching_ = true;
            tabs_->setCurrentIndex(active_);
            switching_ = false;
            return;
        }
        activate(index);
    });
    return true;
}

void PropertySheet::layOut()
{
    // The sheet is as large as its largest page, in the pages' own font.
    const QFont font = pages_.empty() ? this->font() : templateFont(pages_.front().page->dialogTemplate());
    const DialogUnits units(font);
    // The least size, also used when there are no pages. Width and height grow separately: pages
    // of 200x80 and 150x120 pixels give 200x120.
    QSize pageSize(units.toPixelsX(100), units.toPixelsY(50));
    for (const Entry& e : pages_) {
        const DialogTemplate& t = e.page->dialogTemplate();
        // Each page is measured in its own font, while margins and buttons use the first page's.
        const DialogUnits own(templateFont(t));
        pageSize = pageSize.expandedTo(QSize(own.toPixelsX(t.width), own.toPixelsY(t.height)));
    }
    for (Entry& e : pages_)
        e.holder->setFixedSize(pageSize);
    // Must come before the tab bar is measured below, as its size hint depends on the font.
    setFont(font);

    const int mx = units.toPixelsX(kMargin);
    const int my = units.toPixelsY(kMargin);
    // Wide enough for every tab to show its whole title: Qt has no second row of tabs.
    // The holders ask for the page size, so the tab widget's hint adds its own bar and frame.
    QSize tabSize = tabs_->sizeHint().expandedTo(pageSize);
    tabSize.setWidth(std::max(tabSize.width(), tabs_->tabBar()->sizeHint().width() + 2 * mx));
    tabs_->setGeometry(mx, my, tabSize.width(), tabSize.height());

    const int bw = units.toPixelsX(kButtonWidth);
    const int bh = units.toPixelsY(kButtonHeight);
    const int gap = units.toPixelsX(kButtonGap);
    const int clientWidth = tabSize.width() + 2 * mx;
    const int buttonTop = my + tabSize.height() + my;
    // Buttons are placed from the right edge inwards, so they read OK, Cancel, Apply. With a
    // client width of 400, margin 11, button width 75 and gap 6, their left edges are Apply 314,
    // Cancel 233 and OK 152.
    int right = clientWidth - mx;
    for (QPushButton* b : {apply_, cancel_, ok_}) {
        b->setGeometry(right - bw, buttonTop, bw, bh);
        right -= bw + gap;
    }
    setFixedSize(clientWidth, buttonTop + bh + my);
}

// The first visit makes the window and calls onInitDialog(); onSetActive() follows on every visit.
// `index` must be valid, or at() throws.
void PropertySheet::activate(int index)
{
    Entry& e = pages_.at(static_cast<std::size_t>(index));
    PropertyPage& p = *e.page;
    if (!p.hasWindow()) {
        p.createWindow(*e.holder);
        // Keyboard order: the tabs, the page's controls in template order, then the buttons.
        QWidget* previous = tabs_->tabBar();
        for (QObject* child : p.window()->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && (w->focusPolicy() & Qt::TabFocus)) {
                QWidget::setTabOrder(previous, w);
                previous = w;
            }
        }
        // On a page with no control that takes Tab, `previous` is still the tab bar, so the chain
        // stays whole.
        QWidget::setTabOrder(previous, ok_);
        QWidget::setTabOrder(ok_, cancel_);
        QWidget::setTabOrder(cancel_, apply_);
        // Set early so that anything run from onInitDialog() already finds this page active.
        active_ = index;
        p.onInitDialog();
    }
    active_ = index;
    p.onSetActive();
}

// The switch itself happens in the currentChanged handler, during setCurrentIndex(). Comparing
// `active_` afterwards tells whether the old page let go.
bool PropertySheet::setActivePage(int index)
{
    if (index < 0 || index >= pageCount())
        return false;
    tabs_->setCurrentIndex(index);
    return active_ == index;
}

void PropertySheet::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    int step = 0;
    if (control && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown))
        step = (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    else if (control && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp))
        step = -1;
    if (step == 0 || pages_.empty() || active_ < 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Adding the page count keeps the remainder from going negative: from page 0 of 4, a step of
    // -1 gives (0 - 1 + 4) % 4 = 3.
    setActivePage((active_ + step + pageCount()) % pageCount());
    event->accept();
}

// The active page can keep the sheet open by refusing. Pages that were never shown get no onOK().
void PropertySheet::pressOk()
{
    if (active_ >= 0 && !page(active_).onKillActive())
        return;
    for (Entry& e : pages_)
        if (e.page->hasWindow())
            e.page->onOK();
    accept();
}

int PropertySheet::doModal()
{
    create();
    const int result = exec();
    destroyWindow();
    return result;
}

void PropertySheet::destroyWindow()
{
    if (!created_ || destroyed_)
        return;
    // Set before onDestroy() so that a nested call returns at once. The page windows still exist
    // while onDestroy() runs; afterwards they are deleted, but the page objects are not.
    destroyed_ = true;
    onDestroy();
    hide();
    for (Entry& e : pages_)
        delete e.page->window();
}

} // namespace ui
