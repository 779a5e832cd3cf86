#pragma once
// A button cut out of the skin: its normal look is the panel under it, its pressed look a picture
// of the same size elsewhere in the skin image. It has no text of its own; its tip (and the name a
// screen reader announces) is the string of its command. A button with a key shows the key after
// the tip ("Play (Space)") while its name stays the tip alone.

#include <QAbstractButton>
#include <QKeySequence>

#include "skin_layout.h"

namespace tumbel {

class SkinSource;

class CSkinButton : public QAbstractButton {
public:
    CSkinButton(const layout::SkinButtonPlace& button, SkinSource& skin, QWidget* parent);

    int id() const { return button_.id; }
    void setTip(const QString& text);
    // The key that runs this button's command; announced as its shortcut.
    void setKey(const QKeySequence& key);
    QKeySequence key() const { return key_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void composeToolTip();

    layout::SkinButtonPlace button_;
    QString tip_;
    QKeySequence key_;
    SkinSource& skin_;
};

} // namespace tumbel
