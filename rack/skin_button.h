#pragma once
// A button cut out of the skin: its normal look is the panel under it, its pressed look a picture
// of the same size elsewhere in the skin image. It has no text of its own; its tip (and the name a
// screen reader announces) is the string of its command.

#include <QAbstractButton>

#include "skin_layout.h"

namespace tumbel {

class SkinSource;

class CSkinButton : public QAbstractButton {
public:
    CSkinButton(const layout::SkinButtonPlace& button, SkinSource& skin, QWidget* parent);

    int id() const { return button_.id; }
    void setTip(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    layout::SkinButtonPlace button_;
    SkinSource& skin_;
};

} // namespace tumbel
