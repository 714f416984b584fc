#pragma once

#include "AttributedText.h"

#include <QLabel>

namespace vexlo {

// A label whose text has colours and font sizes on character ranges, drawn run by run on one
// baseline in the label's alignment, as the phone's attributed label text. A rich-text label built a
// whole text document per label, which was a third of the home list's first fill. Its text() is the
// plain text.
class AttributedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setAttributedText(const AttributedText& text);
    const AttributedText& attributedText() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid {
        QString text;
        QFont font;
        QColor color;
        qreal width = 0;
    };
    // The runs with their fonts and colours, and the line they make together.
    QList<Laid> layOut(qreal* width, qreal* ascent, qreal* descent) const;

    AttributedText m_text;
};

} // namespace vexlo
